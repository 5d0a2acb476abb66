// Nesting through libnest2d: every placement is checked with Clipper, independently of the
// nesting code: no two parts closer than the tool diameter plus the clearance, and every part
// inside the sheet less its border gap.
#include "calc/nest/nestLibNest2d.h"
#include "calc/nestEngine.h"
#include "geometry/zdContour.h"
#include "nestPlacementCheck.h"
#include "nestRecordingLibrary.h"

#include <clipper.hpp>
#include <gtest/gtest.h>

namespace nestLibNest2dTest {

namespace {
using namespace nesttest;

// Runs the same engine on the real nesting library instead of the recorder. A test fills the part
// list, then moves it into the engine, so any pointer to a part that is needed later has to be
// taken before the move.
class NestLibNest2d : public ::testing::Test {
protected:
    // The part counter is shared by all tests, so each starts it anew.
    void SetUp() override { nestPartData::ResetPartNumber(); }

    // Gives each part quarter turns by default; a test that wants another step overrides it on the
    // last part added.
    void AddPart(std::unique_ptr<zdContour> contour, int copies) {
        auto part = std::make_unique<nestPartData>(std::move(contour), copies, copies);
        part->SetRotationStep(90);
        parts.push_back(std::move(part));
    }

    nestLibNest2d library{0.2};
    nesttest::MessageSink sink;
    nestPartList parts;
    nestParameters parameters = nestParameters::ForJob(utJobContext::Millimetres());
};
} // namespace

TEST_F(NestLibNest2d, MixedPartsKeepTheirSpacingInsideTheBorder) {
    AddPart(Rectangle(0, 0, 80, 40), 3);
    AddPart(LShape(60), 2);
    AddPart(zdContour::CreateCircle(0, 0, 20, 0.01, 0), 2);
    // Frames whose long holes take the bars only turned: the bars stay inside the holes wherever
    // their frames go and turn.
    parts.push_back(Frame(Rectangle(15, 15, 70, 30), 90, false, 3));
    // A bar fits a hole only lying down: with 8 mm kept all round, a 40 x 10 bar needs 56 x 26 of
    // the 70 x 30 hole, while standing it would need 56 in height.
    AddPart(Rectangle(0, 0, 10, 40), 3);
    parameters.toolDiameter = 6;
    parameters.clearance = 2;
    nestEngine engine(library, utJobContext::Millimetres(), "", nullptr, sink);
    ASSERT_TRUE(engine.SetParts(std::move(parts)));
    auto sheet = nestSheetData::Rectangle(400, 300);
    sheet->borderGap = 5;
    ASSERT_TRUE(engine.AddSheet(std::move(sheet)));
    const auto* results = engine.Nest(&parameters);
    ASSERT_NE(results, nullptr) << sink.Texts().join("\n").toStdString();
    // 3 rectangles, 2 L shapes, 2 circles, 3 frames and 3 bars: no copy may be dropped.
    EXPECT_EQ(results->size(), 13u);
    // The spacing of 8 is the tool diameter 6 plus the clearance 2; the 5 is the border gap set
    // above.
    ExpectPlacementsValid(*results, {0, 0, 400, 300}, 5, 8);
}

TEST_F(NestLibNest2d, TooManyPartsGoOnFurtherSheetsEachValid) {
    AddPart(Rectangle(0, 0, 45, 45), 9);
    parameters.toolDiameter = 4;
    nestEngine engine(library, utJobContext::Millimetres(), "", nullptr, sink);
    ASSERT_TRUE(engine.SetParts(std::move(parts)));
    auto sheet = nestSheetData::Rectangle(100, 100);
    sheet->borderGap = 1;
    ASSERT_TRUE(engine.AddSheet(std::move(sheet)));
    const auto* results = engine.Nest(&parameters);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->size(), 9u);
    // Between the borders 98 mm remain. Two squares with the tool between them take 94, three
    // would take 143, so a sheet holds at most four and nine squares need three sheets or more.
    // Only the lower bound is checked, as a looser packing is still valid.
    EXPECT_GE(engine.SheetCount(), 3);
    ExpectPlacementsValid(*results, {0, 0, 100, 100}, 1, 4);
}

