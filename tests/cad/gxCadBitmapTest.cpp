// Bitmap objects: fading, drawing through the canvas, hit testing, mirroring, and the stored
// form with its LZMA pixel block, including damaged records.
#include "CadTestSupport.h"

#include "cad/gxCadBitmap.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxPicturePacking.h"
#include "cad/gxViewCanvas.h"
#include "platform/LzmaCodec.h"
#include "tests/support/AllocationCounter.h"

#include <cstring>
#include <optional>
#include <random>

namespace gxCadBitmapTest {

using namespace cadtest;

namespace {
constexpr double kFrameTolerance = 0.001;

// A width x height image whose pixel (x, y) is (x + 3y) mod 256, with a grey palette.
std::unique_ptr<gxBitmapImage> Pattern(int width, int height) {
    auto image = gxBitmapImage::Create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->SetPixel(x, y, uint8_t((x + 3 * y) % 256));
    gxPalette palette;
    // Red, green and blue of entry i all equal i, so one channel is enough to tell which entry a
    // colour came from and how far it was faded.
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    image->SetPalette(palette);
    return image;
}

// The frame starts at (10, 20) and measures 74 x 46 units, so it spans x 10 to 84 and y 20 to 66.
// The default image gets 2 units per pixel; other sizes are stretched over the same frame.
std::unique_ptr<gxCadBitmap> Bitmap(int width = 37, int height = 23) {
    return std::make_unique<gxCadBitmap>(Pattern(width, height), gePoint2(10, 20), 74, 46, kFrameTolerance,
                                         QStringLiteral("picture.png"));
}

// Builds the four bytes lowest first by shifting, whatever the byte order of the machine. The
// tests use it both to find fields in stored records and to overwrite them.
QByteArray Le32(int32_t v) {
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b += char((uint32_t(v) >> (8 * i)) & 0xFF);
    return b;
}
} // namespace

TEST(gxCadBitmap, FadingPushesPaletteBytesTowardsWhite) {
    auto bitmap = Bitmap();
    ASSERT_EQ(bitmap->GetBrightness(), 120);
    const gxPalette& shown = bitmap->GetImage()->GetPalette();
    struct Case {
        int in, out;
    };
    // The default brightness of 120 is added but stops at 230: 100 becomes 220, while 120 would be
    // 240 and shows as 230. An entry already above 230, such as 250, is left alone and not
    // darkened.
    for (const Case c : {Case{100, 220}, Case{120, 230}, Case{229, 230}, Case{230, 230}, Case{250, 250}})
        EXPECT_EQ(shown[size_t(c.in)].red, c.out) << c.in;
    EXPECT_EQ(bitmap->GetSavedPalette()[100].red, 100) << "the true palette is kept";
    bitmap->SetBrightness(400);
    EXPECT_EQ(bitmap->GetBrightness(), 255);
    gxCadBitmap empty;
    empty.SetBrightness(10);
    EXPECT_EQ(empty.GetBrightness(), 120) << "nothing without an image";
}

TEST(gxCadBitmap, DrawsThroughTheCanvasFadedOrInTrueColours) {
    auto bitmap = Bitmap();
    RecordingCanvas canvas;
    gxViewCanvas view;
    view.SetCanvas(&canvas);
    // Two pixels a unit on a view 200 pixels high, with y turned over: world y lands on row 200 -
    // 2y - 1. The frame's top at 66 gives row 67 and its bottom at 20 gives row 159.
    view.SetMapping({0, 0}, 2, 200);
    bitmap->Draw(view, nullptr, nullptr);
    ASSERT_EQ(canvas.Count("image"), 1);
    const CanvasCall& drawn = canvas.calls.back();
    EXPECT_EQ(drawn.points[0], QPointF(20, 200 - 2 * 66 - 1)) << "top left: frame's left, top";
    EXPECT_EQ(drawn.points[1], QPointF(2 * 84, 200 - 2 * 20 - 1));
    EXPECT_EQ(drawn.imageWidth, 37);
    // The indices are stored row by row, 37 to a row, so pixel (2, 1) is element 39 and holds 2 +
    // 3 * 1 = 5.
    EXPECT_EQ(drawn.image[size_t(1 * 37 + 2)], 5) << "pixel (2, 1)";
    EXPECT_EQ(drawn.palette[100], gxRGB(220, 220, 220));
    // Selection switches to the true palette: entry 100 is handed to the canvas as 100, where the
    // faded picture had 220.
    bitmap->SetSelected(true);
    bitmap->Draw(view, nullptr, nullptr);
    EXPECT_EQ(canvas.calls.back().palette[100], gxRGB(100, 100, 100));
    bitmap->SetSelected(false);
    bitmap->SetBrightness(255);
    // The earlier calls are cleared so that the count of zero refers to this draw alone.
    canvas.calls.clear();
    bitmap->Draw(view, nullptr, nullptr);
    EXPECT_EQ(canvas.Count("image"), 0) << "brightness 255 hides it";
}

TEST(gxCadBitmap, TransparentPixelsAreNoHit) {
    // The pixels are 0 1 in the top row and 3 4 below, so index 3 occurs just once.
    auto image = Pattern(2, 2);
    image->SetTransparentIndex(3); // pixel (0, 1): 0 + 3
    gxCadBitmap bitmap(std::move(image), gePoint2(0, 0), 2, 2, kFrameTolerance, QString());
    // Image rows count down from the top while world y goes up: y 1.5 in a frame 2 units high
    // falls in row 0, and y 0.5 in row 1.
    gxHitTestRequest opaque(gePoint2(1.5, 1.5), 0.1, 0); // top right: pixel (1, 0)
    EXPECT_TRUE(bitmap.HitTest(opaque));
    gxHitTestRequest transparent(gePoint2(0.5, 0.5), 0.1, 0); // bottom left: pixel (0, 1)
    EXPECT_FALSE(bitmap.HitTest(transparent));
    gxHitTestRequest outside(gePoint2(3, 3), 0.1, 0);
    EXPECT_FALSE(bitmap.HitTest(outside));
}

TEST(gxCadBitmap, MirroringFlipsPixelsAndRotationIsRefused) {
    // The rows are 0 1 2 and 3 4 5. Mirrored they read 2 1 0 and 5 4 3, which gives 2 at (0, 0)
    // and 3 at (2, 1).
    auto bitmap = Bitmap(3, 2);
    EXPECT_FALSE(bitmap->CanTransform(kGxTransformRotate));
    EXPECT_FALSE(bitmap->CanTransform(kGxTransformStretch));
    EXPECT_TRUE(bitmap->CanTransform(kGxTransformMove | kGxTransformScale));
    bitmap->Transform(ScalingMatrix2D(geVector2(-1, 1)));
    EXPECT_EQ(bitmap->GetImage()->GetPixel(0, 0), 2);
    EXPECT_EQ(bitmap->GetImage()->GetPixel(2, 1), 3);
    // The frame is mirrored along with the pixels: its right edge at 84 becomes the left edge at
    // -84.
    EXPECT_DOUBLE_EQ(bitmap->GetBoundingBox().min.x, -84);
}

TEST(gxCadBitmap, StoredPixelsRoundTripThroughLzma) {
    // A width of 301 is no multiple of four, so the BMP rows carry padding, which must not turn up
    // among the pixels read back.
    auto bitmap = Bitmap(301, 77);
    const QByteArray bytes = Store(*bitmap);
    const QByteArray bmp = bitmap->GetImage()->ToBmp();
    EXPECT_LT(bytes.size(), bmp.size()) << "the pixel block is compressed";
    // The fields searched for are the format 1, a zero where the uncompressed form has its byte
    // count, the unpacked size, and the length 5 of the LZMA properties.
    EXPECT_GE(bytes.indexOf(Le32(1) + Le32(0) + Le32(int32_t(bmp.size())) + Le32(5)), 0) << "the LZMA form";
    gxCadBitmap loaded;
    Load(loaded, bytes);
    ASSERT_NE(loaded.GetImage(), nullptr);
    EXPECT_EQ(loaded.GetImage()->Pixels(), bitmap->GetImage()->Pixels());
    EXPECT_EQ(loaded.GetSavedPalette(), bitmap->GetSavedPalette());
    EXPECT_EQ(loaded.GetBoundingBox(), bitmap->GetBoundingBox());
    EXPECT_EQ(loaded.GetSourceFile(), QStringLiteral("picture.png"));
    EXPECT_EQ(loaded.GetId(), bitmap->GetId());
    // Storing the loaded object must give identical bytes, which also covers the fields not
    // compared one by one above.
    EXPECT_EQ(Store(loaded), bytes);
}

// Undo snapshots pack quickly: the same stored form, read back to the same pixels, from other
// bytes than the thorough packing of files, and only while the scope lives.  (Packed quickly
// first: a thorough block packed before would be reused.)
TEST(gxCadBitmap, QuickPackingStoresTheSameFormForUndoSnapshots) {
    auto bitmap = Bitmap(301, 77);
    QByteArray quick;
    {
        // Quick packing holds for as long as this object lives, so the store has to happen inside
        // the block.
        const gxQuickPicturePacking packing;
        EXPECT_TRUE(gxQuickPicturePacking::Active());
        quick = Store(*bitmap);
    }
    EXPECT_FALSE(gxQuickPicturePacking::Active());
    const QByteArray thorough = Store(*bitmap);
    EXPECT_NE(quick, thorough) << "the quick packer's stream";
    const QByteArray bmp = bitmap->GetImage()->ToBmp();
    EXPECT_LT(quick.size(), bmp.size()) << "still compressed";
    EXPECT_GE(quick.indexOf(Le32(1) + Le32(0) + Le32(int32_t(bmp.size())) + Le32(5)), 0) << "the LZMA form";
    gxCadBitmap loaded;
    Load(loaded, quick);
    ASSERT_NE(loaded.GetImage(), nullptr);
    EXPECT_EQ(loaded.GetImage()->Pixels(), bitmap->GetImage()->Pixels());
    // The loaded picture holds a quick block, yet a store outside the scope must not pass that
    // block on.
    EXPECT_EQ(Store(loaded), thorough) << "written again outside the scope, the thorough form";
}

// Storing a picture again unchanged, as the undo snapshot of every paste does, reuses the block
// it was read from (or last packed into) rather than packing it again; a changed picture is
// packed anew, and a file still takes only the thorough packing.
TEST(gxCadBitmap, AnUnchangedPictureStoredAgainReusesItsPackedBlock) {
    auto bitmap = Bitmap(301, 77);
    const QByteArray thorough = Store(*bitmap);
    gxCadBitmap loaded;
    Load(loaded, thorough);
    // The store runs while the packing object is still alive; the object goes away when the lambda
    // returns, so each call opens and closes its own scope.
    auto quickStore = [](gxCadBitmap& picture) {
        const gxQuickPicturePacking packing;
        return Store(picture);
    };
    EXPECT_EQ(quickStore(loaded), thorough) << "the block read, not a quick packing of the picture";
    EXPECT_EQ(quickStore(loaded), thorough) << "and again";

    std::unique_ptr<gxBitmapImage> changed = Pattern(301, 77);
    // Pixel (5, 6) held 5 + 3 * 6 = 23. Changing this single pixel must be enough to make the old
    // block unusable.
    changed->SetPixel(5, 6, 250);
    ASSERT_TRUE(loaded.ReplaceImage(std::move(changed)));
    const QByteArray quick = quickStore(loaded);
    EXPECT_NE(quick, thorough) << "new pixels, a new block";
    gxCadBitmap reread;
    Load(reread, quick);
    ASSERT_NE(reread.GetImage(), nullptr);
    EXPECT_EQ(reread.GetImage()->Pixels(), loaded.GetImage()->Pixels());
    // The quick block made by the previous store now belongs to the new picture, so a second
    // snapshot returns the same bytes.
    EXPECT_EQ(quickStore(loaded), quick) << "its quick block reused by the next snapshot";

    // A file packs thoroughly (not the quick block), as a picture never packed before would.
    gxCadBitmap fresh;
    // This object has only ever seen the quick block, while the other was once loaded from a
    // thorough one. Both must give the same file, so the result depends on the picture and not on
    // its packing history.
    Load(fresh, quick);
    const QByteArray saved = Store(loaded);
    EXPECT_NE(saved, quick);
    EXPECT_EQ(saved, Store(fresh));
}

// Copy tools and the clipboard copy a picture like any other object: same pixels, frame and
// palettes, an id of its own.
TEST(gxCadBitmap, ACopyKeepsThePictureUnderAnIdOfItsOwn) {
    auto bitmap = Bitmap(41, 19);
    // A value other than the default 120, so a copy that merely started afresh would be noticed.
    bitmap->SetBrightness(200);
    const std::unique_ptr<gxCadObject> copy = bitmap->Clone();
    auto* picture = dynamic_cast<const gxCadBitmap*>(copy.get());
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->GetImage(), nullptr);
    EXPECT_EQ(picture->GetImage()->Pixels(), bitmap->GetImage()->Pixels());
    EXPECT_EQ(picture->GetSavedPalette(), bitmap->GetSavedPalette());
    EXPECT_EQ(picture->GetBrightness(), 200);
    EXPECT_EQ(picture->GetBoundingBox(), bitmap->GetBoundingBox());
    EXPECT_EQ(picture->GetSourceFile(), QStringLiteral("picture.png"));
    EXPECT_NE(picture->GetId(), bitmap->GetId());
}

