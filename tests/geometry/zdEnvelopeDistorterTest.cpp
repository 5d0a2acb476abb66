/*
 * Builds envelopes from a box, from a boundary contour with four corner indices, or from archive
 * bytes, and checks where points of the unit square land. The corner indices cut the boundary into
 * bottom, right, top and left edges, each held as a sampled edge curve that the mapping follows.
 * If those curves cannot be made, the constructors and SetBoundary leave no boundary, while
 * loading throws. Callers therefore check GetBoundary before they rely on MapUV. The archive tests
 * compare stored bytes with a hand-built form and then vary that form to provoke errors.
 */
#include "geometry/zdEnvelopeDistorter.h"
#include "ContourTestSupport.h"
#include "geometry/zdArcSpan.h"
#include "platform/Archive.h"
#include "support/ByteFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zdEnvelopeDistorterTest {

namespace {

// Doubles as stored, lowest byte first: 5.0 is 0x4014000000000000, so its bytes end in 1440.
const char* const D0 = "0000000000000000";
const char* const D5 = "0000000000001440";
const char* const D10 = "0000000000002440";
const char* const DTol = "7B14AE47E17A843F"; // 0.01

// A line span's body: zdSpan version 2, kind NormalLine, the ends, zdLineSpan version 1.
QByteArray LineBody(std::initializer_list<const char*> ends) {
    // The ends are six values, x, y and z of the start and then of the end: {D0, D0, D0, D10, D0,
    // D0} runs from (0, 0, 0) to (10, 0, 0).
    return Hex("02000000 01000000") + Doubles(ends) + Hex("01000000");
}

// The distorter's form with the rectangle (0, 0)-(10, 5) as its boundary.  Classes and objects
// are numbered together: zdContour 1, the contour 2, zdLineSpan 3, the lines 4 to 7.
QByteArray RectangleFixture(const char* corners = "00000000 01000000 02000000 03000000",
                            const char* resolution = "96000000") {
    // Only the first line names its class. The later ones begin with 0380, which is 0x8003: class
    // number 3 with the high bit set to mark a class already written. Adding an object or class
    // earlier in the form would shift these numbers.
    const QByteArray contour =
        Hex("03000000 FFFFFFFF") + Hex(DTol) + Hex("00") + Hex(D0) + Hex("00") + Hex("04000000") +
        NewClass("zdLineSpan") + LineBody({D0, D0, D0, D10, D0, D0}) + Hex("0380") +
        LineBody({D10, D0, D0, D10, D5, D0}) + Hex("0380") + LineBody({D10, D5, D0, D0, D5, D0}) +
        Hex("0380") + LineBody({D0, D5, D0, D0, D0, D0}) + QByteArray(16, '\0') + Hex("FFFFFFFF");
    // Corners and resolution come last, so a test can replace either one and leave the contour
    // bytes intact.
    return Hex("01000000") + NewClass("zdContour") + contour + Hex(corners) + Hex(resolution);
}

// For well-formed input: bytes left over after the load fail the test, and a load error escapes as
// an exception.
std::unique_ptr<zdEnvelopeDistorter> Load(const QByteArray& bytes) {
    auto d = std::make_unique<zdEnvelopeDistorter>();
    Archive in(bytes, Archive::Mode::Load);
    d->Serialize(in);
    EXPECT_EQ(in.BytesLeft(), 0u);
    return d;
}

// A boundary whose top is an arc bulging up: (0, 0) -> (10, 0) -> (10, 5) -> arc -> (0, 5) -> (0, 0).
std::unique_ptr<zdContour> ArchedBoundary() {
    auto c = std::make_unique<zdContour>(0.001);
    c->AppendPoint(0.0, 0.0);
    c->LineTo(10.0, 0.0);
    c->LineTo(10.0, 5.0);
    // With the usual meaning of bulge, the arc rises 0.4 times half the chord, 0.4 * 5 = 2, so its
    // peak is at (5, 7). The spans are numbered 0 bottom, 1 right, 2 arc and 3 left, which is why
    // {0, 1, 2, 3} are its corners.
    c->ArcTo(gePoint2(0.0, 5.0), 0.4);
    c->LineTo(0.0, 0.0);
    return c;
}
} // namespace

