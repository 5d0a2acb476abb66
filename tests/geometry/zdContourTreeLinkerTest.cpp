/*
 * Checks that walking a contour tree with a linker passes the identity of source contours on to
 * the contours generated around or inside them. Each test fills a group with sources, which get a
 * fresh id and an order index, and with generated contours, which get a tag. It builds the tree
 * over that group and only then hands the linker to Accept. The outcome is read from the generated
 * contours and from the linker's count and missing flag.
 */
#include "geometry/zdContourTreeLinker.h"
#include "ContourTreeTestSupport.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

namespace zdContourTreeLinkerTest {

using namespace treetest;

namespace {

constexpr int kGenerated = 1;

struct Linked {
    std::unique_ptr<zdContourGroup> group = std::make_unique<zdContourGroup>(true);
    zdContour* Source(std::unique_ptr<zdContour> c, int orderIndex) {
        GUID id;
        utUuidCreate(&id);
        c->SetUuid(id);
        c->SetOrderIndex(orderIndex);
        // The pointer goes into the group before release() gives up ownership, so the returned
        // pointer is only for looking at the contour while the group lives.
        group->AddTail(c.get());
        return c.release();
    }
    zdContour* Generated(std::unique_ptr<zdContour> c) {
        c->SetTag(kGenerated);
        group->AddTail(c.get());
        return c.release();
    }
};

// By area the four contours nest as 100, 64, 16 and 4: outer, its inset, the grown hole, the hole.
// One offset therefore finds its source as its parent and the other as its child.
TEST(zdContourTreeLinker, InwardOffsetsTakeTheirRegionsContours) {
    Linked l;
    zdContour* outer = l.Source(Rect(0, 0, 10, 10), 4);
    zdContour* hole = l.Source(Loop({{6, 6}, {6, 4}, {4, 4}, {4, 6}}), 5);
    zdContour* offsetOuter = l.Generated(Loop({{9, 9}, {1, 9}, {1, 1}, {9, 1}}));
    zdContour* offsetHole = l.Generated(Loop({{7, 7}, {7, 3}, {3, 3}, {3, 7}}));
    ASSERT_TRUE(offsetHole->IsClockwise());
    ASSERT_FALSE(offsetOuter->IsClockwise());
    zdContourTree tree(l.group.get(), false, zdContourTreeOptions{}, kTol, nullptr);
    zdContourTreeLinker linker(false, kGenerated, true);
    EXPECT_TRUE(tree.Accept(linker, false));
    EXPECT_EQ(linker.Count(), 2);
    EXPECT_FALSE(linker.IsMissing());
    EXPECT_EQ(offsetOuter->GetUuid(), outer->GetUuid());
    EXPECT_EQ(offsetOuter->OrderIndex(), 4);
    EXPECT_EQ(offsetHole->GetUuid(), hole->GetUuid());
    EXPECT_EQ(offsetHole->OrderIndex(), 5);
    // Started at the corner nearest the source's start.
    EXPECT_EQ(offsetOuter->StartPoint2D(), gePoint2(1, 1));
    EXPECT_EQ(offsetHole->StartPoint2D(), gePoint2(7, 7));
}

TEST(zdContourTreeLinker, OutwardOffsetsTakeTheirFirstUntaggedChild) {
    Linked l;
    zdContour* square = l.Source(Rect(0, 0, 10, 10), 2);
    zdContour* around = l.Generated(Rect(-1, -1, 11, 11));
    zdContourTree tree(l.group.get(), false, zdContourTreeOptions{}, kTol, nullptr);
    zdContourTreeLinker linker(true, kGenerated, false);
    EXPECT_TRUE(tree.Accept(linker, false));
    EXPECT_EQ(linker.Count(), 1);
    EXPECT_EQ(around->GetUuid(), square->GetUuid());
    EXPECT_EQ(around->StartPoint2D(), gePoint2(-1, -1));
}

// A missing source does not stop the walk: Accept still returns true, and IsMissing alone tells
// the caller.
TEST(zdContourTreeLinker, AGeneratedContourWithoutSourceIsReported) {
    Linked l;
    l.Generated(Rect(0, 0, 10, 10));
    l.Generated(Rect(20, 0, 30, 10));
    zdContourTree tree(l.group.get(), false, zdContourTreeOptions{}, kTol, nullptr);
    zdContourTreeLinker linker(false, kGenerated, true);
    EXPECT_TRUE(tree.Accept(linker, false));
    EXPECT_EQ(linker.Count(), 0);
    EXPECT_TRUE(linker.IsMissing());
}

} // namespace

} // namespace zdContourTreeLinkerTest
