/*
 * Google Test cases that pin down how zdContour, an ordered chain of line, arc and Bézier spans,
 * behaves at its edges. A typical test builds a contour through the append calls or the MakeSquare
 * and MakePolyline helpers, performs one edit or query, then checks span count, kinds, end points
 * and whether neighbouring spans still meet. Identity matters as much as geometry: many tests keep
 * raw span pointers and positions across an edit to see which of them survive. GetSignedArea is
 * often called just to fill the cached area, so that a later check can tell whether an edit kept
 * or dropped it. The process-wide unit flag is the state shared between tests, so a test that
 * changes it does so through a scope guard.
 */
#include "ContourTestSupport.h"

#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdLineSpan.h"
#include "platform/Archive.h"
#include "support/RecordingSink.h"
#include "util/utAppServices.h"
#include "util/utUuid.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace zdContourTest {

namespace {
// Restores the process-wide unit flag when the scope ends. A failing ASSERT returns early from the
// test body, so a plain reset at the end of the test could be skipped and the changed flag would
// leak into the next test. The old value is read in the initialiser list, before the constructor
// body overwrites it.
class UnitsGuard {
public:
    explicit UnitsGuard(bool inMM) : m_saved(InMM()) { SetAppInMM(inMM); }
    ~UnitsGuard() { SetAppInMM(m_saved); }

private:
    bool m_saved;
};

// Gives the span addresses in chain order without owning them. Comparing two such vectors checks
// that the very same objects are linked in the same order, which is stricter than comparing their
// geometry. A pointer is usable as long as its span is alive, so take a fresh list after an edit
// that may delete spans.
std::vector<const zdSpan*> Spans(const zdContour& c) {
    std::vector<const zdSpan*> spans;
    c.ForEachSpan([&](const zdSpan& s) { spans.push_back(&s); });
    return spans;
}
} // namespace

// ---- Construction ---------------------------------------------------------------------------

TEST(zdContour, DefaultContourHasToleranceOneWhateverTheUnits) {
    for (bool mm : {true, false}) {
        UnitsGuard units(mm);
        const zdContour c;
        // The default of 1.0 is compared exactly in both unit modes, so it must not be converted
        // or replaced by a unit-dependent floor.
        EXPECT_EQ(c.Tolerance(), 1.0);
        EXPECT_EQ(c.Tag(), -1);
        EXPECT_EQ(c.OrderIndex(), -1);
        EXPECT_TRUE(utUuidIsNil(&c.GetUuid()));
        EXPECT_TRUE(c.IsEmpty());
        EXPECT_FALSE(c.IsClosed());
        EXPECT_TRUE(c.StartPoint3D().IsInvalid());
        EXPECT_TRUE(c.EndPoint2D().IsInvalid());
    }
}

// A tolerance of zero or below is raised to a floor that depends on the job: 0.001 in millimetres,
// 0.00004 in inches. A usable value passes through unchanged, as 0.5 does for the inch job.
TEST(zdContour, ToleranceFloorFollowsTheJobUnits) {
    struct Case {
        bool mm;
        double given;
        double expected;
    } cases[] = {{true, 0.0, 0.001}, {false, 0.0, 0.00004}, {true, -3.0, 0.001}, {false, 0.5, 0.5}};
    for (const Case& k : cases) {
        const zdContour a(-1, k.given, utJobContext::InUnits(k.mm));
        EXPECT_EQ(a.Tolerance(), k.expected);
        EXPECT_EQ(a.Tag(), -1);
    }
    // The first argument is the tag and the second the tolerance. The loop above passes -1, the
    // same tag a default contour has, so a distinct value is needed to show that the argument is
    // stored.
    EXPECT_EQ(zdContour(7, 1.0).Tag(), 7);
}

// With no job context given, the floor must not fall back on the process flag: an inch process
// still gets 0.001, not 0.00004. Both constructor forms, with and without a tag, have to agree.
TEST(zdContour, WithoutAJobTheFloorIsTheMillimetreOneWhateverTheProcessUnits) {
    for (const bool mm : {true, false}) {
        UnitsGuard units(mm);
        EXPECT_EQ(zdContour(-1, 0.0).Tolerance(), 0.001);
        EXPECT_EQ(zdContour(0.0).Tolerance(), 0.001);
        EXPECT_EQ(zdContour(0.5).Tolerance(), 0.5);
    }
}

TEST(zdContour, LoadingFloorsAStoredToleranceInTheArchivesJob) {
    zdContour stored(-1, 1.0);
    stored.AppendPoint(0.0, 0.0);
    stored.LineTo(1.0, 0.0);
    QByteArray bytes;
    Archive out(bytes, Archive::Mode::Store);
    stored.Serialize(out);
    // The tolerance follows the version and the tag: overwrite it with 0, which a contour never
    // stores itself.
    const double zero = 0.0;
    // Bytes 8 to 15 are overwritten in place. The replacement has the same length as the stored
    // double, so the fields behind it stay at their offsets and the rest of the record still
    // loads.
    bytes.replace(8, int(sizeof zero), reinterpret_cast<const char*>(&zero), int(sizeof zero));
    struct Case {
        bool jobInMM;
        double expected;
    } cases[] = {{true, 0.001}, {false, 0.00004}};
    for (const Case& k : cases) {
        // The process flag is set to the opposite of the archive's job. If loading used the
        // process units, the millimetre job would come out with 0.00004 instead of 0.001 and the
        // check would fail.
        UnitsGuard units(!k.jobInMM);
        zdContour loaded;
        Archive in(bytes, Archive::Mode::Load);
        // The job units have to be on the archive before Serialize runs, because the floor is
        // applied while the tolerance is being read.
        in.SetJobInMM(k.jobInMM);
        loaded.Serialize(in);
        EXPECT_EQ(loaded.Tolerance(), k.expected) << k.jobInMM;
        // The span count shows that the rest of the record was still read correctly after the
        // patched tolerance.
        EXPECT_EQ(loaded.Count(), 1);
    }
}

TEST(zdContour, ToleranceFloorTakesTheGivenJobOverTheProcessUnits) {
    struct Case {
        const char* name;
        bool jobInMM;
        double expected;
    } cases[] = {{"inch job, millimetre flag", false, 0.00004}, {"millimetre job, inch flag", true, 0.001}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Process flag and job disagree on purpose, so each expected value can come from the job
        // alone.
        UnitsGuard units(!k.jobInMM);
        EXPECT_EQ(zdContour(-1, 0.0, utJobContext::InUnits(k.jobInMM)).Tolerance(), k.expected);
    }
}

TEST(zdContour, CloneCopiesSpansAndStateButNotTheOrderIndex) {
    auto c = MakeSquare();
    c->SetTag(4);
    c->SetOrderIndex(9);
    c->SetCanJoinToParent(true);
    c->SetForcedOpen(true);
    GUID id;
    utUuidCreate(&id);
    c->SetUuid(id);
    // Called for its side effect: it fills the area cache, so the check on the copy below can show
    // that Clone carries the cached state over.
    c->GetSignedArea();
    const auto copy = c->Clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Count(), 4);
    EXPECT_EQ(copy->Tag(), 4);
    // The order index set to 9 above falls back to -1 in the copy, while the tag, UUID and flags
    // are taken over.
    EXPECT_EQ(copy->OrderIndex(), -1);
    EXPECT_TRUE(copy->CanJoinToParent());
    EXPECT_TRUE(copy->IsForcedOpen());
    EXPECT_TRUE(copy->IsAreaCached());
    EXPECT_EQ(copy->GetUuid(), id);
    // Different addresses with equal end points show a deep copy: the clone owns spans of its own,
    // so editing one contour cannot reach the other's.
    EXPECT_NE(copy->GetFirstSpan(), c->GetFirstSpan());
    EXPECT_EQ(copy->GetFirstSpan()->EndPoint3D(), c->GetFirstSpan()->EndPoint3D());
}

