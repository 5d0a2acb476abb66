/*
 * Checks BulgePolyline, a path held as one binary block of a header and records, against bytes
 * built by hand and against small shapes whose geometry is easy to work out. A record holds a
 * point and the kind of the segment that leaves it, so a path of Count() segments has Count() + 1
 * records, the last giving the end point and whether the path is open or closed. The fixtures feed
 * three routes into the class: from points, from a zdContour, and from stored bytes by FromBlock
 * or ReadFrom. The tests then follow the data out again through the record getters, the archive,
 * and the facetting walk behind Flatten and GetPoints.
 */
#include "geometry/BulgePolyline.h"
#include "geometry/gePointFunctions.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "platform/Archive.h"
#include "support/ByteFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace BulgePolylineTest {

namespace {

// Little-endian doubles of the fixtures.
const char* const D0 = "0000000000000000";
const char* const D10 = "0000000000002440";
const char* const DMax = "FFFFFFFFFFFFEF7F";

// The header takes 104 bytes: size at offset 0, UUID at 8, count at 24, and the first record at
// 104. The tests that patch single fields rely on these offsets, so a change here must be carried
// over to them.
QByteArray Header(const char* size, const char* count, const char* uuid) {
    return Hex(size) + Hex("01000000") + Hex(uuid) + Hex(count) + Hex("00000000") + Hex(D0) +
           Doubles({DMax, DMax, DMax, DMax, DMax, DMax, DMax}) + Hex("00000000 00000000");
}

// A record takes 56 bytes: six doubles (x, y, a and three more), the kind at offset 48 and four
// bytes of padding. Record i therefore starts at 104 + 56 * i.
QByteArray RecordBytes(const char* x, const char* y, const char* a, const char* kind) {
    return Doubles({x, y, a, D0, D0, D0}) + Hex(kind) + Hex("00000000");
}

const char* const kFixtureUuid = "00112233 4455 6677 8899AABBCCDDEEFF";

// (0, 0) -> (10, 0) -> (10, 10), open: count 2, size 328 = 0x148.
QByteArray ThreePointBlock() {
    // Two segments need three records, and one spare zeroed record follows them: 104 + 3 * 56 + 56
    // = 328. The size passed to the header must agree with this sum, since a block whose size
    // field differs from its length is refused.
    return Header("48010000", "02000000", kFixtureUuid) + RecordBytes(D0, D0, D0, "00000000") +
           RecordBytes(D10, D0, D0, "00000000") + RecordBytes(D10, D10, D0, "03000000") +
           QByteArray(56, '\0');
}

// In an archive the block comes after its own 32-bit length, so the size is there twice, once in
// front and once as the first field of the block. The 328-byte fixture becomes 332 bytes.
QByteArray Framed(const QByteArray& block) {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    ar << int32_t(block.size());
    ar.Write(block.constData(), size_t(block.size()));
    return bytes;
}

std::unique_ptr<BulgePolyline> FromPoints(std::initializer_list<gePoint2> points) {
    return BulgePolyline::CreateFromPoints(std::vector<gePoint2>(points));
}

// One anticlockwise half circle of radius 1 from (1, 0) to (-1, 0).
std::unique_ptr<BulgePolyline> HalfCircle() {
    // The count of 1 is the number of segments, so records 0 and 1 both exist and both have to be
    // set. A bulge of 1 is a half circle, positive for anticlockwise; b and c stay unset because
    // GetControlPoint fills them in later.
    auto p = BulgePolyline::Create(1, 1.0, 0.0, 0.0);
    BulgePolyline::Record arc;
    arc.point = {1.0, 0.0};
    arc.kind = BulgePolyline::ArcRecord;
    arc.a = 1.0;
    p->SetRecord(0, arc);
    BulgePolyline::Record end;
    end.point = {-1.0, 0.0};
    end.kind = BulgePolyline::OpenEndRecord;
    p->SetRecord(1, end);
    return p;
}

// (0, 0) -> Bezier to (10, 0) with controls (0, 10), (10, 10) -> arc (bulge 0.5) to (20, 0).
std::unique_ptr<BulgePolyline> BezierAndArc() {
    // BezierTo takes the end point first and the two controls after it, unlike the order in which
    // the curve passes them.
    zdContour c(0.01);
    c.AppendPoint(0.0, 0.0);
    c.BezierTo(gePoint2(10.0, 0.0), gePoint2(0.0, 10.0), gePoint2(10.0, 10.0));
    c.ArcTo(gePoint2(20.0, 0.0), 0.5);
    return BulgePolyline::CreateFromContour(&c);
}
} // namespace