TEST_F(NestLibNest2d, ASheetBoundedByVectorsKeepsEveryPartInside) {
    AddPart(Rectangle(0, 0, 20, 20), 4);
    nestEngine engine(library, utJobContext::Millimetres(), "", nullptr, sink);
    ASSERT_TRUE(engine.SetParts(std::move(parts)));
    // A triangle: its box would hold four squares, the triangle itself only some.
    auto boundary = std::make_unique<zdContourGroup>(true);
    // The right angle lies at (100, 100), away from the origin, so placements that ignored the
    // boundary's own position would fail the checks below.
    auto triangle = std::make_unique<zdContour>(-1, 0.001);
    triangle->AppendPoint(100, 100);
    triangle->LineTo(200, 100);
    triangle->LineTo(100, 200);
    triangle->LineTo(100, 100);
    boundary->AddTail(std::move(triangle));
    ASSERT_TRUE(engine.AddSheet(nestSheetData::Bounded(std::move(boundary))));
    const auto* results = engine.Nest(&parameters);
    ASSERT_NE(results, nullptr);
    // Counts copies over all sheets, so those the triangle cannot hold must appear on further
    // ones.
    EXPECT_EQ(results->size(), 4u);
    for (const auto& placed : *results) {
        // The box is taken in the part's own coordinates and its corners are mapped afterwards.
        // For a square these are the real corners, and as the triangle is convex, four corners
        // inside mean the whole part is inside.
        const geBox2 box = placed->part->Group()->GetHead()->BoundingBox2D();
        for (const gePoint2 corner :
             {box.min, box.max, gePoint2(box.min.x, box.max.y), gePoint2(box.max.x, box.min.y)}) {
            const gePoint2 p = placed->transform * corner;
            EXPECT_GE(p.x, 100 - kSlack);
            EXPECT_GE(p.y, 100 - kSlack);
            // The slanted side runs along x + y = 300. A square with a corner at (180, 180) would
            // be inside the triangle's box but gives 360 here.
            EXPECT_LE(p.x + p.y, 300 + kSlack);
        }
    }
}

TEST_F(NestLibNest2d, TheStartCornerDecidesWhereThePileSits) {
    AddPart(Rectangle(0, 0, 10, 10), 1);
    // Without rotation the part's point (10, 10) stays its upper right corner, which the check
    // below relies on.
    parameters.allowRotation = false;
    nestEngine engine(library, utJobContext::Millimetres(), "", nullptr, sink);
    ASSERT_TRUE(engine.SetParts(std::move(parts)));
    auto sheet = nestSheetData::Rectangle(100, 50);
    sheet->startCorner = 3;
    ASSERT_TRUE(engine.AddSheet(std::move(sheet)));
    const auto* results = engine.Nest(&parameters);
    ASSERT_NE(results, nullptr);
    const gePoint2 far = (*results)[0]->transform * gePoint2(10, 10);
    // The sheet is only 50 high, so for a part lying on it only x can come near 100: the part has
    // to sit at the right edge.
    EXPECT_NEAR(std::max(far.x, far.y), 100, 0.5);
}

} // namespace nestLibNest2dTest