// A drawing holds one contour per vector, and a drawing's own vectors carry no origin (UUID
// and order index): the contour keeps room for a pointer to them only, yet stores them as before.
TEST(zdContour, OriginIsKeptApartAndStoredAsBefore) {
    // An upper bound on the object size. A new data member, or the UUID and order index stored
    // inline, can push the class past it, and then this line fails before memory use grows across
    // a drawing full of contours.
    EXPECT_LE(sizeof(zdContour), 112u);
    GUID id;
    utUuidCreate(&id);
    // UUID and order index are varied independently, because either one alone has to be enough for
    // the origin to be kept, and having neither must still store a nil UUID and -1.
    struct Case {
        const char* name;
        GUID uuid;
        int orderIndex;
    } cases[] = {
        {"none", GUID{}, -1}, {"UUID only", id, -1}, {"order index only", GUID{}, 3}, {"both", id, 7}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = MakeSquare();
        c->SetUuid(k.uuid);
        c->SetOrderIndex(k.orderIndex);
        EXPECT_EQ(c->GetUuid(), k.uuid);
        EXPECT_EQ(c->OrderIndex(), k.orderIndex);
        QByteArray bytes;
        Archive out(bytes, Archive::Mode::Store);
        c->Serialize(out);
        // The record ends with the 16 UUID bytes and the order index.
        ASSERT_GE(bytes.size(), 20);
        // The last 20 bytes are 16 of UUID followed by 4 of index, so the UUID starts 20 bytes
        // before the end. The size assertion above keeps this pointer from landing in front of the
        // buffer.
        EXPECT_EQ(std::memcmp(bytes.constData() + bytes.size() - 20, &k.uuid, 16), 0);
        int32_t storedIndex = 0;
        std::memcpy(&storedIndex, bytes.constData() + bytes.size() - 4, 4);
        EXPECT_EQ(storedIndex, k.orderIndex);
        zdContour loaded;
        Archive in(bytes, Archive::Mode::Load);
        loaded.Serialize(in);
        EXPECT_EQ(loaded.GetUuid(), k.uuid);
        EXPECT_EQ(loaded.OrderIndex(), k.orderIndex);
    }
}

TEST(zdContour, CloneFailsWhenASpanCannotCopyItself) {
    zdContour c(0.001);
    // A span of undefined kind (the base class) has no copy.
    ASSERT_TRUE(
        c.AppendSpan(std::make_unique<zdSpan>(gePoint3(0, 0, 0), gePoint3(1, 0, 0), zdSpanType::Undefined)));
    // One span that cannot be copied makes the whole clone fail. The caller gets null rather than
    // a contour with a gap in it.
    EXPECT_EQ(c.Clone(), nullptr);
}

// ---- Appending ------------------------------------------------------------------------------

TEST(zdContour, AppendPointMakesASinglePointThatLineToReplaces) {
    zdContour c(0.01);
    ASSERT_TRUE(c.AppendPoint(1.0, 2.0));
    EXPECT_TRUE(c.IsSinglePoint());
    EXPECT_TRUE(c.IsClosed());
    // A contour that already holds a point refuses a second one, and the first stays in place for
    // the next call.
    EXPECT_FALSE(c.AppendPoint(3.0, 4.0));
    // The line starts at the stored point (1, 2) and takes its place, so the count stays at 1
    // instead of becoming a point followed by a line.
    ASSERT_TRUE(c.LineTo(gePoint2(5.0, 2.0)));
    ASSERT_EQ(c.Count(), 1);
    EXPECT_EQ(c.GetFirstSpan()->Type(), zdSpanType::NormalLine);
    ExpectNear3(c.StartPoint3D(), 1, 2, 0);
    ExpectNear3(c.EndPoint3D(), 5, 2, 0);
    EXPECT_FALSE(c.IsClosed());
}

TEST(zdContour, AddLineJoinsAtTheMidPointWhateverTheGap) {
    zdContour c(0.001);
    ASSERT_TRUE(c.AddLine(gePoint3(0, 0, 0), gePoint3(10, 0, 2), zdSpanType::NormalLine));
    ASSERT_TRUE(c.AddLine(gePoint3(12, 4, 0), gePoint3(20, 0, 0), zdSpanType::TabLine));
    ASSERT_EQ(c.Count(), 2);
    // Both neighbours are moved to the middle of the gap: (10, 0, 2) and (12, 4, 0) meet at (11,
    // 2, 1). The gap of about 4.9 is far beyond the tolerance of 0.001, so AddLine does not use
    // the tolerance to refuse a join.
    ExpectNear3(c.GetFirstSpan()->EndPoint3D(), 11, 2, 1);
    ExpectChained(c);
    EXPECT_EQ(c.GetLastSpan()->Type(), zdSpanType::TabLine);
}

TEST(zdContour, AppendSpanRefusesAGapAndKeepsTheSpanWithTheCaller) {
    zdContour c(0.001);
    ASSERT_TRUE(c.AddLine(gePoint2(0, 0), gePoint2(10, 0)));
    // The gap of 0.01 is ten times the tolerance and is refused, while the 0.0005 used further
    // down lies within it. Unlike AddLine, AppendSpan does not bridge an arbitrary distance.
    auto far = std::make_unique<zdLineSpan>(gePoint3(10.01, 0, 0), gePoint3(20, 0, 0));
    EXPECT_FALSE(c.AppendSpan(std::move(far)));
    // Despite std::move at the call, the pointer is still set: AppendSpan takes ownership on
    // success and leaves the span with the caller on failure. A by-value parameter would destroy
    // the refused span and break this.
    ASSERT_TRUE(far);
    auto near = std::make_unique<zdLineSpan>(gePoint3(10.0005, 0, 0), gePoint3(20, 0, 0));
    EXPECT_TRUE(c.AppendSpan(std::move(near)));
    EXPECT_FALSE(near);
    EXPECT_EQ(c.Count(), 2);
    // Neither a point span nor anything after one.
    EXPECT_FALSE(c.AppendSpan(std::make_unique<zdSpan>(gePoint3(20, 0, 0))));
    zdContour p(0.001);
    ASSERT_TRUE(p.AppendPoint(0.0, 0.0));
    EXPECT_FALSE(p.AppendSpan(std::make_unique<zdLineSpan>(gePoint3(0, 0, 0), gePoint3(1, 0, 0))));
    // A null pointer is reported as a failure rather than dereferenced.
    EXPECT_FALSE(p.AppendSpan(std::unique_ptr<zdSpan>()));
}

