// The true-shape nester through the nesting engine: every layout is checked with Clipper on the
// real outlines (nestPlacementCheck.h), independently of the nesting code.
#include "calc/nest/nestTrueShape.h"
#include "calc/nest/nestKickStrength.h"
#include "calc/nest/nestMeasuredCosts.h"
#include "calc/nest/nestWindowCover.h"
#include "calc/nestEngine.h"
#include "geometry/zdContour.h"
#include "nestPlacementCheck.h"
#include "nestRecordingLibrary.h"
#include "util/utProgressBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace nestTrueShapeTest {
namespace {
using namespace nesttest;

// The real outlines' box over all placed copies of one sheet.
geBox2 PlacedBox(const std::vector<std::unique_ptr<nestNestedPart>>& results, int sheet = 1) {
    geBox2 box;
    for (const auto& placed : results) {
        if (placed->sheet != sheet)
            continue;
        for (const zdContour* contour : placed->part->Group()->Contours()) {
            std::vector<gePoint2> points;
            const int count = contour->GetPolygon(points, 0.01);
            for (int i = 0; i < count; ++i)
                box.Merge(placed->transform * points[size_t(i)]);
        }
    }
    return box;
}

// A U: a 100 x 60 block with an 80 x 40 notch open at the top.
std::unique_ptr<zdContour> UShape() {
    return Polygon({{0, 0}, {100, 0}, {100, 60}, {90, 60}, {90, 20}, {10, 20}, {10, 60}, {0, 60}});
}

// A public irregular set: 25 concave and convex pieces, each turning by quarter turns.
std::vector<std::vector<gePoint2>> ConcaveSet() {
    return {{{0, 0}, {2, 0}, {0, 2}},
            {{0, 0}, {3, 0}, {0, 3}},
            {{0, 0}, {4, 0}, {0, 4}},
            {{5, 0}, {5, 5}, {0, 5}},
            {{0, 3}, {6, 0}, {6, 3}},
            {{0, 4}, {7, 0}, {7, 4}},
            {{0, 0}, {5, 0}, {5, 3}, {3, 3}, {3, 5}, {0, 5}},
            {{0, 0}, {4, 0}, {4, 1}, {2, 1}, {2, 4}, {0, 4}},
            {{0, 0}, {6, 0}, {6, 3}, {4, 3}, {4, 6}, {0, 6}},
            {{0, 0}, {5, 0}, {5, 2}, {3, 2}, {3, 1}, {0, 1}},
            {{0, 0}, {4, 0}, {4, 2}, {3, 2}, {3, 1}, {0, 1}},
            {{0, 0}, {6, 0}, {6, 3}, {4, 3}, {4, 6}, {0, 6}},
            {{0, 0}, {6, 0}, {6, 6}, {0, 6}},
            {{0, 0}, {5, 0}, {5, 5}, {0, 5}},
            {{0, 0}, {4, 0}, {4, 4}, {0, 4}},
            {{2, 0}, {4, 0}, {4, 2}, {6, 2}, {6, 4}, {4, 4}, {4, 6}, {2, 6}, {2, 4}, {0, 4}, {0, 2}, {2, 2}},
            {{1, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 2}, {2, 2}, {2, 3}, {1, 3}, {1, 2}, {0, 2}, {0, 1}, {1, 1}},
            {{2, 0}, {4, 0}, {4, 2}, {6, 2}, {6, 4}, {4, 4}, {4, 6}, {2, 6}, {2, 4}, {0, 4}, {0, 2}, {2, 2}},
            {{1, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 2}, {2, 2}, {2, 3}, {1, 3}, {1, 2}, {0, 2}, {0, 1}, {1, 1}},
            {{0, 0}, {6, 0}, {6, 3}, {0, 3}},
            {{0, 0}, {1, 0}, {1, 4}, {0, 4}},
            {{0, 0}, {5, 0}, {5, 2}, {0, 2}},
            {{2, 0}, {4, 0}, {6, 2}, {6, 4}, {4, 6}, {2, 6}, {0, 4}, {0, 2}},
            {{3, 0}, {6, 0}, {8, 2}, {8, 4}, {6, 6}, {3, 6}, {0, 4}, {0, 2}},
            {{0, 1}, {2, 0}, {4, 0}, {6, 1}, {6, 2}, {4, 3}, {2, 3}, {0, 2}}};
}

void AddConcaveSet(const std::function<void(std::unique_ptr<zdContour>)>& add) {
    for (const auto& piece : ConcaveSet()) {
        auto contour = std::make_unique<zdContour>(-1, 0.0001);
        contour->AppendPoint(piece.front().x, piece.front().y);
        for (size_t i = 1; i < piece.size(); ++i)
            contour->LineTo(piece[i].x, piece[i].y);
        contour->LineTo(piece.front().x, piece.front().y);
        add(std::move(contour));
    }
}

// Cancels once the bar passes a percentage, and remembers when.
class CancellingBar : public utProgressBar {
public:
    explicit CancellingBar(int cancelAt) : m_cancelAt(cancelAt) {}
    bool SetPercent(int percent) override {
        highest = std::max(highest, percent);
        if (!cancelled && percent > m_cancelAt) {
            cancelled = true;
            cancelledAt = std::chrono::steady_clock::now();
        }
        return !cancelled;
    }
    bool Step() override { return !cancelled; }
    bool IsCancelled() override { return cancelled; }
    bool SetText(const QString&, bool) override { return true; }

