// Build step: stores the pixels of PNG pictures the start shows, as a pixmap of each holds them
// (utPicturePixels.h), so that the program copies them instead of decoding PNG.
// Usage: gravix_make_picture_pixels <in.png> <out.pixels>   (run with QT_QPA_PLATFORM=offscreen)
#include "util/gui/utPicturePixels.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: gravix_make_picture_pixels <in.png> <out.pixels>\n");
        return 2;
    }
    // Read as the program reads its PNG pictures, and made a pixmap as it makes one, so that the
    // stored pixels are the ones it would have drawn.
    QImageReader reader(QString::fromLocal8Bit(argv[1]), QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    const QImage image = QPixmap::fromImage(reader.read()).toImage();
    if (image.isNull()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(reader.errorString()));
        return 1;
    }
    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || !utWritePicturePixels(image, out) || !out.commit()) {
        std::fprintf(stderr, "%s could not be written\n", argv[2]);
        return 1;
    }
    return 0;
}
