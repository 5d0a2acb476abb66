/*
 * Shows the progress of long work in a status bar: a fitted message, a bar built from picture
 * slices, the times and an optional Cancel button. utInstallStatusBarProgress registers a factory
 * whose views each hold one utProgressWidget and hand it every new state. Show stores the state,
 * has Layout compute the text and bar rectangle, and repaints at once for paintEvent to use them.
 * Cancelling is polled: the button only sets a flag that IsCancelPressed reports.
 */
#include "util/gui/utProgressWidget.h"

#include "util/gui/utQtUiHooks.h"
#include "util/utNumberText.h"
#include "util/utProgressLayout.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

namespace {
constexpr int kSkinWidth = 90;
constexpr int kSkinHeight = 16;
constexpr int kSliceWidth = kSkinWidth / utProgressWidget::kSliceCount;
// The bar keeps at least this much room when a long message is cut.
constexpr int kMinBarWidth = 3 * kSliceWidth;

// The QPointer turns null when the status bar is deleted, so FindStatusBar then searches the main
// window instead of returning a dangling pointer.
QPointer<QStatusBar>& ChosenStatusBar() {
    static QPointer<QStatusBar> statusBar;
    return statusBar;
}

// The bar's handle on its widget, which the status bar deletes when it goes first.
class StatusBarProgressView : public utProgressView {
public:
    explicit StatusBarProgressView(utProgressWidget* widget) : m_widget(widget) {}
    // Detach comes first because it takes the widget out of the status bar and brings the earlier
    // message back. If the status bar has already deleted the widget, the pointer is null and the
    // delete does nothing.
    ~StatusBarProgressView() override {
        if (m_widget)
            m_widget->Detach();
        delete m_widget.data();
    }
    void Show(const utProgressState& state) override {
        if (m_widget)
            m_widget->Show(state);
    }
    bool IsCancelPressed() override { return m_widget && m_widget->IsCancelPressed(); }

private:
    QPointer<utProgressWidget> m_widget;
};

// Draws the slices side by side in one image; paintEvent picks them by index. 0 and 8 are the
// bar's ends, 7 is plain empty and 4 plain filled, 2 and 5 cap the filled part, 3 carries the grip
// and 1 and 6 are the shadows beside the caps. A changed order here must be followed there.
QImage MakeSkin() {
    QImage skin(kSkinWidth, kSkinHeight, QImage::Format_ARGB32_Premultiplied);
    skin.fill(Qt::transparent);
    QPainter p(&skin);
    const auto vertical = [](QColor top, QColor bottom) {
        QLinearGradient g(0, 0, 0, kSkinHeight);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        return g;
    };
    const QLinearGradient empty = vertical(QColor(0xF4, 0xF4, 0xF4), QColor(0xD0, 0xD0, 0xD0));
    const QLinearGradient filled = vertical(QColor(0x7F, 0xB2, 0xF0), QColor(0x1E, 0x5A, 0xB4));
    const QColor border(0x70, 0x70, 0x70);
    const QColor cap(0x14, 0x3C, 0x78);
    for (int slice = 0; slice < utProgressWidget::kSliceCount; ++slice) {
        const QRect r(slice * kSliceWidth, 0, kSliceWidth, kSkinHeight);
        const bool isFilled = slice >= 2 && slice <= 5;
        p.fillRect(r, isFilled ? QBrush(filled) : QBrush(empty));
        p.setPen(border);
        // Each slice has the top and bottom border, so that neighbouring slices join into unbroken
        // lines.
        p.drawLine(r.left(), 0, r.right(), 0);
        p.drawLine(r.left(), kSkinHeight - 1, r.right(), kSkinHeight - 1);
        switch (slice) {
        case 0:
            p.drawLine(r.left(), 0, r.left(), kSkinHeight - 1);
            break;
        case 8:
            p.drawLine(r.right(), 0, r.right(), kSkinHeight - 1);
            break;
        case 1: // a soft shadow towards the filled part
            p.fillRect(r.adjusted(kSliceWidth - 2, 1, 0, -1), QColor(0, 0, 0, 40));
            break;
        // The mirror of slice 1: the shadow covers the first two columns here and the last two
        // there, next to the filled part in both cases.
        case 6:
            p.fillRect(r.adjusted(0, 1, 2 - kSliceWidth, -1), QColor(0, 0, 0, 40));
            break;
        case 2:
            p.setPen(cap);
            p.drawLine(r.left(), 1, r.left(), kSkinHeight - 2);
            break;
        case 5:
            p.setPen(cap);
            p.drawLine(r.right(), 1, r.right(), kSkinHeight - 2);
            break;
        case 3: // grip lines
            p.setPen(QColor(0xE0, 0xEC, 0xFF));
            for (int x = r.left() + 3; x <= r.right() - 2; x += 2)
                p.drawLine(x, 4, x, kSkinHeight - 5);
            break;
        default:
            break;
        }
    }
    return skin;
}
} // namespace

