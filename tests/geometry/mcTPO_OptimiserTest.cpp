/*
 * Checks the order in which an optimiser visits a set of pieces, the travel cost of that order,
 * the grid size it derives, and the trimmed mean used for typical values. The fixture builds four
 * pieces in a shuffled order; a run is given raw pointers to them, and the resulting order is read
 * back through their start positions. CalcCost, CalcGridSize and GetOrderedSegments report on the
 * run before them, so each is called after a successful RunSequenceType or Optimise. Failed runs
 * are expected to leave no order behind.
 */
#include "geometry/mcTPO_Optimiser.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace mcTPO_OptimiserTest {

namespace {

// Pieces along the x axis, each from x to x + 1, given out of order.
class OptimiserFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (float x : {30.0f, 0.0f, 20.0f, 10.0f}) {
            // The raw pointer goes into segments before the unique_ptr is moved into owned. Moving
            // it does not move the piece itself, so the pointers stay valid as both vectors grow,
            // for as long as the fixture lives.
            auto s = std::make_unique<mcTPO_Segment>();
            s->m_start = mcTPO_Point(x, 0, 0, 0);
            s->m_end = mcTPO_Point(x + 1, 0, 0, 0);
            s->m_box = geBox2(gePoint2(x, 0), gePoint2(x + 1, 0));
            segments.push_back(s.get());
            owned.push_back(std::move(s));
        }
    }
    // The start x identifies a piece, since the four starts differ. They are small whole numbers
    // that a float holds exactly, so the tests can compare with ==.
    std::vector<float> StartsOf(const std::vector<mcTPO_Segment*>& order) const {
        std::vector<float> xs;
        for (const mcTPO_Segment* s : order)
            xs.push_back(s->m_start.v[0]);
        return xs;
    }
    std::vector<std::unique_ptr<mcTPO_Segment>> owned;
    std::vector<mcTPO_Segment*> segments;
    const mcTPO_Point origin{0, 0, 0, 0};
};

TEST_F(OptimiserFixture, NearestNeighbourOrderIsCheaperThanTheInput) {
    mcTPO_Optimiser optimiser;
    ASSERT_TRUE(optimiser.RunSequenceType(&segments, kSequenceSelectionOrder, origin));
    // The cost is the travel between pieces, including the way back to the origin; the unit length
    // of the pieces is not counted. In input order: 0 to 30, 31 back to 0, 1 to 20, 21 back to 10,
    // then 11 home, 102 in total.
    EXPECT_EQ(optimiser.CalcCost(origin), 30 + 31 + 19 + 11 + 11);
    ASSERT_TRUE(optimiser.Optimise(&segments, nullptr, origin));
    const auto ordered = optimiser.GetOrderedSegments();
    ASSERT_TRUE(ordered);
    EXPECT_EQ(StartsOf(*ordered), (std::vector<float>{0, 10, 20, 30}));
    // Going to the nearest start gives 0 to 0, 1 to 10, 11 to 20, 21 to 30, then 31 home: 58
    // against 102 above.
    EXPECT_EQ(optimiser.CalcCost(origin), 0 + 9 + 9 + 9 + 31);
}

TEST_F(OptimiserFixture, SelectionOrderKeepsTheInputAndEqualCostsKeepTheEarlierTrial) {
    mcSequencingData data;
    data.AddSequenceType(kSequenceSelectionOrder);
    mcTPO_Optimiser optimiser;
    ASSERT_TRUE(optimiser.Optimise(&segments, &data, origin));
    EXPECT_EQ(StartsOf(*optimiser.GetOrderedSegments()), (std::vector<float>{30, 0, 20, 10}));

    // The same data object now lists two types, so the costs decide: 102 for the selection order
    // loses to 58 for the shortest path, although the selection order was tried first.
    data.AddSequenceType(kSequenceShortestPath);
    ASSERT_TRUE(optimiser.Optimise(&segments, &data, origin));
    EXPECT_EQ(StartsOf(*optimiser.GetOrderedSegments()), (std::vector<float>{0, 10, 20, 30}));
}

