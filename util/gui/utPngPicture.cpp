#include "util/gui/utPngPicture.h"

#include "util/gui/utPicturePixels.h"

#include <QImageReader>

QPixmap utLoadPngPicture(const QString& path) {
    // The build's decoded copy, when there is one, saves the decoding.
    if (const QString pixels = utPicturePixelsPath(path); !pixels.isEmpty())
        if (QImage stored = utReadPicturePixels(pixels); !stored.isNull())
            return QPixmap::fromImage(std::move(stored));
    QImageReader reader(path, QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}