    bool cancelled = false;
    int highest = 0;
    std::chrono::steady_clock::time_point cancelledAt;

private:
    int m_cancelAt;
};

class NestTrueShape : public ::testing::Test {
protected:
    void SetUp() override {
        nestPartData::ResetPartNumber();
        parameters.searchTries = 40;
    }

    const nestPartData* AddPart(std::unique_ptr<zdContour> contour, int copies, double step = 90,
                                bool mirror = false) {
        auto part = std::make_unique<nestPartData>(std::move(contour), copies, copies);
        part->SetRotationStep(step);
        part->SetAllowMirroring(mirror);
        parts.push_back(std::move(part));
        return parts.back().get();
    }

    const std::vector<std::unique_ptr<nestNestedPart>>* Nest(std::unique_ptr<nestSheetData> sheet,
                                                             utProgressBar* progress = nullptr) {
        engine.reset();
        engine = std::make_unique<nestEngine>(library, utJobContext::Millimetres(), "", progress, sink);
        if (!engine->SetParts(std::move(parts)) || !engine->AddSheet(std::move(sheet)))
            return nullptr;
        return engine->Nest(&parameters);
    }

    nestTrueShape library;
    MessageSink sink;
    nestPartList parts;
    nestParameters parameters = nestParameters::ForJob(utJobContext::Millimetres());
    std::unique_ptr<nestEngine> engine;
};
} // namespace

TEST_F(NestTrueShape, MixedPartsKeepTheirSpacingInsideTheBorder) {
    AddPart(Rectangle(0, 0, 80, 40), 3);
    AddPart(LShape(60), 2);
    AddPart(zdContour::CreateCircle(0, 0, 20, 0.01, 0), 2);
    parts.push_back(Frame(Rectangle(15, 15, 70, 30), 90, false, 3));
    AddPart(Rectangle(0, 0, 10, 40), 3);
    parameters.toolDiameter = 6;
    parameters.clearance = 2;
    auto sheet = nestSheetData::Rectangle(400, 300);
    sheet->borderGap = 5;
    const auto* results = Nest(std::move(sheet));
    ASSERT_NE(results, nullptr) << sink.Texts().join("\n").toStdString();
    EXPECT_EQ(results->size(), 13u);
    EXPECT_EQ(engine->SheetCount(), 1);
    ExpectPlacementsValid(*results, {0, 0, 400, 300}, 5, 8);
}

// Nine 80 x 40 parts laid 5 mm apart in three rows, nested with tool 6 and clearance 2 at the
// form's default step of 45 degrees: they come back piled in the corner, kept apart by the 8 mm
// the spacing asks, never tilted, and no higher than the grid was.
TEST_F(NestTrueShape, AGridOfRectanglesComesBackAsCompactAsItWentIn) {
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            AddPart(Rectangle(20 + column * 85, 30 + row * 45, 80, 40), 1, 45);
    parameters.toolDiameter = 6;
    parameters.clearance = 2;
    const auto* results = Nest(nestSheetData::Rectangle(300, 200));
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->size(), 9u);
    EXPECT_EQ(engine->SheetCount(), 1);
    for (const auto& placed : *results)
        EXPECT_NEAR(std::remainder(placed->angleDegrees, 90.0), 0.0, 1e-9) << placed->angleDegrees;
    const geBox2 box = PlacedBox(*results);
    EXPECT_NEAR(box.min.x, 0.0, 0.01);
    EXPECT_NEAR(box.min.y, 0.0, 0.01);
    // The rows grow up the sheet no further than the input grid's three rows, 130 mm high, with
    // their gaps widened from 5 to 8 mm: 136 mm (and the spacing's slack of 0.15 mm a gap).
    EXPECT_LE(box.max.y - box.min.y, 136.3);
    ExpectPlacementsValid(*results, {0, 0, 300, 200}, 0, 8);
}

TEST_F(NestTrueShape, TheFirstPartTurnsWhenOnlyATurnFits) {
    struct Case {
        const char* name;
        double width, height;
        double step;
    };
    const Case cases[] = {{"upright sheet, quarter turns", 100, 300, 90},
                          {"upright sheet, the form's 45 degrees", 100, 300, 45},
                          {"wide sheet", 300, 100, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nestPartData::ResetPartNumber();
        AddPart(Rectangle(0, 0, 200, 50), 1, c.step);
        const auto* results = Nest(nestSheetData::Rectangle(c.width, c.height));
        ASSERT_NE(results, nullptr);
        ASSERT_EQ(results->size(), 1u);
        const bool turned = std::abs(std::remainder((*results)[0]->angleDegrees, 180.0)) > 1.0;
        EXPECT_EQ(turned, c.width < c.height) << (*results)[0]->angleDegrees;
        ExpectPlacementsValid(*results, {0, 0, c.width, c.height}, 0, 0);
    }
}

// A block goes into a U's open notch: their convex hulls would need two sheets.
TEST_F(NestTrueShape, ConcavePartsInterlockByTheirRealOutlines) {
    AddPart(UShape(), 1, 360);
    AddPart(Rectangle(0, 0, 70, 35), 1, 360);
    parameters.toolDiameter = 2;
    const auto* results = Nest(nestSheetData::Rectangle(104, 64));
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->size(), 2u);
    EXPECT_EQ(engine->SheetCount(), 1);
    ExpectPlacementsValid(*results, {0, 0, 104, 64}, 0, 2);
}

