// The pictures every start shows come with their pixels stored by the build: the program's icon
// at each size, every command button's picture, and the resource bundle's pictures of the start-up
// panel and the document area.  The stored pixels are the ones decoding the PNG gives the pixmap.
#include "app/ResourceLibrary.h"
#include "support/AppTestHarness.h"
#include "util/gui/utPicturePixels.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>
#include <QPixmap>

namespace StartPicturesTest {

namespace {
QImage DecodedAsAPixmap(const QString& png) {
    QImageReader reader(png, QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read()).toImage();
}

QStringList PngsIn(const QString& folder, const QString& pattern) {
    QStringList paths;
    for (const QString& name : QDir(folder).entryList({pattern}, QDir::Files))
        paths.append(folder + QLatin1Char('/') + name);
    return paths;
}
} // namespace

TEST(StartPictures, AreStoredAsThePixelsTheirPixmapsHold) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    const QStringList icons = PngsIn(QStringLiteral(":/icons"), QStringLiteral("gravix-*.png"));
    const QStringList commands = PngsIn(QStringLiteral(":/bitmaps"), QStringLiteral("command*.png"));
    EXPECT_EQ(icons.size(), 7);
    EXPECT_GT(commands.size(), 50);
    QStringList pictures = icons + commands;
    for (const int bundlePicture : {223, 224, 259}) // the start-up panel's two, the document area's
        pictures.append(ResourceDllBitmapPath(bundlePicture));
    for (const QString& png : pictures) {
        SCOPED_TRACE(png.toStdString());
        const QImage stored = utReadPicturePixels(utPicturePixelsPath(png));
        ASSERT_FALSE(stored.isNull());
        EXPECT_EQ(stored, DecodedAsAPixmap(png));
    }
}

} // namespace StartPicturesTest
