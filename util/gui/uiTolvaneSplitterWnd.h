#pragma once
// The splitter that fills the Toolpaths pane: the toolpath list above the toolpath toolbox.
// While its bar is dragged it stays at least kMinPaneHeight pixels from the top and the bottom
// edge; the top row is hidden while a full-panel form is shown.
#include <QSplitter>

class uiTolvaneSplitterWnd : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kMinPaneHeight = 175; // pixels; also both rows' first height

    explicit uiTolvaneSplitterWnd(QWidget* parent = nullptr);

    // Puts `top` and `bottom` in the two rows (each kMinPaneHeight high to begin with) and
    // gives the splitter the title; nothing when either is missing.
    void AttachPanes(QWidget* top, QWidget* bottom, const QString& title);
    // The top row's widget is replaced (the old one goes once the event loop runs); its hidden
    // state is kept.
    void ReplaceTopPane(QWidget* top);
    void HideTopPane();
    void ShowTopPane();
    bool IsTopPaneHidden() const { return m_topHidden; }
    QWidget* TopPane() const { return m_top; }

    // Where the bar may be dragged to: from kMinPaneHeight to the height less kMinPaneHeight.
    int ClampBarPosition(int barTopPixels) const;

protected:
    QSplitterHandle* createHandle() override;

private:
    QWidget* m_top = nullptr;
    QWidget* m_bottom = nullptr;
    bool m_topHidden = false;
};