// Regression guard: the reader trusted the stored lengths and the decoder's result.
TEST(gxCadBitmap, DamagedPixelBlocksFailTheLoad) {
    auto bitmap = Bitmap(64, 32);
    const QByteArray bytes = Store(*bitmap);
    const int32_t bmpSize = int32_t(bitmap->GetImage()->ToBmp().size());
    // The first three fields together locate the block inside the record; the remaining offsets
    // are counted from there.
    const qsizetype block = bytes.indexOf(Le32(1) + Le32(0) + Le32(bmpSize));
    ASSERT_GE(block, 0);
    // Format at 0, uncompressed byte count at 4, unpacked size at 8, properties length at 12, five
    // property bytes from 16, packed length at 21 and the packed data from 25.
    const qsizetype unpackedAt = block + 8, propsLengthAt = block + 12, packedLengthAt = block + 21;
    // Overwrites one 32-bit field in a fresh copy, so each case damages a single value and the
    // record keeps its length.
    auto with = [&](qsizetype at, int32_t value) {
        QByteArray b = bytes;
        b.replace(at, 4, Le32(value));
        return b;
    };
    const std::string decodeFailure = "gxCadBitmap::Serialize - failed to decode bitmap";
    EXPECT_EQ(LoadError<gxCadBitmap>(with(unpackedAt, 0x7FFFFFFF)), decodeFailure) << "huge unpacked size";
    EXPECT_EQ(LoadError<gxCadBitmap>(with(unpackedAt, bmpSize + 1)), decodeFailure)
        << "size the stream does not give";
    EXPECT_EQ(LoadError<gxCadBitmap>(with(unpackedAt, bmpSize - 1)), decodeFailure)
        << "size shorter than the stream";
    EXPECT_EQ(LoadError<gxCadBitmap>(with(propsLengthAt, 6)), decodeFailure);
    EXPECT_EQ(LoadError<gxCadBitmap>(with(packedLengthAt, 0x7FFFFFF0)), decodeFailure)
        << "packed length past the end";
    EXPECT_EQ(LoadError<gxCadBitmap>(with(block, 2)), decodeFailure) << "unknown format";
    // Offset 4 is zero in a packed block; a nonzero value there is taken as the length of an
    // uncompressed one, so it can arrive negative.
    EXPECT_EQ(LoadError<gxCadBitmap>(with(block + 4, -5)), decodeFailure) << "negative byte count";
    // Cuts the record at every thirteenth byte, beginning with nothing at all. Each shortened
    // record must report an error, wherever the cut falls.
    for (qsizetype n = 0; n < bytes.size(); n += 13)
        EXPECT_NE(LoadError<gxCadBitmap>(bytes.left(n)), "") << n;
    // Starts at the first packed byte and stops 1100 bytes before the end of the record. Each step
    // inverts four bits of one byte.
    for (qsizetype at = packedLengthAt + 4; at < bytes.size() - 1100; at += 29) {
        QByteArray flipped = bytes;
        flipped[at] = char(flipped[at] ^ 0x3C);
        LoadError<gxCadBitmap>(flipped); // fails or loads other pixels; never crashes
    }
}