// keepGoing stops the run between strategies and inside the shortest path: the run fails.
TEST_F(OptimiserFixture, KeepGoingStopsTheRun) {
    mcSequencingData data;
    data.AddSequenceType(kSequenceGrid);
    data.AddSequenceType(kSequenceShortestPath);
    int asked = 0;
    // The callback is asked during the run and returns true to let it continue. Counting the calls
    // shows that it really is consulted, at least once per listed strategy.
    mcTPO_Optimiser going([&asked] {
        ++asked;
        return true;
    });
    ASSERT_TRUE(going.Optimise(&segments, &data, origin));
    EXPECT_EQ(StartsOf(*going.GetOrderedSegments()), (std::vector<float>{0, 10, 20, 30}));
    EXPECT_GE(asked, 2) << "before each strategy";

    for (int stopAt : {1, 2}) {
        int answers = 0;
        // With stopAt 1 the first answer is already false; with stopAt 2 the first is true and the
        // second false. The exact count at the end proves that the optimiser does not ask again
        // once it has been told to stop.
        mcTPO_Optimiser stopped([&answers, stopAt] { return ++answers < stopAt; });
        EXPECT_FALSE(stopped.Optimise(&segments, &data, origin)) << stopAt;
        EXPECT_FALSE(stopped.GetOrderedSegments()) << stopAt;
        EXPECT_EQ(answers, stopAt);
    }
}

TEST_F(OptimiserFixture, Failures) {
    mcTPO_Optimiser optimiser;
    EXPECT_FALSE(optimiser.Optimise(nullptr, nullptr, origin));
    EXPECT_FALSE(optimiser.GetOrderedSegments());
    mcSequencingData unknown;
    // A valid type stands before the unknown one, so this shows that one unknown type fails the
    // whole run instead of being skipped.
    unknown.AddSequenceType(kSequenceGrid);
    unknown.AddSequenceType(3);
    EXPECT_FALSE(optimiser.Optimise(&segments, &unknown, origin));
    // Changes the fixture's own pieces. GoogleTest builds a new fixture for each test, so the
    // other tests still get valid boxes.
    for (mcTPO_Segment* s : segments)
        s->m_box.SetInvalid();
    EXPECT_FALSE(optimiser.Optimise(&segments, nullptr, origin));

    // An empty list is a success with an empty order, unlike a failed run, which has no order at
    // all. Clear brings back the second state.
    std::vector<mcTPO_Segment*> none;
    ASSERT_TRUE(optimiser.Optimise(&none, nullptr, origin));
    ASSERT_TRUE(optimiser.GetOrderedSegments());
    EXPECT_TRUE(optimiser.GetOrderedSegments()->empty());
    optimiser.Clear();
    EXPECT_FALSE(optimiser.GetOrderedSegments());
}

