// Toolpath outlines: moves and mirrors only, moving the toolpaths they stand for, the picture
// drawn under or instead of the vectors, and the stored form with damaged records refused.
#include "CadTestSupport.h"

#include "cad/gxCadToolpathOutline.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxViewCanvas.h"
#include "util/utUuid.h"

namespace gxCadToolpathOutlineTest {

using namespace cadtest;

namespace {
constexpr double kFrameTolerance = 0.001;

// An image of 4 x 2 palette indices, with 1 to 4 along the top row. Its content has no symmetry
// between left and right or top and bottom, so each turn or flip gives a pixel order of its own.
std::unique_ptr<gxBitmapImage> Picture() {
    auto image = gxBitmapImage::Create(4, 2);
    for (int x = 0; x < 4; ++x)
        image->SetPixel(x, 0, uint8_t(x + 1));
    gxPalette palette;
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    image->SetPalette(palette);
    return image;
}

// A 10 x 10 square, with the picture on request laid over 40 x 20 units from the origin. That
// keeps the 2 : 1 shape of the pixels, so each pixel covers 10 x 10 units and the picture's centre
// is (20, 10).
std::unique_ptr<gxCadToolpathOutline> Outline(bool withPicture, bool showImage) {
    auto outline = std::make_unique<gxCadToolpathOutline>();
    outline->AddObject(ContourObject(Square(0, 0, 10)));
    if (withPicture) {
        EXPECT_TRUE(outline->SetImage(Picture(), gePoint2(0, 0), 40, 20, kFrameTolerance, showImage));
    }
    return outline;
}

class OutlineTest : public ::testing::Test {
protected:
    // The transformer is static and the test's lambda refers to local variables. Clearing it here
    // also works when an assertion ends the test early.
    void TearDown() override { gxCadToolpathOutline::SetToolpathTransformer({}); }
};
} // namespace

TEST_F(OutlineTest, MovesAndMirrorsOnlyAndTakesItsToolpathsAlong) {
    auto outline = Outline(false, true);
    EXPECT_TRUE(outline->CanTransform(kGxTransformMove));
    EXPECT_FALSE(outline->CanTransform(kGxTransformScale));
    EXPECT_FALSE(outline->CanTransform(kGxTransformStretch));
    EXPECT_FALSE(outline->CanTransform(kGxTransformRotate));
    UUID present, gone;
    utUuidCreate(&present);
    utUuidCreate(&gone);
    outline->AddToolpathId(present);
    outline->AddToolpathId(gone);
    std::vector<double> moved;
    gxCadToolpathOutline::SetToolpathTransformer([&](const UUID& id, const geMatrix3& m) {
        // Returning false reports a toolpath that could not be moved. The outline has to carry on
        // regardless and still move its own contours.
        if (!(id == present))
            return false;
        // Row 0, column 2 holds the X translation.
        moved.push_back(m.m[0][2]);
        return true;
    });
    outline->Transform(TranslationMatrix2D(geVector2(7, 0)));
    // One entry means the toolpath that was found moved exactly once. The outline's own box
    // follows by the same 7 units.
    EXPECT_EQ(moved, std::vector<double>{7});
    EXPECT_DOUBLE_EQ(outline->GetBoundingBox().min.x, 7);
}

TEST_F(OutlineTest, APictureIsDrawnInsteadOfOrUnderTheVectors) {
    RecordingCanvas canvas;
    gxViewCanvas view;
    view.SetCanvas(&canvas);
    view.SetMapping({0, 0}, 1, 100);
    Outline(true, true)->Draw(view, nullptr, nullptr);
    EXPECT_EQ(canvas.Count("image"), 1);
    EXPECT_EQ(canvas.Count("polyline"), 0) << "the picture stands in for the vectors";
    canvas.calls.clear();
    Outline(true, false)->Draw(view, nullptr, nullptr);
    ASSERT_EQ(canvas.Count("image"), 1);
    EXPECT_GE(canvas.Count("polyline"), 1);
    size_t image = 0, lastLine = 0;
    // Calls are recorded in painting order, so a lower index means further underneath.
    for (size_t i = 0; i < canvas.calls.size(); ++i) {
        if (canvas.calls[i].what == "image")
            image = i;
        if (canvas.calls[i].what == "polyline")
            lastLine = i;
    }
    EXPECT_LT(image, lastLine) << "the vectors over the picture";
}

TEST_F(OutlineTest, StoredFormRoundTripsAndDamageIsRefused) {
    auto outline = Outline(true, false);
    UUID id;
    utUuidCreate(&id);
    outline->AddToolpathId(id);
    const QByteArray bytes = Store(*outline);
    gxCadToolpathOutline loaded;
    Load(loaded, bytes);
    ASSERT_EQ(loaded.GetToolpathIds().size(), 1u);
    EXPECT_EQ(loaded.GetToolpathIds()[0], id);
    ASSERT_NE(loaded.GetImage(), nullptr);
    EXPECT_EQ(loaded.GetImage()->Pixels(), outline->GetImage()->Pixels());
    EXPECT_EQ(loaded.GetImage()->GetTransparentIndex(), 0) << "loading makes index 0 transparent";
    EXPECT_FALSE(loaded.IsShowingImage());
    // Storing the loaded outline again must give identical bytes, which also covers fields that
    // have no check of their own here.
    EXPECT_EQ(Store(loaded), bytes);

    // The id's raw bytes serve as a search key for its place in the record. The four bytes before
    // it are the id count, low byte first, so changing the byte at idAt - 1 turns 1 into
    // 0x7F000001.
    QByteArray idBytes(reinterpret_cast<const char*>(&id), 16);
    const qsizetype idAt = bytes.indexOf(idBytes);
    ASSERT_GE(idAt, 4);
    QByteArray hugeCount = bytes;
    hugeCount[idAt - 1] = char(0x7F); // count 0x7F000001
    EXPECT_NE(LoadError<gxCadToolpathOutline>(hugeCount), "");
    const QByteArray bmp = outline->GetImage()->ToBmp();
    const qsizetype bmpAt = bytes.indexOf(bmp);
    ASSERT_GE(bmpAt, 4);
    QByteArray longImage = bytes;
    // The same trick on the picture's length field: its high byte makes the length far larger than
    // the data that follows, and the loader has to refuse it.
    longImage[bmpAt - 1] = char(0x7F);
    EXPECT_EQ(LoadError<gxCadToolpathOutline>(longImage),
              "gxCadToolpathOutline::Serialize - failed to decode bitmap");
    QByteArray badPicture = bytes;
    // In a BMP the 14-byte file header is followed by the info header, whose bit count sits at
    // offset 14, so at 28 from the start.
    badPicture[bmpAt + 28] = 24; // not 8 bits per pixel
    EXPECT_EQ(LoadError<gxCadToolpathOutline>(badPicture),
              "gxCadToolpathOutline::Serialize - failed to decode bitmap");
    // Cuts the record at every eleventh byte, starting with an empty one, so that the end falls
    // inside many different fields. Each cut must raise an error instead of giving a half-filled
    // outline.
    for (qsizetype n = 0; n < bytes.size(); n += 11)
        EXPECT_NE(LoadError<gxCadToolpathOutline>(bytes.left(n)), "") << n;
}

TEST_F(OutlineTest, CopiesStandForNoToolpath) {
    auto outline = Outline(true, true);
    UUID id;
    utUuidCreate(&id);
    outline->AddToolpathId(id);
    std::unique_ptr<gxCadToolpathOutline> copy = outline->CopyOutline();
    ASSERT_NE(copy, nullptr);
    // A copy keeps contours and picture but drops the ids. If it kept them, moving the copy would
    // also move the toolpaths that belong to the original.
    EXPECT_TRUE(copy->GetToolpathIds().empty());
    EXPECT_EQ(copy->GetCount(), 1);
    ASSERT_NE(copy->GetImage(), nullptr);
    EXPECT_EQ(copy->GetImage()->Pixels(), outline->GetImage()->Pixels());
    // The general Clone gives null for an outline, so a caller that wants a copy has to use
    // CopyOutline and callers of Clone must cope with null.
    EXPECT_EQ(outline->Clone(), nullptr);
}

TEST_F(OutlineTest, AQuarterTurnTurnsThePictureAndAMirrorFlipsIt) {
    // The 4 x 2 picture's top row holds 1 2 3 4 (left to right), its bottom row 0.
    struct Case {
        const char* name;
        geMatrix3 matrix;
        int width;
        std::vector<uint8_t> pixels; // rows top first
    };
    // Turned anticlockwise, the right-hand column (4 over 0) becomes the top row, giving 4 0, then
    // 3 0, 2 0 and 1 0, and the width drops from 4 to 2. An angle of 90.05 counts as a quarter
    // turn. A move leaves the pixels as they were.
    const Case cases[] = {
        {"anticlockwise", RotationMatrix2D(gePoint2(20, 10), 90), 2, {4, 0, 3, 0, 2, 0, 1, 0}},
        {"clockwise", RotationMatrix2D(gePoint2(20, 10), -90), 2, {0, 1, 0, 2, 0, 3, 0, 4}},
        {"nearly a quarter turn", RotationMatrix2D(gePoint2(20, 10), 90.05), 2, {4, 0, 3, 0, 2, 0, 1, 0}},
        {"mirrored left to right", ScalingMatrix2D(geVector2(-1, 1)), 4, {4, 3, 2, 1, 0, 0, 0, 0}},
        {"a move", TranslationMatrix2D(geVector2(5, 5)), 4, {1, 2, 3, 4, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh outline for each case, since Transform changes the picture in place and the
        // results would add up.
        auto outline = Outline(true, true);
        outline->Transform(c.matrix);
        const gxBitmapImage* picture = outline->GetImage();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetWidth(), c.width);
        EXPECT_EQ(picture->Pixels(), c.pixels);
    }
}

} // namespace gxCadToolpathOutlineTest