TEST(zdEnvelopeDistorter, BoxMapsOntoItsRectangle) {
    const zdEnvelopeDistorter d(geBox2(gePoint2(0, 0), gePoint2(10, 5)));
    ASSERT_TRUE(d.GetBoundary());
    gePoint2 p;
    d.MapUV(p, 0.5, 0.5);
    ExpectNear2(p, 5.0, 2.5, 1e-12);
    d.MapUV(p, 1.0, 0.0);
    ExpectNear2(p, 10.0, 0.0, 1e-12);
    // u runs along the width and v along the height: 0.3 * 10 = 3 and 0.9 * 5 = 4.5.
    d.MapUV(p, 0.3, 0.9);
    ExpectNear2(p, 3.0, 4.5, 1e-12);
    gePoint3 q;
    // Only x and y are mapped; z passes through unchanged.
    d.MapPoint(q, gePoint3(0.25, 0.5, -7.0));
    ExpectNear3(q, 2.5, 2.5, -7.0, 1e-12);
    EXPECT_TRUE(d.IsValid());
    EXPECT_EQ(d.GetOwner(), &d);
    // An edge made of one straight line needs a single segment, whatever the resolution.
    EXPECT_EQ(d.EdgeCurve(zdEnvelopeDistorter::Bottom)->segments, 1);
}

TEST(zdEnvelopeDistorter, DegenerateBoxesGiveNoBoundary) {
    EXPECT_FALSE(zdEnvelopeDistorter(geBox2(gePoint2(0, 0), gePoint2(1e-9, 1e-9))).GetBoundary());
    EXPECT_FALSE(zdEnvelopeDistorter(geBox2()).GetBoundary());
    // Passes the size test, but the zero-width sides add no spans, so the top edge has none.
    EXPECT_FALSE(zdEnvelopeDistorter(geBox2(gePoint2(0, 0), gePoint2(0, 3))).GetBoundary());
    gePoint2 p;
    // Mapping without a boundary does not throw; it leaves the output point invalid.
    zdEnvelopeDistorter().MapUV(p, 0.5, 0.5);
    EXPECT_TRUE(p.IsInvalid());
}

TEST(zdEnvelopeDistorter, ConstructorsForceTheResolution) {
    // An unusable value becomes 100 and is not moved to the nearest limit: 0 and -1 also give 100,
    // not 1.
    for (const int r : {0, -1, 101})
        EXPECT_EQ(zdEnvelopeDistorter(geBox2(gePoint2(0, 0), gePoint2(1, 1)), r).Resolution(), 100) << r;
    EXPECT_EQ(zdEnvelopeDistorter(geBox2(gePoint2(0, 0), gePoint2(1, 1)), 7).Resolution(), 7);
    auto boundary = ArchedBoundary();
    EXPECT_EQ(zdEnvelopeDistorter(boundary.get(), {0, 1, 2, 3}, 500).Resolution(), 100);
}

TEST(zdEnvelopeDistorter, EdgesAreSampledAtEqualSteps) {
    auto twoLines = std::make_unique<zdContour>(0.001);
    twoLines->AppendPoint(0.0, 0.0);
    twoLines->LineTo(4.0, 0.0);
    twoLines->LineTo(10.0, 0.0); // the bottom: two lines
    twoLines->LineTo(10.0, 5.0);
    twoLines->LineTo(0.0, 5.0);
    twoLines->LineTo(0.0, 0.0);
    // The bottom takes spans 0 and 1, so the second corner is span 2 and the indices skip 1.
    const zdEnvelopeDistorter d(twoLines.get(), {0, 2, 3, 4}, 20);
    ASSERT_TRUE(d.GetBoundary());
    const zdEnvelopeEdgeCurve* bottom = d.EdgeCurve(zdEnvelopeDistorter::Bottom);
    ASSERT_EQ(bottom->segments, 20);
    // The bottom is 4 + 6 = 10 long, and 10 / 20 steps gives 0.5. Steps are measured along the
    // whole edge, so the joint at x = 4 falls on sample 8.
    EXPECT_DOUBLE_EQ(bottom->step, 0.5);
    // Twenty segments have 21 sample points, and the last one is stored twice, so the array holds
    // segments + 2.
    ASSERT_EQ(bottom->points.size(), 22u);
    for (size_t i = 0; i <= 20; ++i)
        ExpectNear2(bottom->points[i], 0.5 * double(i), 0.0);
    EXPECT_EQ(bottom->points[21], bottom->points[20]);
    EXPECT_EQ(d.EdgeCurve(zdEnvelopeDistorter::Right)->segments, 1);
}