TEST(BulgePolyline, ThreePointsGiveTheDocumentedBlock) {
    auto p = FromPoints({{0, 0}, {10, 0}, {10, 10}});
    ASSERT_TRUE(p);
    // Count is the number of segments, one less than the points given.
    EXPECT_EQ(p->Count(), 2);
    EXPECT_EQ(p->Size(), 328);
    EXPECT_FALSE(p->IsClosed());
    QByteArray bytes = p->Bytes();
    ASSERT_EQ(bytes.size(), 328);
    // Every byte but the UUID, which is new for every polyline.
    QByteArray expected = ThreePointBlock();
    bytes.replace(8, 16, expected.mid(8, 16));
    EXPECT_EQ(bytes.toHex(), expected.toHex());
    // The same points give a different UUID each time, so the UUID tells polylines apart and says
    // nothing about equal shape.
    EXPECT_NE(p->Uuid(), FromPoints({{0, 0}, {10, 0}, {10, 10}})->Uuid());
}

TEST(BulgePolyline, ReadsAndWritesTheFixture) {
    const QByteArray framed = Framed(ThreePointBlock());
    Archive in(framed, Archive::Mode::Load);
    auto p = BulgePolyline::ReadFrom(in);
    ASSERT_TRUE(p);
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(p->Count(), 2);
    EXPECT_EQ(p->Flags(), 1);
    // The first four stored bytes are 00 11 22 33, and read as a little-endian number they give
    // 0x33221100.
    EXPECT_EQ(p->Uuid().Data1, 0x33221100u);
    EXPECT_EQ(p->GetRecord(2).point, gePoint2(10, 10));
    EXPECT_EQ(p->GetRecord(2).kind, BulgePolyline::OpenEndRecord);
    QByteArray out;
    Archive ar(out, Archive::Mode::Store);
    p->WriteTo(ar);
    // Writing gives back the UUID and the spare record as they were read, so loading and saving
    // leaves a stored path unchanged to the byte.
    EXPECT_EQ(out.toHex(), framed.toHex());
}

TEST(BulgePolyline, EveryTruncationIsAnArchiveError) {
    const QByteArray framed = Framed(ThreePointBlock());
    // Lengths 0 to 3 cut into the length prefix itself and the longer ones into the block; both
    // must throw instead of giving a shortened path.
    for (int n = 0; n < framed.size(); ++n) {
        Archive in(framed.left(n), Archive::Mode::Load);
        EXPECT_THROW(BulgePolyline::ReadFrom(in), ArchiveError) << "length " << n;
    }
}

TEST(BulgePolyline, MalformedBlocksAreRejected) {
    struct Case {
        const char* name;
        QByteArray block;
    };
    // With a count of 3, records 0 to 3 would end at 104 + 4 * 56 = 328, just the length of the
    // block, with the zeroed spare as the end record. A check that the records fit is thus not
    // enough to refuse it.
    QByteArray countTooBig = ThreePointBlock();
    countTooBig.replace(24, 4, Hex("03000000"));
    QByteArray negativeCount = ThreePointBlock();
    negativeCount.replace(24, 4, Hex("FFFFFFFF"));
    // The field says 0x140 = 320 while the block has 328 bytes.
    QByteArray sizeDisagrees = ThreePointBlock();
    sizeDisagrees.replace(0, 4, Hex("40010000"));
    const Case cases[] = {{"count beyond the records", countTooBig},
                          {"negative count", negativeCount},
                          {"size field not the byte count", sizeDisagrees},
                          {"shorter than a header", ThreePointBlock().left(100)}};
    // The same bad block shows up in two ways: FromBlock returns null, while ReadFrom throws. A
    // caller of FromBlock has to test the result.
    for (const Case& c : cases) {
        EXPECT_FALSE(BulgePolyline::FromBlock(c.block)) << c.name;
        Archive in(Framed(c.block), Archive::Mode::Load);
        EXPECT_THROW(BulgePolyline::ReadFrom(in), ArchiveError) << c.name;
    }
    // Here the length prefix itself is wrong: it announces 2147483647 bytes with only 328 behind
    // it.
    QByteArray hugeSize = Hex("FFFFFF7F") + ThreePointBlock();
    Archive in(hugeSize, Archive::Mode::Load);
    EXPECT_THROW(BulgePolyline::ReadFrom(in), ArchiveError);
}