// Frames in frames and a square in the innermost hole, by their real outlines; without parts in
// parts each takes a sheet of its own.
TEST_F(NestTrueShape, FramesGoIntoFramesAndPartsIntoHoles) {
    for (bool partInPart : {true, false}) {
        SCOPED_TRACE(partInPart ? "parts in parts" : "no parts in parts");
        nestPartData::ResetPartNumber();
        parts.push_back(Frame(Rectangle(10, 10, 80, 80), 90, false));
        auto middle = std::make_unique<zdContourGroup>(true);
        middle->AddTail(Rectangle(0, 0, 70, 70));
        middle->AddTail(Rectangle(10, 10, 50, 50));
        parts.push_back(std::make_unique<nestPartData>(std::move(middle), kNestPartEachObject, 1, 1));
        AddPart(Rectangle(0, 0, 40, 40), 1);
        parameters.toolDiameter = 2;
        parameters.partInPart = partInPart;
        const auto* results = Nest(nestSheetData::Rectangle(105, 105));
        ASSERT_NE(results, nullptr);
        ASSERT_EQ(results->size(), 3u);
        EXPECT_EQ(engine->SheetCount(), partInPart ? 1 : 3);
        for (int sheet = 1; sheet <= engine->SheetCount(); ++sheet) {
            std::vector<std::unique_ptr<nestNestedPart>> one;
            for (const auto& placed : *results)
                if (placed->sheet == sheet)
                    one.push_back(std::make_unique<nestNestedPart>(*placed));
            ExpectPlacementsValid(one, {0, 0, 105, 105}, 0, 2);
        }
    }
}

// A triangle whose image alone fits the frame's triangular hole: mirrored only when its part
// allows it; the frame, not allowed, never is.
TEST_F(NestTrueShape, OnlyPartsAllowedToMirrorAreMirrored) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirroring allowed" : "mirroring not allowed");
        nestPartData::ResetPartNumber();
        parts.push_back(Frame(Polygon({{20, 20}, {80, 20}, {80, 80}}), 360, false));
        const nestPartData* frame = parts.back().get();
        const nestPartData* guest = AddPart(Polygon({{0, 0}, {40, 0}, {0, 40}}), 1, 360, mirror);
        parameters.toolDiameter = 2;
        const auto* results = Nest(nestSheetData::Rectangle(110, 110));
        ASSERT_NE(results, nullptr);
        ASSERT_EQ(results->size(), 2u);
        EXPECT_EQ(engine->SheetCount(), mirror ? 1 : 2);
        for (const auto& placed : *results) {
            if (placed->part == frame) {
                EXPECT_EQ(placed->mirrored, 0);
            }
            if (placed->part == guest) {
                EXPECT_EQ(placed->mirrored, mirror ? 1 : 0);
            }
        }
        if (mirror)
            ExpectPlacementsValid(*results, {0, 0, 110, 110}, 0, 2);
    }
}

// Parts turn by their own steps: ten bars in a row need 120 mm, so on the 110 mm sheet some of
// the four that may turn stand up, and the six that may not never do.
TEST_F(NestTrueShape, EachPartTurnsOnlyByItsOwnStep) {
    AddPart(Rectangle(0, 0, 100, 10), 4);
    const nestPartData* fixed = AddPart(Rectangle(0, 0, 100, 10), 6, 360);
    parameters.toolDiameter = 2;
    const auto* results = Nest(nestSheetData::Rectangle(160, 110));
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->size(), 10u);
    int turned = 0;
    for (const auto& placed : *results) {
        const double turns = placed->angleDegrees / (placed->part == fixed ? 360.0 : 90.0);
        EXPECT_NEAR(turns, std::round(turns), 1e-6) << placed->angleDegrees;
        if (placed->part != fixed && std::abs(std::remainder(placed->angleDegrees, 180.0)) > 1)
            ++turned;
    }
    EXPECT_GT(turned, 0) << "the turning part never used its quarter turns";
    EXPECT_EQ(engine->SheetCount(), 1);
    ExpectPlacementsValid(*results, {0, 0, 160, 110}, 0, 2);
}

TEST_F(NestTrueShape, TooManyPartsGoOnFurtherSheetsEachValid) {
    AddPart(Rectangle(0, 0, 45, 45), 9);
    parameters.toolDiameter = 4;
    auto sheet = nestSheetData::Rectangle(100, 100);
    sheet->borderGap = 1;
    const auto* results = Nest(std::move(sheet));
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->size(), 9u);
    EXPECT_EQ(engine->SheetCount(), 3);
    ExpectPlacementsValid(*results, {0, 0, 100, 100}, 1, 4);
}

