/*
 * Compares the two ways a group orders its own contours for machining, OrderForMachining and
 * SequenceContours. Both give the same order for usable contours and differ when one has become
 * empty. The squares are kept in a second list in insertion order, so expected results can be
 * written as indices into it.
 */
#include "ContourTreeTestSupport.h"
#include "geometry/mcSequencingData.h"
#include "geometry/zdContourGroup.h"

#include <gtest/gtest.h>

#include <vector>

namespace zdContourGroupOrderingTest {

using namespace treetest;

namespace {

std::vector<const zdContour*> Members(const zdContourGroup& g) {
    return {g.Contours().begin(), g.Contours().end()};
}

// Squares along x, given out of order; the third is emptied after it joined the group.
struct Squares {
    // Indices 0 to 3 stand at x = 60, 0, 40 and 20, so the order from the left is 1, 3, 2, 0. The
    // group owns the squares; the vector only points at them.
    Squares() {
        for (double x : {60.0, 0.0, 40.0, 20.0})
            contours.push_back(Rect(x, 0, x + 10, 10).release());
        for (zdContour* c : contours)
            group.AddTail(c);
    }
    zdContourGroup group{true};
    std::vector<zdContour*> contours;
};

TEST(zdContourGroupOrdering, BothOrderingsPutTheContoursInMachiningOrder) {
    mcSequencingData data;
    data.AddSequenceType(kSequenceGrid);
    Squares a;
    ASSERT_TRUE(a.group.OrderForMachining(&data, gePoint3(-1, 0, 0)));
    EXPECT_EQ(Members(a.group),
              (std::vector<const zdContour*>{a.contours[1], a.contours[3], a.contours[2], a.contours[0]}));
    Squares b;
    ASSERT_TRUE(b.group.SequenceContours(&data, gePoint3(-1, 0, 0)));
    EXPECT_EQ(Members(b.group),
              (std::vector<const zdContour*>{b.contours[1], b.contours[3], b.contours[2], b.contours[0]}));
}

TEST(zdContourGroupOrdering, AnEmptyContourStopsOneOrderingAndIsDroppedByTheOther) {
    mcSequencingData data;
    data.AddSequenceType(kSequenceGrid);
    Squares a;
    // Emptied only after joining, because adding an empty contour would not link it. The failed
    // ordering must keep it in place.
    a.contours[2]->RemoveAll();
    EXPECT_FALSE(a.group.OrderForMachining(&data, gePoint3(-1, 0, 0)));
    EXPECT_EQ(Members(a.group), (std::vector<const zdContour*>(a.contours.begin(), a.contours.end())));
    Squares b;
    b.contours[2]->RemoveAll();
    ASSERT_TRUE(b.group.SequenceContours(&data, gePoint3(-1, 0, 0)));
    EXPECT_EQ(Members(b.group), (std::vector<const zdContour*>{b.contours[1], b.contours[3], b.contours[0]}));
    // A failing strategy leaves the group alone.
    mcSequencingData unknown;
    unknown.AddSequenceType(5);
    Squares c;
    EXPECT_FALSE(c.group.SequenceContours(&unknown, gePoint3(0, 0, 0)));
    EXPECT_EQ(Members(c.group), (std::vector<const zdContour*>(c.contours.begin(), c.contours.end())));
    zdContourGroup one(true);
    one.AddTail(Rect(0, 0, 1, 1));
    // With a single contour the strategy is not needed: type 5, which failed above for four
    // squares, does no harm here.
    EXPECT_TRUE(one.OrderForMachining(&unknown, gePoint3(0, 0, 0)));
}

} // namespace

} // namespace zdContourGroupOrderingTest
