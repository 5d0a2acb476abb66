/*
 * Checks that loose contour pieces, given in any order and direction, are joined end to end into
 * closed and open contours. Each test adds pieces to a rejoiner, which takes ownership of them,
 * calls Rejoin with the join tolerance and then reads the closed, open and point groups. The small
 * tests each settle one joining rule, such as reversal, direction, temporary lines or stray
 * points. The last test cuts whole shapes into jittered pieces, shuffles them and requires the
 * shapes back, with spans and length accounted for.
 */
#include "geometry/zdContourRejoiner.h"
#include "ContourTestSupport.h"
#include "ContourTreeTestSupport.h"
#include "geometry/zdUuidRecorder.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace zdContourRejoinerTest {

using namespace treetest;

namespace {

// The widest gap Rejoin may bridge in these tests. The jitter, the near and far gaps and the
// length allowance are all chosen against it, so changing it means checking those numbers again.
constexpr double kJoinTol = 0.01;

// Makes an open contour of one line at z = 0. A refused line is reported as a test failure, but
// the contour is still returned, so the caller's test carries on.
std::unique_ptr<zdContour> Segment(double x0, double y0, double x1, double y1,
                                   zdSpanType kind = zdSpanType::NormalLine) {
    auto c = std::make_unique<zdContour>(-1, kTol);
    EXPECT_TRUE(c->AddLine(gePoint3(x0, y0, 0), gePoint3(x1, y1, 0), kind));
    return c;
}

std::unique_ptr<zdContour> Point(double x, double y) {
    auto c = std::make_unique<zdContour>(-1, kTol);
    EXPECT_TRUE(c->AppendPoint(x, y));
    return c;
}

// Stands in for the recorder passed to Rejoin and keeps each uuid it is given, so a test can count
// the joins.
class RecordingGroup : public zdUuidRecorder {
public:
    std::vector<UUID> uuids;
    void AddUuid(const UUID& uuid) override { uuids.push_back(uuid); }
};

TEST(zdContourRejoiner, SquareOfLinesInAnyOrderAndDirectionCloses) {
    // The fixed seed repeats the same sequence of shuffles and reversals on every run, so a
    // failing trial number can be reproduced.
    std::mt19937 random(5);
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<std::unique_ptr<zdContour>> sides;
        sides.push_back(Segment(0, 0, 10, 0));
        sides.push_back(Segment(10, 0, 10, 10));
        sides.push_back(Segment(10, 10, 0, 10));
        sides.push_back(Segment(0, 10, 0, 0));
        std::shuffle(sides.begin(), sides.end(), random);
        zdContourRejoiner rejoiner;
        for (auto& side : sides) {
            // About half of the sides are turned round, so most trials can close only if Rejoin
            // reverses pieces itself, which its second argument allows.
            if (random() % 2)
                side->Reverse();
            ASSERT_TRUE(rejoiner.AddContour(std::move(side)));
        }
        ASSERT_TRUE(rejoiner.Rejoin(kJoinTol, true, nullptr, false));
        ASSERT_EQ(rejoiner.GetClosedCount(), 1) << "trial " << trial;
        EXPECT_EQ(rejoiner.GetOpenCount(), 0);
        const zdContour* square = rejoiner.ClosedGroup().GetHead();
        // Joining keeps the four lines as separate spans and adds none for the corners.
        EXPECT_EQ(square->Count(), 4);
        EXPECT_NEAR(square->Area(), 100.0, 1e-9);
        EXPECT_NEAR(square->Length(), 40.0, 1e-9);
    }
}

TEST(zdContourRejoiner, WithoutSameEndsPiecesNeedingReversalStaySeparate) {
    zdContourRejoiner rejoiner;
    rejoiner.AddContour(Segment(0, 0, 10, 0));
    rejoiner.AddContour(Segment(10, 0, 10, 10));
    rejoiner.AddContour(Segment(0, 10, 10, 10)); // runs against the others
    rejoiner.AddContour(Segment(0, 10, 0, 0));
    // The other three sides chain from (0, 10) through (0, 0) and (10, 0) to (10, 10). The odd
    // side also starts at (0, 10) and ends at (10, 10), so start meets start and end meets end.
    // With same-end joins off, it stays alone, giving span counts of 3 and 1.
    ASSERT_TRUE(rejoiner.Rejoin(kJoinTol, false, nullptr, false));
    EXPECT_EQ(rejoiner.GetClosedCount(), 0);
    ASSERT_EQ(rejoiner.GetOpenCount(), 2);
    std::vector<int> counts;
    for (const zdContour* c : rejoiner.OpenGroup().Contours())
        counts.push_back(c->Count());
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<int>{1, 3}));
}