TEST_F(NestTrueShape, ASheetBoundedByVectorsKeepsEveryPartInside) {
    AddPart(Rectangle(0, 0, 20, 20), 4);
    auto boundary = std::make_unique<zdContourGroup>(true);
    boundary->AddTail(Polygon({{100, 100}, {200, 100}, {100, 200}}));
    const auto* results = Nest(nestSheetData::Bounded(std::move(boundary)));
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->size(), 4u);
    EXPECT_EQ(engine->SheetCount(), 1);
    for (const auto& placed : *results) {
        const geBox2 box = placed->part->Group()->GetHead()->BoundingBox2D();
        for (const gePoint2 corner :
             {box.min, box.max, gePoint2(box.min.x, box.max.y), gePoint2(box.max.x, box.min.y)}) {
            const gePoint2 p = placed->transform * corner;
            EXPECT_GE(p.x, 100 - kSlack);
            EXPECT_GE(p.y, 100 - kSlack);
            EXPECT_LE(p.x + p.y, 300 + kSlack);
        }
    }
}

// Each start corner and direction: the pile sits in that corner, and its rows run along the
// direction chosen.
TEST_F(NestTrueShape, TheStartCornerAndDirectionDecideWhereThePileGoes) {
    struct Case {
        int corner;
        char direction;
        double x, y;    // the corner
        bool rowAlongX; // three parts side by side along X
    };
    const Case cases[] = {{1, 'X', 0, 0, true},   {2, 'X', 200, 0, true}, {3, 'X', 200, 100, true},
                          {4, 'X', 0, 100, true}, {1, 'Y', 0, 0, false},  {3, 'Y', 200, 100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.corner) + c.direction);
        nestPartData::ResetPartNumber();
        AddPart(Rectangle(0, 0, 20, 20), 3);
        parameters.allowRotation = false;
        auto sheet = nestSheetData::Rectangle(200, 100);
        sheet->startCorner = c.corner;
        sheet->direction = c.direction;
        const auto* results = Nest(std::move(sheet));
        ASSERT_NE(results, nullptr);
        const geBox2 box = PlacedBox(*results);
        EXPECT_NEAR(c.x == 0 ? box.min.x : box.max.x, c.x, 0.01);
        EXPECT_NEAR(c.y == 0 ? box.min.y : box.max.y, c.y, 0.01);
        EXPECT_NEAR(box.max.x - box.min.x, c.rowAlongX ? 60 : 20, 0.01);
        EXPECT_NEAR(box.max.y - box.min.y, c.rowAlongX ? 20 : 60, 0.01);
    }
}

// The search never ends longer than the greedy layout, and with the same seed and budget it
// gives the same layout again.
TEST_F(NestTrueShape, TheSearchImprovesDeterministically) {
    auto makeParts = [this] {
        nestPartData::ResetPartNumber();
        AddPart(LShape(60), 4);
        AddPart(UShape(), 2);
        AddPart(Rectangle(0, 0, 30, 70), 3);
        AddPart(Polygon({{0, 0}, {50, 0}, {0, 35}}), 4);
    };
    auto run = [&](int tries) {
        makeParts();
        parameters.searchTries = tries;
        parameters.searchSeconds = 0;
        const auto* results = Nest(nestSheetData::Rectangle(150, 1000));
        EXPECT_NE(results, nullptr);
        std::vector<std::array<double, 4>> placements;
        if (!results)
            return std::make_pair(0.0, placements);
        EXPECT_EQ(results->size(), 13u);
        ExpectPlacementsValid(*results, {0, 0, 150, 1000}, 0, 0);
        for (const auto& placed : *results)
            placements.push_back({placed->x, placed->y, placed->angleDegrees, double(placed->mirrored)});
        return std::make_pair(PlacedBox(*results).max.y, placements);
    };
    const auto greedy = run(0);
    const auto searched = run(150);
    const auto again = run(150);
    EXPECT_LE(searched.first, greedy.first + 1e-9);
    EXPECT_EQ(searched.second, again.second);
}

// Cancel in the middle of the search (past the greedy layout's 20 %), while it reorders the copies
// or later while it shrinks the pile, ends the run promptly with the best layout found so far.
TEST_F(NestTrueShape, CancelReturnsTheBestLayoutSoFar) {
    for (int cancelAt : {25, 60}) {
        SCOPED_TRACE(cancelAt);
        nestPartData::ResetPartNumber();
        AddPart(LShape(60), 6);
        AddPart(UShape(), 3);
        AddPart(Rectangle(0, 0, 30, 70), 6);
        parameters.searchTries = 0;
        parameters.searchSeconds = 4;
        parameters.toolDiameter = 3;
        CancellingBar bar(cancelAt);
        const auto* results = Nest(nestSheetData::Rectangle(300, 600), &bar);
        const auto returned = std::chrono::steady_clock::now();
        ASSERT_TRUE(bar.cancelled);
        EXPECT_LT(std::chrono::duration<double>(returned - bar.cancelledAt).count(), 0.5);
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(results->size(), 15u);
        EXPECT_GT(library.SearchTries(), 0);
        ExpectPlacementsValid(*results, {0, 0, 300, 600}, 0, 3);
    }
}