// The requested kind must fit the span's class. A line asked to be a Bézier or an arc becomes
// NormalLine, and an arc asked to be a line becomes Arc, whereas LeadOutArc is an arc kind and is
// kept. Code that casts on the kind relies on this match.
TEST(zdContour, LinesAndArcsNeverCarryAForeignKind) {
    zdContour c(0.001);
    ASSERT_TRUE(c.AddLine(gePoint3(0, 0, 0), gePoint3(10, 0, 0), zdSpanType::Bezier));
    ASSERT_TRUE(c.LineTo(gePoint3(10, 5, 0), zdSpanType::Arc));
    ASSERT_TRUE(c.AddArc(gePoint3(10, 5, 0), gePoint3(10, 10, 0), 0.5, zdSpanType::NormalLine));
    ASSERT_TRUE(c.AddArc(gePoint3(10, 10, 0), gePoint3(10, 15, 0), 0.5, zdSpanType::LeadOutArc));
    EXPECT_EQ(c.GetSpanByIndex(0)->Type(), zdSpanType::NormalLine);
    EXPECT_EQ(c.GetSpanByIndex(1)->Type(), zdSpanType::NormalLine);
    EXPECT_EQ(c.GetSpanByIndex(2)->Type(), zdSpanType::Arc);
    EXPECT_EQ(c.GetSpanByIndex(3)->Type(), zdSpanType::LeadOutArc);
    EXPECT_FALSE(c.ContainsBeziers());
}

TEST(zdContour, AddLineOfZeroLengthMovesTheEndOrStartsAPoint) {
    zdContour c(0.001);
    ASSERT_TRUE(c.AddLine(gePoint3(1, 1, 0), gePoint3(1, 1, 0), zdSpanType::NormalLine));
    EXPECT_TRUE(c.IsSinglePoint());
    ASSERT_TRUE(c.AddLine(gePoint3(1, 1, 0), gePoint3(5, 1, 0), zdSpanType::NormalLine));
    EXPECT_EQ(c.Count(), 1);
    // No span is added and the existing end moves all the way from x = 5 to x = 6. An ordinary
    // join would have met halfway at 5.5.
    ASSERT_TRUE(c.AddLine(gePoint3(6, 1, 0), gePoint3(6, 1, 0), zdSpanType::NormalLine));
    EXPECT_EQ(c.Count(), 1);
    ExpectNear3(c.EndPoint3D(), 6, 1, 0);
}

// A shape started with a point goes on with any kind of span from that point; from elsewhere the
// add fails and the point stays.
TEST(zdContour, AnAddFromALonePointReplacesItAndFromElsewhereFails) {
    using Add = std::function<bool(zdContour&, const gePoint3& from)>;
    const gePoint3 to(2, 0, 0);
    // The wide arc with bulge 2.0 is listed apart from the plain arc because it arrives as two
    // spans, which is why the check below loops over the spans instead of expecting exactly one.
    const struct {
        const char* name;
        Add add;
        zdSpanType kind;
    } cases[] = {
        {"line",
         [&](zdContour& c, const gePoint3& from) { return c.AddLine(from, to, zdSpanType::NormalLine); },
         zdSpanType::NormalLine},
        {"arc", [&](zdContour& c, const gePoint3& from) { return c.AddArc(from, to, 0.5); }, zdSpanType::Arc},
        {"wide arc", [&](zdContour& c, const gePoint3& from) { return c.AddArc(from, to, 2.0); },
         zdSpanType::Arc},
        {"bezier",
         [&](zdContour& c, const gePoint3& from) {
             return c.AddBezier(from, to, gePoint2(0.5, 1.0), gePoint2(1.5, 1.0));
         },
         zdSpanType::Bezier},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        zdContour c(0.001);
        ASSERT_TRUE(c.AppendPoint(0.0, 0.0));
        // The start lies 1 away from the stored point, far beyond the 0.001 tolerance. The point
        // has to survive the failure, since the next call on the same contour builds on it.
        EXPECT_FALSE(t.add(c, gePoint3(1, 0, 0)));
        EXPECT_TRUE(c.IsSinglePoint());
        ASSERT_TRUE(t.add(c, gePoint3(0.0005, 0, 0)));
        ASSERT_FALSE(c.IsEmpty());
        for (const zdSpan* s : Spans(c))
            EXPECT_EQ(s->Type(), t.kind);
        ExpectChained(c);
        // The new span keeps the start it was given, 0.0005. It is neither pulled back to the
        // point at 0 nor set to the middle at 0.00025.
        ExpectNear3(c.StartPoint3D(), 0.0005, 0, 0);
        ExpectNear3(c.EndPoint3D(), 2, 0, 0);
    }
}

TEST(zdContour, AddArcBeyondHalfACircleGivesTwoEqualArcs) {
    zdContour c(0.001);
    const double bulge = 2.0;
    ASSERT_TRUE(c.AddArc(gePoint3(0, 0, 0), gePoint3(2, 0, 0), bulge));
    ASSERT_EQ(c.Count(), 2);
    // A bulge is the tangent of a quarter of the sweep. Bulge 2 gives 4 atan(2), about 4.43
    // radians or 254 degrees; each half sweeps about 127 degrees and so has the bulge tan(sweep /
    // 8), about 0.618.
    const double sweep = 4.0 * std::atan(bulge);
    for (const zdSpan* s : Spans(c)) {
        ASSERT_TRUE(s->IsArcType());
        EXPECT_NEAR(static_cast<const zdArcSpan*>(s)->Bulge(), std::tan(sweep / 8.0), 1e-12);
    }
    ExpectChained(c);
    ExpectNear3(c.EndPoint3D(), 2, 0, 0);
    // Both halves lie on the circle of the whole arc.
    gePoint3 centre;
    // With chord 2 and bulge 2 the radius is 2 * (1 + 4) / (4 * 2) = 1.25. Equal end points alone
    // would not prove the split right, so radius and centre of both halves are compared with the
    // whole arc.
    const double r = RadiusAndCentreFromBulge(gePoint3(0, 0, 0), gePoint3(2, 0, 0), bulge, &centre);
    gePoint3 c1, c2;
    EXPECT_NEAR(static_cast<const zdArcSpan*>(c.GetFirstSpan())->RadiusAndCentre(&c1), r, 1e-9);
    EXPECT_NEAR(static_cast<const zdArcSpan*>(c.GetLastSpan())->RadiusAndCentre(&c2), r, 1e-9);
    ExpectNear3(c1, centre.x, centre.y, 0, 1e-9);
    ExpectNear3(c2, centre.x, centre.y, 0, 1e-9);
}

TEST(zdContour, AddArcWithAHugeBulgeOnAZeroChordAddsALine) {
    zdContour c(0.001);
    // A bulge of 5 would normally be split in two, but a chord of zero length gives no circle to
    // find a middle point on, so one line is added instead.
    ASSERT_TRUE(c.AddArc(gePoint3(1, 1, 0), gePoint3(1, 1, 0), 5.0));
    ASSERT_EQ(c.Count(), 1);
    EXPECT_EQ(c.GetFirstSpan()->Type(), zdSpanType::NormalLine);
}