TEST(gxCadBitmap, UncompressedBlocksOfOlderFilesLoad) {
    auto bitmap = Bitmap(5, 4);
    const QByteArray bytes = Store(*bitmap);
    const QByteArray bmp = bitmap->GetImage()->ToBmp();
    const qsizetype block = bytes.indexOf(Le32(1) + Le32(0) + Le32(int32_t(bmp.size())));
    ASSERT_GE(block, 0);
    // The two low bytes of the packed length are enough: the BMP of a 5 x 4 picture has 54 + 1024
    // + 4 * 8 = 1110 bytes, so its packed form stays far below 65536.
    const int32_t packedLength =
        int32_t(uint8_t(bytes[block + 21])) | (int32_t(uint8_t(bytes[block + 22])) << 8);
    const qsizetype blockEnd = block + 25 + packedLength;
    // The older form has the same format number, then a nonzero byte count and the BMP itself.
    // What follows the packed block is appended unchanged, so the rest of the record still reads
    // correctly.
    QByteArray uncompressed =
        bytes.left(block) + Le32(1) + Le32(int32_t(bmp.size())) + bmp + bytes.mid(blockEnd);
    gxCadBitmap loaded;
    Load(loaded, uncompressed);
    ASSERT_NE(loaded.GetImage(), nullptr);
    EXPECT_EQ(loaded.GetImage()->Pixels(), bitmap->GetImage()->Pixels());
}

