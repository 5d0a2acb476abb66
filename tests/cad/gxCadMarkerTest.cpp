/*
 * Checks a text marker's stored record, its drawing and its transforms. The record test stores a
 * marker, loads it into an empty one, then raises the version byte to see the load refused. The
 * drawing tests go through MarkerView, which joins a recording canvas to a view of fixed scale, so
 * expected pixels follow from world positions by simple arithmetic. Drawing also sets the marker's
 * bounding box, so the box is compared only after Draw has run.
 */
#include "cad/gxCadMarker.h"

#include "CadTestSupport.h"
#include "cad/gxViewCanvas.h"
#include "geometry/geMatrix3.h"
#include "geometry/geVector2.h"

#include <gtest/gtest.h>

namespace gxCadMarkerTest {

using namespace cadtest;

namespace {
// World (x, y) is pixel (2x, 200 - 2y).
struct MarkerView {
    MarkerView() {
        view.SetCanvas(&canvas);
        view.SetMapping({0, 0}, 2, 200);
    }
    // Declared before the view, so it is destroyed after the view that draws on it.
    RecordingCanvas canvas;
    gxViewCanvas view;
};
} // namespace

TEST(gxCadMarker, KeepsEveryFieldThroughItsRecordAndRefusesNewerOnes) {
    gxCadMarker marker(gePoint2(10, 20), QStringLiteral("Hole\ncentre"), gxCadMarker::kCross, 7, 0x00FF00,
                       true, 0x0000FF);
    const QByteArray bytes = Store(marker);
    gxCadMarker back;
    Load(back, bytes);
    EXPECT_EQ(back.GetPosition(), gePoint2(10, 20));
    EXPECT_EQ(back.GetText(), QStringLiteral("Hole\ncentre"));
    EXPECT_EQ(back.GetStyle(), gxCadMarker::kCross);
    EXPECT_EQ(back.GetSize(), 7);
    EXPECT_EQ(back.GetMarkerColour(), COLORREF(0x00FF00));
    EXPECT_TRUE(back.IsFilled());
    EXPECT_EQ(back.GetFillColour(), COLORREF(0x0000FF));
    EXPECT_EQ(back.GetId(), marker.GetId());

    // The marker's own version follows the object record.
    QByteArray objectRecord;
    // The qualified call below writes only the base part of the record, so its length is the
    // offset of the marker's own version in the full record.
    Archive objectOnly(objectRecord, Archive::Mode::Store);
    back.gxCadObject::Serialize(objectOnly);
    const int versionAt = int(objectRecord.size());
    QByteArray newer = bytes;
    newer[versionAt] = 2;
    try {
        gxCadMarker refused;
        Load(refused, newer);
        FAIL() << "no error";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "gxCadMarker::Serialize - wrong version");
    }

    // This constructor takes no style or fill colour, so both come from defaults: square and 200.
    const gxCadMarker script(QStringLiteral("A"), gePoint2(1, 2), 9);
    EXPECT_EQ(script.GetStyle(), gxCadMarker::kSquare);
    EXPECT_EQ(script.GetSize(), 9);
    EXPECT_EQ(script.GetFillColour(), COLORREF(200));
}

TEST(gxCadMarker, EachStyleDrawsItsSymbolAndTheLabelBesideIt) {
    struct Case {
        int32_t style;
        int polylines;
        bool selected;
        int filled;
    };
    // Selecting a square fills it even though the marker is made unfilled; a selected cross gets
    // no fill. Style 2 draws no symbol but still gets its label.
    for (const Case& c : {Case{gxCadMarker::kSquare, 1, false, 0}, Case{gxCadMarker::kSquare, 1, true, 1},
                          Case{gxCadMarker::kCross, 2, true, 0}, Case{2, 0, false, 0}}) {
        SCOPED_TRACE(c.style);
        gxCadMarker marker(gePoint2(10, 20), QStringLiteral("M"), c.style, 6, 0x123456, false, 200);
        marker.SetSelected(c.selected);
        MarkerView v;
        marker.Draw(v.view, nullptr, nullptr);
        EXPECT_EQ(v.canvas.Count("polyline"), c.polylines);
        EXPECT_EQ(v.canvas.Count("rect"), c.filled);
        ASSERT_EQ(v.canvas.Count("text"), 1);
        const CanvasCall& label = v.canvas.calls.back();
        EXPECT_EQ(label.text, QStringLiteral("M"));
        EXPECT_EQ(label.colour, COLORREF(0));
        // The label starts 3 pixels past half the symbol.
        const QPoint at = v.view.WorldToPixel(gePoint2(10, 20));
        // With size 6 the offset is 3 + 3: the marker is at pixel (20, 160) and its label at (26,
        // 166).
        EXPECT_EQ(label.points[0], QPointF(at.x() + 6, at.y() + 6));
        // The bounds reach from the symbol's corner to the label's far corner (10 x 10 pixels).
        geBox2 expected;
        // Pixels (16, 156) and (36, 176) are world (8, 22) and (18, 12). Y runs the other way, so
        // Merge has to sort out the minimum and maximum.
        expected.Merge(v.view.ScreenToWorld(QPointF(at.x() - 4, at.y() - 4)));
        expected.Merge(v.view.ScreenToWorld(QPointF(at.x() + 16, at.y() + 16)));
        EXPECT_EQ(marker.GetBoundingBox().min, expected.min);
        EXPECT_EQ(marker.GetBoundingBox().max, expected.max);
        EXPECT_GT(expected.max.x - expected.min.x, 9.0);
    }
    gxCadMarker nowhere;
    MarkerView v;
    nowhere.Draw(v.view, nullptr, nullptr);
    EXPECT_TRUE(v.canvas.calls.empty());
}

TEST(gxCadMarker, MovesWithItsTransformAndDragsAnXorSquare) {
    gxCadMarker marker(gePoint2(10, 20), QStringLiteral("M"), gxCadMarker::kSquare, 5, 0, true, 200);
    marker.Transform(TranslationMatrix2D(geVector2(5, -5)));
    EXPECT_EQ(marker.GetPosition(), gePoint2(15, 15));
    // Nothing has been drawn yet, so the box starts at the position itself, without the symbol's
    // margin.
    EXPECT_EQ(marker.GetBoundingBox().min, gePoint2(15, 15));
    MarkerView v;
    marker.DrawTransformed(v.view, TranslationMatrix2D(geVector2(1, 1)), 0x00FFFF);
    ASSERT_EQ(v.canvas.Count("rect"), 1);
    for (const CanvasCall& call : v.canvas.calls) {
        if (call.what == "rect" || call.what == "polyline") {
            EXPECT_EQ(call.mode, gxRasterMode::Xor);
        }
    }
    const QPoint at = v.view.WorldToPixel(gePoint2(15, 15));
    // The marker is at pixel (30, 170), so this is (33, 173); following the matrix would have
    // given (35, 171).
    EXPECT_EQ(v.canvas.calls.back().points[0], QPointF(at.x() + 3, at.y() + 3))
        << "at the marker's own place";
}

} // namespace gxCadMarkerTest
