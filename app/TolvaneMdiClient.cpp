#include "app/TolvaneMdiClient.h"

#include "app/ResourceLibrary.h"
#include "util/utAppServices.h"

#include <QPaintEvent>
#include <QPainter>

TolvaneMdiClient::TolvaneMdiClient(QWidget* parent) : QMdiArea(parent) {}

bool TolvaneMdiClient::SetBackgroundPicture(int bitmapId) {
    const QPixmap picture = LoadResourceDllBitmap(bitmapId);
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
    return QRect(QPoint((client.width() - size.width()) / 2, (client.height() - size.height()) / 2), size);
}

void TolvaneMdiClient::paintEvent(QPaintEvent* event) {
    QMdiArea::paintEvent(event);
    if (IsSplashScreenShowing())
        return;
    const QRect target = PictureRect(viewport()->size());
    if (target.isEmpty())
        return;
    QPainter painter(viewport());
    painter.drawPixmap(target, m_picture);
}