namespace nestLibNest2dTest {

// The frame fills the 110 mm sheet: the small part shares it only inside the frame's hole, and
// a triangle whose image only fits the triangular hole only when mirrored.
TEST_F(NestLibNest2d, SmallPartsGoIntoHolesOfOthersWhenAllowed) {
    struct Case {
        const char* name;
        bool square; // else the triangle
        bool partInPart;
        bool mirror;
        // The sheets expected: 1 when the small part lands in the hole, 2 when it needs a sheet of
        // its own.
        int sheets;
        int guestMirrored;
    };
    const Case cases[] = {
        {"square, holes not allowed", true, false, false, 2, 0},
        {"square into the hole", true, true, false, 1, 0},
        {"triangle not mirrored", false, true, false, 2, 0},
        {"triangle mirrored into the hole", false, true, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture resets the counter once per test, so each case has to do it again.
        nestPartData::ResetPartNumber();
        nestPartList list;
        if (c.square)
            list.push_back(Frame(Rectangle(20, 20, 60, 60), 90, c.mirror));
        else // right angle at the lower right
            list.push_back(Frame(Polygon({{20, 20}, {80, 20}, {80, 80}}), 360, c.mirror));
        auto guest = c.square ? std::make_unique<nestPartData>(Rectangle(0, 0, 40, 40), 1, 1)
                              : std::make_unique<nestPartData>(Polygon({{0, 0}, {40, 0}, {0, 40}}), 1, 1);
        // The triangle may not turn, since a quarter turn would bring its right angle to the lower
        // right and let it in unmirrored. Unturned, its lower left corner (a, b) would need a at
        // most 40 for the right side and b at most a - 40 for the slanted one, so b at most 0,
        // while the hole starts at 20.
        guest->SetRotationStep(c.square ? 90 : 360);
        guest->SetAllowMirroring(c.mirror);
        // Taken before the list is moved away; it is used below to tell the small part's copy from
        // the frame's.
        const nestPartData* guestPart = guest.get();
        list.push_back(std::move(guest));
        // A copy, so that one case's settings do not carry over into the next.
        nestParameters p = parameters;
        p.toolDiameter = 2;
        p.partInPart = c.partInPart;
        nestEngine engine(library, utJobContext::Millimetres(), "", nullptr, sink);
        ASSERT_TRUE(engine.SetParts(std::move(list)));
        ASSERT_TRUE(engine.AddSheet(nestSheetData::Rectangle(110, 110)));
        const auto* results = engine.Nest(&p);
        ASSERT_NE(results, nullptr);
        ASSERT_EQ(results->size(), 2u);
        EXPECT_EQ(engine.SheetCount(), c.sheets);
        for (const auto& placed : *results) {
            if (placed->part == guestPart) {
                EXPECT_EQ(placed->mirrored, c.guestMirrored);
            }
        }
        ExpectPlacementsValid(*results, {0, 0, 110, 110}, 0, 2);
    }
}

// Parts turn by their own steps although the placer tries the finest step for all.
TEST_F(NestLibNest2d, EachPartTurnsOnlyByItsOwnStep) {
    // Ten in a row need 120 mm: on the 110 mm sheet some must stand up.
    AddPart(Rectangle(0, 0, 100, 10), 4);
    AddPart(Rectangle(0, 0, 100, 10), 6);
    // Overrides the quarter turns set by AddPart: a step of 360 leaves these six bars as drawn.
    parts.back()->SetRotationStep(360);
    const nestPartData* fixed = parts.back().get();
    parameters.toolDiameter = 2;
    nestEngine engine(library, utJobContext::Millimetres(), "", nullptr, sink);
    ASSERT_TRUE(engine.SetParts(std::move(parts)));
    ASSERT_TRUE(engine.AddSheet(nestSheetData::Rectangle(160, 110)));
    const auto* results = engine.Nest(&parameters);
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->size(), 10u);
    int turned = 0;
    for (const auto& placed : *results) {
        // Counts turns in the part's own step, which must come out whole: 90 degrees is 1 for a
        // turning bar but 0.25 for a fixed one.
        const double turns = placed->angleDegrees / (placed->part == fixed ? 360.0 : 90.0);
        EXPECT_NEAR(turns, std::round(turns), 1e-6) << placed->angleDegrees;
        // The remainder to 180 is 0 for a bar lying either way round, 90 for a quarter turn and
        // -90 for 270 degrees, hence the absolute value.
        if (placed->part != fixed && std::abs(std::remainder(placed->angleDegrees, 180.0)) > 1)
            ++turned;
    }
    EXPECT_GT(turned, 0) << "the turning part never used its quarter turns";
    // One sheet is enough: six lying bars take 70 mm of the height, and four standing beside them
    // take 100 + 4 x 12 = 148 mm of the 160 mm width.
    EXPECT_EQ(engine.SheetCount(), 1);
    ExpectPlacementsValid(*results, {0, 0, 160, 110}, 0, 2);
}

} // namespace nestLibNest2dTest
