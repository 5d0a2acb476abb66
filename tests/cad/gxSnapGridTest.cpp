/*
 * Checks how the snap grid rounds values, snaps points, thins its drawn marks and keeps its
 * settings in archives and in the settings store. Visibility, snapping and spacing are shared by
 * all grids through gxSnapGrid::Settings(), so tests that depend on them set them first. Loading
 * an archive through the document's grid changes that same shared state. Drawing is checked
 * against a recording canvas, by counting and measuring the polylines it receives.
 */
#include "SnapTestSupport.h"

#include "cad/gxViewCanvas.h"

namespace gxSnapGridTest {

using namespace cadtest;

class gxSnapGridTest : public SnapFixture {};

TEST_F(gxSnapGridTest, NearestGridValueRoundsHalvesAwayFromZero) {
    gxSnapGrid::Settings().spacing = 5.0;
    // The step is spacing times multiple: with multiple 2 it is 10, so 12 goes to 10 and 16 to 20.
    // A multiple of 0 works like 1, so 7 goes to 5. Halves go outwards: -7.5 is -1.5 steps and
    // becomes -2, which is -10.
    struct Case {
        double value;
        int multiple;
        double expected;
    } cases[] = {{-7.5, 1, -10.0}, {7.4, 1, 5.0},   {2.5, 1, 5.0}, {2.4, 1, 0.0},
                 {12.0, 2, 10.0},  {16.0, 2, 20.0}, {7.0, 0, 5.0}};
    for (const Case& c : cases)
        EXPECT_EQ(gxSnapGrid::NearestGridValue(c.value, c.multiple), c.expected)
            << c.value << " x" << c.multiple;
    // Without a spacing there is nothing to round to, and the value comes back unchanged.
    gxSnapGrid::Settings().spacing = 0.0;
    EXPECT_EQ(gxSnapGrid::NearestGridValue(7.3, 1), 7.3);
}

TEST_F(gxSnapGridTest, SnapsOnlyStrictlyWithinTolerance) {
    GridOn(5.0);
    // A value that is no grid point, so it shows that a refused snap leaves the output alone.
    gePoint2 q(-1.0, -1.0);
    EXPECT_FALSE(gxSnapGrid::Snap({7.4, 0.2}, 0.4, q));
    EXPECT_EQ(q, gePoint2(-1.0, -1.0));
    // The distance counts in both axes together: 0.3 and 0.2 give about 0.36, which is under 0.4.
    EXPECT_TRUE(gxSnapGrid::Snap({5.3, 0.2}, 0.4, q));
    EXPECT_EQ(q, gePoint2(5.0, 0.0));
    EXPECT_FALSE(gxSnapGrid::Snap({5.4, 0.0}, 0.4, q))
        << "a distance equal to the tolerance is not within it";
    gxSnapGrid::Settings().snapOn = false;
    EXPECT_FALSE(gxSnapGrid::Snap({5.3, 0.2}, 0.4, q));
    GridOn(0.0);
    EXPECT_FALSE(gxSnapGrid::IsSnapOn());
}

TEST_F(gxSnapGridTest, FirstGridTakesTheUnitsDefaultSpacing) {
    gxSnapGrid::Settings() = gxSnapGridSettings{};
    gxSnapGrid inch(false);
    EXPECT_EQ(gxSnapGrid::GetSpacing(), 0.25);
    // The shared spacing already holds the inch default of 0.25, so it is reset before the
    // millimetre grid is made.
    gxSnapGrid::Settings() = gxSnapGridSettings{};
    gxSnapGrid mm(true);
    EXPECT_EQ(gxSnapGrid::GetSpacing(), 5.0);
}

TEST_F(gxSnapGridTest, MarksThinToAbout25Pixels) {
    // The step is 25 pixels divided by spacing times scale, rounded to a whole number: 25 / 5 = 5,
    // 25 / 20 = 1.25 gives 1, and 25 / 2 = 12.5 gives 13.
    EXPECT_EQ(gxSnapGrid::MarkStep(5.0, 1.0), 5);
    EXPECT_EQ(gxSnapGrid::MarkStep(5.0, 10.0), 1);
    EXPECT_EQ(gxSnapGrid::MarkStep(5.0, 4.0), 1);
    EXPECT_EQ(gxSnapGrid::MarkStep(1.0, 2.0), 13);
}

TEST_F(gxSnapGridTest, ArchiveRoundTripReplacesTheSharedSettings) {
    gxSnapGrid::Settings() = {true, false, 2.0};
    const QByteArray bytes = Store(document->grid);
    const QByteArray expected = QByteArray::fromHex("01000000"
                                                    "01"
                                                    "00"
                                                    "0000000000000040");
    EXPECT_EQ(bytes.toHex(), expected.toHex());
    // Every field now differs from what was stored, so the values checked after loading can only
    // come from the archive.
    gxSnapGrid::Settings() = {false, true, 5.0};
    Load(document->grid, bytes);
    EXPECT_TRUE(gxSnapGrid::IsVisible());
    EXPECT_FALSE(gxSnapGrid::Settings().snapOn);
    EXPECT_EQ(gxSnapGrid::GetSpacing(), 2.0);
}

TEST_F(gxSnapGridTest, NewerVersionAndTruncationAreRefusedWithoutChange) {
    gxSnapGrid::Settings() = {false, true, 5.0};
    QByteArray newer = QByteArray::fromHex("02000000"
                                           "01"
                                           "00"
                                           "0000000000000040");
    Archive ar(newer, Archive::Mode::Load);
    try {
        document->grid.Serialize(ar);
        ADD_FAILURE() << "version 2 accepted";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "gxSnapGrid::Serialize - wrong version");
    }
    const QByteArray good = QByteArray::fromHex("01000000"
                                                "01"
                                                "00"
                                                "0000000000000040");
    // Every shorter length is tried, from empty to one byte missing. A loader that applied each
    // field as it was read would leave the shared settings half changed, so they may be replaced
    // only after all reads succeed.
    for (int n = 0; n < good.size(); ++n) {
        Archive cut(good.left(n), Archive::Mode::Load);
        EXPECT_THROW(document->grid.Serialize(cut), ArchiveError) << n;
    }
    EXPECT_EQ(gxSnapGrid::GetSpacing(), 5.0);
    EXPECT_TRUE(gxSnapGrid::Settings().snapOn);
}

