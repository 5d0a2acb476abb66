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
            auto s = std::make_unique<mcTPO_Segment>();
            s->m_start = mcTPO_Point(x, 0, 0, 0);
            s->m_end = mcTPO_Point(x + 1, 0, 0, 0);
            s->m_box = geBox2(gePoint2(x, 0), gePoint2(x + 1, 0));
            segments.push_back(s.get());
            owned.push_back(std::move(s));
        }
    }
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
    EXPECT_EQ(optimiser.CalcCost(origin), 30 + 31 + 19 + 11 + 11);
    ASSERT_TRUE(optimiser.Optimise(&segments, nullptr, origin));
    const auto ordered = optimiser.GetOrderedSegments();
    ASSERT_TRUE(ordered);
    EXPECT_EQ(StartsOf(*ordered), (std::vector<float>{0, 10, 20, 30}));
    EXPECT_EQ(optimiser.CalcCost(origin), 0 + 9 + 9 + 9 + 31);
}

TEST_F(OptimiserFixture, SelectionOrderKeepsTheInputAndEqualCostsKeepTheEarlierTrial) {
    mcSequencingData data;
    data.AddSequenceType(kSequenceSelectionOrder);
    mcTPO_Optimiser optimiser;
    ASSERT_TRUE(optimiser.Optimise(&segments, &data, origin));
    EXPECT_EQ(StartsOf(*optimiser.GetOrderedSegments()), (std::vector<float>{30, 0, 20, 10}));

    data.AddSequenceType(kSequenceShortestPath);
    ASSERT_TRUE(optimiser.Optimise(&segments, &data, origin));
    EXPECT_EQ(StartsOf(*optimiser.GetOrderedSegments()), (std::vector<float>{0, 10, 20, 30}));
}

TEST_F(OptimiserFixture, Failures) {
    mcTPO_Optimiser optimiser;
    EXPECT_FALSE(optimiser.Optimise(nullptr, nullptr, origin));
    EXPECT_FALSE(optimiser.GetOrderedSegments());
    mcSequencingData unknown;
    unknown.AddSequenceType(kSequenceGrid);
    unknown.AddSequenceType(3);
    EXPECT_FALSE(optimiser.Optimise(&segments, &unknown, origin));
    for (mcTPO_Segment* s : segments)
        s->m_box.SetInvalid();
    EXPECT_FALSE(optimiser.Optimise(&segments, nullptr, origin));

    std::vector<mcTPO_Segment*> none;
    ASSERT_TRUE(optimiser.Optimise(&none, nullptr, origin));
    ASSERT_TRUE(optimiser.GetOrderedSegments());
    EXPECT_TRUE(optimiser.GetOrderedSegments()->empty());
    optimiser.Clear();
    EXPECT_FALSE(optimiser.GetOrderedSegments());
}

TEST(mcSequencingData, ListsEachTypeOnce) {
    mcSequencingData data;
    EXPECT_FALSE(data.HasSequenceType(kSequenceSelectionOrder));
    data.AddSequenceType(kSequenceSelectionOrder);
    data.AddSequenceType(kSequenceSelectionOrder);
    data.AddSequenceType(kSequenceGrid);
    EXPECT_EQ(data.GetSequenceTypeCount(), 2);
    EXPECT_TRUE(data.HasSequenceType(kSequenceSelectionOrder));
    EXPECT_EQ(data.GetSequenceType(1), int(kSequenceGrid));
}

} // namespace

} // namespace mcTPO_OptimiserTest
