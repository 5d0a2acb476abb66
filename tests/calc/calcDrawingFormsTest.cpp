// The arithmetic behind the drawing forms: move, size and rotate, where the mirror puts its image,
// the array copy's and copy-along's placements and the offset of the selected vectors.
#include "calc/calcTransformForms.h"

#include "cad/gxMirror.h"
#include "calc/calcArrayCopy.h"
#include "calc/calcCopyAlong.h"
#include "calc/calcCurveFit.h"
#include "calc/calcJoinVectors.h"
#include "calc/calcMeasure.h"
#include "calc/calcOffsetVectors.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace calcDrawingFormsTest {

namespace {
// 10 wide and 20 high with its centre at (15, 20). The sides differ so that a mix-up of the axes
// shows in the results.
const geBox2 kBox(gePoint2(10, 10), gePoint2(20, 30));
} // namespace

TEST(calcTransformForms, AnchorsPickTheCornersAndTheCentre) {
    // 0 and 1 are the top corners, 2 and 3 the bottom ones, left before right, and 4 is the
    // centre. A number outside these, such as 7, gives the origin.
    const struct {
        int anchor;
        gePoint2 expected;
    } cases[] = {{0, {10, 30}}, {1, {20, 30}}, {2, {10, 10}}, {3, {20, 10}}, {4, {15, 20}}, {7, {0, 0}}};
    for (const auto& c : cases) {
        const gePoint2 at = calcAnchorOf(kBox, c.anchor);
        EXPECT_EQ(at.x, c.expected.x) << c.anchor;
        EXPECT_EQ(at.y, c.expected.y) << c.anchor;
    }
}

TEST(calcTransformForms, MovesGoToOrByTheTypedPositionAndTinyOnesAreNotMade) {
    // In a relative move the typed numbers are the offset itself, so the anchor has no say.
    const auto relative = calcMoveOffset(kBox, 4, false, 3, 0);
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->x, 3);
    // In an absolute move the anchor is taken to the typed position: the lower left corner at (10,
    // 10) goes to (0, 0), an offset of -10 on both axes.
    const auto absolute = calcMoveOffset(kBox, 2, true, 0, 0);
    ASSERT_TRUE(absolute);
    EXPECT_EQ(absolute->x, -10);
    EXPECT_EQ(absolute->y, -10);
    // The centre (15, 20) would move by 0.00005 and -0.00005, too little to be worth a change to
    // the drawing.
    EXPECT_FALSE(calcMoveOffset(kBox, 4, true, 15.00005, 19.99995)) << "below 0.0001 on both axes";
    EXPECT_FALSE(calcMoveOffset(kBox, 4, false, 0, 0));
}

