#pragma once
// The status-bar window of a progress bar: the message (shortened with "..." to fit), the
// skinned bar after it, the elapsed and remaining time, and an optional Cancel button.
#include "util/utProgressView.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class QStatusBar;
class QToolButton;

class utProgressWidget : public QWidget {
    Q_OBJECT
public:
    utProgressWidget(QStatusBar* statusBar, bool cancelButton);
    ~utProgressWidget() override;

    // Takes the widget out of the status bar and gives the bar its message back.
    void Detach();
    void Show(const utProgressState& state);
    bool IsCancelPressed();

    // What is painted now: the fitted text and the bar's rectangle in this widget.
    QString FittedText() const { return m_fittedText; }
    QRect BarRect() const { return m_barRect; }
    QString TimeText() const;
    QToolButton* CancelButton() const { return m_cancel; }

    // The bar's nine-slice skin, 90 x 16: left end, before the filled part, filled left cap,
    // centre mark, filled body, filled right cap, after the filled part, empty body, right end.
    static const QImage& BuiltInSkin();
    static constexpr int kSliceCount = 9;
    static constexpr int kCancelButtonId = 123;
    static constexpr int kCancelButtonWidth = 20;

    // The status bar progress goes to: the one set here, else the main window's.
    static void SetStatusBar(QStatusBar* statusBar);
    static QStatusBar* FindStatusBar();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();

    QPointer<QStatusBar> m_statusBar;
    QString m_savedMessage;
    utProgressState m_state;
    QString m_fittedText;
    QRect m_barRect;
    QLabel* m_time = nullptr;
    QToolButton* m_cancel = nullptr;
    bool m_cancelClicked = false;
};

// Makes every progress bar of the program show in the status bar (when there is one).  The
// bar owns its widget unless the status bar goes first.
void utInstallStatusBarProgress();