TEST(zdContour, SplitWideArcsHalvesOnlyArcsBeyondHalfACircle) {
    struct Case {
        double bulge;
        gePoint3 end;
        int spans;     // after the split
        int split;     // arcs split
        bool straight; // a zero chord leaves a line
    } cases[] = {
        {2.0, gePoint3(10, 0, 0), 2, 1, false}, {-3.0, gePoint3(10, 0, 0), 2, 1, false},
        {1.0, gePoint3(10, 0, 0), 1, 0, false}, {-0.5, gePoint3(10, 0, 0), 1, 0, false},
        {5.0, gePoint3(0, 0, 0), 1, 1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bulge);
        auto arc = std::make_unique<zdArcSpan>(gePoint3(0, 0, 0), k.end, 0.5);
        // The wide bulge is set on the span directly and the span is passed to AppendSpan, because
        // AddArc would already have split it and left nothing for SplitWideArcs to do.
        arc->SetWideBulge(k.bulge);
        zdContour c(0.001);
        ASSERT_TRUE(c.AppendSpan(std::move(arc)));
        const auto copy = c.Clone(); // a copy keeps the wide arc for its own split
        EXPECT_EQ(static_cast<const zdArcSpan*>(copy->GetFirstSpan())->Bulge(), k.bulge);
        const auto mirrored = c.Clone();
        mirrored->FlipArcDirections();
        // Mirroring only changes the sign of the bulge. The arc stays wide and unsplit, so -3
        // becomes 3 and can still be split later.
        EXPECT_EQ(static_cast<const zdArcSpan*>(mirrored->GetFirstSpan())->Bulge(), -k.bulge);
        // The result counts the arcs that were split, not the spans gained. The zero-chord case
        // returns 1 although the contour still holds one span afterwards, now a line.
        EXPECT_EQ(copy->SplitWideArcs(), k.split);
        ASSERT_EQ(copy->Count(), k.spans);
        if (k.straight) {
            EXPECT_EQ(copy->GetFirstSpan()->Type(), zdSpanType::NormalLine);
            continue;
        }
        ExpectChained(*copy);
        ExpectNear3(copy->EndPoint3D(), k.end.x, k.end.y, 0);
        gePoint3 centre;
        const double r = RadiusAndCentreFromBulge(gePoint3(0, 0, 0), k.end, k.bulge, &centre);
        const double sweep = 4.0 * std::atan(k.bulge);
        // The sweeps are added with their signs. For bulge -3 the whole is 4 atan(-3), about -5.0
        // radians, and two clockwise halves of about -2.5 each must add up to it; halves turning
        // opposite ways would cancel out.
        double swept = 0.0;
        for (const zdSpan* s : Spans(*copy)) {
            const auto* half = static_cast<const zdArcSpan*>(s);
            EXPECT_EQ(half->IsAntiClockwise(), k.bulge > 0.0);
            gePoint3 o;
            EXPECT_NEAR(half->RadiusAndCentre(&o), r, 1e-9);
            ExpectNear3(o, centre.x, centre.y, 0, 1e-9);
            swept += 4.0 * std::atan(half->Bulge());
        }
        EXPECT_NEAR(swept, sweep, 1e-12);
        EXPECT_EQ(copy->SplitWideArcs(), 0) << "nothing left to split";
    }
}

TEST(zdContour, AddBezierSkipsAZeroChordAndReplacesAPoint) {
    zdContour c(0.001);
    // A Bézier whose ends coincide counts as success but adds nothing, even though its control
    // points lie elsewhere. Callers cannot take true to mean that the contour has grown.
    EXPECT_TRUE(c.AddBezier(gePoint2(1, 1), gePoint2(1, 1), gePoint2(2, 2), gePoint2(3, 3)));
    EXPECT_TRUE(c.IsEmpty());
    ASSERT_TRUE(c.AppendPoint(0.0, 0.0));
    ASSERT_TRUE(c.AddBezier(gePoint2(0, 0), gePoint2(10, 0), gePoint2(3, 4), gePoint2(7, 4)));
    ASSERT_EQ(c.Count(), 1);
    EXPECT_TRUE(c.ContainsBeziers());
    EXPECT_FALSE(c.ContainsArcs());
}

// Each of these forms starts from the current end, which an empty contour lacks. AppendPoint or
// one of the Add calls has to come first.
TEST(zdContour, ToFormsFailOnAnEmptyContour) {
    zdContour c(0.001);
    EXPECT_FALSE(c.LineTo(gePoint2(1, 1)));
    EXPECT_FALSE(c.LineTo(1.0, 1.0));
    EXPECT_FALSE(c.ArcTo(gePoint2(1, 1), 0.5));
    EXPECT_FALSE(c.ArcTo(gePoint2(1, 1), gePoint2(0, 1), true));
    EXPECT_FALSE(c.BezierTo(gePoint2(1, 1), gePoint2(0, 1), gePoint2(1, 0)));
}

TEST(zdContour, ArcToAboutACentreFollowsTheDirection) {
    // Both flag values are expected to give the same positive bulge for this quarter from (1, 0)
    // to (0, 1): tan(90 / 4 degrees), about 0.414.
    for (bool anticlockwise : {true, false}) {
        zdContour c(0.001);
        ASSERT_TRUE(c.AppendPoint(gePoint2(1, 0)));
        ASSERT_TRUE(c.ArcTo(gePoint2(0, 1), gePoint2(0, 0), anticlockwise));
        ASSERT_EQ(c.Count(), 1);
        const auto* arc = static_cast<const zdArcSpan*>(c.GetFirstSpan());
        ASSERT_TRUE(arc->IsArcType());
        // The arc of at most 180 degrees away from the centre: a quarter, anticlockwise.
        EXPECT_NEAR(arc->Bulge(), kZdQuarterCircleBulge, 1e-12);
    }
}

TEST(zdContour, LineToTwoCoordinatesKeepsTheCurrentHeight) {
    zdContour c(0.001);
    ASSERT_TRUE(c.AppendPoint(0.0, 0.0, 3.0));
    // With two coordinates the height comes from the current end, here 3.0. Falling back to zero
    // would turn a flat path into a sloping one.
    ASSERT_TRUE(c.LineTo(4.0, 0.0));
    EXPECT_EQ(c.EndPoint3D().z, 3.0);
}

TEST(zdContour, AppendContourMovesSpansJoinsAndKeepsTheSmallerTag) {
    auto a = MakePolyline({{0, 0}, {10, 0}});
    a->SetTag(5);
    auto b = MakePolyline({{10, 2}, {10, 10}, {0, 10}});
    b->SetTag(3);
    // Fills the area cache first, so the check after the append can show that the added spans made
    // the cached value invalid.
    a->GetSignedArea();
    ASSERT_TRUE(a->AppendContour(std::move(b)));
    EXPECT_FALSE(b);
    EXPECT_EQ(a->Count(), 3);
    EXPECT_EQ(a->Tag(), 3);
    // The gap between (10, 0) and (10, 2) is closed in the middle at (10, 1), the same joining
    // rule as AddLine.
    ExpectNear3(a->GetFirstSpan()->EndPoint3D(), 10, 1, 0);
    ExpectChained(*a);
    EXPECT_FALSE(a->IsAreaCached());

    zdContour empty(0.001);
    auto c = MakePolyline({{0, 0}, {1, 0}});
    c->SetTag(8);
    ASSERT_TRUE(empty.AppendContour(std::move(c)));
    EXPECT_EQ(empty.Count(), 1);
    // The smaller tag wins even when the receiver is empty: -1 against 8 stays -1, so the tag of
    // the appended contour is not taken over.
    EXPECT_EQ(empty.Tag(), -1);

    auto none = std::make_unique<zdContour>(0.001);
    // Appending an empty contour fails, and the caller keeps the object, as with a refused
    // AppendSpan.
    EXPECT_FALSE(empty.AppendContour(std::move(none)));
    EXPECT_TRUE(none);
}

