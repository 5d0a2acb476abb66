#include "import/trace/ImgBoundaryTracer.h"

#include "geometry/zdContour.h"
#include "util/utProgressBar.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace ImgBoundaryTracerTest {

// An image from rows of text, the first string being the top row: '#' is index 1, '+' index 2,
// anything else 0.  With `doubled` every pixel becomes a 2 x 2 block (for halving).
imgIndexedImage Picture(std::initializer_list<std::string> rowsTopFirst, bool doubled = false) {
    const std::vector<std::string> rows(rowsTopFirst);
    const int scale = doubled ? 2 : 1;
    const int w = int(rows.front().size()), h = int(rows.size());
    imgIndexedImage image(w * scale, h * scale);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
            const char c = rows[size_t(r)][size_t(x)];
            const uint8_t v = c == '#' ? 1 : c == '+' ? 2 : 0;
            for (int k = 0; k < scale * scale; ++k)
                image.Set(x * scale + k % scale, (h - 1 - r) * scale + k / scale, v);
        }
    return image;
}

// Twice the signed area: positive anticlockwise.
double SignedArea(const imgBoundary& b) {
    double sum = 0.0;
    const auto& p = b.Points();
    for (size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& n = p[(i + 1) % p.size()];
        sum += double(a.x) * n.y - double(n.x) * a.y;
    }
    return sum / 2.0;
}

TEST(ImgBoundaryTracer, ABlockIsEightCornersFromItsLowerLeftWithItsArea) {
    imgIndexedImage image = Picture({"....", ".##.", ".##.", "...."});
    ImgBoundaryTracer tracer(image, false);
    const ImageBoundaryList list = tracer.TraceColour(1, 0.1, nullptr);
    ASSERT_EQ(list.size(), 1u);
    const std::vector<imgBoundaryPoint> expected = {{1, 1}, {2, 1}, {3, 1}, {3, 2},
                                                    {3, 3}, {2, 3}, {1, 3}, {1, 2}};
    EXPECT_EQ(list[0]->Points(), expected);
    EXPECT_EQ(list[0]->GetArea(), 4.0);
    EXPECT_FALSE(list[0]->IsHole());
}

TEST(ImgBoundaryTracer, ARingTracesItsOutsideThenItsHoleTurningTheOtherWay) {
    imgIndexedImage image = Picture(
        {"........", ".######.", ".######.", ".##..##.", ".##..##.", ".######.", ".######.", "........"});
    ImgBoundaryTracer tracer(image, false);
    const ImageBoundaryList list = tracer.TraceColour(1, 0.1, nullptr);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(list[0]->IsHole());
    EXPECT_TRUE(list[1]->IsHole());
    EXPECT_GT(SignedArea(*list[0]), 0.0);
    EXPECT_LT(SignedArea(*list[1]), 0.0);
    EXPECT_EQ(list[0]->GetArea(), 36.0);
    EXPECT_EQ(list[1]->GetArea(), 4.0);
}

