// Picture files through the image library: formats and depths as the bitmap import needs them,
// the resolution in dots per inch, and files that must fail with a reason.
#include "import/ioPictureReader.h"

#include <gtest/gtest.h>

#include <Magick++.h>

#include <QFile>
#include <QTemporaryDir>

#include <csignal>

namespace ioPictureReaderTest {

class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The reader initialises the library; a first read of nothing does that here.
        ioReadPicture(folder.filePath(QStringLiteral("none.png")));
    }
    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    QTemporaryDir folder;
};

// Reading leaves the program's signals alone: the library's own handlers would catch a file-size
// limit or an interrupt and quit with their message instead.
TEST_F(PictureFiles, TheProgramKeepsItsSignals) {
    for (int signal : {SIGXFSZ, SIGINT, SIGTERM}) {
        struct sigaction action {};
        ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << signal;
    }
}

TEST_F(PictureFiles, SixteenBitGreyBecomesEightBitGrey) {
    Magick::Image image(Magick::Geometry(4, 1), Magick::Color("black"));
    image.type(Magick::GrayscaleType);
    image.depth(16);
    image.pixelColor(1, 0, Magick::ColorGray(0.5));
    image.pixelColor(3, 0, Magick::ColorGray(1.0));
    image.write(Path("grey16.png").toStdString());
    const std::optional<gxPicture> picture = ioReadPicture(Path("grey16.png"));
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->grey);
    ASSERT_EQ(picture->pixels.size(), 4u);
    EXPECT_EQ(picture->pixels[0], 0);
    EXPECT_NEAR(picture->pixels[1], 128, 1);
    EXPECT_EQ(picture->pixels[3], 255);
    EXPECT_TRUE(picture->alpha.empty());
}

TEST_F(PictureFiles, ResolutionComesInDotsPerInch) {
    struct Case {
        const char* name;
        Magick::ResolutionType units;
        double resolution;
        double dotsPerInch;
    };
    const Case cases[] = {
        {"ppcm.png", Magick::PixelsPerCentimeterResolution, 39.37, 100.0}, // 3937 pixels a metre
        {"ppi.tif", Magick::PixelsPerInchResolution, 72.0, 72.0},
    };
    for (const Case& c : cases) {
        Magick::Image image(Magick::Geometry(2, 2), Magick::Color("red"));
        image.resolutionUnits(c.units);
        image.density(Magick::Geometry(unsigned(0), unsigned(0)));
        image.xResolution(c.resolution);
        image.yResolution(c.resolution);
        image.write(Path(c.name).toStdString());
        const std::optional<gxPicture> picture = ioReadPicture(Path(c.name));
        ASSERT_TRUE(picture) << c.name;
        EXPECT_FALSE(picture->grey) << c.name;
        EXPECT_NEAR(picture->dotsPerInchX, c.dotsPerInch, 0.05) << c.name;
        EXPECT_NEAR(picture->dotsPerInchY, c.dotsPerInch, 0.05) << c.name;
        EXPECT_EQ(picture->pixels[0], 255) << c.name;
    }
}

TEST_F(PictureFiles, AlphaComesWithThePixels) {
    Magick::Image image(Magick::Geometry(2, 1), Magick::Color("blue"));
    image.matte(true);
    image.pixelColor(1, 0, Magick::Color(0, 0, MaxRGB, MaxRGB)); // fully transparent
    image.write(Path("alpha.png").toStdString());
    const std::optional<gxPicture> picture = ioReadPicture(Path("alpha.png"));
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->alpha.size(), 2u);
    EXPECT_EQ(picture->alpha[0], 255);
    EXPECT_EQ(picture->alpha[1], 0);
}

TEST_F(PictureFiles, BadFilesFailWithAReason) {
    QFile garbage(Path("garbage.png"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture at all");
    garbage.close();

    // A valid PNG header announcing 60000 x 60000 pixels, with no pixels behind it.
    Magick::Image small(Magick::Geometry(1, 1), Magick::Color("white"));
    small.write(Path("small.png").toStdString());
    QFile file(Path("small.png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    const char huge[8] = {0, 0, char(0xEA), 0x60, 0, 0, char(0xEA), 0x60};
    bytes.replace(16, 8, QByteArray(huge, 8)); // IHDR width and height
    QFile hostile(Path("huge.png"));
    ASSERT_TRUE(hostile.open(QIODevice::WriteOnly));
    hostile.write(bytes);
    hostile.close();

    for (const char* name : {"garbage.png", "huge.png", "missing.png"}) {
        QString reason;
        EXPECT_FALSE(ioReadPicture(Path(name), ioPictureLimits{}, &reason)) << name;
        EXPECT_FALSE(reason.isEmpty()) << name;
    }
    Magick::Image four(Magick::Geometry(2, 2), Magick::Color("white"));
    four.write(Path("four.png").toStdString());
    ioPictureLimits tight;
    tight.maxPixels = 3;
    EXPECT_TRUE(ioReadPicture(Path("small.png"), tight)) << "one pixel is within the limit";
    EXPECT_FALSE(ioReadPicture(Path("four.png"), tight)) << "four are not";
}

} // namespace ioPictureReaderTest