const QImage& utProgressWidget::BuiltInSkin() {
    // Built at the first call and shared by all widgets from then on.
    static const QImage skin = MakeSkin();
    return skin;
}

void utProgressWidget::SetStatusBar(QStatusBar* statusBar) {
    ChosenStatusBar() = statusBar;
}

QStatusBar* utProgressWidget::FindStatusBar() {
    if (ChosenStatusBar())
        return ChosenStatusBar();
    QMainWindow* main = utFindMainWindow();
    // Only direct children count, so a status bar nested in some other widget of the window is not
    // taken.
    return main ? main->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

utProgressWidget::utProgressWidget(QStatusBar* statusBar, bool cancelButton)
    : QWidget(statusBar), m_statusBar(statusBar) {
    setCursor(Qt::BusyCursor);
    // Layout leaves one pixel free above and below the bar.
    setMinimumHeight(kSkinHeight + 2);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The stretch pushes the time and the button to the right; the space it leaves is where
    // paintEvent draws the message and the bar.
    layout->addStretch(1);
    m_time = new QLabel(this);
    layout->addWidget(m_time);
    if (cancelButton) {
        m_cancel = new QToolButton(this);
        m_cancel->setObjectName(QString::number(kCancelButtonId));
        m_cancel->setText(QStringLiteral("Cancel"));
        m_cancel->setToolTip(QStringLiteral("Cancel"));
        m_cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
        m_cancel->setToolButtonStyle(Qt::ToolButtonIconOnly);
        m_cancel->setFixedWidth(kCancelButtonWidth);
        m_cancel->setCursor(Qt::ArrowCursor);
        connect(m_cancel, &QToolButton::clicked, this, [this] { m_cancelClicked = true; });
        layout->addWidget(m_cancel);
    }
    if (statusBar) {
        // Must be read before the message is cleared; Detach shows it again.
        m_savedMessage = statusBar->currentMessage();
        statusBar->clearMessage(); // a message would hide the bar
        statusBar->addWidget(this, 1);
        show();
    }
}

utProgressWidget::~utProgressWidget() = default;

void utProgressWidget::Detach() {
    if (!m_statusBar)
        return;
    // removeWidget hides the widget without deleting it; deletion is left to the view. Clearing
    // m_statusBar afterwards makes a second call do nothing.
    m_statusBar->removeWidget(this);
    if (!m_savedMessage.isEmpty())
        m_statusBar->showMessage(m_savedMessage);
    m_statusBar = nullptr;
}

QString utProgressWidget::TimeText() const {
    // A negative remaining time means there is no estimate. Without one, and with no time elapsed,
    // the label stays empty.
    if (m_state.elapsedSeconds <= 0 && m_state.remainingSeconds < 0)
        return QString();
    QString text = QStringLiteral("Elapsed ") + utFormatTime(int(m_state.elapsedSeconds));
    // The remaining time is rounded to the nearest second, 4.6 to 5, while the elapsed time is cut
    // to whole seconds.
    if (m_state.remainingSeconds >= 0)
        text += QStringLiteral("  Remaining ") + utFormatTime(int(m_state.remainingSeconds + 0.5));
    return text;
}

void utProgressWidget::Show(const utProgressState& state) {
    m_state = state;
    m_time->setText(TimeText());
    // A new time text can change the label's width. Activating the layout moves the label now, so
    // that Layout reads its new left edge; repaint then draws without waiting for the event loop,
    // which may not run during the work.
    layout()->activate();
    Layout();
    repaint();
}

bool utProgressWidget::IsCancelPressed() {
    if (!m_cancel)
        return false;
    // A press counts even when the click itself cannot arrive while the work runs.
    if (!m_cancelClicked && (QApplication::mouseButtons() & Qt::LeftButton) && m_cancel->isVisible() &&
        m_cancel->rect().contains(m_cancel->mapFromGlobal(QCursor::pos())))
        m_cancelClicked = true;
    // Once set, the flag is not cleared, so every later call answers true as well.
    return m_cancelClicked;
}

void utProgressWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

void utProgressWidget::Layout() {
    // The pane is what the time and the Cancel button leave.
    const int paneWidth = m_time->geometry().left() > 0 ? m_time->geometry().left() : width();
    const QFontMetrics metrics(font());
    const auto textWidth = [&](const QString& text) { return metrics.horizontalAdvance(text); };
    const int blank = textWidth(QStringLiteral(" "));
    // The message may use the pane less two blanks and the smallest bar; in a pane too narrow for
    // these the limit is 0, not negative.
    m_fittedText = utProgressLayout::FitText(m_state.message, m_state.suffix,
                                             std::max(0, paneWidth - 2 * blank - kMinBarWidth), textWidth);
    if (m_fittedText.isEmpty())
        m_fittedText = QStringLiteral(" ");
    const int left = utProgressLayout::BarLeft(textWidth(m_fittedText), blank, paneWidth);
    const QRect bar(left, 1, paneWidth - left, height() - 2);
    // With less than 3 pixels either way the previous rectangle is kept.
    if (bar.width() >= 3 && bar.height() >= 3)
        m_barRect = bar;
}

void utProgressWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Has to be the same rule as in Layout, or the text would be drawn to a different width from
    // the one it was fitted to.
    const int paneWidth = m_time->geometry().left() > 0 ? m_time->geometry().left() : width();
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(0, 0, paneWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, m_fittedText);
    if (m_barRect.isEmpty())
        return;

    const int w = m_barRect.width();
    const int h = m_barRect.height();
    const int s = kSliceWidth;
    const QImage& skin = BuiltInSkin();
    QImage slices[kSliceCount];
    // Only the height is fitted to the bar; the slices keep their width. The smallest bar, 3
    // pixels high, gets slices of 1 pixel.
    for (int i = 0; i < kSliceCount; ++i)
        slices[i] = skin.copy(i * s, 0, s, kSkinHeight).scaled(s, std::max(1, h - 2));

    // The slices overlap, so they are put together in an image of the bar's size, which also cuts
    // off what sticks out at the right.
    QImage bar(w, h, QImage::Format_ARGB32_Premultiplied);
    bar.fill(Qt::transparent);
    QPainter b(&bar);
    const auto draw = [&](int slice, int x) { b.drawImage(x, 1, slices[slice]); };
    const auto px =
        utProgressLayout::BarPixels(m_state.lower, m_state.upper, m_state.start, m_state.end, w, s);
    // Starts at the last multiple of s inside the bar and tiles leftwards, the three loops sharing
    // x. With w 95, s 10, start 20 and end 60, the tiles at 90 to 60 are empty, those at 50 to 20
    // filled and the one at 10 empty; 0 is left to the end slice.
    int x = ((w - 1) / s) * s;
    for (; x >= px.end; x -= s)
        draw(7, x);
    for (; x >= px.start; x -= s)
        draw(4, x);
    for (; x >= s; x -= s)
        draw(7, x);
    // From here on later slices cover earlier ones. The caps come last, so they stay visible where
    // the filled part reaches an end of the bar.
    draw(3, (px.start + px.end) / 2);
    // A shadow needs more than one slice of room before the filled part; otherwise it would fall
    // on the bar's left end.
    if (px.start > s)
        draw(1, px.start - s);
    if (px.end < px.usable - s)
        draw(6, px.end + s);
    draw(0, 0);
    draw(8, w - s);
    draw(2, px.start);
    draw(5, px.end);
    // Painting on the image has to be finished before the image is drawn.
    b.end();
    p.drawImage(m_barRect.topLeft(), bar);
}

void utInstallStatusBarProgress() {
    utSetProgressViewFactory([](bool cancelButton) -> std::unique_ptr<utProgressView> {
        QStatusBar* statusBar = utProgressWidget::FindStatusBar();
        // Without a status bar the factory gives no view, and its caller has to expect null.
        if (!statusBar)
            return nullptr;
        // The new widget is a child of the status bar, yet the view deletes it; whichever goes
        // first, the view's QPointer prevents a second delete.
        return std::make_unique<StatusBarProgressView>(new utProgressWidget(statusBar, cancelButton));
    });
}
