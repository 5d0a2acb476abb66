// Pictures stored as their pixels: what is written reads back to the bit, a PNG picture with its
// stored pixels beside it is taken from them, and anything short or foreign is refused.
#include "util/gui/utPicturePixels.h"
#include "support/utGuiTestApp.h"
#include "util/gui/utPngPicture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

namespace utPicturePixelsTest {

namespace {
// A picture with see-through and half see-through pixels, so that premultiplication shows.
QImage Sample(QImage::Format format) {
    QImage image(9, 5, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 25, y * 50, 200, (x + y) % 3 == 0 ? 0 : 40 + 20 * x));
    return image.convertToFormat(format);
}

QByteArray Written(const QImage& image) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(utWritePicturePixels(image, buffer));
    return buffer.data();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

TEST(utPicturePixels, WhatIsWrittenReadsBackToTheBitInItsOwnFormat) {
    QTemporaryDir dir;
    const QImage::Format formats[] = {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32,
                                      QImage::Format_RGBA64_Premultiplied, QImage::Format_RGB888};
    for (const QImage::Format format : formats) {
        SCOPED_TRACE(int(format));
        QImage image = Sample(format);
        const QString path = dir.filePath(QStringLiteral("picture.pixels"));
        ASSERT_TRUE(WriteFile(path, Written(image)));
        const QImage read = utReadPicturePixels(path);
        EXPECT_EQ(read.format(), format);
        EXPECT_EQ(read, image);
        // A colour space (as a PNG's gamma and primaries give one) is kept too.
        image.setColorSpace(QColorSpace(QColorSpace::Primaries::AdobeRgb, 2.2f));
        ASSERT_TRUE(WriteFile(path, Written(image)));
        EXPECT_EQ(utReadPicturePixels(path).colorSpace(), image.colorSpace());
        EXPECT_EQ(utReadPicturePixels(path), image);
    }
    QBuffer nowhere;
    nowhere.open(QIODevice::WriteOnly);
    EXPECT_FALSE(utWritePicturePixels(QImage(), nowhere));
}

TEST(utPicturePixels, ShortOrForeignFilesAreRefused) {
    QTemporaryDir dir;
    const QByteArray whole = Written(Sample(QImage::Format_ARGB32_Premultiplied));
    QByteArray foreign = whole;
    foreign[0] = 'P';
    QByteArray huge = whole;
    huge[4] = char(0xff);
    huge[5] = char(0xff); // a width of 65535
    QByteArray noFormat = whole;
    noFormat[12] = char(0xee); // no such QImage format
    QByteArray longer = whole + QByteArray("x");
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"empty", {}},
                 {"header only", whole.left(24)},
                 {"one byte short", whole.chopped(1)},
                 {"one byte over", longer},
                 {"another signature", foreign},
                 {"a side too large", huge},
                 {"an unknown format", noFormat}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("picture.pixels"));
        ASSERT_TRUE(WriteFile(path, c.bytes));
        EXPECT_TRUE(utReadPicturePixels(path).isNull());
    }
    EXPECT_TRUE(utReadPicturePixels(dir.filePath(QStringLiteral("missing.pixels"))).isNull());
}

TEST(utPicturePixels, APngPictureIsTakenFromItsStoredPixelsWhenThere) {
    utEnsureTestApp();
    QTemporaryDir dir;
    const QImage decoded = Sample(QImage::Format_ARGB32);
    QImage stored = Sample(QImage::Format_ARGB32_Premultiplied);
    stored.setPixel(0, 0, qRgba(1, 2, 3, 255)); // tells the two apart
    const QString png = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(decoded.save(png, "PNG"));
    EXPECT_EQ(utPicturePixelsPath(png), dir.filePath(QStringLiteral("picture.pixels")));
    EXPECT_EQ(utPicturePixelsPath(dir.filePath(QStringLiteral("picture.bmp"))), QString());

    const QImage decodedPixmap = QPixmap::fromImage(decoded).toImage();
    // Without stored pixels the PNG is decoded.
    EXPECT_EQ(utLoadPngPicture(png).toImage(), decodedPixmap);
    // With them, they are taken as they are.
    ASSERT_TRUE(WriteFile(utPicturePixelsPath(png), Written(stored)));
    EXPECT_EQ(utLoadPngPicture(png).toImage(), stored);
    // Stored pixels that do not read whole are passed over for the PNG.
    ASSERT_TRUE(WriteFile(utPicturePixelsPath(png), Written(stored).chopped(4)));
    EXPECT_EQ(utLoadPngPicture(png).toImage(), decodedPixmap);
}

} // namespace utPicturePixelsTest