TEST(gxBitmapImage, BmpRoundTripAndRefusals) {
    auto image = Pattern(7, 3);
    const QByteArray bmp = image->ToBmp();
    auto back = gxBitmapImage::FromBmp(bmp);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Pixels(), image->Pixels());
    EXPECT_EQ(gxBitmapImage::FromBmp(bmp.left(bmp.size() - 1)), nullptr);
    QByteArray wide = bmp;
    // A BMP file keeps its width at byte 18, its height at byte 22 and its bits per pixel at byte
    // 28.
    wide.replace(18, 4, Le32(100000)); // width beyond the data
    EXPECT_EQ(gxBitmapImage::FromBmp(wide), nullptr);
    QByteArray deep = bmp;
    deep[28] = 24;
    EXPECT_EQ(gxBitmapImage::FromBmp(deep), nullptr);
    // An empty side and a picture far too large are both refused with a null result, so callers
    // must check before using the image.
    EXPECT_EQ(gxBitmapImage::Create(0, 5), nullptr);
    EXPECT_EQ(gxBitmapImage::Create(100000, 100000), nullptr);
}

// A packed picture's headers are tested against the size its block announces before that size
// is unpacked: they must describe every byte of it, short of a little padding.
TEST(gxBitmapImage, HeadersFitOnlyTheLengthTheyDescribe) {
    const QByteArray bmp = Pattern(7, 3)->ToBmp();
    const auto* headers = reinterpret_cast<const uint8_t*>(bmp.constData());
    const size_t length = size_t(bmp.size());
    // The cases sit on both sides of each limit: exactly the permitted padding still fits and one
    // byte more does not, nor does one byte less than the rows need.
    const struct {
        const char* name;
        size_t length;
        bool fits;
    } cases[] = {
        {"its own length", length, true},
        {"padded", length + gxBitmapImage::kBmpTrailingBytes, true},
        {"far longer than its rows", length + gxBitmapImage::kBmpTrailingBytes + 1, false},
        {"the largest packed picture", size_t(gxCadBitmap::kMaxEncodedBytes), false},
        {"one byte short", length - 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gxBitmapImage::BmpHeaderFitsLength(headers, c.length), c.fits);
    }
    // The length is the right one here, so it is the depth of 24 bits alone that makes the headers
    // unfit.
    QByteArray deep = bmp;
    deep[28] = 24;
    EXPECT_FALSE(
        gxBitmapImage::BmpHeaderFitsLength(reinterpret_cast<const uint8_t*>(deep.constData()), length));
}

