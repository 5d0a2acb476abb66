/*
 * Checks a list of contour groups for ownership, sorting by order index and machining order.
 * Groups built by Numbered carry their order index on a one-square contour, and Keys reads the
 * list back as those indices, so an expected order is a short row of numbers. CountedGroup reports
 * deletions into an int of the test.
 */
#include "geometry/zdContourGroupList.h"
#include "ContourTreeTestSupport.h"
#include "geometry/mcSequencingData.h"

#include <gtest/gtest.h>

namespace zdContourGroupListTest {

using namespace treetest;

namespace {

class CountedGroup : public zdContourGroup {
public:
    // Keeps a reference, so the counter must be declared before the groups and outlive them.
    explicit CountedGroup(int& deaths) : zdContourGroup(true), m_deaths(deaths) {}
    ~CountedGroup() override { ++m_deaths; }

private:
    int& m_deaths;
};

// A group of one square at x with the given order index.
zdContourGroup* Numbered(double x, int index) {
    auto* g = new zdContourGroup(true);
    auto c = Rect(x, 0, x + 1, 1);
    c->SetOrderIndex(index);
    g->AddTail(c.release());
    return g;
}

std::vector<int> Keys(const zdContourGroupList& list) {
    // An empty group has no head contour and shows as -1.
    std::vector<int> keys;
    for (const zdContourGroup* g : list)
        keys.push_back(g->GetHead() ? g->GetHead()->OrderIndex() : -1);
    return keys;
}

} // namespace

TEST(zdContourGroupList, OwningListDeletesItsGroupsAViewingOneNever) {
    int deaths = 0;
    {
        zdContourGroupList owning(true);
        owning.AddTail(new CountedGroup(deaths));
        owning.AddHead(new CountedGroup(deaths));
        owning.AddTail(nullptr);
        EXPECT_EQ(owning.GetCount(), 2);
        // The removed group now belongs to taken, and its deletion is counted only at the end of
        // the block.
        std::unique_ptr<zdContourGroup> taken(owning.RemoveHead());
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 2);
    CountedGroup a(deaths), b(deaths);
    {
        zdContourGroupList viewing(false);
        viewing.AddTail(&a);
        viewing.AddTail(&b);
        viewing.RemoveAll();
        EXPECT_TRUE(viewing.IsEmpty());
        viewing.AddTail(&a);
    }
    EXPECT_EQ(deaths, 2);
}

TEST(zdContourGroupList, SortByOrderIndexPutsEmptyGroupsFirst) {
    zdContourGroupList list(true);
    list.AddTail(Numbered(0, 5));
    list.AddTail(Numbered(1, 2));
    list.AddTail(new zdContourGroup(true));
    list.AddTail(Numbered(2, 9));
    // A group whose own contours are out of order is sorted inside first.
    zdContourGroup* mixed = Numbered(3, 7);
    auto first = Rect(4, 0, 5, 1);
    first->SetOrderIndex(0);
    mixed->AddTail(first.release());
    list.AddTail(mixed);
    // The mixed group {7, 0} becomes {0, 7} inside, so it sorts by 0 and comes before 2.
    list.SortByOrderIndex();
    EXPECT_EQ(Keys(list), (std::vector<int>{-1, 0, 2, 5, 9}));
}

TEST(zdContourGroupList, OrderForMachiningFollowsTheOptimiser) {
    zdContourGroupList list(true);
    for (double x : {30.0, 10.0, 20.0, 0.0})
        list.AddTail(Numbered(x, int(x)));
    mcSequencingData data;
    data.AddSequenceType(kSequenceShortestPath);
    EXPECT_TRUE(list.OrderForMachining(&data, gePoint3(-1, 0, 0)));
    EXPECT_EQ(Keys(list), (std::vector<int>{0, 10, 20, 30}));

    mcSequencingData bad;
    bad.AddSequenceType(4);
    // The start point lies at the far end, so a partly applied ordering would be likely to show;
    // the old order must stand.
    EXPECT_FALSE(list.OrderForMachining(&bad, gePoint3(100, 0, 0)));
    EXPECT_EQ(Keys(list), (std::vector<int>{0, 10, 20, 30}));

    list.AddTail(new zdContourGroup(true));
    EXPECT_FALSE(list.OrderForMachining(&data, gePoint3(100, 0, 0)));
    EXPECT_EQ(Keys(list), (std::vector<int>{0, 10, 20, 30, -1}));

    zdContourGroupList one(true);
    one.AddTail(new zdContourGroup(true));
    // A lone group needs no ordering, so it succeeds even though it is empty.
    EXPECT_TRUE(one.OrderForMachining(&data, gePoint3(0, 0, 0)));
}

} // namespace zdContourGroupListTest