// A public irregular set (25 concave and convex pieces) nested many times over, each run's search
// taking other turns, touching (no spacing) and 0.2 mm apart: no run may let two pieces overlap.
// Rounding once left sliver holes in no-fit regions that the placer took for room.
TEST_F(NestTrueShape, NoRunLetsConcavePiecesOverlap) {
    const size_t pieces = ConcaveSet().size();
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        nestPartData::ResetPartNumber();
        AddConcaveSet([this](std::unique_ptr<zdContour> contour) { AddPart(std::move(contour), 1, 90); });
        parameters.searchTries = 300;
        parameters.seed = seed;
        parameters.toolDiameter = seed % 2 ? 0.2 : 0.0;
        const auto* results = Nest(nestSheetData::Rectangle(40.004, 30));
        ASSERT_NE(results, nullptr);
        ASSERT_EQ(results->size(), pieces);
        ExpectPlacementsValid(*results, {0, 0, 40.004, 30}, 0, parameters.toolDiameter);
    }
}

// Past the reordering, the search shrinks the pile by overlap minimisation (copies overlap for a
// while and are moved apart): the public set on narrower strips ends below what reordering alone
// reached with the same budget, every layout still exact.
TEST_F(NestTrueShape, ShrinkingThePileBeatsReorderingAlone) {
    const struct {
        double width;
        unsigned seed;
        double reordered; // the pile reordering alone reached on the strip
        // The seeds are ones whose search ends below the mark with GCC's and with clang's
        // floating point alike: the search's path, not its outcome, differs between the two.
        double shrunk; // the pile to reach now
    } cases[] = {{25, 1, 20.0006, 19.5}, {18, 1, 27.003, 26.8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        nestPartData::ResetPartNumber();
        AddConcaveSet([this](std::unique_ptr<zdContour> contour) { AddPart(std::move(contour), 1, 90); });
        parameters.searchTries = 1000;
        parameters.searchSeconds = 0;
        parameters.seed = c.seed;
        parameters.toolDiameter = 0;
        const auto* results = Nest(nestSheetData::Rectangle(c.width, 60));
        ASSERT_NE(results, nullptr);
        ASSERT_EQ(results->size(), ConcaveSet().size());
        ExpectPlacementsValid(*results, {0, 0, c.width, 60}, 0, 0);
        EXPECT_LE(PlacedBox(*results).max.y, c.shrunk) << "reordering alone reached " << c.reordered;
    }
}

// The shrinking, given most of the budget, takes every seed's pile low: with more of it spent on
// reordering, one seed's shrinking stalled half a millimetre above the others.
TEST_F(NestTrueShape, NoSeedsShrinkingStallsFarAboveTheOthers) {
    constexpr double kWidth = 25;
    constexpr double kHighestPile = 19.3; // the seeds reached 19.08 and 19.50 before
    for (unsigned seed : {4u, 5u}) {
        SCOPED_TRACE(seed);
        nestPartData::ResetPartNumber();
        AddConcaveSet([this](std::unique_ptr<zdContour> contour) { AddPart(std::move(contour), 1, 90); });
        parameters.searchTries = 800;
        parameters.searchSeconds = 0;
        parameters.seed = seed;
        parameters.toolDiameter = 0;
        const auto* results = Nest(nestSheetData::Rectangle(kWidth, 60));
        ASSERT_NE(results, nullptr);
        ASSERT_EQ(results->size(), ConcaveSet().size());
        ExpectPlacementsValid(*results, {0, 0, kWidth, 60}, 0, 0);
        EXPECT_LE(PlacedBox(*results).max.y, kHighestPile);
    }
}

// Interlocking shapes (a public set's four, fewer copies) shrunk with a fixed budget from several
// seeds: copies that overlap by a few units are moved apart rather than left wedged, so the piles
// end lower on average than when each pair's overlap depended on which of the two was moving.
TEST_F(NestTrueShape, ShrinkingFreesCopiesThatOverlapByAFewUnits) {
    constexpr double kWidth = 26;
    constexpr double kAveragePile = 37.25; // the seeds averaged 37.32 before, 37.14 now
    double total = 0.0;
    const unsigned seeds[] = {1, 2, 3, 4};
    for (unsigned seed : seeds) {
        SCOPED_TRACE(seed);
        nestPartData::ResetPartNumber();
        AddPart(Polygon({{0, 0}, {2, 0}, {2, 3}, {12, 3}, {12, 0}, {14, 0}, {14, 5}, {0, 5}}), 5, 180);
        AddPart(Polygon({{0, 0}, {6, -6}, {12, 0}, {6, 6}}), 3, 180);
        AddPart(
            Polygon(
                {{0, 0}, {6, 0}, {6, -2}, {7, -2}, {11, 2}, {11, 4}, {8, 4}, {8, 1}, {2, 1}, {2, 4}, {0, 4}}),
            4, 180);
        AddPart(Polygon({{0, 0},
                         {2, 0},
                         {2, -2},
                         {4, -2},
                         {4, 0},
                         {6, 0},
                         {6, 2},
                         {4, 2},
                         {4, 4},
                         {2, 4},
                         {2, 2},
                         {0, 2}}),
                4, 180);
        parameters.searchTries = 1000;
        parameters.searchSeconds = 0;
        parameters.seed = seed;
        parameters.toolDiameter = 0;
        const auto* results = Nest(nestSheetData::Rectangle(kWidth, 80));
        ASSERT_NE(results, nullptr);
        ASSERT_EQ(results->size(), 16u);
        ExpectPlacementsValid(*results, {0, 0, kWidth, 80}, 0, 0);
        total += PlacedBox(*results).max.y;
    }
    EXPECT_LE(total / std::size(seeds), kAveragePile);
}

// Bars that fill the sheet exactly leave the pile nothing to shrink: every step fails, and the
// stuck pile is shaken and kicked (copies of different parts trade places, the pile let taller for
// a while) over and over.  The layout that comes back is still the full one, exact and inside the
// sheet, and the search gives up well within an ample budget rather than kicking the pile for as
// long as it may.
TEST_F(NestTrueShape, AStuckPileShakenOverAndOverKeepsItsBestLayoutAndGivesUp) {
    constexpr double kWidth = 10.001, kHeight = 5.001;
    constexpr int kAmpleTries = 100000;
    AddPart(Rectangle(0, 0, 10, 3), 1, 180);
    AddPart(Rectangle(0, 0, 10, 2), 1, 180);
    parameters.searchTries = kAmpleTries;
    parameters.searchSeconds = 0;
    parameters.toolDiameter = 0;
    const auto* results = Nest(nestSheetData::Rectangle(kWidth, kHeight));
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->size(), 2u);
    ExpectPlacementsValid(*results, {0, 0, kWidth, kHeight}, 0, 0);
    EXPECT_LE(PlacedBox(*results).max.y, kHeight);
    EXPECT_LT(library.SearchTries(), kAmpleTries / 2);
}