// A few hundred kilobytes of packed picture announcing the largest size allowed, whose headers
// describe a small picture, fail the load at the headers.
TEST(gxCadBitmap, APackedPictureAnnouncingMoreThanItsHeadersDescribeFailsTheLoad) {
    auto bitmap = Bitmap(64, 32);
    const QByteArray bytes = Store(*bitmap);
    const QByteArray bmp = bitmap->GetImage()->ToBmp();
    const qsizetype block = bytes.indexOf(Le32(1) + Le32(0) + Le32(int32_t(bmp.size())));
    ASSERT_GE(block, 0);
    const qsizetype packedLengthAt = block + 21;
    // The length is needed to skip the old packed data, so that the rest of the record can be put
    // behind the replacement.
    int32_t packedLength = 0;
    std::memcpy(&packedLength, bytes.constData() + packedLengthAt, 4);
    // The picture's headers, then noise, packed.
    QByteArray raw = bmp.left(qsizetype(gxBitmapImage::kBmpHeadersBytes));
    // Noise hardly compresses, so the packed block really stays hundreds of kilobytes long. The
    // constant seed gives the same bytes in each run.
    std::mt19937 random(7);
    while (raw.size() < 600 * 1024)
        raw += char(random() & 0xFF);
    const std::optional<QByteArray> packed = LzmaPack(raw);
    ASSERT_TRUE(packed);
    // Rebuilds the block in its stored order: format and zero count from the original, the
    // announced size, the properties length and bytes, then the packed length and data. LzmaPack
    // puts the five property bytes in front of its stream, hence the split at 5.
    QByteArray hostile = bytes.left(block + 8) + Le32(int32_t(gxCadBitmap::kMaxEncodedBytes)) + Le32(5) +
                         packed->left(5) + Le32(int32_t(packed->size() - 5)) + packed->mid(5) +
                         bytes.mid(packedLengthAt + 4 + packedLength);
    EXPECT_EQ(LoadError<gxCadBitmap>(hostile), "gxCadBitmap::Serialize - failed to decode bitmap");
}

