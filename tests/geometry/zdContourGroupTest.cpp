/*
 * Covers the contour group itself: list access, ownership, copying, queries, operations applied to
 * each contour, and the calls that remove contours. Ownership runs through much of it, since an
 * owning group deletes what it drops and a viewing group only unlinks it. To tell the two apart,
 * contours built by Counted add to a shared counter when they are destroyed, and the ownership
 * fixture sets that counter to zero before each of its tests. Other tests compare member pointers,
 * which shows whether the same contour object was kept, moved or copied.
 */
#include "geometry/zdContourGroup.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdLineSpan.h"
#include "platform/Archive.h"
#include "zdContourGroupTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace zdContourGroupTest {

using namespace grouptest;

namespace {
// A contour that counts its destructions, to tell which groups delete what.
class CountedContour : public zdContour {
public:
    explicit CountedContour(double tol = 0.001) : zdContour(-1, tol) {}
    ~CountedContour() override { ++s_deaths; }
    // One count for the whole process, so a test that reads it must use the fixture that resets
    // it.
    static inline int s_deaths = 0;
};

// A counted copy of the contour's spans.
CountedContour* Counted(std::unique_ptr<zdContour> source) {
    // The spans move into a counted contour of the same tolerance, because the helpers only make
    // plain zdContour objects. AppendContour is skipped for an empty source. The source contour
    // itself is not counted when it goes.
    auto* c = new CountedContour(source->Tolerance());
    std::unique_ptr<zdContour> spans = std::move(source);
    EXPECT_TRUE(spans->IsEmpty() || c->AppendContour(std::move(spans)));
    return c;
}

// A line span whose transform fails.
class StuckLineSpan : public zdLineSpan {
public:
    StuckLineSpan(const gePoint3& a, const gePoint3& b) : zdLineSpan(a, b) {}
    // Fails without moving the line, so a group transform meets an error at a known place.
    bool Transform(const geMatrix3&) override { return false; }
};

std::unique_ptr<zdContour> Line2(double x0, double y0, double x1, double y1) {
    return Polyline({{x0, y0, 0}, {x1, y1, 0}});
}

// The pointers identify the contours in list order; they own nothing and are valid only while the
// contours live.
std::vector<const zdContour*> Members(const zdContourGroup& g) {
    return {g.Contours().begin(), g.Contours().end()};
}

// A clockwise offset loop with one excursion to the axis point at the origin (see the clean-up
// tests): tidied, it keeps six spans.
std::unique_ptr<zdContour> FlatAreaOffset() {
    auto c = std::make_unique<zdContour>(-1, 0.001);
    // The detour runs from (0, 1) to the origin and back out to (1, 0). Both points lie 1 from the
    // origin, which is the distance the tests hand to TidyFlatAreaOffsets. Four plain lines close
    // the loop, so it starts with six spans as well.
    Append(*c, Line({0, 1, 0}, {0, 0, 0}, zdSpanType::TempLine3));
    Append(*c, Line({0, 0, 0}, {1, 0, 0}, zdSpanType::TempLine2));
    Append(*c, Line({1, 0, 0}, {1, -2, 0}));
    Append(*c, Line({1, -2, 0}, {-2, -2, 0}));
    Append(*c, Line({-2, -2, 0}, {-2, 1, 0}));
    Append(*c, Line({-2, 1, 0}, {0, 1, 0}));
    return c;
}

// Only markers: nothing usable for the flat-area clean-up.
std::unique_ptr<zdContour> MarkersOnly() {
    auto c = std::make_unique<zdContour>(-1, 0.001);
    // Closed, but both lines are marker kinds, so the tidying has no plain line to keep and drops
    // the contour.
    Append(*c, Line({0, 0, 0}, {1, 0, 0}, zdSpanType::TempLine3));
    Append(*c, Line({1, 0, 0}, {0, 0, 0}, zdSpanType::TempLine2));
    return c;
}

class zdContourGroupOwnership : public ::testing::Test {
protected:
    // By default gtest runs the tests in one process, so counts from an earlier test would carry
    // over.
    void SetUp() override { CountedContour::s_deaths = 0; }
};
} // namespace

// ---- List -----------------------------------------------------------------------------------

TEST(zdContourGroup, NewGroupIsEmptyOwningAndNil) {
    zdContourGroup g;
    EXPECT_TRUE(g.IsEmpty());
    EXPECT_EQ(g.Count(), 0);
    EXPECT_TRUE(g.OwnsContours());
    EXPECT_TRUE(g.StoredFlag());
    EXPECT_EQ(g.GetUuid(), GUID{});
    EXPECT_EQ(g.GetHead(), nullptr);
    EXPECT_EQ(g.GetTail(), nullptr);
    // Removing from an empty group answers null, as the Get calls above do.
    EXPECT_EQ(g.RemoveHead(), nullptr);
    EXPECT_EQ(g.RemoveTail(), nullptr);
    EXPECT_FALSE(g.GetHeadPosition());
    EXPECT_FALSE(zdContourGroup(false).OwnsContours());
}

