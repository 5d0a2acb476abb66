// Picture files through the image library: formats and depths as the bitmap import needs them,
// the resolution in dots per inch, and files that must fail with a reason.
#include "import/ioPictureReader.h"

#include "import/ioPictureSignature.h"
#include "support/utLiveChildren.h"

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
    // The tight limit held for those reads only: the library takes four pixels again.
    Magick::Image again(Magick::Geometry(2, 2), Magick::Color("black"));
    EXPECT_NO_THROW(again.write(Path("again.png").toStdString()));
    EXPECT_TRUE(ioReadPicture(Path("four.png")));
}

// Files that are no picture whatever their name says: the library would hand PostScript and PDF
// to Ghostscript (which `{} loop` keeps busy for ever) and let SVG and MVG read the local files
// they name.  Each is refused by its first bytes with its name and what it holds, and no program
// is started.
TEST_F(PictureFiles, ScriptsAndDrawingsNamedAsPicturesAreRefusedByWhatTheyHold) {
    QFile secret(Path("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("not for pictures");
    secret.close();
    const QByteArray secretPath = Path("secret.txt").toUtf8();
    const struct {
        const char* name;
        QByteArray bytes;
        const char* holds;
    } cases[] = {
        {"loop.png", "%!PS\n{} loop\n", "PostScript"},
        {"loop.jpg", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n{} loop\n", "PostScript"},
        {"loop.bmp", QByteArray("\xC5\xD0\xD3\xC6\x20\0\0\0", 8) + "%!PS\n{} loop\n", "PostScript"},
        {"page.tif", "%PDF-1.4\n1 0 obj << >> endobj\n", "PDF"},
        {"drawing.png",
         "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
         "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"10\" height=\"10\">"
         "<image xlink:href=\"file://" +
             secretPath + "\" width=\"10\" height=\"10\"/></svg>\n",
         "SVG"},
        {"commands.gif",
         "push graphic-context\nviewbox 0 0 10 10\nimage over 0,0 10,10 '" + secretPath + "'\n",
         "MVG drawing commands"},
        {"script.png", "<?xml version=\"1.0\"?><image><read filename=\"" + secretPath + "\"/></image>",
         "XML"},
        {"notes.jpeg", "just some text\n", "text"},
        {"empty.png", "", "nothing"},
    };
    for (const auto& c : cases) {
        QFile file(Path(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        QString reason;
        EXPECT_FALSE(ioReadPicture(Path(c.name), ioPictureLimits{}, &reason)) << c.name;
        EXPECT_TRUE(reason.startsWith(QString::fromLatin1(c.name) + QStringLiteral(" holds ") +
                                      QString::fromLatin1(c.holds) + QStringLiteral(", not a picture")))
            << c.name << ": " << reason.toStdString();
        QString decodeReason;
        EXPECT_FALSE(ioDecodePicture(c.bytes, ioPictureLimits{}, &decodeReason)) << c.name;
        EXPECT_FALSE(decodeReason.isEmpty()) << c.name;
        EXPECT_TRUE(utLiveDescendants().empty()) << c.name << ": " << utDescribe(utLiveDescendants());
    }
}

// A file that starts like a picture goes to that picture's decoder only: PostScript behind a PNG
// signature is a broken PNG, not a program for Ghostscript.
TEST_F(PictureFiles, ThePictureSignatureChoosesTheDecoder) {
    const QByteArray script = "%!PS\n{} loop\n";
    for (const QByteArray& signature : {QByteArray("\x89PNG\r\n\x1A\n"), QByteArray("\xFF\xD8\xFF\xE0"),
                                        QByteArray("GIF89a"), QByteArray("II*\0", 4)}) {
        QString reason;
        EXPECT_FALSE(ioDecodePicture(signature + script, ioPictureLimits{}, &reason))
            << signature.toHex().toStdString();
        EXPECT_FALSE(reason.isEmpty()) << signature.toHex().toStdString();
        EXPECT_TRUE(utLiveDescendants().empty()) << utDescribe(utLiveDescendants());
    }
    // Every format read here is told by its first bytes (icons are read but not written by the
    // library: their directory's head only).
    EXPECT_EQ(ioPictureFormatOf(QByteArray("\0\0\1\0\1\0", 6)), ioPictureFormat::Icon);
    const struct {
        const char* extension;
        ioPictureFormat format;
    } formats[] = {{"png", ioPictureFormat::Png},   {"jpg", ioPictureFormat::Jpeg},
                   {"bmp", ioPictureFormat::Bmp},   {"tif", ioPictureFormat::Tiff},
                   {"gif", ioPictureFormat::Gif},   {"pcx", ioPictureFormat::Pcx},
                   {"ppm", ioPictureFormat::Netpbm}};
    for (const auto& f : formats) {
        const QString path = Path("sample.") + QString::fromLatin1(f.extension);
        Magick::Image image(Magick::Geometry(3, 2), Magick::Color("green"));
        image.write(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(ioPictureFormatOf(file.read(kPictureSignatureBytes)), f.format) << f.extension;
        const std::optional<gxPicture> picture = ioReadPicture(path);
        ASSERT_TRUE(picture) << f.extension;
        EXPECT_EQ(picture->width, 3) << f.extension;
    }
}

// The library itself has no coder left that starts a program or reads other files, whoever
// names one.
TEST_F(PictureFiles, TheLibraryKeepsOnlyRasterCoders) {
    const QByteArray script = "%!PS\n{} loop\n";
    for (const char* coder : {"PS", "EPS", "PDF", "SVG", "MVG", "MSL", "TXT", "TEXT", "URL", "HTTP", "FILE",
                              "WMF", "MPEG", "DCRAW", "HTML", "PCL", "INFO"}) {
        Magick::Image image;
        image.quiet(true);
        EXPECT_ANY_THROW({
            image.magick(coder);
            image.read(Magick::Blob(script.constData(), size_t(script.size())));
        }) << coder;
    }
    EXPECT_TRUE(utLiveDescendants().empty()) << utDescribe(utLiveDescendants());
}

} // namespace ioPictureReaderTest
