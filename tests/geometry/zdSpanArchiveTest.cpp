/*
 * Checks the byte layout of stored spans in both directions: hand-built fixtures are loaded and
 * their fields compared, and spans are stored and compared byte for byte with the same fixtures.
 * Each fixture is a class header, the base span part and then, for a derived class, a version word
 * and fields for each further level. The error tests alter or cut such bytes and expect the load
 * to throw, while two tests load odd but finite values that are corrected on the way in. Since the
 * comparisons are exact, a change in field order, width or version breaks the round trips.
 */
#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdLineSpan.h"
#include "geometry/zdTabArcSpan.h"
#include "geometry/zdTabLineSpan.h"
#include "platform/Archive.h"
#include "support/ByteFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace zdSpanArchiveTest {

namespace {
// Little-endian doubles used in the fixtures.
const char* const D0 = "0000000000000000";
// The low byte comes first, so the sign and exponent end up in the last digits: 1.0 is
// 3FF0000000000000 and is written 000000000000F03F.
const char* const D1 = "000000000000F03F";
const char* const D2 = "0000000000000040";
const char* const D3 = "0000000000000840";
const char* const D4 = "0000000000001040";
const char* const D5 = "0000000000001440";
const char* const D10 = "0000000000002440";
const char* const DQuarter = "000000000000D03F";
const char* const DHalf = "000000000000E03F";
const char* const DNaN = "000000000000F87F";

// The zdSpan part: version 2, the kind word, start and end.
QByteArray SpanPart(const char* kindWord, std::initializer_list<const char*> ends) {
    // The span version is fixed at 2, so tests of other span versions write these words by hand.
    // `ends` needs six doubles, x, y, z of the start and then of the end; the count is not checked
    // here, and a wrong one shifts each field that follows.
    return Hex("02000000") + Hex(kindWord) + Doubles(ends);
}

// Line (1, 2, 3) to (4, 5, 0), kind NormalLine.
QByteArray LineFixture() {
    // The last word is the line's own version, separate from the span version inside SpanPart. A
    // line adds no other data, so its record ends there.
    return NewClass("zdLineSpan") + SpanPart("01000000", {D1, D2, D3, D4, D5, D0}) + Hex("01000000");
}
// Arc (0, 0, 0) to (2, 0, 0), bulge 0.25.
QByteArray ArcFixture(const char* bulge = DQuarter, const char* kind = "00000000") {
    // Both parameters are the hex text of a whole field, 8 digits for the kind and 16 for the
    // bulge. The defaults give the plain arc that the round trip stores.
    return NewClass("zdArcSpan") + SpanPart(kind, {D0, D0, D0, D2, D0, D0}) + Hex("01000000") + Hex(bulge);
}
// Bezier (0, 0, 1) to (10, 0, 1), controls (1, 2) and (4, 5).
QByteArray BezierFixture() {
    // The controls are stored as x, y pairs without a z, so four doubles follow the version word,
    // not six.
    return NewClass("zdBezierSpan") + SpanPart("06000000", {D0, D0, D1, D10, D0, D1}) + Hex("01000000") +
           Doubles({D1, D2, D4, D5});
}
// Tab (0, 0, 0) to (4, 0, 0), thickness 3, Z parameters 0.25 and 0.5.
QByteArray TabFixture() {
    // Two version words stand in a row: the line's, which has no fields after it, and then the
    // tab's, followed by its three doubles.
    return NewClass("zdTabLineSpan") + SpanPart("07000000", {D0, D0, D0, D4, D0, D0}) + Hex("01000000") +
           Hex("02000000") + Doubles({D3, DQuarter, DHalf});
}
// Tab arc (0, 0, 0) to (2, 0, 0), bulge 0.25, thickness 3, Z parameters 0.25 and 0.5, tangent facets.
QByteArray TabArcFixture() {
    // Each level writes its version just before its own fields: arc version and bulge, then tab
    // version, thickness and Z parameters. The tangent facets flag closes the record as a single
    // byte.
    return NewClass("zdTabArcSpan") + SpanPart("10000000", {D0, D0, D0, D2, D0, D0}) + Hex("01000000") +
           Hex(DQuarter) + Hex("01000000") + Doubles({D3, DQuarter, DHalf}) + Hex("01");
}
// Point span at (1, 2, 3).
QByteArray PointFixture() {
    // A plain zdSpan has no second version word after the ends. The point is written twice, as
    // start and as end.
    return NewClass("zdSpan") + SpanPart("05000000", {D1, D2, D3, D1, D2, D3});
}

// Reads one object and hands its ownership to the caller. Bytes left over are reported as a
// failure without stopping the test, which catches a reader that takes too few fields. A failed
// read leaves as an exception, before the leftover check.
std::unique_ptr<zdSpan> Load(const QByteArray& bytes) {
    Archive ar(bytes, Archive::Mode::Load);
    std::unique_ptr<zdSpan> span(ar.ReadObject<zdSpan>());
    EXPECT_EQ(ar.BytesLeft(), 0u);
    return span;
}

// Opens a new archive for each call, so the result begins with the full class header, as the
// fixtures do.
QByteArray Store(const zdSpan& span) {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    ar.WriteObject(&span);
    return bytes;
}

// Turns the outcome of a load into text. A load that wrongly succeeds gives "no error", so the
// comparison fails with a readable message instead of passing unnoticed.
std::string LoadError(const QByteArray& bytes) {
    try {
        Load(bytes);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}
} // namespace

TEST(zdSpanArchive, LineReadsAndWritesTheFixture) {
    const auto span = Load(LineFixture());
    const auto* line = dynamic_cast<const zdLineSpan*>(span.get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Type(), zdSpanType::NormalLine);
    EXPECT_EQ(line->StartPoint3D(), gePoint3(1, 2, 3));
    EXPECT_EQ(line->EndPoint3D(), gePoint3(4, 5, 0));
    // The stored span comes from the constructor, not from the load above, so a mistake made alike
    // in reading and writing cannot cancel itself out.
    EXPECT_EQ(Store(zdLineSpan({1, 2, 3}, {4, 5, 0})), LineFixture());
}

TEST(zdSpanArchive, ArcReadsAndWritesTheFixture) {
    const auto span = Load(ArcFixture());
    const auto* arc = dynamic_cast<const zdArcSpan*>(span.get());
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->Bulge(), 0.25);
    EXPECT_EQ(arc->EndPoint3D(), gePoint3(2, 0, 0));
    EXPECT_EQ(Store(zdArcSpan({0, 0, 0}, {2, 0, 0}, 0.25)), ArcFixture());
    // The arc class takes more than one kind: the same record with another kind word loads as a
    // lead-in arc and must not be reset to a plain arc.
    const auto lead = Load(ArcFixture(DQuarter, "0B000000"));
    EXPECT_EQ(lead->Type(), zdSpanType::LeadInArc);
}