TEST(zdEnvelopeDistorter, FreeFormEnvelopeFollowsItsEdges) {
    auto boundary = ArchedBoundary();
    const zdEnvelopeDistorter d(boundary.get(), {0, 1, 2, 3});
    ASSERT_TRUE(d.GetBoundary());
    const gePoint2 corners[] = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
    // Listed in the contour's order, anticlockwise from the bottom left, so entry k belongs to
    // corner k.
    const double uv[][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(d.CornerPoint(k), corners[k]);
        gePoint2 p;
        d.MapUV(p, uv[k][0], uv[k][1]);
        ExpectNear2(p, corners[k].x, corners[k].y, 1e-9);
    }
    // The top runs along the arc (through its samples), from (0, 5) at u = 0 to (10, 5) at u = 1.
    gePoint3 centre;
    // The arc is given in its drawn direction, from right to left, although u runs along the top
    // from left to right.
    const double radius = RadiusAndCentreFromBulge(gePoint3(10, 5, 0), gePoint3(0, 5, 0), 0.4, &centre);
    for (const double u : {0.1, 0.5, 0.77}) {
        gePoint2 p;
        d.MapUV(p, u, 1.0);
        // Points between samples lie on short chords just inside the circle, hence the looser
        // tolerance of 0.01.
        EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), radius, 0.01) << u;
        EXPECT_GT(p.y, 5.0);
    }
    gePoint2 mid;
    d.MapUV(mid, 0.5, 1.0);
    // The arc is symmetric about x = 5, so half its length ends there.
    EXPECT_NEAR(mid.x, 5.0, 1e-6);
}

TEST(zdEnvelopeDistorter, CornersOutOfOrderLoseTheBoundary) {
    auto boundary = ArchedBoundary();
    // The indices must follow the contour's direction; going from 2 back to 1 leaves edges that
    // cannot be built.
    zdEnvelopeDistorter d(boundary.get(), {2, 1, 3, 0});
    EXPECT_FALSE(d.GetBoundary());
    EXPECT_FALSE(d.SetBoundary(nullptr, {0, 1, 2, 3}));
    // A refused boundary does not spoil the object: a later call with good corners succeeds.
    EXPECT_TRUE(d.SetBoundary(boundary.get(), {0, 1, 2, 3}));
    EXPECT_NE(d.GetBoundary(), boundary.get()) << "the distorter keeps its own copy";
}

TEST(zdEnvelopeDistorter, ClonesAndCopiesAgree) {
    auto boundary = ArchedBoundary();
    const zdEnvelopeDistorter d(boundary.get(), {0, 1, 2, 3}, 40);
    auto clone = d.Clone();
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->Resolution(), 40);
    EXPECT_FALSE(d.DiffersFrom(clone.get()));
    EXPECT_TRUE(d.DiffersFrom(nullptr));
    // There is nothing to clone without a boundary, so the result is null and callers must test
    // it.
    EXPECT_FALSE(zdEnvelopeDistorter().Clone());

    zdEnvelopeDistorter copy;
    EXPECT_TRUE(copy.CopyFrom(&d));
    EXPECT_EQ(copy.Resolution(), 100) << "CopyFrom keeps its own resolution";
    // The boundary was copied, so what remains is the resolution, 40 against 100, and that counts
    // as a difference.
    EXPECT_TRUE(d.DiffersFrom(&copy));
    // A null source fails and also drops the boundary copied before.
    EXPECT_FALSE(copy.CopyFrom(nullptr));
    EXPECT_FALSE(copy.GetBoundary());

    // One corner moved by 0.001.
    auto moved = ArchedBoundary();
    // Spans 0 and 1 share this corner, so both ends have to move together or the contour would
    // come apart.
    moved->GetSpanByIndex(1)->SetStartPoint2D(gePoint2(10.001, 0.0));
    moved->GetSpanByIndex(0)->SetEndPoint2D(gePoint2(10.001, 0.0));
    const zdEnvelopeDistorter other(moved.get(), {0, 1, 2, 3}, 40);
    EXPECT_TRUE(d.DiffersFrom(&other));
}