TEST(calcTransformForms, SizeFactorsFollowTheLinkAndNeverDivideByNothing) {
    struct Case {
        const char* what;
        calcSizeRequest request;
        bool made;
        // Compared only when `made` is true.
        double sx, sy;
    };
    // Each request lists the typed width and height, the present width and height, whether they
    // are linked, and whether the width was typed last. Linked with the width typed, 5 / 10 = 0.5
    // goes to both axes; with the height typed, 40 / 20 = 2 does. A typed 10.0005 against 10
    // counts as unchanged. Where a typed or present size is zero no ratio can be formed: linked,
    // the other axis decides, and unlinked, that axis keeps factor 1.
    const Case cases[] = {
        {"linked, width typed", {5, 10, 10, 20, true, true}, true, 0.5, 0.5},
        {"linked, height typed", {10, 40, 10, 20, true, false}, true, 2, 2},
        {"unlinked, width only", {5, 20, 10, 20, false, true}, true, 0.5, 1},
        {"unchanged", {10.0005, 20, 10, 20, true, true}, false, 0, 0},
        {"vertical line, linked: the height decides", {0, 40, 0, 20, true, true}, true, 2, 2},
        {"unlinked, a box at zero keeps its axis", {0, 40, 10, 20, false, true}, true, 1, 2},
        {"nothing usable", {-1, 0, 10, 20, true, true}, false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto factors = calcSizeFactors(c.request);
        ASSERT_EQ(bool(factors), c.made) << c.what;
        if (!factors)
            continue;
        EXPECT_DOUBLE_EQ(factors->x, c.sx) << c.what;
        EXPECT_DOUBLE_EQ(factors->y, c.sy) << c.what;
    }
}

TEST(calcTransformForms, TheLinkedBoxIsEmptyRatherThanInfinite) {
    // The typed size is scaled by the other side over its own: 5 * 20 / 10 = 10. If its own side
    // is 0 there is no ratio and the answer is empty; if only the other side is 0, the result is a
    // plain 0.
    EXPECT_DOUBLE_EQ(*calcLinkedSize(5, 10, 20), 10);
    EXPECT_FALSE(calcLinkedSize(5, 0, 20));
    EXPECT_DOUBLE_EQ(*calcLinkedSize(5, 20, 0), 0);
}

// The mirror line lies one gap outside the edge, so box and image end up two gaps apart. For Left
// the line is x = 10 - 0.001 = 9.999, which takes 10 to 9.998 and 20 to -0.002. A flip uses the
// box's own centre line, x = 15 or y = 20, and so maps the box onto itself.
TEST(gxMirror, EdgesMirrorBesideTheBoxWithTheGapAndFlipsStayInPlace) {
    const struct {
        gxMirrorKind kind;
        geBox2 expected;
    } cases[] = {
        {gxMirrorKind::Left, {{-0.002, 10}, {9.998, 30}}},
        {gxMirrorKind::Right, {{20.002, 10}, {30.002, 30}}},
        {gxMirrorKind::Top, {{10, 30.002}, {20, 50.002}}},
        {gxMirrorKind::Bottom, {{10, -10.002}, {20, 9.998}}},
        {gxMirrorKind::FlipHorizontal, {{10, 10}, {20, 30}}},
        {gxMirrorKind::FlipVertical, {{10, 10}, {20, 30}}},
    };
    for (const auto& c : cases) {
        const auto m = gxMirrorMatrix(c.kind, kBox, 0.001);
        ASSERT_TRUE(m) << int(c.kind);
        geBox2 image;
        // A mirror swaps the low and high ends of an axis, so the image box is built up from both
        // mapped corners instead of taking the mapped min as the new min.
        image.Merge(*m * kBox.min);
        image.Merge(*m * kBox.max);
        EXPECT_NEAR(image.min.x, c.expected.min.x, 1e-9) << int(c.kind);
        EXPECT_NEAR(image.min.y, c.expected.min.y, 1e-9) << int(c.kind);
        EXPECT_NEAR(image.max.x, c.expected.max.x, 1e-9) << int(c.kind);
        EXPECT_NEAR(image.max.y, c.expected.max.y, 1e-9) << int(c.kind);
    }
    // A point given as the last argument replaces the box's centre: about x = 100, the point at 10
    // lands at 2 * 100 - 10 = 190.
    const auto aboutJob = gxMirrorMatrix(gxMirrorKind::FlipHorizontal, kBox, 0, gePoint2(100, 50));
    EXPECT_NEAR((*aboutJob * gePoint2(10, 10)).x, 190, 1e-9) << "about the job's centre line";
    // A kind outside the enumeration and an empty box both give no matrix, so callers have to test
    // the result before using it.
    EXPECT_FALSE(gxMirrorMatrix(gxMirrorKind(9), kBox, 0));
    EXPECT_FALSE(gxMirrorMatrix(gxMirrorKind::Left, geBox2(), 0));
}

} // namespace calcDrawingFormsTest

