#include "util/gui/utPngPicture.h"

#include <QImageReader>

QPixmap utLoadPngPicture(const QString& path) {
    QImageReader reader(path, QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}
