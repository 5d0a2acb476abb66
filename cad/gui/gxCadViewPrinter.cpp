/*
 * Draws a view into an image of its client size, then paints that image onto a paged device. A
 * view without a document or with an empty client area gives a null image, which makes printing
 * return false before the device is opened.
 */
#include "cad/gui/gxCadViewPrinter.h"

#include "cad/gui/gxPainterCanvas.h"
#include "cad/gxCadView.h"

#include <QPagedPaintDevice>
#include <QPainter>

QImage gxCadViewPrinter::Render(gxCadView& view) {
    const int width = view.GetClientWidth();
    const int height = view.GetClientHeight();
    if (width < 1 || height < 1 || !view.GetDocument())
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    {
        gxPainterCanvas canvas(image);
        canvas.FillRect(QRectF(image.rect()), kGxWhite, gxRasterMode::Copy); // the window's background
        view.OnDraw(canvas, image.rect());
    }
    return image;
}

bool gxCadViewPrinter::Print(gxCadView& view, QPagedPaintDevice& device) {
    const QImage image = Render(view);
    if (image.isNull())
        return false;
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // The painter's window is the printable area in device pixels.
    const QRect page = painter.viewport();
    // Keeps the proportions: a 1200 x 800 image on a 600 x 600 page becomes 600 x 400, placed at
    // the top left.
    const QSize fitted = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(page.topLeft(), fitted), image);
    return painter.end();
}