TEST(zdContourRejoiner, DirectionTest) {
    struct Row {
        const char* name;
        double x1, y1; // the second piece runs from (10, 0) to here
        bool skipDirectionTest;
        int expectedPieces;
    } rows[] = {
        {"right angle", 10, 5, false, 1},
        {"straight on", 20, 0, false, 1},
        {"turns back", 3, 0, false, 2},
        {"turns back, test skipped", 3, 0, true, 1},
    };
    for (const Row& row : rows) {
        zdContourRejoiner rejoiner;
        rejoiner.AddContour(Segment(0, 0, 10, 0));
        rejoiner.AddContour(Segment(10, 0, row.x1, row.y1));
        // The first piece arrives at (10, 0) heading along +x. Running on to (10, 5) or (20, 0) is
        // accepted, but (3, 0) doubles back over the first piece and joins only when the direction
        // test is skipped.
        ASSERT_TRUE(rejoiner.Rejoin(kJoinTol, true, nullptr, row.skipDirectionTest));
        EXPECT_EQ(rejoiner.GetOpenCount(), row.expectedPieces) << row.name;
    }
}

TEST(zdContourRejoiner, TemporaryLinesPairOnlyWithEachOther) {
    for (zdSpanType next : {zdSpanType::NormalLine, zdSpanType::TempLine2}) {
        zdContourRejoiner rejoiner;
        rejoiner.AddContour(Segment(0, 0, 10, 0, zdSpanType::TempLine3));
        rejoiner.AddContour(Segment(10, 0, 10, 10, next));
        ASSERT_TRUE(rejoiner.Rejoin(kJoinTol, true, nullptr, false));
        // TempLine3 joins TempLine2, so the two kinds need not be equal, but it stays apart from a
        // normal line although the ends coincide.
        EXPECT_EQ(rejoiner.GetOpenCount(), next == zdSpanType::TempLine2 ? 1 : 2) << int(next);
    }
}

TEST(zdContourRejoiner, StrayPointsAreDroppedLonePointsKept) {
    zdContourRejoiner rejoiner;
    rejoiner.AddContour(Segment(0, 0, 10, 0));
    // Lies 0.0005 from the end of the first segment, well within the join tolerance, so it is
    // absorbed. The point at (50, 50) is near nothing and survives.
    rejoiner.AddContour(Point(10, 0.0005));
    rejoiner.AddContour(Point(50, 50));
    rejoiner.AddContour(Segment(20, 0, 30, 0));
    ASSERT_TRUE(rejoiner.Rejoin(kJoinTol, true, nullptr, false));
    EXPECT_EQ(rejoiner.GetOpenCount(), 2);
    ASSERT_EQ(rejoiner.GetPointCount(), 1);
    // Detaching hands over the whole group, so the second call below has nothing left to give.
    auto points = rejoiner.DetachPoints();
    ASSERT_TRUE(points);
    EXPECT_EQ(points->GetHead()->StartPoint2D(), gePoint2(50, 50));
    EXPECT_FALSE(rejoiner.DetachPoints());

    zdContourRejoiner lone;
    // A point as the only input must still be sorted into the point group and not be left among
    // the open contours.
    lone.AddContour(Point(1, 1));
    ASSERT_TRUE(lone.Rejoin(kJoinTol, true, nullptr, false));
    EXPECT_EQ(lone.GetPointCount(), 1);
    EXPECT_EQ(lone.GetOpenCount(), 0);
}