TEST(zdSpanArchive, BezierReadsAndWritesTheFixture) {
    const auto span = Load(BezierFixture());
    const auto* bezier = dynamic_cast<const zdBezierSpan*>(span.get());
    ASSERT_NE(bezier, nullptr);
    EXPECT_EQ(bezier->StartPoint3D(), gePoint3(0, 0, 1));
    EXPECT_EQ(bezier->EndPoint3D(), gePoint3(10, 0, 1));
    EXPECT_EQ(bezier->Control1(), gePoint2(1, 2));
    EXPECT_EQ(bezier->Control2(), gePoint2(4, 5));
    // The bytes match only because both controls lie away from their end points. A control on its
    // end would be moved during the load and stored back changed.
    EXPECT_EQ(Store(*bezier), BezierFixture());
}

TEST(zdSpanArchive, TabReadsAndWritesTheFixture) {
    const auto span = Load(TabFixture());
    const auto* tab = dynamic_cast<const zdTabLineSpan*>(span.get());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->Thickness(), 3.0);
    EXPECT_EQ(tab->StartZParameter(), 0.25);
    EXPECT_EQ(tab->EndZParameter(), 0.5);
    // Both ends have z = 0, so the Z parameters 0.25 and 0.5 are what makes this tab 3D. The
    // version 1 test has the same ends and thickness with parameters of 1 and expects false.
    EXPECT_TRUE(tab->Is3D());
    EXPECT_EQ(Store(*tab), TabFixture());
}

