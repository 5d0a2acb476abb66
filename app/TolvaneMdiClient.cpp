/*
 * Paints a centred picture behind the document windows and tiles those windows over the client
 * area. SetBackgroundPicture loads the picture, viewportEvent stores the client size and asks for
 * a repaint, and paintEvent then draws through DrawBackground, which places the picture with
 * PictureRect. Because the placement uses the size stored at the last resize, no picture is drawn
 * before the first one.
 */
#include "app/TolvaneMdiClient.h"

#include "app/ResourceLibrary.h"
#include "util/utAppServices.h"

#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

TolvaneMdiClient::TolvaneMdiClient(QWidget* parent) : QMdiArea(parent) {}

bool TolvaneMdiClient::SetBackgroundPicture(int bitmapId) {
    const QPixmap picture = LoadResourceDllBitmap(bitmapId);
    // A failed load leaves the earlier picture and its id in place.
    if (picture.isNull())
        return false;
    m_picture = picture;
    m_pictureId = bitmapId;
    viewport()->update();
    return true;
}

QRect TolvaneMdiClient::PictureRect(const QSize& client) const {
    if (m_pictureId < 0 || client.width() <= 0 || client.height() <= 0)
        return QRect();
    // Integer halves truncating toward zero, so a larger picture is centred too.
    const QSize size = m_picture.deviceIndependentSize().toSize();
    // For an 800 by 600 client and a 1000 by 700 picture the corner is (-100, -50), so the middle
    // shows.
    return QRect(QPoint((client.width() - size.width()) / 2, (client.height() - size.height()) / 2), size);
}

bool TolvaneMdiClient::viewportEvent(QEvent* event) {
    const bool handled = QMdiArea::viewportEvent(event);
    if (event->type() == QEvent::Resize) {
        // The picture moves with the centre: all of the area is painted again.
        m_clientSize = static_cast<QResizeEvent*>(event)->size();
        viewport()->update();
    }
    return handled;
}

void TolvaneMdiClient::DrawBackground(QPainter& painter, const QRect& rect) const {
    if (IsSplashScreenShowing())
        return;
    const QRect target = PictureRect(m_clientSize);
    if (target.isEmpty() || !target.intersects(rect))
        return;
    painter.drawPixmap(target, m_picture);
}

void TolvaneMdiClient::paintEvent(QPaintEvent* event) {
    QMdiArea::paintEvent(event);
    QPainter painter(viewport());
    DrawBackground(painter, event->rect());
}

void TolvaneMdiClient::TileSubWindows(Tiling tiling) {
    QList<QMdiSubWindow*> windows;
    const QList<QMdiSubWindow*> history = subWindowList(QMdiArea::ActivationHistoryOrder);
    // Qt lists the most recently activated window last; walking backwards puts it first.
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if ((*it)->isVisible() && !(*it)->isMinimized())
            windows.push_back(*it);
    if (windows.isEmpty())
        return;
    const QRect client = viewport()->rect();
    const int count = int(windows.size());
    const bool stacked = tiling == Tiling::Stacked;
    const int length = stacked ? client.height() : client.width();
    // Three windows across 1000 pixels get 0 to 333, 333 to 666 and 666 to 1000: each end is the
    // next start, so rounding leaves no gap.
    for (int i = 0; i < count; ++i) {
        // Integer shares that add up to the whole client.
        const int from = length * i / count, to = length * (i + 1) / count;
        QMdiSubWindow* window = windows[i];
        // Restored first, so that the tile's geometry applies to the window's normal state.
        if (window->isMaximized())
            window->showNormal();
        window->setGeometry(stacked ? QRect(client.left(), client.top() + from, client.width(), to - from)
                                    : QRect(client.left() + from, client.top(), to - from, client.height()));
    }
}