TEST(zdContourRejoiner, ASingleOpenContourClosesWithinTheTolerance) {
    // One gap is half the join tolerance and the other twice it. With a single contour there is no
    // partner, so only its own two ends can meet.
    for (double gap : {0.005, 0.02}) {
        auto c = std::make_unique<zdContour>(-1, kTol);
        ASSERT_TRUE(c->AddLine(gePoint2(0, 0), gePoint2(10, 0)));
        ASSERT_TRUE(c->LineTo(gePoint2(10, 10)));
        ASSERT_TRUE(c->LineTo(gePoint2(0, gap)));
        zdContourRejoiner rejoiner;
        rejoiner.AddContour(std::move(c));
        ASSERT_TRUE(rejoiner.Rejoin(kJoinTol, true, nullptr, false));
        EXPECT_EQ(rejoiner.GetClosedCount(), gap < kJoinTol ? 1 : 0) << gap;
        EXPECT_EQ(rejoiner.GetOpenCount(), gap < kJoinTol ? 0 : 1) << gap;
    }
}

TEST(zdContourRejoiner, AddingAndDetaching) {
    zdContourRejoiner rejoiner;
    EXPECT_FALSE(rejoiner.AddContour(nullptr));
    // An empty contour is accepted but appears in none of the counts below; only null is refused.
    EXPECT_TRUE(rejoiner.AddContour(std::make_unique<zdContour>(kTol)));
    EXPECT_TRUE(rejoiner.AddContour(Rect(0, 0, 1, 1)));
    EXPECT_TRUE(rejoiner.AddContour(Segment(5, 5, 6, 6)));
    EXPECT_TRUE(rejoiner.AddContour(Point(9, 9)));
    EXPECT_EQ(rejoiner.GetClosedCount(), 1);
    // Before Rejoin runs, a lone point still counts as open, so the segment and the point make 2.
    EXPECT_EQ(rejoiner.GetOpenCount(), 2);
    // The result can be taken without calling Rejoin. Closed contours come first in it, and the
    // rejoiner is left empty.
    auto result = rejoiner.DetachResult();
    ASSERT_EQ(result->Count(), 3);
    EXPECT_TRUE(result->GetHead()->IsClosed());
    EXPECT_EQ(rejoiner.GetOpenCount() + rejoiner.GetClosedCount(), 0);
}

// ---- Pieces of whole shapes ----------------------------------------------------------------

std::vector<std::unique_ptr<zdContour>> Shapes() {
    // The shapes stand side by side along x, so the shuffled test can tell them apart by their
    // left edges. Only the first contour of each letter is used.
    std::vector<std::unique_ptr<zdContour>> shapes;
    shapes.push_back(Rect(0, 0, 10, 10));
    shapes.push_back(Circle(30, 5, 5));
    auto b = LetterB(50, 0);
    shapes.push_back(std::move(b.front()));
    shapes.push_back(Loop({{70, 0}, {80, 0}, {75, 8}}));
    auto eight = Letter8(90, 0);
    shapes.push_back(std::move(eight.front()));
    return shapes;
}

// Cuts the contour into runs of 1 to 3 spans whose ends are moved apart by up to `jitter`.
std::vector<std::unique_ptr<zdContour>> Cut(const zdContour& shape, double jitter, std::mt19937& random) {
    // Works on clones, because the ends are moved below and the caller still compares its results
    // with the untouched shape.
    std::vector<std::unique_ptr<zdSpan>> spans;
    shape.ForEachSpan([&](const zdSpan& s) { spans.push_back(s.Clone()); });
    std::uniform_real_distribution<double> offset(-jitter, jitter);
    const auto shake = [&](const gePoint3& p) {
        return gePoint3(p.x + offset(random), p.y + offset(random), p.z);
    };
    std::vector<std::unique_ptr<zdContour>> pieces;
    size_t i = 0;
    while (i < spans.size()) {
        // The run is clipped to what is left: with 2 spans remaining and a draw of 3, n is 2.
        const size_t n = std::min(spans.size() - i, size_t(1 + random() % 3));
        auto piece = std::make_unique<zdContour>(-1, shape.Tolerance());
        // Only the outer ends of the run move. The nodes inside it keep their exact match, so the
        // spans still chain when appended. For a run of one span, both changes fall on that span.
        spans[i]->SetStartPoint3D(shake(spans[i]->StartPoint3D()));
        spans[i + n - 1]->SetEndPoint3D(shake(spans[i + n - 1]->EndPoint3D()));
        for (size_t k = i; k < i + n; ++k)
            EXPECT_TRUE(piece->AppendSpan(std::move(spans[k])));
        GUID id;
        utUuidCreate(&id);
        piece->SetUuid(id);
        pieces.push_back(std::move(piece));
        i += n;
    }
    return pieces;
}