// Bars that fill the sheet's width exactly, one on the other, on a sheet with room above them: the
// pile cannot shrink, so it is kicked again and again, each kick letting it come apart below a
// pile a step taller (the bars traded).  Cancelled at later and later points of the same run, after
// more and more kicks (counted), the search hands back the full pile each time, exact.
TEST_F(NestTrueShape, APileKickedOverAndOverWithRoomAboveComesBackFull) {
    constexpr double kWidth = 10.001, kLength = 8, kFull = 5, kRounding = 0.001;
    constexpr int kTries = 20000;
    int kicks = 0;
    for (int cancelAt : {40, 60, 80, 101}) {
        SCOPED_TRACE(cancelAt);
        nestPartData::ResetPartNumber();
        AddPart(Rectangle(0, 0, 10, 3), 1, 180);
        AddPart(Rectangle(0, 0, 10, 2), 1, 180);
        parameters.searchTries = kTries;
        parameters.searchSeconds = 0;
        parameters.toolDiameter = 0;
        CancellingBar bar(cancelAt);
        const auto* results = Nest(nestSheetData::Rectangle(kWidth, kLength), &bar);
        ASSERT_NE(results, nullptr);
        ASSERT_EQ(results->size(), 2u);
        ExpectPlacementsValid(*results, {0, 0, kWidth, kLength}, 0, 0);
        EXPECT_LE(PlacedBox(*results).max.y, kFull + kRounding);
        kicks = library.SearchKicks();
    }
    EXPECT_GT(kicks, 0) << "the pile was never kicked";
}

// A kick starts at the most trades; each that fails halves the next one's trades down to one,
// each that comes apart doubles them up to the most.
TEST(NestKickStrength, HalvesAfterAFailedKickAndDoublesAfterOneThatCameApart) {
    struct Case {
        int most;
        std::vector<bool> cameApart;
        std::vector<int> trades; // before the first kick, then after each
    };
    const Case cases[] = {
        {4, {false, false, false, false}, {4, 2, 1, 1, 1}},
        {4, {false, false, true, true, true}, {4, 2, 1, 2, 4, 4}},
        {4, {true, false, true}, {4, 4, 2, 4}},
        {3, {false, true, true}, {3, 1, 2, 3}},
        {1, {true, false}, {1, 1, 1}},
        {0, {true}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.most);
        nestKickStrength kick(c.most);
        std::vector<int> trades{kick.Trades()};
        for (const bool apart : c.cameApart) {
            kick.After(apart);
            trades.push_back(kick.Trades());
        }
        EXPECT_EQ(trades, c.trades);
    }
}