TEST(zdContour, AppendContourNeverLeavesALonePointInsideAChain) {
    // A lone point is dropped on either side of the append: a receiving point gives way to the
    // incoming line, and an incoming point at the end of a line adds no span, yet the call still
    // succeeds.
    zdContour point(0.001);
    ASSERT_TRUE(point.AppendPoint(0.0, 0.0));
    ASSERT_TRUE(point.AppendContour(MakePolyline({{0, 0}, {5, 0}})));
    ASSERT_EQ(point.Count(), 1);
    EXPECT_EQ(point.GetFirstSpan()->Type(), zdSpanType::NormalLine);

    auto line = MakePolyline({{0, 0}, {5, 0}});
    auto lone = std::make_unique<zdContour>(0.001);
    ASSERT_TRUE(lone->AppendPoint(5.0, 0.0));
    ASSERT_TRUE(line->AppendContour(std::move(lone)));
    ASSERT_EQ(line->Count(), 1);
    EXPECT_EQ(line->GetFirstSpan()->Type(), zdSpanType::NormalLine);
}

// ---- Closure --------------------------------------------------------------------------------

TEST(zdContour, ClosureUsesATenThousandthOfTheTolerance) {
    // With tolerance 1.0 the ends may lie 0.0001 apart. The gap of 0.00005 counts as closed and
    // the 0.0002 further down does not.
    auto square = MakePolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0.00005, 0}}, 1.0);
    EXPECT_TRUE(square->IsClosed());
    // The flag overrides the geometry: the ends still meet, but the contour now reports itself
    // open.
    square->SetForcedOpen(true);
    EXPECT_FALSE(square->IsClosed());
    EXPECT_TRUE(square->IsOpen());
    auto gap = MakePolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0.0002, 0}}, 1.0);
    EXPECT_FALSE(gap->IsClosed());
}

TEST(zdContour, CloseEndsMovesBothEndsToTheirMidPointAndClearsForcedOpen) {
    auto c = MakePolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0.0004, 0}});
    c->SetForcedOpen(true);
    // The ends are 0.0004 apart, so a limit of 0.0001 refuses and 0.001 accepts.
    EXPECT_FALSE(c->CloseEnds(0.0001));
    ASSERT_TRUE(c->CloseEnds(0.001));
    EXPECT_FALSE(c->IsForcedOpen());
    EXPECT_TRUE(c->IsClosed());
    ExpectNear3(c->StartPoint3D(), 0.0002, 0, 0);
    // Exact equality, not nearness: both ends are set to the same point, so a later closure test
    // does not depend on the tolerance.
    EXPECT_EQ(c->StartPoint3D(), c->EndPoint3D());
    // Fewer than two spans never close.
    auto one = MakePolyline({{0, 0}, {1e-9, 0}});
    // The gap of 1e-9 is well inside the limit of 1.0, so the refusal can come from the span count
    // alone.
    EXPECT_FALSE(one->CloseEnds(1.0));
}

TEST(zdContour, RemoveAllEmptiesAndClearsCanJoinToParent) {
    auto c = MakeSquare();
    c->SetCanJoinToParent(true);
    c->GetSignedArea();
    c->RemoveAll();
    EXPECT_TRUE(c->IsEmpty());
    EXPECT_FALSE(c->CanJoinToParent());
    EXPECT_FALSE(c->IsAreaCached());
}

// ---- Circles --------------------------------------------------------------------------------

TEST(zdContour, CreateCircleDirectionAndRange) {
    EXPECT_EQ(zdContour::CreateCircle(0, 0, 1e-12, 0.001, 0), nullptr);
    EXPECT_EQ(zdContour::CreateCircle(0, 0, 1e9, 0.001, 0), nullptr);
    // NaN makes every ordered comparison false, so a range test that only asks "too small or too
    // large" would let it through. This case holds the check to rejecting it.
    EXPECT_EQ(zdContour::CreateCircle(0, 0, std::nan(""), 0.001, 0), nullptr);
    // The sign of the radius chooses the direction and its magnitude the size. Both circles start
    // at the top, (1, 2 + 5), and are made of four quarter arcs.
    for (double radius : {5.0, -5.0}) {
        const auto c = zdContour::CreateCircle(1, 2, radius, 0.001, 3);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->Count(), 4);
        EXPECT_EQ(c->Tag(), 0);
        EXPECT_TRUE(c->IsClosed());
        ExpectNear3(c->StartPoint3D(), 1, 7, 3);
        const auto* first = static_cast<const zdArcSpan*>(c->GetFirstSpan());
        // tan(22.5 degrees) is sqrt(2) - 1, the bulge of a quarter arc. The comparison is exact,
        // so an approximate constant would fail.
        EXPECT_EQ(first->Bulge(), radius > 0 ? std::sqrt(2.0) - 1.0 : 1.0 - std::sqrt(2.0));
        // Anticlockwise goes left first, clockwise right.
        EXPECT_NEAR(first->EndPoint3D().x, radius > 0 ? -4.0 : 6.0, 1e-12);
        EXPECT_EQ(c->IsAntiClockwise(), radius > 0);
    }
}

// ---- Positions ------------------------------------------------------------------------------

TEST(zdContour, PositionsWalkBothWaysAndWrap) {
    auto c = MakeSquare();
    const auto spans = Spans(*c);
    zdSpanPosition pos = c->GetHeadPosition();
    std::vector<const zdSpan*> forward;
    // GetNext returns the span at the position and then moves the position on; after the tail it
    // becomes empty, which ends the loop.
    while (pos)
        forward.push_back(c->GetNext(pos));
    EXPECT_EQ(forward, spans);
    pos = c->GetTailPosition();
    // GetPrev returns the tail and leaves the position on the span before it, which the next line
    // checks.
    EXPECT_EQ(c->GetPrev(pos), spans[3]);
    EXPECT_EQ(c->GetAt(pos), spans[2]);
    pos = c->GetTailPosition();
    // The circular forms step from the tail to the head and back again instead of running out.
    EXPECT_EQ(c->GetNextCircular(pos), spans[3]);
    EXPECT_EQ(c->GetAt(pos), spans[0]);
    EXPECT_EQ(c->GetPrevCircular(pos), spans[0]);
    EXPECT_EQ(c->GetAt(pos), spans[3]);
    EXPECT_EQ(c->GetSpanByIndex(2), spans[2]);
    EXPECT_EQ(c->GetSpanByIndex(4), nullptr);
    EXPECT_EQ(c->GetSpanByIndex(-1), nullptr);
    EXPECT_EQ(c->GetSpanIndex(spans[3]), 3);
    // This line belongs to no contour. Looking up such a span must report -1 or an empty position
    // rather than something that resembles a member of the list.
    const zdLineSpan stranger(gePoint3(0, 0, 0), gePoint3(1, 0, 0));
    EXPECT_EQ(c->GetSpanIndex(&stranger), -1);
    EXPECT_FALSE(c->Find(&stranger));
    EXPECT_EQ(c->GetAt(c->Find(spans[1])), spans[1]);
    EXPECT_FALSE(zdContour().GetHeadPosition());
}