TEST(zdContourRejoiner, ShuffledPiecesOfShapesComeBackWhole) {
    const std::vector<std::unique_ptr<zdContour>> shapes = Shapes();
    std::mt19937 random(17);
    for (int trial = 0; trial < 10; ++trial) {
        std::vector<std::unique_ptr<zdContour>> pieces;
        for (const auto& shape : shapes) {
            // Each coordinate moves by up to 0.003, so an end moves by at most 0.0042 and two ends
            // that used to meet part by at most 0.0085. That stays under the join tolerance of
            // 0.01; a jitter factor above about 0.35 could break it.
            for (auto& piece : Cut(*shape, 0.3 * kJoinTol, random))
                pieces.push_back(std::move(piece));
        }
        // Two pieces that meet nothing.
        pieces.push_back(Segment(200, 0, 210, 0));
        pieces.push_back(Segment(200, 5, 205, 9));
        std::shuffle(pieces.begin(), pieces.end(), random);
        int spans = 0;
        double length = 0.0;
        zdContourRejoiner rejoiner;
        for (auto& piece : pieces) {
            if (random() % 2)
                piece->Reverse();
            // Totals have to be taken before the piece is moved into the rejoiner.
            spans += piece->Count();
            length += piece->Length();
            ASSERT_TRUE(rejoiner.AddContour(std::move(piece)));
        }
        RecordingGroup joined;
        ASSERT_TRUE(rejoiner.Rejoin(kJoinTol, true, &joined, false));
        ASSERT_EQ(rejoiner.GetClosedCount(), int(shapes.size())) << "trial " << trial;
        EXPECT_EQ(rejoiner.GetOpenCount(), 2);
        // A shape cut into k pieces takes k - 1 joins, and the two strays take none. With 5 shapes
        // and 14 pieces that makes 14 - 5 - 2 = 7 uuids; closing the last gap of a loop records
        // nothing.
        EXPECT_EQ(int(joined.uuids.size()), int(pieces.size()) - int(shapes.size()) - 2);

        auto result = rejoiner.DetachResult();
        int spansAfter = 0;
        double lengthAfter = 0.0;
        for (const zdContour* c : result->Contours()) {
            spansAfter += c->Count();
            lengthAfter += c->Length();
            ExpectChained(*c);
        }
        // Gaps must be closed without adding spans, so the count is exact, while the length may
        // shift a little at each joint and is allowed one join tolerance per piece.
        EXPECT_EQ(spansAfter, spans);
        EXPECT_NEAR(lengthAfter, length, double(pieces.size()) * kJoinTol);
        // Each closed contour is one of the shapes: same span count, area and box.
        std::vector<bool> matched(shapes.size(), false);
        for (const zdContour* c : result->Contours()) {
            if (!c->IsClosed())
                continue;
            for (size_t s = 0; s < shapes.size(); ++s) {
                const geBox2 a = c->BoundingBox2D(), b = shapes[s]->BoundingBox2D();
                // The left and top edges identify the shape. The matched flag stops two results
                // from claiming the same one, so the final count proves that each shape came back.
                if (matched[s] || std::fabs(a.min.x - b.min.x) > kJoinTol ||
                    std::fabs(a.max.y - b.max.y) > kJoinTol)
                    continue;
                matched[s] = true;
                EXPECT_EQ(c->Count(), shapes[s]->Count());
                EXPECT_NEAR(c->Area(), shapes[s]->Area(), 0.05);
                break;
            }
        }
        EXPECT_EQ(std::count(matched.begin(), matched.end(), true), long(shapes.size()));
    }
}

} // namespace

} // namespace zdContourRejoinerTest