// A place's kept cost is whole exactly when it was measured below its bound; re-measured, the
// place keeps the newer cost.
TEST(NestMeasuredCosts, KeepsEachPlacesCostAndWhetherItIsWhole) {
    constexpr double kNone = std::numeric_limits<double>::infinity();
    const struct {
        double cost, bound;
        bool whole;
    } cases[] = {{3, kNone, true}, {3, 5, true}, {5, 5, false}, {7, 5, false}, {0, 0, false}};
    nestMeasuredCosts costs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cost);
        costs.Clear();
        costs.Keep({10, -20}, c.cost, c.bound);
        const nestMeasuredCosts::Known* known = costs.Find({10, -20});
        ASSERT_NE(known, nullptr);
        EXPECT_EQ(known->cost, c.cost);
        EXPECT_EQ(known->whole, c.whole);
        EXPECT_EQ(costs.Find({-20, 10}), nullptr);
    }
    costs.Keep({10, -20}, 4, kNone);
    ASSERT_NE(costs.Find({10, -20}), nullptr);
    EXPECT_EQ(costs.Find({10, -20})->cost, 4);
    EXPECT_TRUE(costs.Find({10, -20})->whole);
}

// What one move measured is forgotten by the next (the other copies have moved since), and a place
// that lost its slot to another is never told the other's cost: the search would keep a copy where
// it overlaps or leave a free place untried.
TEST(NestMeasuredCosts, NeverTellsACostMeasuredBeforeTheMoveOrForAnotherPlace) {
    nestMeasuredCosts costs;
    std::vector<ClipperLib::IntPoint> places;
    for (ClipperLib::cInt x = -40; x <= 40; ++x)
        for (ClipperLib::cInt y = -40; y <= 40; y += 4)
            places.push_back({x * 1000, y * 3});
    auto costOf = [](const ClipperLib::IntPoint& p) { return double(p.X) + 1e6 * double(p.Y); };
    for (const auto& p : places)
        costs.Keep(p, costOf(p), std::numeric_limits<double>::infinity());
    int found = 0;
    for (const auto& p : places) {
        if (const nestMeasuredCosts::Known* known = costs.Find(p)) {
            ++found;
            EXPECT_EQ(known->cost, costOf(p));
        }
    }
    EXPECT_GT(found, 0);
    for (int move = 0; move < 3; ++move) {
        costs.Clear();
        for (const auto& p : places)
            EXPECT_EQ(costs.Find(p), nullptr);
        costs.Keep(places[size_t(move)], 1, 2);
        EXPECT_NE(costs.Find(places[size_t(move)]), nullptr);
    }
}

// Rectangles as regions for the window cover: how deep a point lies in one is its distance to the
// nearest side.
struct CoverRectangles {
    std::vector<nestWindowCover::Bounds> boxes;
    mutable int measured = 0;
    bool operator()(size_t k, const ClipperLib::IntPoint& at, double depth) const {
        ++measured;
        const nestWindowCover::Bounds& b = boxes[k];
        const double inside = std::min(
            {double(at.X - b.minX), double(b.maxX - at.X), double(at.Y - b.minY), double(b.maxY - at.Y)});
        return inside > depth;
    }
};

// A window is told covered only where every point of it lies deeper than the margin in one region:
// regions that only meet, leave a unit's gap or a corner free, or overlap by less than the margin
// leave room the clipping would find; a budget too small to tell answers no as well.
TEST(NestWindowCover, TellsAWindowCoveredOnlyWhereItLiesDeeperThanTheMargin) {
    using B = nestWindowCover::Bounds;
    const struct {
        const char* name;
        std::vector<B> regions;
        int budget;
        bool covered;
    } cases[] = {
        {"inside one region", {{-500, -500, 1500, 1500}}, 64, true},
        {"two overlapping broadly", {{-100, -100, 600, 1100}, {400, -100, 1100, 1100}}, 64, true},
        {"four quarters overlapping",
         {{-50, -50, 560, 560}, {440, -50, 1050, 560}, {-50, 440, 560, 1050}, {440, 440, 1050, 1050}},
         256,
         true},
        {"two meeting at a seam", {{-100, -100, 500, 1100}, {500, -100, 1100, 1100}}, 4096, false},
        {"a unit's gap", {{-100, -100, 500, 1100}, {501, -100, 1100, 1100}}, 4096, false},
        {"overlap within the margin", {{-100, -100, 505, 1100}, {495, -100, 1100, 1100}}, 4096, false},
        {"a corner left free", {{-100, 1, 1100, 1100}, {1, -100, 1100, 1100}}, 4096, false},
        {"one short of the window's edge", {{-100, -100, 1009, 1100}}, 4096, false},
        {"no regions", {}, 64, false},
        {"a budget too small", {{-100, -100, 600, 1100}, {400, -100, 1100, 1100}}, 1, false},
        {"regions beside the window", {{1200, -100, 2000, 1100}, {-100, 1200, 1100, 2000}}, 4096, false},
    };
    nestWindowCover cover;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoverRectangles rectangles{c.regions};
        EXPECT_EQ(cover.Covered({0, 0, 1000, 1000}, c.regions, 10.0, c.budget, rectangles), c.covered);
        EXPECT_LE(rectangles.measured, c.budget);
    }
}