TEST(zdSpanArchive, TabArcReadsAndWritesTheFixture) {
    const auto span = Load(TabArcFixture());
    const auto* tab = dynamic_cast<const zdTabArcSpan*>(span.get());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->Type(), zdSpanType::TabArc);
    EXPECT_EQ(tab->Bulge(), 0.25);
    EXPECT_EQ(tab->Thickness(), 3.0);
    EXPECT_EQ(tab->StartZParameter(), 0.25);
    EXPECT_EQ(tab->EndZParameter(), 0.5);
    EXPECT_TRUE(tab->TangentFacets());
    EXPECT_EQ(Store(*tab), TabArcFixture());
    // Its clone and both pieces of a split stay tab arcs with the tab's thickness.
    const auto copy = tab->Clone();
    // Comparing stored bytes checks the clone's class, kind, ends, bulge, thickness, Z parameters
    // and flag in one step.
    EXPECT_EQ(Store(*copy), TabArcFixture());
    std::unique_ptr<zdSpan> first, second;
    ASSERT_TRUE(tab->SplitAtParameter(0.5, first, second));
    // A piece that is missing or of a plainer class gives null from the cast and stops at the
    // assertion, before its fields are read.
    for (const zdSpan* piece : {first.get(), second.get()}) {
        const auto* half = dynamic_cast<const zdTabArcSpan*>(piece);
        ASSERT_NE(half, nullptr);
        EXPECT_EQ(half->Thickness(), 3.0);
        EXPECT_TRUE(half->TangentFacets());
    }
}

TEST(zdSpanArchive, TabVersion1HoldsTheThicknessOnly) {
    const QByteArray v1 = NewClass("zdTabLineSpan") + SpanPart("07000000", {D0, D0, D0, D4, D0, D0}) +
                          Hex("01000000") + Hex("01000000") + Hex(D3);
    // The second of the two version words is the tab's, and only one double follows it. Both Z
    // parameters must then get the default 1.0, and the reader must not ask for the 16 bytes they
    // take in version 2.
    const auto span = Load(v1);
    const auto* tab = dynamic_cast<const zdTabLineSpan*>(span.get());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->Thickness(), 3.0);
    EXPECT_EQ(tab->StartZParameter(), 1.0);
    EXPECT_EQ(tab->EndZParameter(), 1.0);
    EXPECT_FALSE(tab->Is3D());
}

TEST(zdSpanArchive, PointSpanReadsAndWritesTheFixture) {
    const auto span = Load(PointFixture());
    // The runtime class is compared by address because a cast to zdSpan would also succeed for any
    // derived span.
    EXPECT_EQ(span->GetRuntimeClass(), &zdSpan::classInfo);
    EXPECT_EQ(span->Type(), zdSpanType::Point);
    EXPECT_EQ(span->StartPoint3D(), gePoint3(1, 2, 3));
    EXPECT_EQ(Store(zdSpan(gePoint3(1, 2, 3))), PointFixture());
    // Any span version but 1 and the newer ones reads as version 2.
    const QByteArray v0 = NewClass("zdSpan") + Hex("00000000 05000000") + Doubles({D1, D2, D3, D1, D2, D3});
    EXPECT_EQ(Load(v0)->StartPoint3D(), gePoint3(1, 2, 3));
}

// A contour stores its spans one after another: a class seen before is named by its index.
TEST(zdSpanArchive, SecondSpanOfAClassUsesTheClassTag) {
    // The two-byte tag takes the place of the class header only. The span's version words and
    // fields are still written in full.
    const QByteArray second =
        Hex("0180") + SpanPart("00000000", {D2, D0, D0, D4, D0, D0}) + Hex("01000000") + Hex(DHalf);
    const QByteArray bytes = ArcFixture() + second;
    {
        // Both spans must go through one archive. Store opens a new one for each span, where the
        // class would be new again and get a second full header.
        QByteArray stored;
        Archive ar(stored, Archive::Mode::Store);
        const zdArcSpan a({0, 0, 0}, {2, 0, 0}, 0.25), b({2, 0, 0}, {4, 0, 0}, 0.5);
        ar.WriteObject(&a);
        ar.WriteObject(&b);
        EXPECT_EQ(stored, bytes);
    }
    Archive ar(bytes, Archive::Mode::Load);
    // The order matters: the tag in the second record refers to the class header that is read with
    // the first.
    std::unique_ptr<zdSpan> a(ar.ReadObject<zdSpan>());
    std::unique_ptr<zdSpan> b(ar.ReadObject<zdSpan>());
    EXPECT_EQ(dynamic_cast<zdArcSpan*>(b.get())->Bulge(), 0.5);
    EXPECT_EQ(b->StartPoint3D(), gePoint3(2, 0, 0));
}