TEST(BulgePolyline, StoredKindWordKeepsOnlyItsLowBits) {
    QByteArray block = ThreePointBlock();
    // Offset 104 + 48 is the kind word of record 0. The bytes read as 0x0000FFF0, whose low four
    // bits are zero, so the record must come out as a straight one.
    block.replace(104 + 48, 4, Hex("F0FF0000")); // record 0: kind 0 with junk above
    auto p = BulgePolyline::FromBlock(block);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetRecord(0).kind, BulgePolyline::StraightRecord);
}

TEST(BulgePolyline, PointsBuildOpenOrClosedPaths) {
    // One point or none makes no segment, and the result is null, not an empty polyline.
    EXPECT_FALSE(FromPoints({{1, 1}}));
    EXPECT_FALSE(FromPoints({}));
    auto closed = FromPoints({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->IsClosed());
    EXPECT_EQ(closed->GetRecord(3).kind, BulgePolyline::ClosedEndRecord);
    // The ends need not match exactly: a gap of 1e-9 still closes the path, while 1e-8 leaves it
    // open.
    EXPECT_TRUE(FromPoints({{0, 0}, {10, 0}, {1e-9, 0}})->IsClosed());
    EXPECT_FALSE(FromPoints({{0, 0}, {10, 0}, {1e-8, 0}})->IsClosed());
}

TEST(BulgePolyline, ContourSpansBecomeRecords) {
    zdContour c(0.01);
    c.AppendPoint(0.0, 0.0, 2.0);
    c.ArcTo(gePoint3(10.0, 0.0, 2.0), 0.5);
    c.LineTo(10.0, 10.0);
    c.ArcTo(gePoint3(0.0, 10.0, 2.0), 0.3, zdSpanType::LeadInArc);
    auto p = BulgePolyline::CreateFromContour(&c);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Count(), 3);
    // The polyline has a single height, here that of the contour's points, as the records hold
    // only x and y.
    EXPECT_EQ(p->Z(), 2.0);
    EXPECT_EQ(p->GetRecord(0).kind, BulgePolyline::ArcRecord);
    EXPECT_EQ(p->GetRecord(0).a, 0.5);
    EXPECT_EQ(p->GetRecord(1).kind, BulgePolyline::StraightRecord);
    EXPECT_EQ(p->GetRecord(1).point, gePoint2(10, 0));
    EXPECT_EQ(p->GetRecord(2).kind, BulgePolyline::StraightRecord) << "a lead-in arc is kept as its chord";
    EXPECT_EQ(p->GetRecord(3).kind, BulgePolyline::OpenEndRecord);
    EXPECT_EQ(p->GetRecord(3).point, gePoint2(0, 10));

    auto mixed = BezierAndArc();
    ASSERT_TRUE(mixed);
    EXPECT_TRUE(mixed->HasBezier());
    // The four doubles after the point hold the two controls, the first in a and b, the second in
    // c and d. In an arc record a is the bulge instead, so the kind must be known before these are
    // read.
    const auto bezier = mixed->GetRecord(0);
    EXPECT_EQ(bezier.kind, BulgePolyline::BezierRecord);
    EXPECT_EQ(gePoint2(bezier.a, bezier.b), gePoint2(0, 10));
    EXPECT_EQ(gePoint2(bezier.c, bezier.d), gePoint2(10, 10));

    // A contour whose last line returns to its start gives a closed path without being told so.
    zdContour square(0.01);
    square.AppendPoint(0.0, 0.0);
    for (const gePoint2 q : {gePoint2(5, 0), gePoint2(5, 5), gePoint2(0, 5), gePoint2(0, 0)})
        square.LineTo(q);
    EXPECT_TRUE(BulgePolyline::CreateFromContour(&square)->IsClosed());

    // A contour with a start but no span has nothing to turn into a segment, and gives null just
    // as a null or empty contour does.
    zdContour point(0.01);
    point.AppendPoint(1.0, 1.0);
    EXPECT_FALSE(BulgePolyline::CreateFromContour(&point));
    EXPECT_FALSE(BulgePolyline::CreateFromContour(nullptr));
    zdContour empty(0.01);
    EXPECT_FALSE(BulgePolyline::CreateFromContour(&empty));
}