TEST(zdContour, PositionsSurviveEditsElsewhereInTheList) {
    auto c = MakeSquare();
    zdSpanPosition third = c->Find(c->GetSpanByIndex(2));
    const zdSpan* span = c->GetAt(third);
    // The span's index goes from 2 to 1 with this deletion and back to 2 with the insertion. The
    // position is tied to the span, not to its index, so it needs no update.
    ASSERT_TRUE(c->DeleteFirstSpan());
    ASSERT_TRUE(c->InsertAfter(c->GetHeadPosition(),
                               std::make_unique<zdLineSpan>(gePoint3(10, 0, 0), gePoint3(10, 5, 0))));
    EXPECT_EQ(c->GetAt(third), span);
}

// Every span carries its own place in its contour's list: a position and a span pointer last
// until that span leaves the list, and the list's stamp changes exactly when some span did.
TEST(zdContour, PlacesLastUntilTheirSpanLeavesAndTheStampSaysWhenOneDid) {
    const auto line = [](double x0, double y0, double x1, double y1) {
        return std::make_unique<zdLineSpan>(gePoint3(x0, y0, 0), gePoint3(x1, y1, 0));
    };
    // spanLeaves is the expected effect on the list stamp. StartAtAnotherSpan has it set although
    // no span is lost for good: moving the start takes spans out of the list and links them in
    // again.
    struct Case {
        const char* name;
        bool spanLeaves;
        std::function<void(zdContour&, const std::vector<const zdSpan*>&)> edit;
    };
    const Case cases[] = {
        {"InsertBeforeTheHead", false,
         [&](zdContour& c, const auto&) { c.InsertBefore(c.GetHeadPosition(), line(0, -5, 0, 0)); }},
        {"InsertAfterTheKeptSpan", false,
         [&](zdContour& c, const auto& s) { c.InsertAfter(c.Find(s[2]), line(0, 10, 0, 10)); }},
        {"Reverse", false, [](zdContour& c, const auto&) { c.Reverse(); }},
        {"SplitTheKeptSpan", false, [](zdContour& c, const auto& s) { c.SplitSpan(c.Find(s[2]), 0.5); }},
        {"SplitAnotherSpan", false, [](zdContour& c, const auto& s) { c.SplitSpan(c.Find(s[1]), 0.25); }},
        {"RemoveTheHead", true, [](zdContour& c, const auto&) { c.RemoveHead(); }},
        {"DeleteTheTail", true, [](zdContour& c, const auto&) { c.DeleteLastSpan(); }},
        {"ReplaceAnotherSpan", true,
         [&](zdContour& c, const auto& s) { c.ReplaceSpan(s[0], line(0, 0, 10, 0)); }},
        {"StartAtAnotherSpan", true, [](zdContour& c, const auto& s) { c.SetStartSpan(s[3]); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = MakeSquare();
        const auto spans = Spans(*c);
        const zdSpanPosition kept = c->Find(spans[2]);
        const gePoint3 keptStart = spans[2]->StartPoint3D();
        const uint64_t stamp = c->GetListStamp();
        k.edit(*c, spans);
        EXPECT_EQ(c->GetListStamp() != stamp, k.spanLeaves);
        EXPECT_EQ(c->GetAt(kept), spans[2]);
        EXPECT_EQ(c->Find(spans[2]), kept);
        // Either end may match, because Reverse turns the kept span's start into its end. After a
        // split the kept span is the first piece and still has the old start.
        EXPECT_TRUE(c->GetAt(kept)->StartPoint3D() == keptStart || c->GetAt(kept)->EndPoint3D() == keptStart);
        int walked = 0;
        // Walks the links from the head and compares with the stored count, which shows up an edit
        // that updated one but not the other.
        for (zdSpanPosition pos = c->GetHeadPosition(); pos; pos = c->NextPosition(pos))
            ++walked;
        EXPECT_EQ(walked, c->Count());
    }
}

// A span taken out of one contour, or moved with a piece of it, is the same object in the next,
// and a copy of a span in a list starts outside any list.
TEST(zdContour, SpansMoveBetweenContoursAsThemselves) {
    auto c = MakeSquare();
    const auto spans = Spans(*c);
    // The cut falls in front of the given span: c keeps spans 0 and 1, and the piece gets 2 and 3.
    // The const_cast is needed because Spans hands out const pointers.
    std::unique_ptr<zdContour> piece = c->BreakAtSpan(const_cast<zdSpan*>(spans[2]), false);
    ASSERT_TRUE(piece);
    EXPECT_EQ(Spans(*c), (std::vector<const zdSpan*>{spans[0], spans[1]}));
    EXPECT_EQ(Spans(*piece), (std::vector<const zdSpan*>{spans[2], spans[3]}));
    std::unique_ptr<zdSpan> taken = piece->RemoveTail();
    // The address is unchanged, so the span was moved out and not copied. It is also unlinked,
    // which lets it be appended to a list again below.
    ASSERT_EQ(taken.get(), spans[3]);
    EXPECT_FALSE(taken->IsLinked());
    EXPECT_EQ(piece->Count(), 1);
    ASSERT_TRUE(piece->AppendSpan(std::move(taken)));
    ASSERT_TRUE(c->AppendContour(std::move(piece)));
    EXPECT_EQ(Spans(*c), spans);
    EXPECT_TRUE(c->IsClosed());

    const zdLineSpan copy = static_cast<const zdLineSpan&>(*spans[1]);
    EXPECT_TRUE(spans[1]->IsLinked());
    EXPECT_FALSE(copy.IsLinked());
    // Assigning onto a span that sits in a list must copy the shape and leave the target's links
    // alone. Copying the links of the unlinked source would cut the chain at this span.
    static_cast<zdLineSpan&>(*c->GetSpanByIndex(1)) = copy;
    EXPECT_EQ(Spans(*c), spans);
}

// ---- Point walk -----------------------------------------------------------------------------

TEST(zdContour, PolygonizeRefusesBadTolerancesAndSinglePoints) {
    auto c = MakeSquare();
    int calls = 0;
    auto count = [&](const gePoint3&, zdPointPosition, const zdSpan*, zdSpanType) {
        ++calls;
        return true;
    };
    EXPECT_FALSE(c->PolygonizeWith(count, false, 0.0));
    EXPECT_FALSE(c->PolygonizeWith(count, false, -1.0));
    EXPECT_FALSE(zdContour().PolygonizeWith(count, false, 0.1));
    zdContour point(0.1);
    point.AppendPoint(1.0, 1.0);
    EXPECT_FALSE(point.PolygonizeWith(count, false, 0.1));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(c->PolygonizeWith(count, false, 0.1));
    // Each of the four lines reports its start and its end, so shared corners arrive twice: 4 * 2
    // = 8 calls. The refused walks before this must not have called the callback at all.
    EXPECT_EQ(calls, 8);
}

TEST(zdContour, PolygonizeStopsWhenTheCallbackDoesOrThrows) {
    auto c = MakeSquare();
    int calls = 0;
    // The callback returns false on its third call. The walk stops there, with no further calls,
    // and passes the false on as its own result.
    EXPECT_FALSE(c->PolygonizeWith(
        [&](const gePoint3&, zdPointPosition, const zdSpan*, zdSpanType) { return ++calls < 3; }, false,
        0.1));
    EXPECT_EQ(calls, 3);
    // An exception from the callback does not escape the walk; it ends it and is reported as
    // false.
    EXPECT_FALSE(c->PolygonizeWith([](const gePoint3&, zdPointPosition, const zdSpan*,
                                      zdSpanType) -> bool { throw std::runtime_error("x"); },
                                   false, 0.1));
}

TEST(zdContour, PolygonizePassesEndsOnlyToArcs) {
    const auto c = zdContour::CreateCircle(0, 0, 10, 0.001, 0);
    std::vector<zdSpanType> codes;
    ASSERT_TRUE(c->PolygonizeWith(
        [&](const gePoint3&, zdPointPosition, const zdSpan*, zdSpanType code) {
            codes.push_back(code);
            return true;
        },
        true, 0.001));
    // With the ends-only flag set, each of the four quarter arcs reports two points, 8 in all,
    // however small the tolerance. Without it a radius of 10 at 0.001 would need many inner
    // points.
    EXPECT_EQ(codes, std::vector<zdSpanType>(8, zdSpanType::Arc));
}

TEST(zdContour, WalkOverANearlyStraightArcEnds) {
    zdContour c(0.001);
    // A bulge of 1e-13 on a chord of 10 rises about 5e-13 above it, with a radius near 2.5e13. At
    // that scale facet steps worked out from the radius lose their precision, so the arc has to
    // count as a single chord.
    ASSERT_TRUE(c.AddArc(gePoint3(0, 0, 0), gePoint3(10, 0, 0), 1e-13));
    ASSERT_TRUE(c.LineTo(gePoint2(10, 10)));
    std::vector<gePoint2> points;
    EXPECT_EQ(c.GetPolygon(points, 0.001), 3);
    EXPECT_NEAR(c.Length(), 20.0, 1e-9);
    // The area is that of the triangle (0, 0), (10, 0), (10, 10), which is 50: the open contour is
    // measured as if a straight line joined its end to its start.
    EXPECT_NEAR(c.GetSignedArea(), 50.0, 1e-9);
}

namespace {
// A span whose facet walk never ends on its own.
class EndlessSpan : public zdLineSpan {
public:
    using zdLineSpan::zdLineSpan;
    // Returns when the callback says no and in no other case, and never reports a last point. The
    // x values cycle within about 1e-6 of the start, so the walk makes no progress that a caller
    // could wait for.
    bool Polygonize(zdPolygonizeCallback callback, void* user, bool, double) const override {
        for (long i = 0;; ++i) {
            const gePoint3 p(StartPoint3D().x + 1e-9 * double(i % 1000), StartPoint3D().y, 0);
            if (!callback(p, i == 0 ? zdPointPosition::First : zdPointPosition::Inner, this,
                          zdSpanType::NormalLine, user))
                return false;
        }
    }
};
} // namespace

// A split gives its first piece the span itself only between spans of one class: a class of
// its own (here one that does not say how to take a shape) gets a new span in its place.
TEST(zdContour, ASplitKeepsTheSpanItselfOnlyForItsOwnClass) {
    zdLineSpan line(gePoint3(0, 0, 0), gePoint3(1, 0, 0));
    const zdArcSpan arc(gePoint3(0, 0, 0), gePoint3(2, 0, 0), 0.5);
    EXPECT_FALSE(line.TakeShapeOf(arc));
    EXPECT_TRUE(line.TakeShapeOf(zdLineSpan(gePoint3(5, 0, 0), gePoint3(6, 1, 0))));
    EXPECT_EQ(line.EndPoint3D(), gePoint3(6, 1, 0));
    EndlessSpan endless(gePoint3(0, 0, 0), gePoint3(4, 0, 0));
    // Refused although both spans are of the same class. EndlessSpan does not override the call,
    // and the inherited line version must not pass a derived object off as a plain line.
    EXPECT_FALSE(endless.TakeShapeOf(EndlessSpan(gePoint3(0, 0, 0), gePoint3(2, 0, 0))));

    zdContour c(0.001);
    ASSERT_TRUE(c.AppendSpan(std::make_unique<EndlessSpan>(gePoint3(0, 0, 0), gePoint3(4, 0, 0))));
    ASSERT_TRUE(c.LineTo(gePoint2(4, 4)));
    const zdSpan* own = c.GetFirstSpan();
    zdSpan* first = nullptr;
    ASSERT_TRUE(c.SplitSpanAtParameter(c.GetFirstSpan(), 0.5, false, &first));
    // The address of the original span is compared but not followed, since a new span has taken
    // its place and the old one may be gone.
    EXPECT_NE(first, own);
    EXPECT_EQ(c.GetFirstSpan(), first);
    EXPECT_EQ(first->EndPoint3D(), gePoint3(2, 0, 0));
    // The span from 0 to 4 is cut at its middle, x = 2, into two pieces, and the line added after
    // it makes three.
    EXPECT_EQ(c.Count(), 3);
}

TEST(zdContour, WalksEndEvenWhenASpanWalkDoesNot) {
    zdContour c(0.001);
    ASSERT_TRUE(c.AppendSpan(std::make_unique<EndlessSpan>(gePoint3(0, 0, 0), gePoint3(1, 0, 0))));
    ASSERT_TRUE(c.LineTo(gePoint2(1, 1)));
    // A walk that fails gives a length of zero, not the sum collected up to that point.
    EXPECT_EQ(c.Length(), 0.0);
    // Called so that a cache could be filled. The failed walk must leave it empty, or a
    // meaningless area would be served from then on.
    c.GetSignedArea();
    EXPECT_FALSE(c.IsAreaCached());
    EXPECT_FALSE(c.IsPointInside({0.5, 0.5}));
    std::vector<gePoint2> points;
    EXPECT_EQ(c.GetPolygon(points, 0.001), 0);
}

TEST(zdContour, GetPolygonSkipsRepeatedSpanStartsAndKeepsEntriesPastTheCount) {
    auto c = MakeSquare();
    // Seven marker entries, of which five are written: four corners and the return to the start.
    // The vector is not shrunk, so callers have to go by the returned count and not by size().
    std::vector<gePoint2> points(7, gePoint2(-1, -1));
    ASSERT_EQ(c->GetPolygon(points, 0.1), 5);
    ExpectNear2(points[0], 0, 0);
    ExpectNear2(points[1], 10, 0);
    ExpectNear2(points[4], 0, 0);
    ExpectNear2(points[5], -1, -1);
    ExpectNear2(points[6], -1, -1);
    std::vector<gePoint2> grown;
    EXPECT_EQ(c->GetPolygon(grown, 0.1), 5);
    EXPECT_EQ(grown.size(), 5u);
    EXPECT_EQ(c->GetPolygon(grown, 0.0), 0);
}

// ---- Path builder ---------------------------------------------------------------------------

TEST(zdContour, PathBuilderInterface) {
    zdContour c(0.01);
    // An empty contour accepts any set position as its end, since a path could begin there. An
    // unset coordinate is refused even so, in x as well as in z.
    EXPECT_TRUE(c.IsAtEndPoint(gePoint3(5, 5, 5)));
    EXPECT_FALSE(c.IsAtEndPoint(gePoint3(kGeUnset, 0, 0)));
    EXPECT_FALSE(c.IsAtEndPoint(gePoint3(0, 0, kGeUnset)));
    ASSERT_TRUE(c.StartAt(gePoint3(0, 0, -1)));
    EXPECT_TRUE(c.IsSinglePoint());
    ASSERT_TRUE(c.AddLine(gePoint3(0, 0, -1), gePoint3(4, 0, -2)));
    ASSERT_TRUE(c.AddArc(gePoint3(4, 0, -2), gePoint3(4, 4, -2), 1.0, 2.0));
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(c.GetFirstSpan()->Type(), zdSpanType::NormalLine);
    EXPECT_EQ(c.GetLastSpan()->Type(), zdSpanType::Arc);
    // Off by 0.005 with a tolerance of 0.01, so it still counts as the end. The next check differs
    // by 0.1 in height alone, which shows that z is compared too.
    EXPECT_TRUE(c.IsAtEndPoint(gePoint3(4, 4.005, -2)));
    EXPECT_FALSE(c.IsAtEndPoint(gePoint3(4, 4, -1.9)));
    // Starting where the path already ends succeeds without adding anything. Starting elsewhere
    // fails, because the contour is a single chain.
    EXPECT_TRUE(c.StartAt(gePoint3(4, 4, -2)));
    EXPECT_FALSE(c.StartAt(gePoint3(0, 0, -2)));
    EXPECT_EQ(c.Count(), 2);
}

// The walk of one contour is bounded, however many spans share the points: a few kilobytes of
// huge arcs made GetPolygon produce 67 million points.  A walk beyond the budget fails.
TEST(zdContour, PolygonOfHugeArcsIsBoundedPerContour) {
    struct Case {
        const char* what;
        int arcs;
        double radius; // of each half circle
        bool withinBudget;
    };
    // A half circle of radius r at tolerance t takes some pi / (2 sqrt(2 t / r)) chords, but no
    // arc is facetted finer than 1e-8 of its height: about 11,000 for 2e8 at 0.001.
    const Case cases[] = {
        {"one small half circle", 1, 10.0, true},
        {"a hundred half circles of 2e8, each within the budget alone", 100, 2e8, false},
        {"four half circles of 1e5", 4, 1e5, true},
    };
    for (const Case& c : cases) {
        zdContour contour(-1, 0.001);
        double x = 0.0;
        for (int i = 0; i < c.arcs; ++i) {
            // Bulge 1.0 is exactly a half circle, so the arc is not split and the number of spans
            // equals the number of arcs. Each one starts where the last ended, along the x axis.
            ASSERT_TRUE(contour.AddArc(gePoint3(x, 0, 0), gePoint3(x + 2 * c.radius, 0, 0), 1.0, 0.0))
                << c.what;
            x += 2 * c.radius;
        }
        std::vector<gePoint2> points;
        RecordingSink sink;
        // By the formula above, radius 10 needs about 111 chords. Radius 1e5 needs about 11,000,
        // or 44,000 for four arcs, while a hundred arcs of 2e8 come to about 1.1 million and go
        // over the budget.
        const int count = contour.GetPolygon(points, contour.Tolerance(), &sink);
        // Past the budget the contour is facetted coarser, with a message, rather than refused.
        EXPECT_GT(count, c.arcs) << c.what;
        EXPECT_LE(count, kZdContourMaxWalkPoints) << c.what;
        // The message must appear exactly when the facets were coarsened; a warning on a contour
        // within its budget would also fail here.
        EXPECT_EQ(sink.Has("FacettingCoarsened"), !c.withinBudget) << c.what;
        EXPECT_LE(points.size(), size_t(kZdContourMaxWalkPoints) + 1) << c.what;
        // The same radius on its own still has to give a polygon, so the limit concerns the sum
        // over the contour and not the size of one arc.
        zdContour one(-1, 0.001);
        ASSERT_TRUE(one.AddArc(gePoint3(0, 0, 0), gePoint3(2 * c.radius, 0, 0), 1.0, 0.0));
        EXPECT_GT(one.GetPolygon(points, one.Tolerance()), 0) << c.what << ": one of them alone";
    }
}

// ---- Const access -----------------------------------------------------------------------------

// A const contour hands out const spans only: nothing reached through it can change the geometry
// behind the cached measures.
template <class T> using SpanFromConst = decltype(std::declval<const zdContour&>().GetAt(std::declval<T>()));
// Checked at compile time: an overload that hands a mutable span out of a const contour stops the
// build here instead of failing a test.
static_assert(std::is_same_v<SpanFromConst<zdSpanPosition>, const zdSpan*>);
static_assert(std::is_same_v<decltype(std::declval<const zdContour&>().GetFirstSpan()), const zdSpan*>);
static_assert(std::is_same_v<decltype(std::declval<const zdContour&>().GetLastSpan()), const zdSpan*>);
static_assert(std::is_same_v<decltype(std::declval<const zdContour&>().GetSpanByIndex(0)), const zdSpan*>);
// GetNext advances the position it is given, so the expression needs an lvalue; declval of a
// reference type supplies one.
static_assert(
    std::is_same_v<decltype(std::declval<const zdContour&>().GetNext(std::declval<zdSpanPosition&>())),
                   const zdSpan*>);
static_assert(std::is_same_v<
              decltype(std::declval<const zdContour&>().GetPrevCircular(std::declval<zdSpanPosition&>())),
              const zdSpan*>);

TEST(zdContour, ASquareScaledThroughItsContourAnswersTheNewArea) {
    auto square = std::make_unique<zdContour>(0, 0.001);
    ASSERT_TRUE(square->AddLine(gePoint2(0, 0), gePoint2(1, 0)));
    ASSERT_TRUE(square->LineTo(gePoint2(1, 1)));
    ASSERT_TRUE(square->LineTo(gePoint2(0, 1)));
    ASSERT_TRUE(square->LineTo(gePoint2(0, 0)));
    // A const view of the same object: measures are read through it while the edit goes through
    // square, so it shows whether the edit reached the cached values.
    const zdContour& view = *square;
    ASSERT_DOUBLE_EQ(view.GetSignedArea(), 1.0); // cached from here on
    ASSERT_DOUBLE_EQ(view.BoundingBox2D().max.x, 1.0);

    const geMatrix3 twice = ScalingMatrix2D(geVector2(2.0, 2.0));
    // EditSpans is the route for changing spans in place, and the cached measures must be dropped
    // along with it. Scaling by 2 about the origin takes the area from 1 to 4, the right edge from
    // 1 to 2 and the centre from 0.5 to 1; a stale cache would still answer 1.
    square->EditSpans([&](zdSpan& span) { EXPECT_TRUE(span.Transform(twice)); });
    EXPECT_DOUBLE_EQ(view.GetSignedArea(), 4.0);
    EXPECT_DOUBLE_EQ(view.BoundingBox2D().max.x, 2.0);
    EXPECT_DOUBLE_EQ(view.CentreOfGravity().x, 1.0);
}

} // namespace zdContourTest
