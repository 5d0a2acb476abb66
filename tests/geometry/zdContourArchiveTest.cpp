// The contour's archive form against hand-written byte fixtures.
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourCarriage.h"
#include "geometry/zdLineSpan.h"
#include "platform/Archive.h"
#include "support/ByteFixture.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

#include <memory>

namespace zdContourArchiveTest {

namespace {

// Doubles are spelled as stored, lowest byte first, which puts sign and exponent at the end: 10 is
// 0x4024000000000000 and so ends in 2440.
const char* const D0 = "0000000000000000";
const char* const D10 = "0000000000002440";
const char* const DHalf = "000000000000E03F";
const char* const DQuarter = "000000000000D03F";
const char* const D12_5 = "0000000000002940";

// zdSpan part (version 2), kind word, ends.
QByteArray SpanPart(const char* kindWord, std::initializer_list<const char*> ends) {
    // The ends are six doubles, x, y, z of the start and then of the end. The fixtures use kind
    // word 1 for lines and 0 for the arc.
    return Hex("02000000") + Hex(kindWord) + Doubles(ends);
}

// Three spans: line (0,0)-(10,0), arc (10,0)-(10,10) of bulge 0.25, line (10,10)-(0,0).  Read
// straight through Serialize: zdLineSpan is class 1 (line object 2), zdArcSpan class 3 (arc 4),
// so the last line is tagged 0x8001.
QByteArray SpanFixtures() {
    // After the shared span part each class adds a word of its own, 1 in both cases, and the arc
    // then its bulge. Class and object numbers count up together in reading order, so putting
    // anything before the first span would shift them and break the 0x8001 tag, stored as 01 80.
    return NewClass("zdLineSpan") + SpanPart("01000000", {D0, D0, D0, D10, D0, D0}) + Hex("01000000") +
           NewClass("zdArcSpan") + SpanPart("00000000", {D10, D0, D0, D10, D10, D0}) + Hex("01000000") +
           Hex(DQuarter) + Hex("0180") + SpanPart("01000000", {D10, D10, D0, D0, D0, D0}) + Hex("01000000");
}

// The first three fields of the UUID are stored lowest byte first, so 12345678 becomes 78563412,
// while the last eight bytes keep their written order.
const char* const kUuidBytes = "78563412 3412 7856 0102030405060708";

// Version 3: tag 7, tolerance 0.5, area cached 12.5, not forced open, three spans, UUID, order 9.
QByteArray Version3Fixture() {
    // The fixed head is 4 bytes of version, 4 of tag, 8 of tolerance, 1 cached flag, 8 of area, 1
    // forced-open flag and 4 of span count, 30 in total. The writing test relies on these offsets.
    return Hex("03000000 07000000") + Hex(DHalf) + Hex("01") + Hex(D12_5) + Hex("00") + Hex("03000000") +
           SpanFixtures() + Hex(kUuidBytes) + Hex("09000000");
}
// Version 2 ends after the UUID and has no order index. The forced-open flag is set here, unlike
// in the other two, so that a reader skipping it is noticed.
QByteArray Version2Fixture() {
    return Hex("02000000 07000000") + Hex(DHalf) + Hex("01") + Hex(D12_5) + Hex("01") + Hex("03000000") +
           SpanFixtures() + Hex(kUuidBytes);
}
// Version 1 ends after the spans. Its area bytes are present although the cached flag is 0, so the
// reader must consume them whatever the flag says.
QByteArray Version1Fixture() {
    return Hex("01000000 07000000") + Hex(DHalf) + Hex("00") + Hex(D12_5) + Hex("00") + Hex("03000000") +
           SpanFixtures();
}

std::unique_ptr<zdContour> LoadContour(const QByteArray& bytes) {
    Archive ar(bytes, Archive::Mode::Load);
    auto c = std::make_unique<zdContour>();
    c->Serialize(ar);
    // Leftover bytes would mean that the reader took the layout for a shorter one, even if the
    // fields it did read look right.
    EXPECT_EQ(ar.BytesLeft(), 0u);
    return c;
}

void ExpectFixtureSpans(const zdContour& c) {
    // A failed ASSERT leaves this helper and not the calling test, which carries on with its
    // remaining checks.
    ASSERT_EQ(c.Count(), 3);
    EXPECT_EQ(c.GetSpanByIndex(0)->Type(), zdSpanType::NormalLine);
    const zdSpan* arc = c.GetSpanByIndex(1);
    // The runtime class is asserted first because the static_cast below is valid for a zdArcSpan
    // alone.
    ASSERT_EQ(arc->GetRuntimeClass(), &zdArcSpan::classInfo);
    EXPECT_EQ(static_cast<const zdArcSpan*>(arc)->Bulge(), 0.25);
    EXPECT_EQ(c.GetSpanByIndex(2)->GetRuntimeClass(), &zdLineSpan::classInfo);
    EXPECT_EQ(c.GetSpanByIndex(2)->EndPoint3D(), gePoint3(0, 0, 0));
    EXPECT_TRUE(c.IsClosed());
}

GUID FixtureUuid() {
    GUID id;
    EXPECT_TRUE(utUuidFromString("12345678-1234-5678-0102-030405060708", &id));
    return id;
}
} // namespace

TEST(zdContourArchive, ReadsVersion3) {
    const auto c = LoadContour(Version3Fixture());
    EXPECT_EQ(c->Tag(), 7);
    EXPECT_EQ(c->Tolerance(), 0.5);
    EXPECT_TRUE(c->IsAreaCached());
    // The stored area is trusted as it is.
    EXPECT_EQ(c->GetSignedArea(), 12.5);
    EXPECT_FALSE(c->IsForcedOpen());
    EXPECT_EQ(c->GetUuid(), FixtureUuid());
    EXPECT_EQ(c->OrderIndex(), 9);
    ExpectFixtureSpans(*c);
}

// Fields that a version lacks take their defaults: order index -1 for versions 1 and 2, and a nil
// UUID for version 1.
TEST(zdContourArchive, ReadsOlderVersions) {
    const auto v2 = LoadContour(Version2Fixture());
    EXPECT_TRUE(v2->IsForcedOpen());
    EXPECT_EQ(v2->GetUuid(), FixtureUuid());
    EXPECT_EQ(v2->OrderIndex(), -1);
    EXPECT_EQ(v2->Count(), 3);

    const auto v1 = LoadContour(Version1Fixture());
    EXPECT_FALSE(v1->IsAreaCached());
    EXPECT_TRUE(utUuidIsNil(&v1->GetUuid()));
    EXPECT_EQ(v1->OrderIndex(), -1);
    ExpectFixtureSpans(*v1);
}

TEST(zdContourArchive, WritesTheVersion3Fixture) {
    zdContour c(7, 0.5);
    ASSERT_TRUE(c.AddLine(gePoint3(0, 0, 0), gePoint3(10, 0, 0), zdSpanType::NormalLine));
    ASSERT_TRUE(c.ArcTo(gePoint3(10, 10, 0), 0.25));
    ASSERT_TRUE(c.LineTo(gePoint3(0, 0, 0)));
    c.SetUuid(FixtureUuid());
    c.SetOrderIndex(9);
    // Whatever the walk gives, the fixture's area is what is written when cached.
    ASSERT_NE(c.GetSignedArea(), 0.0);
    QByteArray bytes;
    {
        // The inner block ends the storing archive's life before its bytes are examined.
        Archive ar(bytes, Archive::Mode::Store);
        c.Serialize(ar);
    }
    QByteArray expected = Version3Fixture();
    // Patch in the computed area: the bytes around it are what this test checks.
    const double area = c.GetSignedArea();
    // The area starts after version, tag, tolerance and cached flag: 4 + 4 + 8 + 1 = 17. The
    // double's memory is copied as it is, which matches the stored form on a little-endian
    // machine.
    expected.replace(17, 8, QByteArray(reinterpret_cast<const char*>(&area), 8));
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));
}

