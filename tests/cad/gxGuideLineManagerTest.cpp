/*
 * Checks guide lines on their own, then the manager that holds them in a document. The first two
 * tests build guides directly and settle what the angle does to kind, direction and hit testing;
 * the manager tests rely on those answers for searching, snapping and drawing. Drawing is judged
 * from the calls that a recording canvas collects from the view. Storage is compared with
 * hand-written bytes as well as by loading, so a change of field order or size fails here even
 * when storing and loading still agree with each other.
 */
#include "CadViewTestSupport.h"
#include "SnapTestSupport.h"

#include "cad/gxCadView.h"

namespace gxGuideLineManagerTest {

using namespace cadtest;

TEST(gxGuideLine, AngleDecidesTheKind) {
    // The cases fix the edges of the classification. Vertical has some slack: 90.005 counts, 89.98
    // does not. Horizontal has less, since 0.001 is already angled. Angles outside 0 to 360 are
    // changed before they are stored: -90 becomes 270, while 365 becomes 0 and not 5. Exactly 360
    // is kept and counts as angled.
    struct Case {
        double angle;
        int kind;
        double storedAngle;
    } cases[] = {
        {0.0, kGxGuideHorizontal, 0.0},       {180.0, kGxGuideHorizontal, 180.0},
        {90.0, kGxGuideVertical, 90.0},       {90.005, kGxGuideVertical, 90.005},
        {269.995, kGxGuideVertical, 269.995}, {89.98, kGxGuideAngled, 89.98},
        {0.001, kGxGuideAngled, 0.001},       {365.0, kGxGuideHorizontal, 0.0},
        {360.0, kGxGuideAngled, 360.0},       {-90.0, kGxGuideVertical, 270.0},
        {-360.0, kGxGuideHorizontal, 0.0},
    };
    for (const Case& c : cases) {
        const gxGuideLine guide(1.0, 2.0, c.angle);
        EXPECT_EQ(guide.GetKind(), c.kind) << c.angle;
        EXPECT_DOUBLE_EQ(guide.GetAngle(), c.storedAngle) << c.angle;
        EXPECT_GE(guide.GetAngle(), 0.0);
        // The upper bound is inclusive because 360 is stored unchanged.
        EXPECT_LE(guide.GetAngle(), 360.0);
    }
    EXPECT_EQ(gxGuideLine(0, 0, 90.0).GetDirection(), geVector2(0.0, 1.0));
    // A horizontal guide at 180 degrees still points along +x, not -x.
    EXPECT_EQ(gxGuideLine(0, 0, 180.0).GetDirection(), geVector2(1.0, 0.0));
}

TEST(gxGuideLine, HitTestIncludesTheToleranceAndIgnoresAngledGuides) {
    const gxGuideLine vertical(10.0, 0.0, 90.0);
    gePoint2 q;
    // The cursor is exactly 0.5 away from x = 10, and the limit itself is a hit. The return value
    // is the guide's kind, and q receives the projection: x from the guide, y from the cursor. The
    // values 0.5 and 0.25 are exact in binary, so rounding cannot decide these edge cases.
    EXPECT_EQ(vertical.HitTest({10.5, 3.0}, 0.5, &q), kGxGuideVertical);
    EXPECT_EQ(q, gePoint2(10.0, 3.0));
    EXPECT_EQ(vertical.HitTest({10.5001, 3.0}, 0.5, &q), 0);
    const gxGuideLine horizontal(0.0, 5.0, 0.0);
    EXPECT_EQ(horizontal.HitTest({7.0, 4.75}, 0.25, &q), kGxGuideHorizontal);
    EXPECT_EQ(q, gePoint2(7.0, 5.0));
    const gxGuideLine angled(0.0, 0.0, 89.98);
    // The cursor sits on the guide's own point, at distance 0, and still misses because the guide
    // is angled.
    EXPECT_EQ(angled.HitTest({0.0, 0.0}, 1.0, &q), 0);
}

// Adds nothing to SnapFixture; GoogleTest names the suite after this class.
class gxGuideLineManagerTest : public SnapFixture {};

TEST_F(gxGuideLineManagerTest, FindGuideNearTakesTheNearestFirstOfEquals) {
    gxGuideLine* a = AddGuide(10.0, 0.0, 90.0);
    gxGuideLine* b = AddGuide(10.3, 0.0, 90.0);
    gxGuideLine* c = AddGuide(0.0, 5.0, 0.0);
    gxGuideLine* twin = AddGuide(0.0, 5.0, 0.0);
    // At x = 10.2 both vertical guides are within 0.5, a at 0.2 and b at 0.1, so the nearer one
    // must win over the one added first. At x = 10.1 the distances swap.
    EXPECT_EQ(document->guides.FindGuideNear({10.2, 40.0}, 0.5), b);
    EXPECT_EQ(document->guides.FindGuideNear({10.1, 40.0}, 0.5), a);
    EXPECT_EQ(document->guides.FindGuideNear({30.0, 5.1}, 0.5), c);
    // Both horizontal guides are 0.1 away. A tie goes to the guide added first, so a later
    // duplicate never takes over.
    EXPECT_NE(document->guides.FindGuideNear({30.0, 5.1}, 0.5), twin);
    EXPECT_EQ(document->guides.FindGuideNear({30.0, 30.0}, 0.5), nullptr);
}

TEST_F(gxGuideLineManagerTest, SnapCodesAndProjections) {
    AddGuide(10.0, 0.0, 90.0);
    AddGuide(9.8, 0.0, 90.0);
    AddGuide(0.0, 5.0, 0.0);
    AddGuide(0.0, 0.0, 45.0);
    // With a tolerance of 0.4, the first cursor is 0.05 from x = 10, 0.25 from x = 9.8 and 0.2
    // from y = 5, so the nearest vertical and the horizontal meet at (10, 5). The second reaches
    // only verticals, and 9.8 is nearer. The last lies right on the 45 degree guide, which does
    // not snap.
    struct Case {
        gePoint2 cursor;
        int code;
        gePoint2 expected;
    } cases[] = {
        {{10.05, 4.8}, kGxGuideSnapIntersection, {10.0, 5.0}},
        {{9.85, 20.0}, kGxGuideSnapVertical, {9.8, 20.0}},
        {{30.0, 5.3}, kGxGuideSnapHorizontal, {30.0, 5.0}},
        {{30.0, 30.0}, kGxGuideSnapNone, {-1.0, -1.0}},
    };
    for (const Case& c : cases) {
        // The preset (-1, -1) shows that a call without a snap leaves q unchanged.
        gePoint2 q(-1.0, -1.0);
        EXPECT_EQ(document->guides.Snap(c.cursor, 0.4, q), c.code) << c.cursor.x << "," << c.cursor.y;
        EXPECT_EQ(q, c.expected);
    }
}

TEST_F(gxGuideLineManagerTest, DeleteGuideRefusesStrangersAndDeleteAllEmpties) {
    gxGuideLine* mine = AddGuide(1.0, 0.0, 90.0);
    AddGuide(0.0, 1.0, 0.0);
    // Same point and angle as the first guide, but another object: deletion goes by identity, not
    // by equal values.
    const gxGuideLine stranger(1.0, 0.0, 90.0);
    EXPECT_FALSE(document->guides.DeleteGuide(&stranger));
    EXPECT_EQ(document->guides.GetCount(), 2);
    EXPECT_TRUE(document->guides.DeleteGuide(mine));
    EXPECT_EQ(document->guides.GetCount(), 1);
    document->guides.DeleteAll();
    EXPECT_EQ(document->guides.GetCount(), 0);
}

TEST_F(gxGuideLineManagerTest, DrawAllDrawsVisibleAxisGuidesDottedGreyAndRestoresThePen) {
    RecordingCanvas canvas;
    gxCadView view;
    view.SetMapping({0.0, 0.0}, 10.0, 300.0);
    view.SetCanvas(&canvas);
    view.SetPen(gxRGB(1, 2, 3), false, true);
    AddGuide(10.0, 0.0, 90.0); // inside
    AddGuide(0.0, 29.0, 0.0);  // inside
    AddGuide(50.0, 0.0, 90.0); // beyond the right edge
    AddGuide(0.0, 0.0, 30.0);  // angled
    // The guides at x = 10 and y = 29 cross this box, while x = 50 lies past its right edge at 40.
    // The 30 degree guide runs through the box too and is left out for its angle alone.
    const geBox2 visible({0.0, 0.0}, {40.0, 30.0});
    document->guides.DrawAll(view, visible);
    EXPECT_EQ(canvas.Count("polyline"), 2);
    // Entry 1 is read next, so a shorter recording has to stop the test here.
    ASSERT_GE(canvas.calls.size(), 2u);
    EXPECT_EQ(canvas.calls[1].colour, kGxGuideColour);
    EXPECT_EQ(canvas.calls[1].style, gxPenStyle::Dotted);
    EXPECT_EQ(view.GetPenColour(), gxRGB(1, 2, 3));
    EXPECT_FALSE(view.IsPenDotted());

    canvas.calls.clear();
    document->guides.SetGuidesOn(false);
    document->guides.DrawAll(view, visible);
    // With guides off not even a pen change may reach the canvas.
    EXPECT_TRUE(canvas.calls.empty());
}

namespace {
// A vertical guide at x = 10: version 2, point, direction, angle 90, kind 1, locked, id.
QByteArray GuideFields(bool locked) {
    // The fields come to 65 bytes: 48 in the hex block, one for the lock and 16 for the id.
    return QByteArray::fromHex("02000000"
                               "0000000000002440"
                               "0000000000000000"
                               "0000000000000000"
                               "000000000000f03f"
                               "0000000000805640"
                               "01000000") +
           QByteArray(1, locked ? 1 : 0) + QByteArray::fromHex("00112233445566778899aabbccddeeff");
}
QByteArray NewGuideClass() {
    // The last two bytes are 11, low byte first, the length of the class name that follows.
    QByteArray b = QByteArray::fromHex("ffff"
                                       "0100"
                                       "0b00");
    return b + QByteArray("gxGuideLine");
}
} // namespace

TEST_F(gxGuideLineManagerTest, ArchiveRoundTripKeepsGuidesIdsAndLocks) {
    gxGuideLine* vertical = AddGuide(10.0, 0.0, 90.0);
    vertical->SetLocked(true);
    GUID id{};
    // The stored id has the first three groups of this text with their low byte first, so 33221100
    // is written as 00 11 22 33. The last eight bytes keep their order.
    ASSERT_TRUE(utUuidFromString("33221100-5544-7766-8899-aabbccddeeff", &id));
    vertical->SetId(id);
    AddGuide(0.0, -2.5, 0.0);
    document->guides.SetGuidesOn(false);
    const QByteArray bytes = Store(document->guides);
    const QByteArray head = QByteArray::fromHex("01000000"
                                                "00"
                                                "02000000");
    EXPECT_EQ(bytes.left(9).toHex(), head.toHex());
    // The first guide follows the 9 header bytes: 17 for the class and 65 for the fields.
    EXPECT_EQ(bytes.mid(9, NewGuideClass().size() + GuideFields(true).size()).toHex(),
              (NewGuideClass() + GuideFields(true)).toHex());

    gxGuideLineManager loaded;
    Load(loaded, bytes);
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_FALSE(loaded.AreGuidesOn());
    EXPECT_TRUE(loaded.GetGuide(0)->IsLocked());
    EXPECT_TRUE(utUuidEqual(&loaded.GetGuide(0)->GetId(), &id));
    EXPECT_TRUE(loaded.GetGuide(0)->IsVertical());
    EXPECT_EQ(loaded.GetGuide(1)->GetPoint(), gePoint2(0.0, -2.5));
    EXPECT_TRUE(loaded.GetGuide(1)->IsHorizontal());
    // The second guide's bytes are not spelled out above; storing the loaded manager again covers
    // them.
    EXPECT_EQ(Store(loaded), bytes);
}

TEST_F(gxGuideLineManagerTest, VersionOneGuidesLoadWithoutLockAndId) {
    // These 48 bytes stop after the kind, where version 2 goes on with lock and id. Reading must
    // follow the guide's own version number, or it would run past the end.
    const QByteArray v1 = QByteArray::fromHex("01000000"
                                              "0000000000000000"
                                              "0000000000001440"
                                              "000000000000f03f"
                                              "0000000000000000"
                                              "0000000000000000"
                                              "02000000");
    const QByteArray bytes = QByteArray::fromHex("01000000"
                                                 "01"
                                                 "01000000") +
                             NewGuideClass() + v1;
    gxGuideLineManager loaded;
    Load(loaded, bytes);
    ASSERT_EQ(loaded.GetCount(), 1);
    EXPECT_TRUE(loaded.GetGuide(0)->IsHorizontal());
    EXPECT_FALSE(loaded.GetGuide(0)->IsLocked());
}

TEST_F(gxGuideLineManagerTest, WrongVersionsAndTruncationsAreRefusedAndLoseNothing) {
    AddGuide(3.0, 0.0, 90.0);
    // A complete archive of 91 bytes with one guide, used below both cut short and whole.
    const QByteArray good = QByteArray::fromHex("01000000"
                                                "01"
                                                "01000000") +
                            NewGuideClass() + GuideFields(false);
    struct Case {
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {QByteArray::fromHex("02000000"
                             "01"
                             "00000000"),
         "gxGuideLineManager::Serialize - wrong version"},
        {QByteArray::fromHex("01000000"
                             "01"
                             "01000000") +
             NewGuideClass() + QByteArray::fromHex("03000000") + GuideFields(false).mid(4),
         "gxGuideLine::Serialize - wrong version"},
    };
    for (const Case& c : cases) {
        Archive ar(c.bytes, Archive::Mode::Load);
        try {
            // Reaching the next line means nothing was thrown. An exception of another type passes
            // the handler and fails the test as well.
            document->guides.Serialize(ar);
            ADD_FAILURE() << c.message << " not raised";
        } catch (const WrongVersionError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Tries every cut from 0 to 90 bytes, so the end falls once inside or before each field. The
    // guide added at the start must survive all of them.
    for (int n = 0; n < good.size(); ++n) {
        Archive cut(good.left(n), Archive::Mode::Load);
        EXPECT_THROW(document->guides.Serialize(cut), ArchiveError) << n;
    }
    EXPECT_EQ(document->guides.GetCount(), 1);
    // Loading adds to the guides already there, giving 1 + 1 = 2.
    Load(document->guides, good);
    EXPECT_EQ(document->guides.GetCount(), 2);
}

TEST_F(gxGuideLineManagerTest, GuidesSpanTheViewsVisibleBox) {
    RecordingCanvas canvas;
    gxCadView view;
    ShowMaterial(view);
    view.SetCanvas(&canvas);
    AddGuide(10.0, 0.0, 90.0);
    AddGuide(0.0, 5.0, 0.0);
    // Without a box argument the view's own visible box sets the ends of the lines.
    document->guides.DrawAll(view);
    std::vector<CanvasCall> lines;
    for (const CanvasCall& c : canvas.calls) {
        // Other canvas calls are recorded too, so the polylines are picked out first. They come in
        // the order the guides were added.
        if (c.what == "polyline")
            lines.push_back(c);
    }
    ASSERT_EQ(lines.size(), 2u);
    const QPointF bottom = view.WorldToScreen({10.0, view.GetVisibleBox().min.y});
    const QPointF top = view.WorldToScreen({10.0, view.GetVisibleBox().max.y});
    EXPECT_EQ(lines[0].points, (std::vector<QPointF>{bottom, top}));
    EXPECT_EQ(lines[0].points[0].x(), 100.0);
    EXPECT_EQ(lines[1].points[0].y(), view.WorldToScreen({0.0, 5.0}).y());
    EXPECT_EQ(lines[1].points[1].x(), view.WorldToScreen({view.GetVisibleBox().max.x, 5.0}).x());
}

} // namespace gxGuideLineManagerTest