TEST(zdEnvelopeDistorter, TransformMovesTheEnvelope) {
    zdEnvelopeDistorter d(geBox2(gePoint2(0, 0), gePoint2(10, 5)));
    d.Transform(TranslationMatrix2D(geVector2(3.0, -1.0)));
    ASSERT_TRUE(d.GetBoundary());
    gePoint2 p;
    d.MapUV(p, 0.5, 0.5);
    // The box centre (5, 2.5) moved by (3, -1).
    ExpectNear2(p, 8.0, 1.5, 1e-12);
    EXPECT_EQ(d.GetBoundaryBox().min, gePoint2(3, -1));
}

// ---- Archive form ---------------------------------------------------------------------------

TEST(zdEnvelopeDistorterArchive, ReadsAndWritesTheFixture) {
    auto d = Load(RectangleFixture());
    ASSERT_TRUE(d->GetBoundary());
    // 150 lies above the 100 that the constructors allow, so loading must not apply their limit.
    EXPECT_EQ(d->Resolution(), 150) << "a stored resolution loads unchanged";
    gePoint2 p;
    d->MapUV(p, 0.5, 0.5);
    ExpectNear2(p, 5.0, 2.5, 1e-12);
    QByteArray out;
    Archive ar(out, Archive::Mode::Store);
    d->Serialize(ar);
    EXPECT_EQ(out.toHex(), RectangleFixture().toHex());
}

TEST(zdEnvelopeDistorterArchive, DistorterWithoutBoundaryRoundTrips) {
    // The 0000 after the version stands for a null contour. The default corners 0 to 3 and the
    // resolution, 0x64 = 100, are still written.
    const QByteArray fixture = Hex("01000000 0000 00000000 01000000 02000000 03000000 64000000");
    QByteArray out;
    Archive ar(out, Archive::Mode::Store);
    zdEnvelopeDistorter().Serialize(ar);
    EXPECT_EQ(out.toHex(), fixture.toHex());
    auto d = Load(fixture);
    EXPECT_FALSE(d->GetBoundary());
}

TEST(zdEnvelopeDistorterArchive, EveryTruncationIsAnArchiveError) {
    const QByteArray fixture = RectangleFixture();
    // A fresh distorter is used for each length, so nothing from an earlier partial load can
    // affect the result.
    for (int n = 0; n < fixture.size(); ++n) {
        zdEnvelopeDistorter d;
        Archive in(fixture.left(n), Archive::Mode::Load);
        EXPECT_THROW(d.Serialize(in), ArchiveError) << "length " << n;
    }
}

TEST(zdEnvelopeDistorterArchive, BadContentsAreRefused) {
    QByteArray newer = RectangleFixture();
    newer[0] = 2;
    zdEnvelopeDistorter d;
    try {
        Archive in(newer, Archive::Mode::Load);
        d.Serialize(in);
        FAIL() << "no error";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "zdEnvelopeDistorter::Serialize - wrong version");
    }
    // These forms have their full length, so the failure comes from building the edges and not
    // from reading. They hold corners out of order, a resolution of -1 and one of 0; the
    // constructors would turn the last two into 100, but loading refuses them.
    for (const QByteArray& bad : {RectangleFixture("02000000 01000000 03000000 00000000"),
                                  RectangleFixture("00000000 01000000 02000000 03000000", "FFFFFFFF"),
                                  RectangleFixture("00000000 01000000 02000000 03000000", "00000000")}) {
        try {
            Archive in(bad, Archive::Mode::Load);
            d.Serialize(in);
            FAIL() << "no error";
        } catch (const ArchiveError& e) {
            EXPECT_STREQ(e.what(), "zdEnvelopeDistorter::Serialize - failed to create edge curves");
        }
    }
}

} // namespace zdEnvelopeDistorterTest