TEST(zdContourGroup, AddsAtHeadAndTailAndWalksPositions) {
    zdContourGroup g;
    zdContour* a = Square(0, 0, 1).release();
    zdContour* b = Square(2, 0, 1).release();
    zdContour* c = Square(4, 0, 1).release();
    EXPECT_TRUE(g.AddTail(b));
    EXPECT_TRUE(g.AddHead(a));
    EXPECT_TRUE(g.AddTail(c));
    // A null contour is accepted and ignored, so the count stays at three.
    EXPECT_TRUE(g.AddTail(static_cast<zdContour*>(nullptr)));
    EXPECT_EQ(Members(g), (std::vector<const zdContour*>{a, b, c}));
    EXPECT_EQ(g.GetHead(), a);
    EXPECT_EQ(g.GetTail(), c);

    std::vector<const zdContour*> backwards;
    // GetPrev returns the contour at pos and then steps pos back, so the loop has no step of its
    // own; pos tests false past the head.
    for (zdContourPosition pos = g.GetTailPosition(); pos;)
        backwards.push_back(g.GetPrev(pos));
    EXPECT_EQ(backwards, (std::vector<const zdContour*>{c, b, a}));

    zdContourPosition pos = g.GetHeadPosition();
    // Called only to step from a to b; the result is not needed.
    g.GetNext(pos);
    EXPECT_EQ(g.GetAt(pos), b);
    // TakeAt unlinks b and hands over its ownership, so it goes straight into a smart pointer.
    // Without one it would leak.
    std::unique_ptr<zdContour> taken(g.TakeAt(pos));
    EXPECT_EQ(taken.get(), b);
    std::unique_ptr<zdContour> head(g.RemoveHead());
    std::unique_ptr<zdContour> tail(g.RemoveTail());
    EXPECT_EQ(head.get(), a);
    EXPECT_EQ(tail.get(), c);
    EXPECT_TRUE(g.IsEmpty());
    EXPECT_EQ(g.RemoveAt(zdContourPosition()), nullptr);
}

TEST_F(zdContourGroupOwnership, AnOwningGroupDeletesAnEmptyContourItIsGiven) {
    zdContourGroup g;
    // True means the contour was taken, not that it was linked: an empty one is deleted at once by
    // an owning group, and the caller must not touch it again.
    EXPECT_TRUE(g.AddTail(new CountedContour));
    EXPECT_TRUE(g.AddHead(new CountedContour));
    EXPECT_TRUE(g.IsEmpty());
    EXPECT_EQ(CountedContour::s_deaths, 2);
}

TEST_F(zdContourGroupOwnership, AViewingGroupNeverDeletes) {
    // The contours belong to this vector; the group only views them.
    std::vector<std::unique_ptr<CountedContour>> owned;
    // Stores the contour with its real owner and returns the same pointer for the group, so each
    // contour in this test has exactly one deleter.
    auto keep = [&](CountedContour* c) {
        owned.emplace_back(c);
        return c;
    };
    {
        zdContourGroup g(false);
        CountedContour* empty = keep(new CountedContour);
        g.AddTail(empty);
        // The same empty contour can be offered twice because a viewing group neither links nor
        // deletes it.
        g.AddHead(empty);
        EXPECT_TRUE(g.IsEmpty());

        auto open = Line2(0, 0, 5, 0);
        // A closed triangle with area 0.5 * 1e-5 * 1e-5 = 5e-11, too little for DeleteOpenVectors
        // to keep.
        auto sliver = Polyline({{0, 0, 0}, {1e-5, 0, 0}, {1e-5, 1e-5, 0}, {0, 0, 0}});
        auto single = std::make_unique<zdContour>();
        single->AppendPoint(3, 3);
        g.AddTail(keep(Counted(Square(0, 0, 10))));
        g.AddTail(keep(Counted(std::move(open))));
        g.AddTail(keep(Counted(std::move(sliver))));
        g.AddTail(keep(Counted(std::move(single))));
        EXPECT_EQ(g.RemoveSinglePoints(), 1);
        // Takes the open line and the sliver, leaving the square of side 10.
        EXPECT_EQ(g.DeleteOpenVectors(), 2);
        ASSERT_EQ(g.Count(), 1);

        g.AddTail(keep(Counted(Square(0, 0, 10))));
        EXPECT_EQ(g.RemoveDuplicates(0.05), 1);

        // Its only line is 0.001 long against a tolerance of 0.01.
        auto negligible = std::make_unique<zdContour>(-1, 0.01);
        Append(*negligible, Line({0, 0, 0}, {0.001, 0, 0}));
        g.AddTail(keep(Counted(std::move(negligible))));
        EXPECT_EQ(g.DeleteNegligibleContours(), 1);

        g.AddTail(keep(Counted(MarkersOnly())));
        g.AddTail(keep(Counted(FlatAreaOffset())));
        EXPECT_EQ(g.TidyFlatAreaOffsets(1.0), 1);

        g.AddTail(keep(Counted(Square(20, 0, 5, 0.0))));
        EXPECT_TRUE(g.LiftZeroHeightSpans(1.0));

        auto other = std::make_unique<zdContourGroup>(false);
        // Joins after the lifting, so the last count cannot be zero even if lifting emptied the
        // other contours.
        other->AddTail(keep(Counted(Square(30, 0, 1, 1.0))));
        EXPECT_TRUE(g.AppendGroup(std::move(other)));
        EXPECT_GT(g.Count(), 0);
        EXPECT_EQ(CountedContour::s_deaths, 0);
    }
    EXPECT_EQ(CountedContour::s_deaths, 0);
    owned.clear();
    // Eleven contours went through keep, and the vector deletes them here.
    EXPECT_GT(CountedContour::s_deaths, 8);
}