TEST(BulgePolyline, FindControlPointCountsByRecordKind) {
    auto arc = HalfCircle();
    struct Case {
        int index;
        int record;
        int local;
    };
    // Indices run through the records in order. The arc owns two, its start (local 0) and its mid
    // point (local 1), and the end record one, so 0 to 2 are valid and 3 is past the end.
    const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {3, -1, 0}, {-1, -1, 0}};
    for (const Case& c : cases) {
        // The 99 shows that local is written even when nothing is found: it must come back as 0
        // beside the -1.
        int local = 99;
        EXPECT_EQ(arc->FindControlPoint(c.index, local), c.record) << c.index;
        EXPECT_EQ(local, c.local) << c.index;
    }
}

TEST(BulgePolyline, ArcControlPointIsItsMidPointAndIsCached) {
    auto arc = HalfCircle();
    // The arc from (1, 0) to (-1, 0) turns anticlockwise about the origin, so its middle is (0,
    // 1). The call also stores that point in b and c of the record, which the next checks read, so
    // it has to come first.
    const gePoint2 mid = arc->GetControlPoint(0, 1);
    EXPECT_NEAR(mid.x, 0.0, 1e-12);
    EXPECT_NEAR(mid.y, 1.0, 1e-12);
    EXPECT_EQ(arc->GetRecord(0).b, mid.x);
    EXPECT_EQ(arc->GetRecord(0).c, mid.y);
    // The end record has no control of its own and answers with its point.
    EXPECT_EQ(arc->GetControlPoint(1, 1), gePoint2(-1, 0));

    auto mixed = BezierAndArc();
    EXPECT_EQ(mixed->GetControlPoint(0, 1), gePoint2(0, 10));
    EXPECT_EQ(mixed->GetControlPoint(0, 2), gePoint2(10, 10));
    // A local index beyond the second control gives the second control.
    EXPECT_EQ(mixed->GetControlPoint(0, 5), gePoint2(10, 10));
    EXPECT_EQ(mixed->GetControlPoint(0, 0), gePoint2(0, 0));
}

// The bound is reckoned from the records and holds the points the walk passes on; a curve whose
// walk would run to millions of facets passes the cap without being walked.
TEST(BulgePolyline, FacetPointsBoundHoldsTheWalkWithoutWalkingIt) {
    struct Case {
        const char* what;
        gePoint2 c1, c2, end; // a Bezier from (0, 0), then an arc of bulge 0.5 to end + (10, 0)
        double tol;
    };
    const Case cases[] = {
        {"arch", {0, 10}, {10, 10}, {10, 0}, 0.01},
        {"arch, fine", {0, 10}, {10, 10}, {10, 0}, 1e-5},
        {"loop back near its start", {30, 40}, {-30, 40}, {0.5, 0}, 0.001},
        {"s-bend", {50, 0}, {-40, 20}, {10, 20}, 0.001},
        {"nearly straight", {3, 1e-4}, {6, -1e-4}, {9, 0}, 0.001},
        {"cusp", {10, 10}, {0, 10}, {10, 0}, 0.0001},
    };
    for (const Case& c : cases) {
        zdContour contour(0.01);
        contour.AppendPoint(0.0, 0.0);
        ASSERT_TRUE(contour.BezierTo(c.end, c.c1, c.c2)) << c.what;
        ASSERT_TRUE(contour.ArcTo(gePoint2(c.end.x + 10.0, c.end.y), 0.5)) << c.what;
        const auto profile = BulgePolyline::CreateFromContour(&contour);
        ASSERT_TRUE(profile) << c.what;
        // The callback returns true to keep the walk going; counting its calls gives the exact
        // number the bound must not fall below.
        int64_t walked = 0;
        ASSERT_TRUE(profile->PolygonizeWith(
            [&](const gePoint2&, zdPointPosition, int, int) { return ++walked > 0; }, c.tol, false))
            << c.what;
        const int64_t cap = int64_t(1) << 40;
        const int64_t bound = profile->FacetPointsBound(c.tol, cap);
        EXPECT_GE(bound, walked) << c.what;
        EXPECT_LE(bound, cap) << c.what;
        // Any cap that is passed is reported as cap + 1. With a cap of walked - 1 that is walked
        // itself, however far the true bound lies above it.
        EXPECT_EQ(profile->FacetPointsBound(c.tol, walked - 1), walked) << c.what << ": the cap passed";
    }

    // An arch a thousand kilometres wide: its walk at 0.001 runs past the cap.
    zdContour hostile(0.01);
    hostile.AppendPoint(0.0, 0.0);
    ASSERT_TRUE(hostile.BezierTo(gePoint2(1e9, 0.0), gePoint2(0.0, 1e9), gePoint2(1e9, 1e9)));
    const auto profile = BulgePolyline::CreateFromContour(&hostile);
    ASSERT_TRUE(profile);
    // The cap is 262144, so the bound answers 262145, and the callback below stops the walk at its
    // 262145th point, which makes PolygonizeWith return false.
    const int64_t cap = int64_t(1) << 18;
    EXPECT_EQ(profile->FacetPointsBound(0.001, cap), cap + 1);
    int64_t walked = 0;
    EXPECT_FALSE(profile->PolygonizeWith(
        [&](const gePoint2&, zdPointPosition, int, int) { return ++walked <= cap; }, 0.001, false))
        << "the walk itself passes the cap: " << walked;

    // What Polygonize refuses, the bound refuses.
    EXPECT_EQ(profile->FacetPointsBound(0.0, cap), cap + 1);
    EXPECT_EQ(BulgePolyline::Create(0, 0, 0, 0)->FacetPointsBound(0.1, cap), cap + 1);
}