TEST(mcTPO_TrimmedMean, CutsATenthAtEachEnd) {
    struct Case {
        const char* name;
        std::vector<double> values;
        double low, high, mean;
    };
    // The number cut at an end is the count times the fraction, rounded down: nine values give
    // 0.9, so none go, while ten lose one at each end. Without -50 and 100 the rest is 1 + 7 * 2 =
    // 15 over 8, or 1.875. In the last case 2 are cut below and 3 above, more than the four there
    // are, and the third value, 3, is kept.
    const Case cases[] = {
        {"none", {}, 0.1, 0.1, 0.0},
        {"one", {7}, 0.1, 0.1, 7.0},
        {"nine keep all", {9, 1, 2, 3, 4, 5, 6, 7, 8}, 0.1, 0.1, 5.0},
        {"ten drop both ends", {100, 1, 2, 2, 2, 2, 2, 2, 2, -50}, 0.1, 0.1, 1.875},
        {"everything cut keeps one", {1, 2, 3, 4}, 0.5, 0.9, 3.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(mcTPO_TrimmedMean(c.values, c.low, c.high), c.mean) << c.name;
}

// Pieces of the given box size spread over 300 x 120.
struct SizedPieces {
    SizedPieces(int count, double width, double height) {
        for (int i = 0; i < count; ++i) {
            auto s = std::make_unique<mcTPO_Segment>();
            // 37 shares no factor with 300, nor 53 with 120, so 300 pieces reach each x from 0 to
            // 299 and each y from 0 to 119. Smaller counts cover just part of that area.
            const double x = (i * 37) % 300;
            const double y = (i * 53) % 120;
            s->m_start = mcTPO_Point(float(x), float(y), 0, 0);
            s->m_end = s->m_start;
            s->m_box = geBox2(gePoint2(x, y), gePoint2(x + width, y + height));
            segments.push_back(s.get());
            owned.push_back(std::move(s));
        }
    }
    std::vector<std::unique_ptr<mcTPO_Segment>> owned;
    std::vector<mcTPO_Segment*> segments;
};

TEST(mcTPO_Optimiser, GridSizeFollowsTheTypicalPiece) {
    struct Case {
        const char* name;
        int count;
        double width, height;
        int columns, rows;
    };
    const Case cases[] = {
        {"three or fewer: one cell", 3, 10, 10, 1, 1},
        {"points: 20 x 20", 4, 0, 0, 20, 20},
        {"vertical lines: 20 x 20", 10, 0, 5, 20, 20},
        // The spread reaches 299 and 119, so the box is 309 x 123: 309 / 15 + 0.5 and 123 / 6 + 0.5.
        {"regular pieces", 300, 10, 4, 21, 21},
        {"tiny pieces capped at 200", 300, 0.01, 0.01, 200, 200},
        {"one huge piece floor of 1", 4, 5000, 5000, 1, 1},
    };
    for (const Case& c : cases) {
        SizedPieces pieces(c.count, c.width, c.height);
        mcTPO_Optimiser optimiser;
        ASSERT_TRUE(optimiser.RunSequenceType(&pieces.segments, kSequenceGrid, mcTPO_Point(0, 0, 0, 0)))
            << c.name;
        int columns = 0, rows = 0;
        ASSERT_TRUE(optimiser.CalcGridSize(columns, rows)) << c.name;
        EXPECT_EQ(columns, c.columns) << c.name;
        EXPECT_EQ(rows, c.rows) << c.name;
    }
}

// "Shortest Path" is cheaper but tried first: the winner is run again, so its order is the result.
TEST_F(OptimiserFixture, TheWinnerIsRunAgainWhenItWasNotTheLastTrial) {
    // The order of these two calls matters: the cheaper strategy has to come first, so that the
    // last trial leaves the losing order behind and the test can tell whether the winner was
    // restored.
    mcSequencingData data;
    data.AddSequenceType(kSequenceShortestPath);
    data.AddSequenceType(kSequenceSelectionOrder);
    mcTPO_Optimiser optimiser;
    ASSERT_TRUE(optimiser.Optimise(&segments, &data, origin));
    EXPECT_EQ(StartsOf(*optimiser.GetOrderedSegments()), (std::vector<float>{0, 10, 20, 30}));
    EXPECT_DOUBLE_EQ(optimiser.CalcCost(origin), 0 + 9 + 9 + 9 + 31);
    std::vector<mcTPO_Segment*> withNull = segments;
    withNull.push_back(nullptr);
    EXPECT_FALSE(optimiser.Optimise(&withNull, &data, origin));
}

TEST(mcSequencingData, ListsEachTypeOnce) {
    mcSequencingData data;
    EXPECT_FALSE(data.HasSequenceType(kSequenceSelectionOrder));
    data.AddSequenceType(kSequenceSelectionOrder);
    // The repeated type is ignored, which leaves two entries and puts the grid type at index 1.
    data.AddSequenceType(kSequenceSelectionOrder);
    data.AddSequenceType(kSequenceGrid);
    EXPECT_EQ(data.GetSequenceTypeCount(), 2);
    EXPECT_TRUE(data.HasSequenceType(kSequenceSelectionOrder));
    EXPECT_EQ(data.GetSequenceType(1), int(kSequenceGrid));
}

} // namespace

} // namespace mcTPO_OptimiserTest