// Windows the cover tells covered are ones Clipper finds no free room in: random windows and
// rectangles, many of them covered, checked against Clipper's difference.
TEST(NestWindowCover, AWindowToldCoveredHasNoFreeRoomByClipper) {
    std::mt19937 random(7);
    std::uniform_int_distribution<ClipperLib::cInt> corner(0, 2000), size(200, 1500);
    int covered = 0, free = 0;
    nestWindowCover cover;
    for (int trial = 0; trial < 2000; ++trial) {
        const ClipperLib::cInt x = corner(random), y = corner(random);
        const nestWindowCover::Bounds window = {x, y, x + size(random) / 2, y + size(random) / 2};
        CoverRectangles rectangles;
        ClipperLib::Clipper clipper;
        clipper.AddPath({{window.minX, window.minY},
                         {window.maxX, window.minY},
                         {window.maxX, window.maxY},
                         {window.minX, window.maxY}},
                        ClipperLib::ptSubject, true);
        for (int k = 0; k < 8; ++k) {
            const ClipperLib::cInt left = corner(random) - 300, bottom = corner(random) - 300;
            const nestWindowCover::Bounds b = {left, bottom, left + size(random), bottom + size(random)};
            rectangles.boxes.push_back(b);
            clipper.AddPath({{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}},
                            ClipperLib::ptClip, true);
        }
        ClipperLib::Paths room;
        clipper.Execute(ClipperLib::ctDifference, room, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        if (cover.Covered(window, rectangles.boxes, 2.0, 1 << 14, rectangles)) {
            ++covered;
            EXPECT_TRUE(room.empty()) << trial;
        } else if (!room.empty()) {
            ++free;
        }
    }
    EXPECT_GT(covered, 50);
    EXPECT_GT(free, 50);
}

// Parts that fit each other exactly (a bar in a notch of its own width, no spacing) may touch: the
// overlap search tells touching from overlapping exactly, so the pile ends as low as the fit
// allows, where copies kept a unit or two apart leave the bar on top.
TEST_F(NestTrueShape, CopiesTouchWhereOnlyAnExactFitLeavesRoom) {
    const struct {
        const char* name;
        std::vector<gePoint2> host; // its notch opens upwards
        double barWidth, barHeight;
        double width;  // the sheet's, a hair over the host's
        double fitted; // the pile with the bar in the notch
    } cases[] = {
        {"U", {{0, 0}, {6, 0}, {6, 4}, {4, 4}, {4, 1}, {2, 1}, {2, 4}, {0, 4}}, 2, 3, 6.001, 4},
        {"wide notch",
         {{0, 0}, {14, 0}, {14, 5}, {12, 5}, {12, 2}, {2, 2}, {2, 5}, {0, 5}},
         10,
         3,
         14.001,
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nestPartData::ResetPartNumber();
        auto host = std::make_unique<zdContour>(-1, 0.001);
        host->AppendPoint(c.host.front().x, c.host.front().y);
        for (size_t i = 1; i < c.host.size(); ++i)
            host->LineTo(c.host[i].x, c.host[i].y);
        host->LineTo(c.host.front().x, c.host.front().y);
        AddPart(std::move(host), 1, 180);
        AddPart(Rectangle(0, 0, c.barWidth, c.barHeight), 1, 90);
        parameters.searchTries = 400;
        parameters.searchSeconds = 0;
        parameters.toolDiameter = 0;
        const auto* results = Nest(nestSheetData::Rectangle(c.width, 40));
        ASSERT_NE(results, nullptr);
        ASSERT_EQ(results->size(), 2u);
        ExpectPlacementsValid(*results, {0, 0, c.width, 40}, 0, 0);
        // The pile shrinks in steps of a fraction of its height: within a step of the fit.
        EXPECT_LE(PlacedBox(*results).max.y, c.fitted + 0.01);
    }
}

// The public set on a strip of 40.004, which reordering leaves 12.0008 long and the least shrink
// steps cannot take lower, kicked over and over: the second kick comes apart 1 % taller and the
// pile shrinks back only to 12.006, so the third kick starts from the lowest pile again rather than
// from that one.  Cancelled just after it, the search hands back its lowest pile, every copy exact
// and inside the sheet.
TEST_F(NestTrueShape, AKickStartsFromTheLowestPileAndTheBestLayoutComesBack) {
    constexpr double kWidth = 40.004, kLength = 60, kLowest = 12.001;
    constexpr int kAfterTheThirdKick = 87; // percent
    AddConcaveSet([this](std::unique_ptr<zdContour> contour) { AddPart(std::move(contour), 1, 90); });
    parameters.searchTries = 8000;
    parameters.searchSeconds = 0;
    parameters.seed = 1;
    parameters.toolDiameter = 0;
    CancellingBar bar(kAfterTheThirdKick);
    const auto* results = Nest(nestSheetData::Rectangle(kWidth, kLength), &bar);
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->size(), ConcaveSet().size());
    ExpectPlacementsValid(*results, {0, 0, kWidth, kLength}, 0, 0);
    EXPECT_LE(PlacedBox(*results).max.y, kLowest);
    EXPECT_GE(library.SearchKicks(), 3) << "the pile was not kicked from above its lowest";
}

} // namespace nestTrueShapeTest