TEST(zdSpanArchive, VersionErrors) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    // The two span version cases join these ends to their own version word, since SpanPart can
    // only write version 2.
    const QByteArray ends = Doubles({D0, D0, D0, D2, D0, D0});
    // Each case changes one version word and leaves the rest well formed, so the message tells
    // which level refused it. The span part has different messages for 1 and 3, and the line
    // refuses 0 although the base span reads 0 as version 2.
    const Case cases[] = {
        {"span version 1", NewClass("zdSpan") + Hex("01000000 05000000") + ends,
         "zdSpan::Serialize - unsupported version"},
        {"span version 3", NewClass("zdSpan") + Hex("03000000 05000000") + ends,
         "zdSpan::Serialize - wrong version"},
        {"line version 2",
         NewClass("zdLineSpan") + SpanPart("01000000", {D0, D0, D0, D2, D0, D0}) + Hex("02000000"),
         "zdLineSpan::Serialize - wrong version"},
        {"line version 0",
         NewClass("zdLineSpan") + SpanPart("01000000", {D0, D0, D0, D2, D0, D0}) + Hex("00000000"),
         "zdLineSpan::Serialize - wrong version"},
        {"arc version 2",
         NewClass("zdArcSpan") + SpanPart("00000000", {D0, D0, D0, D2, D0, D0}) + Hex("02000000") + Hex(D0),
         "zdArcSpan::Serialize - wrong version"},
        {"Bezier version 2",
         NewClass("zdBezierSpan") + SpanPart("06000000", {D0, D0, D0, D2, D0, D0}) + Hex("02000000") +
             Doubles({D1, D1, D1, D1}),
         "zdBezierSpan::Serialize - wrong version"},
        {"tab version 3",
         NewClass("zdTabLineSpan") + SpanPart("07000000", {D0, D0, D0, D2, D0, D0}) +
             Hex("01000000 03000000") + Doubles({D1, D1, D1}),
         "zdTabLineSpan::Serialize - wrong version"},
    };
    // The expectation does not stop the loop, so the remaining cases still run after a failure,
    // and the trace names the one that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadError(c.bytes), c.message);
    }
}

// A span whose stored kind does not fit its class would send code that trusts the kind to the
// wrong class.
TEST(zdSpanArchive, KindsThatDoNotFitTheClassAreRejected) {
    const QByteArray ends = Doubles({D0, D0, D0, D2, D0, D0});
    // The first five records pair a class with a kind it does not take, such as an arc with the
    // line's kind 1 or a line with the Bezier's kind 6. The last has a fitting kind but a NaN
    // bulge, which must be refused rather than clamped.
    const QByteArray cases[] = {
        ArcFixture(DQuarter, "01000000"),
        NewClass("zdLineSpan") + Hex("02000000 00000000") + ends + Hex("01000000"),
        NewClass("zdLineSpan") + Hex("02000000 06000000") + ends + Hex("01000000"),
        NewClass("zdSpan") + Hex("02000000 0D000000") + ends,
        NewClass("zdBezierSpan") + Hex("02000000 01000000") + ends + Hex("01000000") +
            Doubles({D1, D1, D1, D1}),
        ArcFixture(DNaN),
    };
    for (const QByteArray& bytes : cases)
        EXPECT_THROW(Load(bytes), ArchiveError);
    // The corner flag above the kind is kept.
    EXPECT_EQ(Load(ArcFixture(DQuarter, "00010000"))->KindWord(), 0x100);
}

// An arc stored with a bulge beyond +-1 swept more than a half circle and broke the sector test
// of the closest-point query.
TEST(zdSpanArchive, StoredBulgeBeyondAHalfCircleIsClamped) {
    const auto span = Load(ArcFixture(D2)); // bulge 2 from (0, 0) to (2, 0)
    const auto* arc = dynamic_cast<const zdArcSpan*>(span.get());
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->Bulge(), 1.0);
    // With bulge 1 the arc is a half circle about (1, 0) of radius 1, running counterclockwise
    // below the chord. From (1, -3) to (1, -1) the distance is 2, so the square is 4 and the
    // parameter 0.5. Starting t at -1 exposes a query that never sets it.
    double t = -1;
    gePoint2 q;
    // The point below the chord's middle is nearest the half circle's mid point (1, -1).
    EXPECT_NEAR(arc->ClosestDistSq({1, -3}, &t, &q, 0.01), 4.0, 1e-12);
    EXPECT_NEAR(t, 0.5, 1e-12);
}

// A control on its own end point is moved off it as the constructor does.
TEST(zdSpanArchive, LoadedBezierControlsOnTheirEndsAreRepaired) {
    // The first control, (3, 0), is clear of the start and stays as stored. The second equals the
    // end (10, 0) and comes back as (9.9, 0), moved 0.1 back along the chord.
    const QByteArray bytes = NewClass("zdBezierSpan") + SpanPart("06000000", {D0, D0, D0, D10, D0, D0}) +
                             Hex("01000000") + Doubles({D3, D0, D10, D0});
    const auto span = Load(bytes);
    const auto* bezier = dynamic_cast<const zdBezierSpan*>(span.get());
    ASSERT_NE(bezier, nullptr);
    EXPECT_EQ(bezier->Control1(), gePoint2(3, 0));
    EXPECT_EQ(bezier->Control2(), gePoint2(9.9, 0));
}

