/*
 * Works out the covered region in logical and device coordinates and opens a second painter on a
 * transparent image of that size. The destructor ends that painter and draws the image onto the
 * target; for a paged device or an empty region there is no second painter and it does nothing.
 * The target is held by reference and must outlive the object.
 */
#include "util/gui/utMemDC.h"

#include <QPagedPaintDevice>

namespace {

// Printers and PDF writers are the paged devices.
bool IsPrinter(QPaintDevice* device) {
    return dynamic_cast<QPagedPaintDevice*>(device) != nullptr;
}

} // namespace

utMemDC::utMemDC(QPainter& target) : m_target(target) {
    QPaintDevice* device = target.device();
    const QRectF deviceBounds = device ? QRectF(0, 0, device->width(), device->height()) : QRectF();
    const QTransform toDevice = target.deviceTransform();
    const QTransform toLogical = toDevice.inverted();
    m_rect = target.hasClipping() ? target.clipBoundingRect() : toLogical.mapRect(deviceBounds);
    if (IsPrinter(device)) {
        target.fillRect(m_rect, target.background());
        return;
    }
    // Rounds outwards, so partly covered pixels belong to the image: an extent from 10.5 to 20.2
    // becomes 10 to 21. The intersection keeps the image within the device.
    m_deviceRect = toDevice.mapRect(m_rect).toAlignedRect().intersected(deviceBounds.toAlignedRect());
    if (m_deviceRect.isEmpty())
        return;
    m_image = QImage(m_deviceRect.size(), QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    m_offScreen.emplace(&m_image);
    QPainter& painter = *m_offScreen;
    // The caller draws in the target's coordinates: the device transform moved by the image's
    // place on the device.
    painter.setTransform(toDevice * QTransform::fromTranslate(-m_deviceRect.left(), -m_deviceRect.top()));
    painter.setPen(target.pen());
    painter.setBrush(target.brush());
    painter.setFont(target.font());
    painter.setBackground(target.background());
    painter.setBackgroundMode(target.backgroundMode());
    painter.setRenderHints(target.renderHints());
    painter.setOpacity(target.opacity());
}

utMemDC::~utMemDC() {
    if (!m_offScreen)
        return;
    m_offScreen->end();
    m_offScreen.reset();
    // The image's position is in device coordinates and the opacity was applied while drawing into
    // it; applying the target's transform or opacity again would misplace or fade it.
    m_target.save();
    m_target.resetTransform();
    m_target.setOpacity(1.0);
    m_target.setClipping(false);
    m_target.drawImage(m_deviceRect.topLeft(), m_image);
    m_target.restore();
}