TEST_F(zdContourGroupOwnership, AnOwningGroupDeletesWhatItRemoves) {
    {
        zdContourGroup g;
        auto single = std::make_unique<zdContour>();
        single->AppendPoint(3, 3);
        // Height 1 keeps this square out of LiftZeroHeightSpans below; it is the contour that
        // survives until the group goes.
        g.AddTail(Counted(Square(0, 0, 10, 1.0)));
        g.AddTail(Counted(Line2(0, 0, 5, 0)));
        g.AddTail(Counted(std::move(single)));
        g.AddTail(Counted(Square(0, 0, 10, 1.0)));
        // The deaths mount up in step with the removals: point, open line, second square, markers,
        // then the square at height 0, which makes five. The sixth comes with the group's
        // destructor.
        EXPECT_EQ(g.RemoveSinglePoints(), 1);
        EXPECT_EQ(CountedContour::s_deaths, 1);
        EXPECT_EQ(g.DeleteOpenVectors(), 1);
        EXPECT_EQ(CountedContour::s_deaths, 2);
        EXPECT_EQ(g.RemoveDuplicates(0.05), 1);
        EXPECT_EQ(CountedContour::s_deaths, 3);
        g.AddTail(Counted(MarkersOnly()));
        EXPECT_EQ(g.TidyFlatAreaOffsets(1.0), 1);
        EXPECT_EQ(CountedContour::s_deaths, 4);
        g.AddTail(Counted(Square(20, 0, 5, 0.0)));
        g.LiftZeroHeightSpans(1.0);
        EXPECT_EQ(CountedContour::s_deaths, 5);
        EXPECT_EQ(g.Count(), 1);
    }
    EXPECT_EQ(CountedContour::s_deaths, 6);
}

TEST_F(zdContourGroupOwnership, AppendGroupMovesContoursAndDeletesTheOtherGroup) {
    zdContourGroup g;
    EXPECT_FALSE(g.AppendGroup(nullptr));
    g.AddTail(Square(0, 0, 1).release());
    auto other = std::make_unique<zdContourGroup>();
    zdContour* moved = Square(5, 5, 1).release();
    other->AddTail(moved);
    EXPECT_TRUE(g.AppendGroup(std::move(other)));
    // The pointer is emptied only on success. On the refusal below it still holds its group, so
    // the caller can go on using or deleting it.
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(g.Count(), 2);
    EXPECT_EQ(g.GetTail(), moved);

    // Groups of different ownership cannot merge: the contours would have no owner, or two.
    auto viewing = std::make_unique<zdContourGroup>(false);
    EXPECT_FALSE(g.AppendGroup(std::move(viewing)));
    ASSERT_NE(viewing, nullptr);
}

TEST_F(zdContourGroupOwnership, AppendGroupDropsEmptyContours) {
    QByteArray bytes;
    {
        Archive out(bytes, Archive::Mode::Store);
        // Adding an empty contour never links it, so the test loads one instead: version 3, one
        // contour, then flag and UUID.
        out << int32_t(3) << int32_t(1);
        zdContour empty;
        out.WriteObject(&empty);
        out << true << GUID{};
    }
    auto loaded = std::make_unique<zdContourGroup>();
    Archive in(bytes, Archive::Mode::Load);
    loaded->Serialize(in);
    ASSERT_EQ(loaded->Count(), 1);
    EXPECT_TRUE(loaded->GetHead()->IsEmpty());
    zdContourGroup g;
    EXPECT_TRUE(g.AppendGroup(std::move(loaded)));
    EXPECT_TRUE(g.IsEmpty());
}

TEST(zdContourGroup, CloneCopiesContoursAndUuid) {
    zdContourGroup g(false);
    auto a = Square(0, 0, 1);
    auto b = Line2(0, 0, 3, 4);
    g.AddTail(a.get());
    g.AddTail(b.get());
    GUID id;
    id.Data1 = 0x12345678;
    g.SetUuid(id);
    // Copying a viewing group gives an owning one, because the copies are new contours with no
    // other owner.
    const auto copy = g.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->OwnsContours());
    EXPECT_EQ(copy->GetUuid(), id);
    ASSERT_EQ(copy->Count(), 2);
    EXPECT_NE(copy->GetHead(), a.get());
    EXPECT_EQ(copy->GetHead()->Count(), 4);
    // The line spans 3 by 4, so its length is 5.
    EXPECT_DOUBLE_EQ(copy->GetTail()->Length(), 5.0);
}