TEST(BulgePolyline, FlattenFacetsBeziersAndOptionallyArcs) {
    auto mixed = BezierAndArc();
    // The first argument says whether arcs are facetted too. With false the Bezier becomes
    // straight records and the arc stays the last segment, its bulge untouched.
    auto keepArcs = mixed->Flatten(false, 0.01);
    ASSERT_TRUE(keepArcs);
    EXPECT_FALSE(keepArcs->HasBezier());
    const int n = keepArcs->Count();
    ASSERT_GT(n, 2);
    EXPECT_EQ(keepArcs->GetRecord(n - 1).kind, BulgePolyline::ArcRecord);
    EXPECT_EQ(keepArcs->GetRecord(n - 1).a, 0.5);
    EXPECT_EQ(keepArcs->GetRecord(n - 1).point, gePoint2(10, 0));
    EXPECT_EQ(keepArcs->GetRecord(n).point, gePoint2(20, 0));
    for (int i = 0; i < n - 1; ++i)
        EXPECT_EQ(keepArcs->GetRecord(i).kind, BulgePolyline::StraightRecord);

    // ceil(pi / (2 acos(1 - 0.01 / 2))) facets; the rational parameter does not step evenly in
    // angle, so the middle chords stray a little beyond half the tolerance, never beyond it.
    auto faceted = HalfCircle()->Flatten(true, 0.01);
    ASSERT_TRUE(faceted);
    // With radius 1, acos(0.995) is about 0.1000, and pi / 0.2001 is about 15.7, rounded up to 16.
    EXPECT_EQ(faceted->Count(), 16);
    // Both ends of a facet lie on the unit circle, so 1 less the distance of its middle from the
    // origin is how far the chord strays from the arc.
    for (int i = 0; i < faceted->Count(); ++i) {
        const gePoint2 a = faceted->GetRecord(i).point;
        const gePoint2 b = faceted->GetRecord(i + 1).point;
        EXPECT_NEAR(std::hypot(a.x, a.y), 1.0, 1e-12);
        EXPECT_LE(1.0 - std::hypot((a.x + b.x) / 2, (a.y + b.y) / 2), 0.01);
    }
    EXPECT_EQ(faceted->GetRecord(16).kind, BulgePolyline::OpenEndRecord);

    EXPECT_FALSE(HalfCircle()->Flatten(true, 0.0));
    EXPECT_FALSE(BulgePolyline::Create(0, 0, 0, 0)->Flatten(true, 0.1));
}