// Storing the same contour twice must write it once and then refer back to it, so that loading
// gives one object and not two equal ones.
TEST(zdContourArchive, RoundTripsThroughObjectReferences) {
    auto c = zdContour::CreateCircle(1, 2, 3, 0.01, 4);
    ASSERT_TRUE(c);
    c->SetForcedOpen(true);
    c->SetOrderIndex(3);
    QByteArray bytes;
    {
        Archive ar(bytes, Archive::Mode::Store);
        ar.WriteObject(c.get());
        ar.WriteObject(c.get());
    }
    EXPECT_TRUE(bytes.startsWith(NewClass("zdContour")));
    Archive ar(bytes, Archive::Mode::Load);
    std::unique_ptr<zdContour> back(ar.ReadObject<zdContour>());
    ASSERT_TRUE(back);
    // The second read returns the object that the first one already handed to the unique_ptr. It
    // is compared as a plain pointer, since a second owner would delete it twice.
    EXPECT_EQ(ar.ReadSharedObject<zdContour>(), back.get());
    EXPECT_EQ(back->Count(), 4);
    EXPECT_TRUE(back->IsForcedOpen());
    EXPECT_EQ(back->OrderIndex(), 3);
    EXPECT_EQ(back->Tag(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(back->GetSpanByIndex(i)->EndPoint3D(), c->GetSpanByIndex(i)->EndPoint3D());
}

TEST(zdContourArchive, NewerVersionIsRefused) {
    QByteArray bytes = Version3Fixture();
    // The version is stored lowest byte first, so changing byte 0 turns 3 into 4.
    bytes[0] = 4;
    Archive ar(bytes, Archive::Mode::Load);
    zdContour c;
    try {
        c.Serialize(ar);
        FAIL() << "no error";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "zdContour::Serialize - wrong version");
    }
}

TEST(zdContourArchive, EveryTruncationIsAnArchiveError) {
    for (const QByteArray& full : {Version3Fixture(), Version2Fixture(), Version1Fixture()}) {
        // The full length is left out, as it loads without error. Length 0 is included, so even
        // the version word may be missing.
        for (qsizetype n = 0; n < full.size(); ++n) {
            const QByteArray cut = full.left(n);
            Archive ar(cut, Archive::Mode::Load);
            zdContour c;
            EXPECT_THROW(c.Serialize(ar), ArchiveError) << "length " << n;
        }
    }
}

TEST(zdContourArchive, CorruptSpanListsAreArchiveErrors) {
    // The head stops just before the span count, which lets each case supply its own count and
    // spans.
    const QByteArray head = Hex("03000000 07000000") + Hex(DHalf) + Hex("00") + Hex(D0) + Hex("00");
    const QByteArray line =
        NewClass("zdLineSpan") + SpanPart("01000000", {D0, D0, D0, D10, D0, D0}) + Hex("01000000");
    const QByteArray tail = Hex(kUuidBytes) + Hex("00000000");
    // Forty zero bytes keep the data from running out early, so that a case fails on its bad span
    // and not on a plain lack of bytes.
    const QByteArray padding = Doubles({D0, D0, D0, D0, D0});
    // The counts are 0x7FFFFFFF, the largest 32-bit value, and 0xFFFFFFFF, which reads as -1. Tag
    // 0 stands for a null object. In the case stored twice, the line's class is number 1 and the
    // line itself number 2, so the tag 0200 points back at that same line, which two places in one
    // contour cannot both own.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message; // part of the error text; empty: any
    } cases[] = {
        {"huge count", head + Hex("FFFFFF7F") + line + tail, "count"},
        {"negative count", head + Hex("FFFFFFFF") + line + tail, "negative count"},
        {"null span", head + Hex("01000000 0000") + tail + padding, "null span"},
        {"span stored twice", head + Hex("02000000") + line + Hex("0200") + tail + padding, "stored twice"},
        {"foreign class",
         head + Hex("01000000") + NewClass("zdContourCarriage") + Hex("01000000 00000000") + Hex(D0) + tail +
             padding,
         "zdContourCarriage"},
        {"unknown class", head + Hex("01000000") + NewClass("zdNoSuchSpan") + padding + padding + tail, ""},
    };
    for (const Case& k : cases) {
        Archive ar(k.bytes, Archive::Mode::Load);
        zdContour c;
        try {
            c.Serialize(ar);
            // ADD_FAILURE records the failure and lets the remaining cases run, where FAIL would
            // leave the test.
            ADD_FAILURE() << k.name << ": no error";
        } catch (const ArchiveError& e) {
            EXPECT_NE(std::string(e.what()).find(k.message), std::string::npos) << k.name << ": " << e.what();
        }
    }
}