TEST(zdContourGroup, CloneOfEmptyContoursIsAnEmptyGroupAndItsTolerancedCopyNull) {
    zdContourGroup g;
    QByteArray bytes;
    {
        Archive out(bytes, Archive::Mode::Store);
        out << int32_t(3) << int32_t(2);
        zdContour e1, e2;
        out.WriteObject(&e1);
        out.WriteObject(&e2);
        GUID id;
        id.Data1 = 9;
        out << true << id;
    }
    Archive in(bytes, Archive::Mode::Load);
    g.Serialize(in);
    ASSERT_EQ(g.Count(), 2);
    const auto copy = g.Clone();
    ASSERT_NE(copy, nullptr);
    // The empty contours are dropped on the way, yet the group comes back with its UUID. The
    // toleranced copy treats the same case as nothing to return.
    EXPECT_TRUE(copy->IsEmpty());
    EXPECT_EQ(copy->GetUuid().Data1, 9u);
    EXPECT_EQ(g.CreateTolerancedCopy(0.1), nullptr);
}

TEST(zdContourGroup, CloneFailsWhenAContourCannotBeCopied) {
    zdContourGroup g;
    g.AddTail(Square(0, 0, 1).release());
    auto broken = std::make_unique<zdContour>(-1, 0.001);
    // A base span that is not a point cannot copy itself.
    Append(*broken, std::make_unique<zdSpan>(gePoint3(0, 0, 0), gePoint3(1, 0, 0), zdSpanType::NormalLine));
    g.AddTail(broken.release());
    // One contour that fails voids the whole copy; no partial group comes back, and the source
    // keeps both contours.
    EXPECT_EQ(g.Clone(), nullptr);
    EXPECT_EQ(g.Count(), 2);
}

TEST(zdContourGroup, TolerancedCopy) {
    zdContourGroup g;
    g.AddTail(Polyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}).release());
    g.AddTail(Square(0, 0, 1).release());
    // A tolerance of zero and a group without contours both give null, not an empty group.
    EXPECT_EQ(g.CreateTolerancedCopy(0.0), nullptr);
    EXPECT_EQ(zdContourGroup().CreateTolerancedCopy(0.1), nullptr);
    const auto copy = g.CreateTolerancedCopy(0.01);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->Count(), 2);
    // The three collinear lines merge into one; the square has four real corners and keeps its
    // lines.
    EXPECT_EQ(copy->GetHead()->Count(), 1);
    EXPECT_EQ(copy->GetTail()->Count(), 4);
}

// ---- Queries --------------------------------------------------------------------------------

TEST(zdContourGroup, Queries) {
    zdContourGroup g;
    // Values other than zero, to show that a failed GetZRange still overwrites both.
    double lo = 7.0, hi = 8.0;
    EXPECT_FALSE(g.GetZRange(lo, hi));
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 0.0);
    EXPECT_TRUE(g.BoundingBox2D().IsInvalid());

    g.AddTail(Square(0, 0, 10, -2.0).release());
    g.AddTail(Polyline({{20, 5, 1}, {25, 5, 3}}).release());
    auto curve = std::make_unique<zdContour>(-1, 0.001);
    Append(*curve, std::make_unique<zdBezierSpan>(gePoint3(0, 20, 0), gePoint3(3, 20, 0), gePoint2(1, 21),
                                                  gePoint2(2, 21)));
    EXPECT_FALSE(g.ContainsBeziers());
    g.AddTail(curve.release());
    EXPECT_TRUE(g.ContainsBeziers());
    EXPECT_EQ(g.ClosedCount(), 1);
    EXPECT_EQ(g.OpenCount(), 2);
    const geBox2 box = g.BoundingBox2D();
    EXPECT_EQ(box.min, gePoint2(0, 0));
    EXPECT_EQ(box.max.x, 25.0);
    // The curve's control points lie 1 above its ends, so it peaks at 20 + 3/4 = 20.75. A box made
    // from the end points alone would stop at 20.
    EXPECT_GT(box.max.y, 20.5);
    geBox2 extended(gePoint2(-5, -5), gePoint2(-4, -4));
    g.ExtendBoundingBox2D(extended);
    // Extending keeps what the box held: the minimum is its own, the maximum the group's.
    EXPECT_EQ(extended.min, gePoint2(-5, -5));
    EXPECT_EQ(extended.max, box.max);
    const geBox3 box3 = g.BoundingBox3D();
    EXPECT_EQ(box3.min.z, -2.0);
    EXPECT_EQ(box3.max.z, 3.0);
    EXPECT_TRUE(g.GetZRange(lo, hi));
    EXPECT_EQ(lo, -2.0);
    EXPECT_EQ(hi, 3.0);
    EXPECT_NEAR(g.GetLength(), 40.0 + 5.0 + g.GetTail()->Length(), 1e-9);
}

// ---- Operations on every contour ------------------------------------------------------------