TEST(ImgBoundaryTracer, SinglePixelsAndThinRingsTraceWithOrWithoutHalving) {
    struct Case {
        const char* name;
        std::initializer_list<std::string> rows;
        bool halving;
        std::vector<double> areas;
    };
    const Case cases[] = {
        {"single pixel", {"...", ".#.", "..."}, false, {1.0}},
        {"single pixel, halved", {"...", ".#.", "..."}, true, {1.0}},
        {"thin ring", {".....", ".###.", ".#.#.", ".###.", "....."}, false, {9.0, 1.0}},
        {"thin ring, halved", {".....", ".###.", ".#.#.", ".###.", "....."}, true, {9.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        imgIndexedImage image = Picture(c.rows, c.halving);
        ImgBoundaryTracer tracer(image, c.halving);
        const ImageBoundaryList list = tracer.TraceColour(1, 0.1, nullptr);
        std::vector<double> areas;
        for (const auto& b : list)
            areas.push_back(b->GetArea());
        EXPECT_EQ(areas, c.areas);
    }
    // The halved pixel is its own four corners.
    imgIndexedImage image = Picture({"...", ".#.", "..."}, true);
    const ImageBoundaryList list = ImgBoundaryTracer(image, true).TraceColour(1, 0.1, nullptr);
    ASSERT_EQ(list.size(), 1u);
    const std::vector<imgBoundaryPoint> corners = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    EXPECT_EQ(list[0]->Points(), corners);
}

// A 1 px line at 45 degrees, `length` pixels, in a clear field.
imgIndexedImage DiagonalLine(int length) {
    imgIndexedImage image(length + 4, length + 4);
    for (int k = 0; k < length; ++k)
        image.Set(2 + k, 2 + k, 1);
    return image;
}

std::vector<double> AreasOf(const ImageBoundaryList& list) {
    std::vector<double> areas;
    for (const auto& b : list)
        areas.push_back(b->GetArea());
    return areas;
}

TEST(ImgBoundaryTracer, PixelsTouchingAtACornerJoinOrPartByTheTurnPolicy) {
    struct Case {
        const char* name;
        std::initializer_list<std::string> rows;
        imgTurnPolicy policy;
        std::vector<double> areas; // in the order traced; a hole's area after its region's
        std::vector<bool> holes;
    };
    const Case cases[] = {
        // A thin ring of four pixels round a clear one: the minority (the ring) joins, and its
        // middle is a hole.
        {"diamond, minority",
         {".....", "..#..", ".#.#.", "..#..", "....."},
         imgTurnPolicy::kMinority,
         {5.0, 1.0},
         {false, true}},
        {"diamond, split",
         {".....", "..#..", ".#.#.", "..#..", "....."},
         imgTurnPolicy::kSplitIndex,
         {1.0, 1.0, 1.0, 1.0},
         {false, false, false, false}},
        {"diamond, join",
         {".....", "..#..", ".#.#.", "..#..", "....."},
         imgTurnPolicy::kJoinIndex,
         {5.0, 1.0},
         {false, true}},
        // A clear diamond in the index: now the clear pixels are the minority, so they join and
        // ring the middle pixel, an island in their hole; joined instead, the index parts them.
        {"clear diamond in the index, minority",
         {".......", ".#####.", ".##.##.", ".#.#.#.", ".##.##.", ".#####.", "......."},
         imgTurnPolicy::kMinority,
         {25.0, 5.0, 1.0},
         {false, true, false}},
        {"clear diamond in the index, majority",
         {".......", ".#####.", ".##.##.", ".#.#.#.", ".##.##.", ".#####.", "......."},
         imgTurnPolicy::kMajority,
         {25.0, 1.0, 1.0, 1.0, 1.0},
         {false, true, true, true, true}},
        // A 3 x 3 checkerboard: the index's five pixels are one region or five.
        {"checkerboard, join",
         {".....", ".#.#.", "..#..", ".#.#.", "....."},
         imgTurnPolicy::kJoinIndex,
         {5.0},
         {false}},
        {"checkerboard, split",
         {".....", ".#.#.", "..#..", ".#.#.", "....."},
         imgTurnPolicy::kSplitIndex,
         {1.0, 1.0, 1.0, 1.0, 1.0},
         {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        imgIndexedImage image = Picture(c.rows);
        const ImageBoundaryList list = ImgBoundaryTracer(image, false, c.policy).TraceColour(1, 0.1, nullptr);
        EXPECT_EQ(AreasOf(list), c.areas);
        std::vector<bool> holes;
        for (const auto& b : list) {
            holes.push_back(b->IsHole());
            EXPECT_EQ(SignedArea(*b) > 0.0, !b->IsHole())
                << "outer boundaries anticlockwise, holes clockwise";
        }
        EXPECT_EQ(holes, c.holes);
    }
}

TEST(ImgBoundaryTracer, AOnePixelDiagonalLineIsOneThinRegionUnderTheMinorityRule) {
    imgIndexedImage image = DiagonalLine(161);
    const ImageBoundaryList joined =
        ImgBoundaryTracer(image, false, imgTurnPolicy::kMinority).TraceColour(1, 2.0, nullptr);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0]->GetArea(), 161.0);
    EXPECT_EQ(joined[0]->Count(), 4 * 161); // four unit steps round each pixel
    // Taken apart, every pixel is a speck under the noise filter.
    EXPECT_TRUE(
        ImgBoundaryTracer(image, false, imgTurnPolicy::kSplitIndex).TraceColour(1, 2.0, nullptr).empty());
}

TEST(ImgBoundaryTracer, TheNoiseFilterMeasuresASpeckAfterItsCornersJoin) {
    // Two pixels touching at a corner: one speck of area 2, kept at a minimum of 2 and dropped
    // above; taken apart, two specks of 1 that a minimum of 2 drops.
    imgIndexedImage image = Picture({"....", ".#..", "..#.", "...."});
    ImgBoundaryTracer minority(image, false, imgTurnPolicy::kMinority);
    EXPECT_EQ(AreasOf(minority.TraceColour(1, 2.0, nullptr)), std::vector<double>{2.0});
    EXPECT_TRUE(minority.TraceColour(1, 2.1, nullptr).empty());
    EXPECT_TRUE(
        ImgBoundaryTracer(image, false, imgTurnPolicy::kSplitIndex).TraceColour(1, 2.0, nullptr).empty());
}

TEST(ImgBoundaryTracer, IslandsInHolesNestAsTheyLie) {
    imgIndexedImage image =
        Picture({"...........", ".#########.", ".#.......#.", ".#.#####.#.", ".#.#...#.#.", ".#.#.#.#.#.",
                 ".#.#...#.#.", ".#.#####.#.", ".#.......#.", ".#########.", "..........."});
    const ImageBoundaryList list =
        ImgBoundaryTracer(image, false, imgTurnPolicy::kMinority).TraceColour(1, 0.1, nullptr);
    // Ring, its hole, the island ring in it, that ring's hole, the dot in the middle.
    EXPECT_EQ(AreasOf(list), (std::vector<double>{81.0, 49.0, 25.0, 9.0, 1.0}));
    std::vector<bool> holes;
    for (const auto& b : list) {
        holes.push_back(b->IsHole());
        EXPECT_EQ(SignedArea(*b) > 0.0, !b->IsHole());
    }
    EXPECT_EQ(holes, (std::vector<bool>{false, true, false, true, false}));
}

TEST(ImgBoundaryTracer, TracingLeavesTheImageAsItWasForTheNextIndex) {
    imgIndexedImage image = Picture({"......", ".##++.", ".##++.", "......"});
    const imgIndexedImage before = image;
    ImgBoundaryTracer tracer(image, false);
    EXPECT_EQ(tracer.TraceColour(1, 0.1, nullptr).size(), 1u);
    EXPECT_EQ(tracer.TraceColour(3, 0.1, nullptr).size(), 0u);
    EXPECT_EQ(tracer.TraceColour(2, 0.1, nullptr).size(), 1u);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            EXPECT_EQ(image.Get(x, y), before.Get(x, y));
}

TEST(ImgBoundaryTracer, RefusedInputAndTheMinimumArea) {
    imgIndexedImage whole = Picture({"####", "####", "####", "####"});
    EXPECT_EQ(AreasOf(ImgBoundaryTracer(whole, false).TraceColour(1, 0.1, nullptr)),
              std::vector<double>{16.0});
    imgIndexedImage image = Picture({"....", ".##.", ".##.", "...."});
    ImgBoundaryTracer tracer(image, false);
    EXPECT_TRUE(tracer.TraceColour(255, 0.1, nullptr).empty());
    EXPECT_TRUE(tracer.TraceColour(256, 0.1, nullptr).empty());
    EXPECT_EQ(tracer.TraceColour(1, 4.0, nullptr).size(), 1u);
    EXPECT_TRUE(tracer.TraceColour(1, 4.1, nullptr).empty());
    imgIndexedImage refused(0, 5);
    EXPECT_FALSE(refused.HasPixels());
    EXPECT_TRUE(ImgBoundaryTracer(refused, false).TraceColour(1, 0.1, nullptr).empty());
    EXPECT_FALSE(imgIndexedImage(4, 4, nullptr, 257).HasPixels());

    imgIndexedImage pixels = Picture({".....", ".#.#.", "....."}, true);
    ImgBoundaryTracer halving(pixels, true);
    EXPECT_EQ(halving.TraceColour(1, 1.0, nullptr).size(), 2u);
    EXPECT_TRUE(halving.TraceColour(1, 1.1, nullptr).empty()); // single pixels go
}

class CancellingProgress : public utProgressBar {
public:
    bool SetPercent(int) override { return true; }
    bool Step() override { return ++steps < 2; }
    bool IsCancelled() override { return steps >= 2; }
    bool SetText(const QString&, bool) override { return true; }
    int steps = 0;
};

TEST(ImgBoundaryTracer, CancellingDropsEverythingAndRestoresTheImage) {
    imgIndexedImage image = Picture({"........", ".##..##.", ".##..##.", "........"});
    CancellingProgress progress;
    EXPECT_TRUE(ImgBoundaryTracer(image, false).TraceColour(1, 0.1, &progress).empty());
    EXPECT_EQ(progress.steps, 2);
    EXPECT_EQ(image.Get(1, 1), 1);
    EXPECT_EQ(ImgBoundaryTracer(image, false).TraceColour(1, 0.1, nullptr).size(), 2u);
}

// A boundary of millions of corners (a comb across a large picture) grows its storage by a share
// of what it holds, not by a fixed step: a few dozen moves of its points, not thousands.
TEST(imgBoundary, ALongBoundaryMovesItsPointsOnlyAFewTimes) {
    imgBoundary boundary(false);
    const imgBoundaryPoint* storage = nullptr;
    int moves = 0;
    for (int i = 0; i < 2000000; ++i) {
        ASSERT_TRUE(boundary.AddPoint(i, i % 2));
        if (boundary.Points().data() != storage) {
            storage = boundary.Points().data();
            ++moves;
        }
    }
    EXPECT_EQ(boundary.Count(), 2000000);
    EXPECT_LT(moves, 60);
}

TEST(imgBoundary, ToContourIsAClosedChainOfLines) {
    imgIndexedImage image = Picture({"....", ".##.", ".##.", "...."});
    const ImageBoundaryList list = ImgBoundaryTracer(image, false).TraceColour(1, 0.1, nullptr);
    ASSERT_EQ(list.size(), 1u);
    std::unique_ptr<zdContour> contour = list[0]->ToContour(true);
    ASSERT_TRUE(contour);
    EXPECT_TRUE(contour->IsClosed());
    EXPECT_EQ(contour->Count(), 8);
    EXPECT_EQ(contour->Tag(), -1);
    EXPECT_FALSE(imgBoundary(false).ToContour(true));
}

} // namespace ImgBoundaryTracerTest