// A non-finite coordinate is refused, never repaired: repaired, it would be stored back changed
// (a Bezier span with a NaN end point loaded and came back different on the next save).
TEST(zdSpanArchive, NonFiniteCoordinatesAreArchiveErrors) {
    const char* const DInf = "000000000000F07F";
    const char* const DMinusInf = "000000000000F0FF";
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Kinds and versions fit in each record, so the bad coordinate is the only reason to refuse
    // it. The cases cover the ends held by the base part, through several classes, and the
    // controls that the Bezier reads itself.
    const Case cases[] = {
        {"Bezier NaN end x", NewClass("zdBezierSpan") + SpanPart("06000000", {D0, D0, D1, DNaN, D0, D1}) +
                                 Hex("01000000") + Doubles({D1, D2, D4, D5})},
        {"Bezier NaN first control", NewClass("zdBezierSpan") +
                                         SpanPart("06000000", {D0, D0, D0, D10, D0, D0}) + Hex("01000000") +
                                         Doubles({DNaN, D0, D10, D0})},
        {"Bezier infinite second control", NewClass("zdBezierSpan") +
                                               SpanPart("06000000", {D0, D0, D0, D10, D0, D0}) +
                                               Hex("01000000") + Doubles({D1, D2, D4, DInf})},
        {"line infinite start y",
         NewClass("zdLineSpan") + SpanPart("01000000", {D1, DMinusInf, D3, D4, D5, D0}) + Hex("01000000")},
        {"line NaN end z",
         NewClass("zdLineSpan") + SpanPart("01000000", {D1, D2, D3, D4, D5, DNaN}) + Hex("01000000")},
        {"arc infinite end", NewClass("zdArcSpan") + SpanPart("00000000", {D0, D0, D0, DInf, D0, D0}) +
                                 Hex("01000000") + Hex(DQuarter)},
        {"point span NaN", NewClass("zdSpan") + SpanPart("05000000", {DNaN, D2, D3, D1, D2, D3})},
        {"tab NaN start", NewClass("zdTabLineSpan") + SpanPart("07000000", {DNaN, D0, D0, D4, D0, D0}) +
                              Hex("01000000") + Hex("02000000") + Doubles({D3, DQuarter, DHalf})},
    };
    for (const Case& c : cases)
        EXPECT_THROW(Load(c.bytes), ArchiveError) << c.what;
}

TEST(zdSpanArchive, EveryTruncationIsAnArchiveError) {
    const QByteArray fixtures[] = {LineFixture(), ArcFixture(), BezierFixture(), TabFixture(),
                                   PointFixture()};
    for (const QByteArray& full : fixtures) {
        // Cuts the record after each possible number of bytes, from empty input up to one byte
        // short, so cuts inside the header, a word or a double are all tried. The full length is
        // left out because it loads.
        for (qsizetype n = 0; n < full.size(); ++n) {
            SCOPED_TRACE(n);
            EXPECT_THROW(Load(full.left(n)), ArchiveError);
        }
    }
}

TEST(zdSpanArchive, EverySpanClassIsRegisteredByName) {
    // Registering first keeps the lookups by name from depending on which tests ran earlier.
    zdRegisterSpanClasses();
    for (const char* name :
         {"zdSpan", "zdLineSpan", "zdTabLineSpan", "zdArcSpan", "zdTabArcSpan", "zdBezierSpan"}) {
        const SerialClass* cls = SerialClass::Find(name);
        ASSERT_NE(cls, nullptr) << name;
        // The schema belongs to the class and is 1 for all six. It is separate from the version
        // words in the data, where the span and the tab line write 2.
        EXPECT_EQ(cls->schema, 1);
        EXPECT_TRUE(cls->IsDerivedFrom(&zdSpan::classInfo));
    }
    // IsDerivedFrom would also hold for a tab placed directly under zdSpan. The direct base is
    // checked because a tab's record contains the line's or arc's part before its own.
    EXPECT_EQ(SerialClass::Find("zdTabLineSpan")->base, &zdLineSpan::classInfo);
    EXPECT_EQ(SerialClass::Find("zdTabArcSpan")->base, &zdArcSpan::classInfo);
}

} // namespace zdSpanArchiveTest