TEST(zdContourGroup, TransformStopsAtTheFirstContourThatFails) {
    zdContourGroup g;
    g.AddTail(Line2(0, 0, 1, 0).release());
    g.AddTail(Line2(0, 1, 1, 1).release());
    auto stuck = std::make_unique<zdContour>(-1, 0.001);
    Append(*stuck, std::make_unique<StuckLineSpan>(gePoint3(0, 2, 0), gePoint3(1, 2, 0)));
    g.AddTail(stuck.release());
    g.AddTail(Line2(0, 3, 1, 3).release());
    // The third contour fails. The two before it stay moved and the one after it is not touched,
    // so after a false result the group is only partly transformed.
    EXPECT_FALSE(g.Transform(TranslationMatrix2D(geVector2(10, 0))));
    const auto members = Members(g);
    EXPECT_EQ(members[0]->StartPoint2D(), gePoint2(10, 0));
    EXPECT_EQ(members[1]->StartPoint2D(), gePoint2(10, 1));
    EXPECT_EQ(members[3]->StartPoint2D(), gePoint2(0, 3));

    zdContourGroup fine;
    fine.AddTail(Square(0, 0, 1).release());
    EXPECT_TRUE(fine.Transform(TranslationMatrix2D(geVector2(1, 1))));
    EXPECT_EQ(fine.BoundingBox2D().min, gePoint2(1, 1));
}

TEST(zdContourGroup, HeightsDirectionAndTolerance) {
    zdContourGroup g;
    g.AddTail(Square(0, 0, 1, 1.0).release());
    g.AddTail(Line2(5, 5, 6, 5).release());
    // The square goes from 1 to 3 and the line from 0 to 2, so the range is 2 to 3.
    g.OffsetInZ(2.0);
    double lo = 0.0, hi = 0.0;
    g.GetZRange(lo, hi);
    EXPECT_EQ(lo, 2.0);
    EXPECT_EQ(hi, 3.0);
    g.SetZHeight(-1.0);
    g.GetZRange(lo, hi);
    EXPECT_EQ(lo, -1.0);
    EXPECT_EQ(hi, -1.0);
    EXPECT_TRUE(g.GetHead()->IsAntiClockwise());
    g.Reverse();
    EXPECT_TRUE(g.GetHead()->IsClockwise());
    EXPECT_EQ(g.GetTail()->StartPoint2D(), gePoint2(6, 5));
    // Zero is ignored, so the contours keep their 0.001.
    g.SetTolerance(0.0);
    EXPECT_EQ(g.GetHead()->Tolerance(), 0.001);
    g.SetTolerance(0.25);
    EXPECT_EQ(g.GetHead()->Tolerance(), 0.25);
    EXPECT_EQ(g.GetTail()->Tolerance(), 0.25);
}

TEST(zdContourGroup, SmashFlattensBeziersAndArcsAsAsked) {
    auto make = [] {
        auto g = std::make_unique<zdContourGroup>();
        g->AddTail(zdContour::CreateCircle(0, 0, 5, 0.01, 0).release());
        auto mixed = std::make_unique<zdContour>(-1, 0.01);
        Append(*mixed, Arc({10, 0, 0}, {12, 0, 0}, 0.5));
        Append(*mixed, std::make_unique<zdBezierSpan>(gePoint3(12, 0, 0), gePoint3(15, 0, 0), gePoint2(13, 2),
                                                      gePoint2(14, 2)));
        g->AddTail(mixed.release());
        return g;
    };
    auto keep = make();
    EXPECT_FALSE(keep->Smash(0.0, true));
    // Beziers are flattened either way; the second argument decides whether arcs are kept.
    EXPECT_TRUE(keep->Smash(0.01, true));
    EXPECT_TRUE(keep->GetHead()->ContainsArcs());
    EXPECT_TRUE(keep->GetTail()->ContainsArcs());
    EXPECT_FALSE(keep->ContainsBeziers());

    auto all = make();
    EXPECT_TRUE(all->Smash(0.01, false));
    EXPECT_FALSE(all->GetHead()->ContainsArcs());
    EXPECT_FALSE(all->GetTail()->ContainsArcs());
    EXPECT_FALSE(all->ContainsBeziers());
}

TEST(zdContourGroup, CloseEndsAndOrderIndices) {
    zdContourGroup g;
    // The last point stops 0.0005 short of the first, which leaves the contour open until
    // CloseEnds runs.
    auto almost = Polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0.0005, 0}});
    EXPECT_FALSE(almost->IsClosed());
    zdContour* a = almost.release();
    zdContour* b = Square(20, 0, 1).release();
    zdContour* c = Square(30, 0, 1).release();
    g.AddTail(a);
    g.AddTail(b);
    g.AddTail(c);
    g.CloseEnds();
    EXPECT_TRUE(a->IsClosed());

    g.NumberContours();
    EXPECT_EQ(a->OrderIndex(), 0);
    EXPECT_EQ(c->OrderIndex(), 2);
    std::unique_ptr<zdContour> head(g.RemoveHead());
    // Moves the first contour to the end without touching its number, so sorting has something to
    // undo.
    g.AddTail(head.release());
    EXPECT_EQ(Members(g), (std::vector<const zdContour*>{b, c, a}));
    g.SortByOrderIndex();
    EXPECT_EQ(Members(g), (std::vector<const zdContour*>{a, b, c}));
}