// A bare header announcing the largest picture allowed is refused before the picture is
// allocated: reading it costs no more memory than the header itself.
TEST(gxBitmapImage, HeaderWithoutItsPixelsIsRefusedBeforeAllocating) {
    const QByteArray bmp = Pattern(4, 4)->ToBmp();
    // 54 bytes are the BMP headers and 1024 the palette of 256 entries of four bytes. A negative
    // height means rows stored from the top down. The last case has 4095 of its 4096 rows.
    const struct {
        const char* name;
        int width, height;
        qsizetype keptBytes;
    } cases[] = {
        {"bare header, largest picture", 16384, 16384, 54},
        {"header and palette, largest picture", 16384, 16384, 54 + 1024},
        {"top-down rows", 16384, -16384, 54 + 1024},
        {"one row short", 4096, 4096, 54 + 1024 + 4096 * 4095},
    };
    constexpr long long kAllowedBytes = 64 * 1024;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray header = bmp.left(std::min(c.keptBytes, bmp.size()));
        header.replace(18, 4, Le32(c.width));
        header.replace(22, 4, Le32(c.height));
        // Pads with zeros up to the wanted length, because the 4 x 4 source has only 1094 bytes.
        // For the last case that makes about 16 MB of pixels.
        header.resize(c.keptBytes, '\0');
        // Read after the header has been built, so the header's own buffer does not count against
        // the allowance.
        const long long before = AllocatedBytes();
        EXPECT_EQ(gxBitmapImage::FromBmp(header), nullptr);
        EXPECT_LT(AllocatedBytes() - before, kAllowedBytes);
    }
}

namespace {
// A 4 x 2 picture of four colours, two pixels each: two reds and two blues.
std::unique_ptr<gxCadBitmap> FourColours() {
    auto image = gxBitmapImage::Create(4, 2);
    // The entries list blue first, then green and red, so {0, 0, 250, 0} is a red.
    gxPalette palette{};
    palette[0] = {0, 0, 250, 0}; // red
    palette[1] = {0, 0, 240, 0}; // red
    palette[2] = {250, 0, 0, 0}; // blue
    palette[3] = {240, 0, 0, 0}; // blue
    palette[9] = {0, 0, 90, 0};  // unused, a dark red
    image->SetPalette(palette);
    // The index equals the column, so each of the four colours covers the two pixels of its
    // column.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            image->SetPixel(x, y, uint8_t(x));
    return std::make_unique<gxCadBitmap>(std::move(image), gePoint2(0, 0), 4, 2, kFrameTolerance, QString());
}

// The square root is left out: it would not change which of two colours is nearer, and whole
// numbers compare exactly.
int SquaredDistance(const gxRgbQuad& a, const gxRgbQuad& b) {
    const int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
    return dr * dr + dg * dg + db * db;
}
} // namespace