namespace calcArrayCopyTest {

namespace {
// Where each placement takes the origin, which for a pure move is the move itself.
std::vector<gePoint2> Offsets(const std::vector<geMatrix3>& placements) {
    std::vector<gePoint2> offsets;
    for (const geMatrix3& m : placements)
        offsets.push_back(m * gePoint2(0, 0));
    return offsets;
}
} // namespace

TEST(calcArrayCopy, RectangularArraysRunInASerpentine) {
    calcRectangularArray array;
    array.rows = 2;
    array.columns = 3;
    array.xSpacing = array.ySpacing = 10;
    // The spacing is a gap between copies here, so the step is the box plus the gap: 20 + 10 = 30
    // across and 5 + 10 = 15 up.
    const auto offsets = Offsets(calcArrayPlacements(array, geBox2(gePoint2(0, 0), gePoint2(20, 5))));
    // Five placements for six cells, since the selection itself fills the first. The second row
    // runs back from right to left, which is what keeps the way from copy to copy short.
    const std::vector<gePoint2> expected = {{30, 0}, {60, 0}, {60, 15}, {30, 15}, {0, 15}};
    ASSERT_EQ(offsets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(offsets[i].x, expected[i].x, 1e-12) << i;
        EXPECT_NEAR(offsets[i].y, expected[i].y, 1e-12) << i;
    }
}

TEST(calcArrayCopy, ArraysThatStackEveryCopyOnTheSelectionCannotCopy) {
    // The fields are rows, columns, whether the spacing is a gap, then x and y spacing. A pitch of
    // 0 only matters on an axis with more than one cell: two rows in one column need a y pitch,
    // and the x value of 10 does not help them. A gap of 0 is allowed, because the box's own size
    // still moves the copies apart.
    const struct {
        const char* what;
        calcRectangularArray array;
        bool can;
    } rectangles[] = {
        {"one cell", {1, 1, true, 10, 10}, false},
        {"pitch 0 across rows", {2, 1, false, 10, 0}, false},
        {"gap 0 across rows: the copies touch", {2, 1, true, 10, 0}, true},
        {"pitch 0 across columns of one row", {1, 2, false, 0, 10}, false},
    };
    for (const auto& c : rectangles)
        EXPECT_EQ(calcCanCopy(c.array), c.can) << c.what;
    // The number of items includes the selection, so one item leaves nothing to copy.
    calcCircularArray one;
    one.items = 1;
    EXPECT_FALSE(calcCanCopy(one));
    calcCircularArray flat;
    flat.angle = 0;
    EXPECT_FALSE(calcCanCopy(flat));
}

TEST(calcArrayCopy, CircularCopiesTurnClockwiseOrOnlyMove) {
    calcCircularArray array;
    array.items = 4;
    // The angle is the step from one copy to the next: 90 degrees each, three placements for four
    // items.
    array.angleIsTotal = false;
    array.angle = 90;
    array.rotateCopies = false;
    array.centre = gePoint2(0, 0);
    const geBox2 box(gePoint2(9, -1), gePoint2(11, 1)); // centred on (10, 0)
    const auto placements = calcArrayPlacements(array, box);
    ASSERT_EQ(placements.size(), 3u);
    const gePoint2 expected[] = {{0, -10}, {-10, 0}, {0, 10}}; // clockwise from (10, 0)
    for (size_t i = 0; i < 3; ++i) {
        const gePoint2 centre = placements[i] * gePoint2(10, 0);
        EXPECT_NEAR(centre.x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(centre.y, expected[i].y, 1e-9) << i;
        // The corner lies (1, 1) from the box's centre and must still do so after the move. A
        // turned copy would have changed that distance in x for at least one of the three
        // placements.
        const gePoint2 corner = placements[i] * gePoint2(11, 1);
        EXPECT_NEAR(corner.x - centre.x, 1, 1e-9) << "the copy keeps its orientation";
    }
    // As a total, the angle is divided by the number of items and not by the steps between them:
    // 180 / 4 = 45 degrees each, so the last of three copies is at 135 degrees clockwise and not
    // at 180.
    array.angleIsTotal = true;
    array.angle = 180;
    array.rotateCopies = true;
    const gePoint2 last = calcArrayPlacements(array, box).back() * gePoint2(10, 0);
    EXPECT_NEAR(last.x, -10 * std::sqrt(0.5), 1e-9) << "180 over 4 items: the last at -135 degrees";
    EXPECT_NEAR(last.y, -10 * std::sqrt(0.5), 1e-9);
}

} // namespace calcArrayCopyTest

namespace calcOffsetVectorsTest {

namespace {
constexpr double kAreaSlack = 0.01; // mm²
std::unique_ptr<zdContourGroup> Square(double side) {
    auto contour = std::make_unique<zdContour>(0.001);
    contour->AppendPoint(0, 0);
    contour->LineTo(gePoint3(side, 0, 0));
    contour->LineTo(gePoint3(side, side, 0));
    contour->LineTo(gePoint3(0, side, 0));
    // Returning to the start point is what closes the contour; without it the offset would treat
    // the shape as an open line.
    contour->LineTo(gePoint3(0, 0, 0));
    auto group = std::make_unique<zdContourGroup>();
    group->AddTail(std::move(contour));
    return group;
}

// The area with the arcs facetted finely enough to tell a rounded corner from a chord.
double Area(zdContourGroup& group) {
    double area = 0.0;
    for (zdContour* contour : group.Contours()) {
        // Changes the contours it measures, which is why the group is not const.
        contour->SetTolerance(1e-7);
        area += contour->Area();
    }
    return area;
}
} // namespace

TEST(calcOffsetVectors, ASquareOutwardsIsRoundedOrSharpAndTooFarInwardsIsNothing) {
    calcOffsetVectorsRequest request;
    auto square = Square(10);
    // The untouched request stands for 1 mm outwards with round corners. The 12 x 12 square loses
    // four 1 x 1 corners and gains four quarter circles: 144 - 4 + pi.
    const auto rounded = calcOffsetVectors(*square, request);
    ASSERT_TRUE(rounded);
    // The offset keeps within its tolerance (0.01 mm): the area within a hundredth of a square
    // millimetre of the exact one is well inside that.
    EXPECT_NEAR(Area(*rounded), 140 + M_PI, kAreaSlack) << "12 x 12 with corners of radius 1";
    request.sharpCorners = true;
    const auto sharp = calcOffsetVectors(*square, request);
    ASSERT_TRUE(sharp);
    EXPECT_NEAR(Area(*sharp), 144, kAreaSlack);
    // Puts sharpCorners back as well, so the inward cases below start from the defaults again.
    request = {};
    request.distance = -6; // the size counts, the side is `outwards`
    request.outwards = false;
    EXPECT_FALSE(calcOffsetVectors(*square, request)) << "nothing is left 6 inside a 10 x 10 square";
    // `outwards` is still false from above, so 2 is taken off each side: 10 - 4 = 6, and 6 x 6 =
    // 36.
    request.distance = 2;
    const auto inside = calcOffsetVectors(*square, request);
    ASSERT_TRUE(inside);
    EXPECT_NEAR(Area(*inside), 36, kAreaSlack);
    request.distance = 0;
    EXPECT_FALSE(calcOffsetVectors(*square, request));
}

// An open line has no inside, so `outwards` picks the side as seen along its direction: for a line
// towards +X, true gives y = -1 on the right and false gives y = 1 on the left.
TEST(calcOffsetVectors, AnOpenLineGoesToItsRightOrLeft) {
    for (const bool right : {true, false}) {
        auto line = std::make_unique<zdContour>(0.001);
        line->AppendPoint(0, 0);
        line->LineTo(gePoint3(10, 0, 0));
        zdContourGroup group;
        group.AddTail(std::move(line));
        calcOffsetVectorsRequest request;
        request.outwards = right;
        const auto offset = calcOffsetVectors(group, request);
        ASSERT_TRUE(offset) << right;
        const geBox2 box = offset->BoundingBox2D();
        EXPECT_NEAR(right ? box.min.y : box.max.y, right ? -1 : 1, 1e-6) << right;
        // For the right side the top of the box must not rise above the line, and for the left
        // side its bottom must not fall below; the sign is turned so that one comparison serves
        // both.
        EXPECT_LT(right ? box.max.y : -box.min.y, 1e-6) << "the offset lies on one side only";
    }
}

} // namespace calcOffsetVectorsTest

namespace calcDrawingFormsTest {

namespace {
std::unique_ptr<zdContour> Line(gePoint2 from, gePoint2 to) {
    auto line = std::make_unique<zdContour>(0.001);
    line->AppendPoint(from.x, from.y);
    line->LineTo(gePoint3(to.x, to.y, 0));
    // Joining reports the vectors it used up by id, so each line needs one of its own.
    UUID id;
    utUuidCreate(&id);
    line->SetUuid(id);
    return line;
}

std::unique_ptr<zdContourGroup> Lines(std::initializer_list<std::pair<gePoint2, gePoint2>> lines) {
    auto group = std::make_unique<zdContourGroup>();
    for (const auto& [from, to] : lines)
        group->AddTail(Line(from, to));
    return group;
}

struct JoinCase {
    const char* name;
    // A function and not a ready group: the cases are a const array, and a unique_ptr could not be
    // copied into it from an initializer list of shared values; each case builds its vectors when
    // it runs.
    std::unique_ptr<zdContourGroup> (*make)();
    double tolerance;
    calcJoinCounts expected;
};
} // namespace

TEST(calcJoinVectors, ThePreviewCountsWhatJoiningWouldLeave) {
    const JoinCase cases[] = {
        {"two lines 0.005 apart",
         [] {
             return Lines({{{0, 0}, {10, 0}}, {{10.005, 0}, {20, 5}}});
         },
         0.01,
         {0, 2, 0, 1, true}},
        {"the same gap beyond the tolerance",
         [] {
             return Lines({{{0, 0}, {10, 0}}, {{10.005, 0}, {20, 5}}});
         },
         0.001,
         {0, 2, 0, 2, false}},
        {"a square with tiny gaps",
         [] {
             return Lines({{{0, 0}, {10, 0}},
                           {{10, 0.001}, {10, 10}},
                           {{9.999, 10}, {0, 10}},
                           {{0, 9.999}, {0, 0.001}}});
         },
         0.01,
         {0, 4, 1, 0, true}},
        {"no tolerance",
         [] {
             return Lines({{{0, 0}, {10, 0}}, {{10, 0}, {20, 5}}});
         },
         0,
         {0, 2, 0, 2, false}},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto vectors = c.make();
        const calcJoinCounts counts = calcJoinPreview(*vectors, c.tolerance);
        EXPECT_EQ(counts.closedBefore, c.expected.closedBefore);
        EXPECT_EQ(counts.openBefore, c.expected.openBefore);
        EXPECT_EQ(counts.closedAfter, c.expected.closedAfter);
        EXPECT_EQ(counts.openAfter, c.expected.openAfter);
        EXPECT_EQ(counts.canJoin, c.expected.canJoin);
    }
}

TEST(calcJoinVectors, OnlyClosedVectorsHaveNothingToJoin) {
    auto square = std::make_unique<zdContour>(0.001);
    square->AppendPoint(0, 0);
    for (const gePoint2 p : {gePoint2(5, 0), gePoint2(5, 5), gePoint2(0, 5), gePoint2(0, 0)})
        square->LineTo(gePoint3(p.x, p.y, 0));
    zdContourGroup group;
    group.AddTail(std::move(square));
    const calcJoinCounts counts = calcJoinPreview(group, 0.01);
    EXPECT_EQ(counts.closedBefore, 1);
    EXPECT_EQ(counts.closedAfter, 1);
    EXPECT_EQ(counts.openAfter, 0);
    EXPECT_FALSE(counts.canJoin);
    // With nothing to join the result holds no group, so callers must test `joined` before they
    // use it.
    EXPECT_FALSE(calcJoinOpenVectors(group, 0.01).joined);
    EXPECT_EQ(group.Count(), 1) << "closed vectors stay where they were";
}

TEST(calcJoinVectors, JoiningReplacesEveryOpenVectorThatWentIn) {
    auto vectors = Lines({{{0, 0}, {10, 0}}, {{10.005, 0}, {20, 5}}, {{50, 50}, {60, 60}}});
    // Taken before the join, because joining empties the group and the ids could not be read from
    // it afterwards.
    std::vector<UUID> ids;
    for (const zdContour* contour : std::as_const(*vectors).Contours())
        ids.push_back(contour->GetUuid());
    const calcJoinResult result = calcJoinOpenVectors(*vectors, 0.01);
    ASSERT_TRUE(result.joined);
    // The first two lines become one and the lone line passes through unchanged, which leaves two
    // open vectors.
    EXPECT_EQ(result.joined->Count(), 2);
    EXPECT_EQ(result.joined->OpenCount(), 2);
    // The 0.005 gap closed by the join may add to the length or not; the tolerance of 0.01 covers
    // both.
    EXPECT_NEAR(result.joined->GetLength(), 10 + std::hypot(9.995, 5) + std::hypot(10, 10), 0.01);
    ASSERT_EQ(result.replaced.size(), 3u) << "the joined pair and the lone line, which is not joined";
    for (const UUID& id : ids)
        EXPECT_NE(std::find(result.replaced.begin(), result.replaced.end(), id), result.replaced.end());
    // The lone line has gone over to the result too, so a caller that drops the result loses it
    // along with the joined pair.
    EXPECT_TRUE(vectors->IsEmpty());
}

namespace {
// Largest distance from a point of `from`, finely facetted, to `to`.
double WorstDistance(const zdContour& from, const zdContour& to) {
    // Measures one way only: parts of `to` that lie far from `from` are not noticed. Callers who
    // want to know that two curves agree have to ask in both directions.
    double worst = 0;
    from.PolygonizeWith(
        [&](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType) {
            gePoint2 nearest;
            to.FindClosestPoint(nearest, p.XY(), nullptr, nullptr, 1e-7);
            worst = std::max(worst, std::hypot(nearest.x - p.x, nearest.y - p.y));
            return true;
        },
        false, 1e-4);
    return worst;
}

std::unique_ptr<zdContourGroup> FacettedCircle(double radius, int sides) {
    auto circle = std::make_unique<zdContour>(0.0001);
    circle->AppendPoint(radius, 0);
    for (int i = 1; i <= sides; ++i) {
        const double a = 2 * std::numbers::pi * i / sides;
        // The last point is written as exactly (radius, 0), since the sine of a full turn is not
        // quite 0 in floating point and the circle might otherwise fail to close.
        circle->LineTo(
            gePoint3(i == sides ? radius : radius * std::cos(a), i == sides ? 0 : radius * std::sin(a), 0));
    }
    auto group = std::make_unique<zdContourGroup>();
    group->AddTail(std::move(circle));
    return group;
}
} // namespace

TEST(calcCurveFit, EachKindStaysWithinItsToleranceWithFewerSpans) {
    for (const int kind : {kCalcFitArcs, kCalcFitBeziers, kCalcFitLines}) {
        SCOPED_TRACE(kind);
        // One side of this polygon departs from the true circle by 20 * (1 - cos 0.5°), about
        // 0.0008, well below the tolerance of 0.01. A fit therefore has room to replace many sides
        // by one span.
        auto source = FacettedCircle(20, 360);
        calcCurveFitRequest request;
        request.kind = kind;
        request.toleranceJobUnits = 0.01;
        const auto fitted = calcFitCurves(*source, request);
        ASSERT_TRUE(fitted);
        ASSERT_EQ(fitted->Count(), 1);
        const zdContour& fit = *fitted->GetHead();
        const zdContour& polyline = *source->GetHead();
        EXPECT_LT(fit.Count(), polyline.Count());
        EXPECT_NEAR(fit.Length(), polyline.Length(), 0.1) << fit.Count();
        // Both directions are needed, since a fit that left out part of the circle would still lie
        // close to the polygon wherever it does run. The extra one percent is 0.0001, the same
        // value WorstDistance facets with.
        EXPECT_LE(WorstDistance(polyline, fit), 0.01 * 1.01);
        EXPECT_LE(WorstDistance(fit, polyline), 0.01 * 1.01);
    }
}

} // namespace calcDrawingFormsTest
namespace calcCopyAlongTest {

TEST(calcCopyAlong, PositionsAlongAPathFollowTheSpacing) {
    struct Case {
        const char* what;
        bool closed;
        calcCopyAlongSpacing spacing;
        std::vector<double> expected;
    };
    const double third = 100.0 / 3.0;
    // The spacing lists whether the distance decides, the distance, whether to space evenly, and
    // the number of copies. On a path of 100, a distance of 30 fits 3 times and is stretched to
    // 33.3 to reach the end; 40 fits 2.5 times, which becomes 2 steps of 50. Not even, the steps
    // stay 30 and stop at 90. Four copies divide a closed path by 4, since its end is its start,
    // but an open one by 3. A count of 0 still gives one copy.
    const Case cases[] = {
        {"distance 30, even", false, {true, 30, true, 6}, {0, third, 2 * third, 100}},
        {"distance 40, even: a remainder of half stays", false, {true, 40, true, 6}, {0, 50, 100}},
        {"distance 30, not even", false, {true, 30, false, 6}, {0, 30, 60, 90}},
        {"4 copies, closed", true, {false, 25, true, 4}, {0, 25, 50, 75}},
        {"4 copies, open", false, {false, 25, true, 4}, {0, third, 2 * third, 100}},
        {"one copy", false, {false, 25, true, 0}, {0}},
    };
    for (const Case& c : cases) {
        const auto positions = calcCopyAlongPositions(100, c.closed, c.spacing);
        ASSERT_EQ(positions.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < positions.size(); ++i)
            EXPECT_NEAR(positions[i], c.expected[i], 1e-9) << c.what << " " << i;
    }
}

TEST(calcCopyAlong, AlignedCopiesTurnTheirYAxisAlongThePath) {
    zdContour path(0.001);
    path.AppendPoint(0, 0);
    path.LineTo(gePoint3(100, 0, 0));
    calcCopyAlongSpacing spacing;
    spacing.distance = 50;
    const auto placements = calcCopyAlongPlacements(path, gePoint2(5, 5), spacing, true);
    // The copy at the start of the path is included, at 0, 50 and 100, unlike the array
    // placements, which leave out the selection's own place.
    ASSERT_EQ(placements.size(), 3u);
    const gePoint2 reference = placements[1] * gePoint2(5, 5);
    EXPECT_NEAR(reference.x, 50, 1e-9) << "the reference point lands on the path";
    EXPECT_NEAR(reference.y, 0, 1e-9);
    // One unit above the reference point in the selection; it must land at (51, 0), one unit
    // further along the path.
    const gePoint2 up = placements[1] * gePoint2(5, 6);
    EXPECT_NEAR(up.x - reference.x, 1, 1e-9) << "+Y now points along +X: turned 270 degrees";
    EXPECT_NEAR(up.y - reference.y, 0, 1e-9);
}

} // namespace calcCopyAlongTest

namespace calcMeasureTest {

TEST(calcMeasure, AnglesRunFromPlusXAndTextsCarryTheirUnits) {
    // The angle has a sign and runs up to 180: straight left is 180, straight down is -90 and not
    // 270.
    EXPECT_DOUBLE_EQ(calcMeasureTwoPoints({0, 0}, {-10, 0}).angle, 180);
    EXPECT_DOUBLE_EQ(calcMeasureTwoPoints({0, 0}, {0, -10}).angle, -90);
    EXPECT_DOUBLE_EQ(calcMeasureTwoPoints({0, 0}, {3, -4}).distance, 5);
    EXPECT_EQ(calcMeasureLength(1, false), QStringLiteral("1.0 inches"));
    // Lengths are rounded to three decimals and trailing zeros are dropped, but one decimal always
    // stays, as in "1.0" and "40.0".
    EXPECT_EQ(calcMeasureLength(12.3456, true), QStringLiteral("12.346 mm"));
    EXPECT_EQ(calcMeasureArea(2, false), QStringLiteral("2.0 inches\u00b2"));
    EXPECT_EQ(calcMeasurePerimeter(40, true), QStringLiteral("40.0 mm"));
    EXPECT_EQ(calcMeasureAngle(-90), QStringLiteral("-90.0 degrees"));
}

} // namespace calcMeasureTest