TEST(zdContourGroup, MakeOffsetsSquareTreatsContoursWithArcs) {
    zdContourGroup g;
    auto rounded = std::make_unique<zdContour>(-1, 0.001);
    // An outward offset of the square 0..10 by 2 with its corner arcs.
    ASSERT_TRUE(rounded->AddLine(gePoint3(0, -2, 0), gePoint3(10, -2, 0), zdSpanType::NormalLine));
    ASSERT_TRUE(rounded->ArcTo(gePoint3(12, 0, 0), kZdQuarterCircleBulge));
    ASSERT_TRUE(rounded->LineTo(gePoint3(12, 10, 0)));
    ASSERT_TRUE(rounded->ArcTo(gePoint3(10, 12, 0), kZdQuarterCircleBulge));
    ASSERT_TRUE(rounded->LineTo(gePoint3(0, 12, 0)));
    ASSERT_TRUE(rounded->ArcTo(gePoint3(-2, 10, 0), kZdQuarterCircleBulge));
    ASSERT_TRUE(rounded->LineTo(gePoint3(-2, 0, 0)));
    ASSERT_TRUE(rounded->ArcTo(gePoint3(0, -2, 0), kZdQuarterCircleBulge));
    g.AddTail(rounded.release());
    g.AddTail(Square(50, 50, 1).release());
    EXPECT_TRUE(g.MakeOffsetsSquare(2.0, true, 1.0));
    EXPECT_FALSE(g.GetHead()->ContainsArcs());
    // With the corners made square the outline runs from -2 to 12 both ways: 14 * 14 = 196.
    EXPECT_NEAR(g.GetHead()->Area(), 196.0, 1e-9);
    // It has no arcs and keeps its four lines.
    EXPECT_EQ(g.GetTail()->Count(), 4);
}

TEST(zdContourGroup, RemoveDegenerateSpans) {
    zdContourGroup g;
    auto c = Polyline({{0, 0, 0}, {5, 0, 0}, {5, 0, 0}, {5, 5, 0}});
    zdContour* raw = c.get();
    Append(*c, Line({5, 5, 0}, {5, 5 + 1e-12, 0}));
    Append(*c, Line({5, 5 + 1e-12, 0}, {0, 5, 0}));
    g.AddTail(c.release());
    // Counted after building, so the check depends only on what the call takes away.
    const int before = raw->Count();
    g.RemoveDegenerateSpans();
    EXPECT_EQ(raw->Count(), before - 1);
}

// ---- Removal --------------------------------------------------------------------------------

TEST(zdContourGroup, DeleteOpenVectorsKeepsOnlyClosedContoursWithArea) {
    zdContourGroup g;
    // Sides chosen by area: 5e-10 is too little and 2e-9 is enough, so the limit lies between
    // them. The open line added last goes as well.
    const double side5 = std::sqrt(5e-10);
    const double side2 = std::sqrt(2e-9);
    zdContour* kept = Square(0, 0, side2, 0.0, 1e-9).release();
    g.AddTail(Square(0, 0, side5, 0.0, 1e-9).release());
    g.AddTail(kept);
    g.AddTail(Line2(0, 0, 1, 1).release());
    EXPECT_EQ(g.DeleteOpenVectors(), 2);
    ASSERT_EQ(g.Count(), 1);
    EXPECT_EQ(g.GetHead(), kept);
}

TEST(zdContourGroup, TidyFlatAreaOffsetsAndNegligibleContours) {
    zdContourGroup g;
    g.AddTail(FlatAreaOffset().release());
    g.AddTail(MarkersOnly().release());
    EXPECT_EQ(g.TidyFlatAreaOffsets(1.0), 1);
    ASSERT_EQ(g.Count(), 1);
    EXPECT_EQ(g.GetHead()->Count(), 6);
    EXPECT_TRUE(g.GetHead()->ContainsArcs());

    auto marker = std::make_unique<zdContour>(-1, 0.001);
    // Each line is 1 long against a tolerance of 0.001, so shortness is not the only ground on
    // which a contour counts as negligible.
    Append(*marker, Line({0, 0, 0}, {1, 0, 0}));
    Append(*marker, Line({1, 0, 0}, {2, 0, 0}, zdSpanType::TempLine2));
    Append(*marker, Line({2, 0, 0}, {3, 0, 0}, zdSpanType::TempLine3));
    Append(*marker, Line({3, 0, 0}, {4, 0, 0}, zdSpanType::LeadOutLine));
    g.AddTail(marker.release());
    EXPECT_EQ(g.DeleteNegligibleContours(), 1);
    EXPECT_EQ(g.Count(), 1);
}

TEST(zdContourGroup, LiftZeroHeightSpansRemovesWhatBecomesEmpty) {
    zdContourGroup g;
    g.AddTail(Square(0, 0, 5, 0.0).release());
    // Only the middle line has both ends at height 0. Lifting it takes the contour from 3 spans to
    // 5, while the square lies wholly at 0, ends up empty and is removed.
    zdContour* open = Polyline({{0, 0, 1}, {1, 0, 0}, {2, 0, 0}, {3, 0, 1}}).release();
    g.AddTail(open);
    EXPECT_TRUE(g.LiftZeroHeightSpans(2.0));
    ASSERT_EQ(g.Count(), 1);
    EXPECT_EQ(g.GetHead(), open);
    EXPECT_EQ(open->Count(), 5);
}