TEST(BulgePolyline, CoarseToleranceGivesTheArcsChord) {
    auto points = std::vector<gePoint2>();
    // A tolerance of 4.5 on radius 1 would ask for acos(1 - 2.25), which is outside the range of
    // acos. The arc must then fall back to one facet, its chord.
    ASSERT_TRUE(HalfCircle()->GetPoints(points, 4.5));
    EXPECT_EQ(points, (std::vector<gePoint2>{{1, 0}, {-1, 0}}));
}

TEST(BulgePolyline, GetPointsStartsOpenPathsWithTheirFirstPoint) {
    std::vector<gePoint2> closed;
    // A closed path leaves out its first point, because the same point comes again as the last:
    // five points in, four out.
    ASSERT_TRUE(FromPoints({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}})->GetPoints(closed, 0.1));
    EXPECT_EQ(closed, (std::vector<gePoint2>{{4, 0}, {4, 4}, {0, 4}, {0, 0}}));
    std::vector<gePoint2> open;
    ASSERT_TRUE(FromPoints({{0, 0}, {4, 0}, {4, 4}})->GetPoints(open, 0.1));
    EXPECT_EQ(open, (std::vector<gePoint2>{{0, 0}, {4, 0}, {4, 4}}));
    std::vector<gePoint2> none;
    EXPECT_FALSE(FromPoints({{0, 0}, {4, 0}})->GetPoints(none, 0.0));
}

TEST(BulgePolyline, ScaleMovesPointsAndControlsOnly) {
    auto p = BezierAndArc();
    const GUID uuid = p->Uuid();
    p->Scale(2.0);
    EXPECT_EQ(p->GetRecord(1).point, gePoint2(20, 0));
    EXPECT_EQ(p->GetRecord(2).point, gePoint2(40, 0));
    EXPECT_EQ(gePoint2(p->GetRecord(0).a, p->GetRecord(0).b), gePoint2(0, 20));
    EXPECT_EQ(gePoint2(p->GetRecord(0).c, p->GetRecord(0).d), gePoint2(20, 20));
    // The bulge is a ratio and does not depend on size, so scaling it with the controls would bend
    // the arc. It shares field a with the Bezier's first control, so Scale has to go by the record
    // kind.
    EXPECT_EQ(p->GetRecord(1).a, 0.5);
    EXPECT_EQ(p->Z(), 0.0);
    EXPECT_EQ(p->Uuid(), uuid);
}

TEST(BulgePolyline, IsEqualComparesSegmentsNotTheEndKind) {
    auto open = FromPoints({{0, 0}, {4, 0}, {0, 0}});
    auto closed = FromPoints({{0, 0}, {4, 0}, {0, 0}});
    // Both paths return to their start and are made closed; setting the end kind by hand leaves
    // them alike in everything but that.
    BulgePolyline::Record end = open->GetRecord(2);
    end.kind = BulgePolyline::OpenEndRecord;
    open->SetRecord(2, end);
    EXPECT_FALSE(open->IsClosed());
    EXPECT_TRUE(closed->IsClosed());
    EXPECT_TRUE(open->IsEqual(closed.get(), 1e-9));
    EXPECT_TRUE(open->IsEqual(open.get(), 0.0));
    EXPECT_FALSE(open->IsEqual(nullptr, 1.0));
    EXPECT_FALSE(open->IsEqual(FromPoints({{0, 0}, {4, 0}}).get(), 1.0));
    EXPECT_FALSE(open->IsEqual(FromPoints({{0, 0}, {4, 0.1}, {0, 0}}).get(), 0.05));
    EXPECT_TRUE(open->IsEqual(FromPoints({{0, 0}, {4, 0.01}, {0, 0}}).get(), 0.05));

    auto arc = HalfCircle();
    auto flatter = HalfCircle();
    BulgePolyline::Record r = flatter->GetRecord(0);
    // The bulge drops by 0.1, and as half the chord is 1, the height of the arc drops by 0.1 too.
    // The difference is refused at 0.05 and accepted at 0.1.
    r.a = 0.9;
    flatter->SetRecord(0, r);
    EXPECT_FALSE(arc->IsEqual(flatter.get(), 0.05));
    EXPECT_TRUE(arc->IsEqual(flatter.get(), 0.1));
    // Without segments there is nothing to compare, so the differing start points (0, 0) and (5,
    // 5) do not count.
    EXPECT_TRUE(BulgePolyline::Create(0, 0, 0, 0)->IsEqual(BulgePolyline::Create(0, 5, 5, 0).get(), 0.0));
}

