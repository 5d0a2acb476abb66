#pragma once
// The splitter that fills the Toolpaths pane: the toolpath list above the toolpath toolbox.
// While its bar is dragged it stays at least kMinPaneHeight pixels from the top and the bottom
// edge; the top row is hidden while a full-panel form is shown.  Its bar is drawn as the edges
// of the two rows' borders meeting on the bar's face: the upper row's dark foot, the lower
// row's light head.
#include <QColor>
#include <QSplitter>

class uiTolvaneSplitterWnd : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kMinPaneHeight = 175; // pixels; also both rows' first height
    static constexpr int kBarPixels = 7;

    // The rows' border: light above and left, dark below and right.
    struct BorderColours {
        QColor topLeft{215, 228, 242};
        QColor bottomRight{128, 156, 185};
    };

    explicit uiTolvaneSplitterWnd(QWidget* parent = nullptr);

    // Puts `top` and `bottom` in the two rows (each kMinPaneHeight high to begin with) and
    // gives the splitter the title; nothing when either is missing.
    void AttachPanes(QWidget* top, QWidget* bottom, const QString& title);
    // The top row's widget is replaced (the old one goes once the event loop runs); its hidden
    // state is kept.
    void ReplaceTopPane(QWidget* top);
    // A hidden row leaves the other the whole splitter; one row always shows, so hiding one
    // shows the other first.  Hiding the row holding the focus hands it to the other row.
    void HideTopPane();
    void ShowTopPane();
    void HideBottomPane();
    void ShowBottomPane();
    bool IsTopPaneHidden() const { return m_topHidden; }
    bool IsBottomPaneHidden() const { return m_bottomHidden; }
    QWidget* TopPane() const { return m_top; }

    // Where the bar may be dragged to: from kMinPaneHeight to the height less kMinPaneHeight.
    int ClampBarPosition(int barTopPixels) const;

    void SetBorderColours(const BorderColours& colours);
    const BorderColours& GetBorderColours() const { return m_border; }

protected:
    QSplitterHandle* createHandle() override;

private:
    enum class Row { Top, Bottom };
    void HideRow(Row row);
    void ShowRow(Row row);
    QWidget* Pane(Row row) const { return row == Row::Top ? m_top : m_bottom; }
    bool& Hidden(Row row) { return row == Row::Top ? m_topHidden : m_bottomHidden; }

    QWidget* m_top = nullptr;
    QWidget* m_bottom = nullptr;
    bool m_topHidden = false;
    bool m_bottomHidden = false;
    BorderColours m_border;
};