// Direction and starting corner do not matter for the closed squares, but a line drawn the other
// way counts as different. In each pair that does match, the first added is the one kept.
TEST(zdContourGroup, RemoveDuplicates) {
    struct Case {
        const char* name;
        // Function pointers rather than contours, so the table stays const and each row builds
        // fresh objects for a group that will own them.
        std::unique_ptr<zdContour> (*first)();
        std::unique_ptr<zdContour> (*second)();
        int removed;
    };
    const Case cases[] = {
        {"identical squares", [] { return Square(0, 0, 10); }, [] { return Square(0, 0, 10); }, 1},
        {"reversed square", [] { return Square(0, 0, 10); },
         [] {
             auto c = Square(0, 0, 10);
             c->Reverse();
             return c;
         },
         1},
        {"square started at another corner", [] { return Square(0, 0, 10); },
         [] {
             return Polyline({{10, 10, 0}, {0, 10, 0}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
         },
         1},
        // Of near copies the one whose lowest point lies nearest the far corner is kept.
        {"square within the tolerance", [] { return Square(0.01, 0.01, 10); },
         [] { return Square(0, 0, 10); }, 1},
        {"squares apart", [] { return Square(0, 0, 10); }, [] { return Square(1, 0, 10); }, 0},
        {"same line, same direction", [] { return Line2(0, 0, 10, 0); }, [] { return Line2(0, 0, 10, 0); },
         1},
        {"same point",
         [] {
             auto c = std::make_unique<zdContour>();
             c->AppendPoint(4, 4);
             return c;
         },
         [] {
             auto c = std::make_unique<zdContour>();
             c->AppendPoint(4, 4);
             return c;
         },
         1},
        {"same line, opposite directions", [] { return Line2(0, 0, 10, 0); },
         [] { return Line2(10, 0, 0, 0); }, 0},
        // Same lowest point, box and centre of gravity, but notches make a different shape.
        {"notched square", [] { return Square(0, 0, 10); },
         [] {
             // Four notches of 2 by 1 lengthen the outline from 40 to 48 and cut the area from 100
             // to 92.
             return Polyline({{0, 0, 0},  {4, 0, 0}, {4, 1, 0},  {6, 1, 0},  {6, 0, 0},   {10, 0, 0},
                              {10, 4, 0}, {9, 4, 0}, {9, 6, 0},  {10, 6, 0}, {10, 10, 0}, {6, 10, 0},
                              {6, 9, 0},  {4, 9, 0}, {4, 10, 0}, {0, 10, 0}, {0, 6, 0},   {1, 6, 0},
                              {1, 4, 0},  {0, 4, 0}, {0, 0, 0}});
         },
         0},
        // Same lowest point, box, centre and length: corner notches at opposite corners keep the
        // perimeter and take area.
        {"same perimeter, other area", [] { return Square(0, 0, 10); },
         [] {
             // Both outlines measure 40, but two corner cuts of 2 by 2 bring the area from 100
             // down to 92.
             return Polyline({{0, 0, 0},
                              {8, 0, 0},
                              {8, 2, 0},
                              {10, 2, 0},
                              {10, 10, 0},
                              {2, 10, 0},
                              {2, 8, 0},
                              {0, 8, 0},
                              {0, 0, 0}});
         },
         0},
    };
    for (const Case& k : cases) {
        zdContourGroup g;
        zdContour* first = k.first().release();
        g.AddTail(first);
        g.AddTail(k.second().release());
        // A shift of 0.01 is within 0.05 and one of 1 is not.
        EXPECT_EQ(g.RemoveDuplicates(0.05), k.removed) << k.name;
        EXPECT_EQ(g.Count(), 2 - k.removed) << k.name;
        if (k.removed == 1) {
            EXPECT_EQ(g.GetHead(), first) << k.name;
        }
    }
    zdContourGroup one;
    one.AddTail(Square(0, 0, 1).release());
    EXPECT_EQ(one.RemoveDuplicates(0.05), 0);
}

TEST(zdContourGroup, RemoveDuplicatesSkipsContoursThatAreNotNumbers) {
    zdContourGroup g;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto broken = [&](double x) {
        auto c = std::make_unique<zdContour>(-1, 0.001);
        // Ordered comparisons with NaN are false, which can upset a sort or search over such
        // contours. One broken contour stands before the squares and one between them, and the
        // equal squares must still be found.
        Append(*c, Line({nan, x, 0}, {x, nan, 0}));
        return c.release();
    };
    g.AddTail(broken(1));
    g.AddTail(Square(0, 0, 10).release());
    g.AddTail(broken(2));
    g.AddTail(Square(0, 0, 10).release());
    EXPECT_EQ(g.RemoveDuplicates(0.05), 1);
    EXPECT_EQ(g.Count(), 3);
}

TEST(zdContourGroup, RemoveDuplicatesKeepsTheFirstOfThreeCopies) {
    zdContourGroup g;
    g.AddTail(Square(0, 0, 10).release());
    g.AddTail(Square(5, 5, 1).release());
    g.AddTail(Square(0, 0, 10).release());
    g.AddTail(Square(0, 0, 10).release());
    // The copies need not be neighbours: the small square stands between the first and the second,
    // and two of the four contours go.
    EXPECT_EQ(g.RemoveDuplicates(0.05), 2);
    EXPECT_EQ(g.Count(), 2);
}

// ---- Const access and typed hand-offs ---------------------------------------------------------

// A const group hands out const contours only.
static_assert(std::is_same_v<decltype(std::declval<const zdContourGroup&>().GetHead()), const zdContour*>);
static_assert(std::is_same_v<decltype(std::declval<const zdContourGroup&>().GetTail()), const zdContour*>);
static_assert(std::is_same_v<decltype(std::declval<const zdContourGroup&>().GetAt(zdContourPosition())),
                             const zdContour*>);
// GetNext moves the position it is given, so it needs a non-const reference here, while GetAt
// takes a temporary.
static_assert(std::is_same_v<
              decltype(std::declval<const zdContourGroup&>().GetNext(std::declval<zdContourPosition&>())),
              const zdContour*>);
static_assert(
    std::is_same_v<decltype(*std::declval<const zdContourGroup&>().Contours().begin()), const zdContour*>);

TEST(zdContourGroup, SquaresScaledThroughTheGroupAnswerTheNewArea) {
    zdContourGroup g;
    g.AddTail(Square(0, 0, 1));
    g.AddTail(Square(5, 0, 1));
    const zdContourGroup& view = g;
    for (const zdContour* c : view.Contours())
        ASSERT_DOUBLE_EQ(c->GetSignedArea(), 1.0); // cached from here on
    // Doubling both sides makes each area 4, and an answer of 1 would mean the stored area
    // outlived the change. The right edge of the second square goes from 6 to 12.
    ASSERT_TRUE(g.Transform(ScalingMatrix2D(geVector2(2.0, 2.0))));
    for (const zdContour* c : view.Contours())
        EXPECT_DOUBLE_EQ(c->GetSignedArea(), 4.0);
    EXPECT_DOUBLE_EQ(view.BoundingBox2D().max.x, 12.0);
}

TEST_F(zdContourGroupOwnership, AnOwningGroupTakesAndGivesBackUniquePointers) {
    {
        zdContourGroup g;
        std::unique_ptr<zdContour> a(Counted(Square(0, 0, 1)));
        // Kept for the comparison below, since a is null once the group has taken the contour.
        const zdContour* address = a.get();
        EXPECT_TRUE(g.AddTail(std::move(a)));
        EXPECT_EQ(a, nullptr);
        EXPECT_TRUE(g.AddHead(std::unique_ptr<zdContour>(Counted(Square(2, 0, 1)))));
        std::unique_ptr<zdContour> empty(new CountedContour);
        EXPECT_TRUE(g.AddTail(std::move(empty)));
        EXPECT_EQ(CountedContour::s_deaths, 1); // an empty contour is never linked
        ASSERT_EQ(g.Count(), 2);

        std::unique_ptr<zdContour> tail = g.TakeTail();
        EXPECT_EQ(tail.get(), address);
        std::unique_ptr<zdContour> head = g.TakeHead();
        ASSERT_NE(head, nullptr);
        EXPECT_TRUE(g.IsEmpty());
        EXPECT_EQ(g.TakeHead(), nullptr);
        EXPECT_EQ(g.TakeOwned(zdContourPosition()), nullptr);
        // Handed back and put in again: one owner at every step, so one death each.
        EXPECT_TRUE(g.AddTail(std::move(head)));
        EXPECT_EQ(CountedContour::s_deaths, 1);
        EXPECT_TRUE(g.AddTail(std::unique_ptr<zdContour>(Counted(Square(4, 0, 1)))));
        // DiscardAt deletes in place what the group owns, unlike TakeTail, which hands it out.
        g.DiscardAt(g.GetTailPosition());
        EXPECT_EQ(CountedContour::s_deaths, 2);
    }
    // The group deleted the one it held; `tail` the one it was given back.
    EXPECT_EQ(CountedContour::s_deaths, 4);
}

TEST_F(zdContourGroupOwnership, AViewingGroupRefusesOwningHandOffsAndNeverDeletes) {
    auto owned = std::unique_ptr<zdContour>(Counted(Square(0, 0, 1)));
    auto kept = std::unique_ptr<zdContour>(Counted(Square(2, 0, 1)));
    {
        zdContourGroup view(false);
        // Taking a contour would leave it with no owner once the view goes: refused, kept.
        EXPECT_FALSE(view.AddTail(std::move(owned)));
        // owned can be moved from again because the refused call above left it holding its
        // contour.
        EXPECT_FALSE(view.AddHead(std::move(owned)));
        ASSERT_NE(owned, nullptr);
        view.AddTail(kept.get());
        view.AddTail(owned.get());
        // Handing one out would give the caller a contour someone else deletes: refused, linked.
        EXPECT_EQ(view.TakeHead(), nullptr);
        EXPECT_EQ(view.TakeTail(), nullptr);
        EXPECT_EQ(view.TakeOwned(view.GetHeadPosition()), nullptr);
        EXPECT_EQ(view.Count(), 2);
        // On a view this only unlinks, so the next contour becomes the head and nothing is
        // deleted.
        view.DiscardAt(view.GetHeadPosition());
        EXPECT_EQ(view.GetHead(), owned.get());
    }
    EXPECT_EQ(CountedContour::s_deaths, 0);
    owned.reset();
    kept.reset();
    EXPECT_EQ(CountedContour::s_deaths, 2);
}

} // namespace zdContourGroupTest