TEST(BulgePolyline, SetStartPointOnlyOnAnUnstartedEmptyPolyline) {
    // DBL_MAX for x and y marks a start not yet set. Once SetStartPoint has replaced it, a second
    // call is refused. The size is 104 + 2 * 56 = 216, the end record and the spare.
    auto empty = BulgePolyline::Create(0, DBL_MAX, DBL_MAX, 0.0);
    EXPECT_EQ(empty->Size(), 216);
    EXPECT_TRUE(empty->SetStartPoint(3.0, 4.0));
    EXPECT_EQ(empty->GetRecord(0).point, gePoint2(3, 4));
    EXPECT_FALSE(empty->SetStartPoint(5.0, 6.0));
    EXPECT_FALSE(FromPoints({{0, 0}, {1, 1}})->SetStartPoint(3.0, 4.0));
}

TEST(BulgePolyline, ResetMakesAnEmptyOpenPolyline) {
    auto p = FromPoints({{0, 0}, {4, 0}, {4, 4}});
    const GUID before = p->Uuid();
    p->Reset();
    EXPECT_TRUE(p->IsEmpty());
    // A reset block has one record and no spare, 104 + 56 = 160 bytes, against 216 for an empty
    // polyline from Create. Readers must accept both sizes for a count of 0.
    EXPECT_EQ(p->Size(), BulgePolyline::kResetSize);
    EXPECT_NE(p->Uuid(), before);
    EXPECT_EQ(p->GetRecord(0).kind, BulgePolyline::OpenEndRecord);
    EXPECT_EQ(p->GetRecord(0).point, gePoint2());
    // Its 160 bytes read back as a stored block.
    auto back = BulgePolyline::FromBlock(p->Bytes());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->SetStartPoint(1.0, 2.0));
}

TEST(BulgePolyline, CloneIsAByteCopy) {
    auto p = BezierAndArc();
    auto copy = p->Clone();
    // The bytes include the UUID, so a clone shares its source's identity, whereas Reset gives a
    // new one.
    EXPECT_EQ(copy->Bytes(), p->Bytes());
}

TEST(BulgePolyline, PolygonizeRejectsBadSegments) {
    EXPECT_FALSE(HalfCircle()->Polygonize(
        [](const gePoint2&, zdPointPosition, int, int, void*) { return true; }, nullptr, 0.0, false));
    auto p = FromPoints({{0, 0}, {4, 0}, {4, 4}});
    BulgePolyline::Record bad = p->GetRecord(1);
    bad.kind = 7;
    p->SetRecord(1, bad);
    int reported = 0;
    EXPECT_FALSE(p->PolygonizeWith(
        [&](const gePoint2&, zdPointPosition, int, int) { return ++reported, true; }, 0.1, false));
    // The two reports are the start (0, 0) and the end of the first segment (4, 0). Points already
    // passed on are not taken back, so a caller must discard them when the walk returns false.
    EXPECT_EQ(reported, 2) << "the first segment was reported before the bad one stopped the walk";

    // A stored Bezier with a non-finite control cannot be facetted.
    auto nan = BezierAndArc();
    BulgePolyline::Record r = nan->GetRecord(0);
    r.a = std::nan("");
    nan->SetRecord(0, r);
    EXPECT_FALSE(
        nan->PolygonizeWith([](const gePoint2&, zdPointPosition, int, int) { return true; }, 0.1, false));
}

TEST(BulgePolyline, ArcEndsOnlyReportsTheArcCode) {
    // At this tolerance the half circle would give 16 facets; with the last argument true only its
    // two ends are reported, both with the arc's code.
    std::vector<int> codes;
    ASSERT_TRUE(HalfCircle()->PolygonizeWith(
        [&](const gePoint2&, zdPointPosition, int, int code) { return codes.push_back(code), true; }, 0.01,
        true));
    EXPECT_EQ(codes, (std::vector<int>{BulgePolyline::ArcRecord, BulgePolyline::ArcRecord}));
}

} // namespace BulgePolylineTest