// A stored tolerance is floored as the constructor floors one (1.4e-308 faceted an arc into
// millions of points); one that is not a number or infinite is refused.
TEST(zdContourArchive, StoredToleranceIsFlooredOrRefused) {
    struct Case {
        const char* what;
        const char* tolerance;
        double expected; // 0: refused
    };
    // Zero and negative tolerances are expected to end up where the constructor puts 0.0, so the
    // value is taken from there and not spelled out.
    const double unitFloor = zdContour(0.0).Tolerance();
    const Case cases[] = {
        {"1.4e-308", "8DDFBD412C110A00", kZdContourSmallestTolerance},
        {"smallest subnormal", "0100000000000000", kZdContourSmallestTolerance},
        {"zero", D0, unitFloor},
        {"negative one", "000000000000F0BF", unitFloor},
        {"half, kept", DHalf, 0.5},
        {"NaN", "000000000000F87F", 0.0},
        {"infinity", "000000000000F07F", 0.0},
    };
    for (const Case& c : cases) {
        // Apart from the tolerance these are the version 3 fixture's bytes, so a refusal can be
        // blamed on the tolerance.
        const QByteArray bytes = Hex("03000000 07000000") + Hex(c.tolerance) + Hex("01") + Hex(D12_5) +
                                 Hex("00") + Hex("03000000") + SpanFixtures() + Hex(kUuidBytes) +
                                 Hex("09000000");
        if (c.expected == 0.0) {
            Archive ar(bytes, Archive::Mode::Load);
            zdContour contour;
            EXPECT_THROW(contour.Serialize(ar), ArchiveError) << c.what;
            continue;
        }
        const auto contour = LoadContour(bytes);
        EXPECT_EQ(contour->Tolerance(), c.expected) << c.what;
        // Flooring must be stable: building a contour from a loaded tolerance may not change it
        // again.
        EXPECT_EQ(zdContour(-1, contour->Tolerance()).Tolerance(), contour->Tolerance()) << c.what;
    }
    EXPECT_EQ(zdContour(-1, 1e-300).Tolerance(), kZdContourSmallestTolerance);
}

} // namespace zdContourArchiveTest