TEST(gxCadBitmap, ReducedColoursShowEachEntryAsTheNearestOfTheFewFound) {
    auto bitmap = FourColours();
    // Copied, not referenced, so that later reductions can be checked against the palette and
    // pixels as they were at the start.
    const gxPalette saved = bitmap->GetSavedPalette();
    const std::vector<uint8_t> pixels = bitmap->GetImage()->Pixels();
    // A request for 4 follows one for 3 and must find four colours again, so each reduction has to
    // start from the true palette and not from the one last shown.
    for (int asked : {1, 2, 3, 4, 16, 200}) {
        SCOPED_TRACE(asked);
        const int used = bitmap->ReduceColours(asked);
        EXPECT_EQ(used, std::clamp(asked, 2, 4)) << "clamped to 2, and never more than the picture has";
        const gxPalette& shown = bitmap->GetImage()->GetPalette();
        // Only the entries that pixels use are counted here; entries 9 and 100 are unused but must
        // still be given one of these colours.
        std::vector<gxRgbQuad> distinct;
        for (uint8_t index : {0, 1, 2, 3})
            if (std::find(distinct.begin(), distinct.end(), shown[index]) == distinct.end())
                distinct.push_back(shown[index]);
        EXPECT_EQ(int(distinct.size()), used);
        // Every entry shows as the nearest of the colours used.
        for (size_t i : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(9), size_t(100)}) {
            // No colour in use may lie closer to the entry's true colour than the one it was
            // given. Equal distances pass, so either choice is right in a tie.
            for (const gxRgbQuad& other : distinct)
                EXPECT_LE(SquaredDistance(saved[i], shown[i]), SquaredDistance(saved[i], other))
                    << "entry " << i;
        }
        EXPECT_EQ(bitmap->GetImage()->Pixels(), pixels);
        EXPECT_EQ(bitmap->GetSavedPalette(), saved);
    }
    // Two colours split the reds from the blues.
    bitmap->ReduceColours(2);
    const gxPalette& two = bitmap->GetImage()->GetPalette();
    EXPECT_EQ(two[0], two[1]);
    EXPECT_EQ(two[2], two[3]);
    EXPECT_FALSE(two[0] == two[2]);
    // Asking for all 256 is not a reduction: it returns 1 and shows the saved palette again.
    EXPECT_EQ(bitmap->ReduceColours(256), 1);
    EXPECT_EQ(bitmap->GetImage()->GetPalette(), saved) << "the true palette back";
}