TEST_F(gxSnapGridTest, SettingsStoreSpacingUnderTheUnitsKey) {
    gxSnapGrid::Settings() = {true, true, 3.0};
    gxSnapGrid::SaveSettings(false);
    EXPECT_EQ(utSettings::Value("gxSnapGrid", "gxSnapGridSpacingInches").toString().toDouble(), 3.0);
    EXPECT_FALSE(utSettings::Contains("gxSnapGrid", "gxSnapGridSpacingMM"));
    // Overwriting the shared settings makes sure that what is checked next was read back from the
    // store.
    gxSnapGrid::Settings() = {false, false, 1.0};
    gxSnapGrid::LoadSettings(false);
    EXPECT_TRUE(gxSnapGrid::IsSnapOn());
    EXPECT_EQ(gxSnapGrid::GetSpacing(), 3.0);
}

TEST_F(gxSnapGridTest, DrawThinsMarksToAbout25PixelsApart) {
    RecordingCanvas canvas;
    gxViewCanvas view;
    view.SetCanvas(&canvas);
    gxSnapGrid::Settings() = {true, false, 5.0};
    const geBox2 visible({0.0, 0.0}, {100.0, 100.0});
    // The area is 100 units wide with a spacing of 5. At scale 1 every fifth grid line is marked,
    // 25 units apart, giving 5 per row. At scale 10 each line is marked, giving 21. At 2.5 every
    // second one is, giving 11.
    struct Case {
        double scale;
        int crosses; // rows x columns drawn
    } cases[] = {{1.0, 5 * 5}, {10.0, 21 * 21}, {2.5, 11 * 11}};
    for (const Case& c : cases) {
        canvas.calls.clear();
        view.SetMapping({0.0, 0.0}, c.scale, 300.0);
        gxSnapGrid::Draw(view, visible);
        EXPECT_EQ(canvas.Count("polyline"), c.crosses) << c.scale;
        EXPECT_EQ(view.GetPenColour(), kGxGridMarkColour);
        EXPECT_FALSE(view.IsPenDotted());
    }
    // Every mark is a five-point cross centred on a grid point 25 pixels from the next.
    view.SetMapping({0.0, 0.0}, 1.0, 300.0);
    canvas.calls.clear();
    gxSnapGrid::Draw(view, visible);
    std::vector<QPointF> centres;
    for (const CanvasCall& call : canvas.calls) {
        if (call.what == "polyline") {
            ASSERT_EQ(call.points.size(), 5u);
            // The third point lies midway between the first two, so it is the centre of the cross
            // and stands for the mark's position.
            EXPECT_EQ(call.points[2], (call.points[0] + call.points[1]) / 2);
            centres.push_back(call.points[2]);
        }
    }
    // Stops the test before the first two centres are read if fewer were drawn. They are
    // neighbours in the same row, as their x values differ by one step.
    ASSERT_GE(centres.size(), 2u);
    EXPECT_DOUBLE_EQ(centres[1].x() - centres[0].x(), 25.0);

    gxSnapGrid::Settings().visible = false;
    canvas.calls.clear();
    gxSnapGrid::Draw(view, visible);
    EXPECT_TRUE(canvas.calls.empty());
}

} // namespace gxSnapGridTest