TEST(gxCadBitmap, ThresholdShowsBrightEntriesWhiteAndTheRestInTheGrey) {
    auto bitmap = FourColours();
    // Luminances: reds 74 and 71, blues 28 and 27; unused entries 0.
    struct Case {
        double fraction;
        std::array<uint8_t, 4> shown; // entries 0..3
    };
    // An entry turns white only if its luminance is above the threshold: at 71 the red of 74
    // passes and the red of 71 does not. The first case turns all four white, so the later ones
    // work only if the true palette is used each time.
    const Case cases[] = {
        {0.0, {255, 255, 255, 255}},
        {0.25, {255, 255, 40, 40}}, // threshold 64
        {0.28, {255, 40, 40, 40}},  // threshold 71: not above
        {1.0, {40, 40, 40, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        bitmap->ShowThreshold(c.fraction, 40);
        const gxPalette& shown = bitmap->GetImage()->GetPalette();
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(shown[i], (gxRgbQuad{c.shown[i], c.shown[i], c.shown[i], 0})) << "entry " << i;
        // An unused entry has luminance 0, which is not above even a threshold of 0, so it is grey
        // in all the cases.
        EXPECT_EQ(shown[200], (gxRgbQuad{40, 40, 40, 0}));
    }
}

TEST(gxCadBitmap, ATurnDraggedWhileSelectedDrawsTheTurnedCopy) {
    // A 4 x 2 picture over 8 x 4 units at 2 pixels a unit: 4 screen pixels per image pixel.
    auto image = gxBitmapImage::Create(4, 2);
    // The top row gets 1 to 4 and the lower row stays 0, so the turned picture shows which side
    // went where.
    for (int x = 0; x < 4; ++x)
        image->SetPixel(x, 0, uint8_t(x + 1));
    gxCadBitmap bitmap(std::move(image), gePoint2(0, 0), 8, 4, kFrameTolerance, QString());
    RecordingCanvas canvas;
    gxViewCanvas view;
    view.SetCanvas(&canvas);
    view.SetMapping({0, 0}, 2, 200);
    // Comes before the transformed draws, which place the turned copy at the scale measured here.
    bitmap.PrepareDraw(view);
    bitmap.SetSelected(true);

    bitmap.DrawTransformed(view, RotationMatrix2D(gePoint2(4, 2), 90), gxRGB(0, 0, 0));
    ASSERT_NE(bitmap.GetRotatedCache(), nullptr);
    ASSERT_EQ(canvas.Count("image"), 1);
    const CanvasCall turned = canvas.calls.front();
    EXPECT_EQ(turned.imageWidth, 2) << "a quarter turn swaps the sides";
    // Two pixels to a row, this reads 4 0, 3 0, 2 0, 1 0: the right end of the old top row is now
    // at the top left.
    EXPECT_EQ(turned.image, (std::vector<uint8_t>{4, 0, 3, 0, 2, 0, 1, 0})) << "turned anticlockwise as seen";
    // Four screen pixels per image pixel make the 2 x 4 copy 8 wide and 16 high.
    EXPECT_DOUBLE_EQ(turned.points[1].x() - turned.points[0].x(), 2 * 4.0) << "at the measured scale";
    EXPECT_DOUBLE_EQ(turned.points[1].y() - turned.points[0].y(), 4 * 4.0);
    const QPointF centre = view.WorldToScreen(gePoint2(4, 2));
    EXPECT_DOUBLE_EQ((turned.points[0].x() + turned.points[1].x()) / 2.0, centre.x());

    // A turn of 30 degrees: the copy holds the turned box, its corners transparent.
    canvas.calls.clear();
    // 4 cos 30 + 2 sin 30 is about 4.46 and 4 sin 30 + 2 cos 30 about 3.73, rounded up to 5 x 4 so
    // that no turned pixel is cut off.
    bitmap.DrawTransformed(view, RotationMatrix2D(gePoint2(4, 2), 30), gxRGB(0, 0, 0));
    const gxBitmapImage* cache = bitmap.GetRotatedCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetWidth(), 5);  // ceil(4 cos 30 + 2 sin 30)
    EXPECT_EQ(cache->GetHeight(), 4); // ceil(4 sin 30 + 2 cos 30)
    // The picture uses the indices 0 to 4, so the transparent one has to be 5 or higher.
    EXPECT_GE(cache->GetTransparentIndex(), 5) << "an index no pixel uses";
    EXPECT_EQ(cache->GetPixel(0, 0), cache->GetTransparentIndex());

    // No turn: the picture itself over the moved frame, and no copy kept.
    canvas.calls.clear();
    // The move shifts the frame's top left from (0, 4) to (10, 4). The copy left by the 30 degree
    // turn must be dropped, not drawn again.
    bitmap.DrawTransformed(view, TranslationMatrix2D(geVector2(10, 0)), gxRGB(0, 0, 0));
    EXPECT_EQ(bitmap.GetRotatedCache(), nullptr);
    ASSERT_EQ(canvas.Count("image"), 1);
    EXPECT_EQ(canvas.calls.front().imageWidth, 4);
    EXPECT_EQ(canvas.calls.front().points[0], view.WorldToScreen(gePoint2(10, 4)));

    // Another turn makes a new copy first, so that the release below has something to remove.
    bitmap.DrawTransformed(view, RotationMatrix2D(gePoint2(4, 2), 45), gxRGB(0, 0, 0));
    ASSERT_NE(bitmap.GetRotatedCache(), nullptr);
    bitmap.ReleaseDrawCache(view);
    EXPECT_EQ(bitmap.GetRotatedCache(), nullptr);
}

} // namespace gxCadBitmapTest
