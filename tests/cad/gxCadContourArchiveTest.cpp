// The stored records of contour objects, polylines and tabs against hand-written fixtures.
#include "CadTestSupport.h"

#include "cad/gxCadPolyline.h"
#include "cad/gxToolpathTab.h"

#include <functional>

namespace gxCadContourArchiveTest {

using namespace cadtest;

namespace {
const char* const kIdText = "a1a2a3a4-b1b2-c1c2-d1d2-e1e2e3e4e5e6";
const char* const D0 = "0000000000000000";
const char* const D10 = "0000000000002440";

// Base record, version 5: the id, nil layer, colour 0, draw 0x82, state 0x2A, count 0, IntId -1,
// no attributes, sheet 0.
QByteArray BaseRecord() {
    return Hex("05000000 A4A3A2A1 B2B1 C2C1 D1D2E1E2E3E4E5E6") + QByteArray(16, '\0') +
           Hex("00000000 00000000 82000000 2A000000 00000000 FFFFFFFF 0000 00000000");
}

// (0,0)-(10,0)-(10,10): tag -1, tolerance 0.001, no cached area, not forced open, two line spans,
// nil UUID, order -1.  zdContour is class 1 (object 2), zdLineSpan class 3 (objects 4 and 5).
QByteArray ContourReference() {
    auto span = [](std::initializer_list<const char*> ends) {
        QByteArray b = Hex("02000000 01000000");
        for (const char* d : ends)
            b += Hex(d);
        return b + Hex("01000000");
    };
    return NewClass("zdContour") + Hex("03000000 FFFFFFFF FCA9F1D24D62503F 00") + Hex(D0) +
           Hex("00 02000000") + NewClass("zdLineSpan") + span({D0, D0, D0, D10, D0, D0}) + ClassTag(3) +
           span({D10, D0, D0, D10, D10, D0}) + QByteArray(16, '\0') + Hex("FFFFFFFF");
}

// Two tabs: span 0 at 0.5, span 1 at 0.25 (gxToolpathTab is class 6).
QByteArray Tabs() {
    return Hex("02000000") + NewClass("gxToolpathTab") + Hex("01000000 00000000 000000000000E03F 01000000") +
           ClassTag(6) + Hex("01000000 01000000 000000000000D03F 01000000");
}

QByteArray Version2Fixture() {
    return BaseRecord() + Hex("02000000") + ContourReference() + Tabs();
}
QByteArray Version1Fixture() {
    return BaseRecord() + Hex("01000000") + ContourReference();
}

std::unique_ptr<gxCadContour> FixtureObject() {
    auto object = ContourObject(Polyline({{0, 0}, {10, 0}, {10, 10}}));
    object->SetId(Uuid(kIdText));
    object->SetColour(0);
    return object;
}
} // namespace

TEST(gxCadContourArchive, WritesTheFixtureWithTabs) {
    auto object = FixtureObject();
    object->AddTabAt({5, -1});
    object->AddTabAt({11, 2.5});
    EXPECT_EQ(Store(*object).toHex(' '), Version2Fixture().toHex(' '));
}

// The tab list is made with the first tab; a contour whose tabs all went again, or that never
// had any, reads and stores as holding none.
TEST(gxCadContourArchive, TabsThatCameAndWentLeaveTheRecordOfNone) {
    const QByteArray none = BaseRecord() + Hex("02000000") + ContourReference() + Hex("00000000");
    struct Case {
        const char* name;
        std::function<void(gxCadContour&)> steps;
    };
    const Case cases[] = {
        {"never any", [](gxCadContour&) {}},
        {"one added and removed",
         [](gxCadContour& o) {
             EXPECT_TRUE(o.RemoveTab(o.AddTabAt({5, -1})));
         }},
        {"two added, all deleted",
         [](gxCadContour& o) {
             o.AddTabAt({5, -1});
             o.AddTabAt({11, 2.5});
             o.DeleteAllTabs();
         }},
        {"none to remove", [](gxCadContour& o) { EXPECT_FALSE(o.RemoveTab(nullptr)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = FixtureObject();
        c.steps(*object);
        EXPECT_EQ(object->CountTabs(), 0);
        EXPECT_TRUE(object->Tabs().empty());
        EXPECT_EQ(object->FindTabNear({5, 0}, 2.0), nullptr);
        EXPECT_EQ(Store(*object).toHex(' '), none.toHex(' '));
        const auto copy = object->Clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(static_cast<const gxCadContour&>(*copy).CountTabs(), 0);
    }
}

TEST(gxCadContourArchive, ReadsVersion2WithTabs) {
    gxCadContour object;
    Load(object, Version2Fixture());
    EXPECT_EQ(object.GetId(), Uuid(kIdText));
    ASSERT_EQ(object.GetSpanCount(), 2);
    ASSERT_EQ(object.CountTabs(), 2);
    EXPECT_EQ(object.Tabs().back()->SpanIndex(), 1);
    EXPECT_EQ(object.Tabs().back()->SpanParameter(), 0.25);
    const gePoint2 p = object.Tabs().back()->Position(object.GetContour());
    EXPECT_NEAR(p.x, 10, 1e-9);
    EXPECT_NEAR(p.y, 2.5, 1e-9);
    EXPECT_NEAR(object.GetBoundingBox().max.y, 10, 1e-9);
}

// A reopened drawing's vectors hold their spans packed, and store the very bytes they were read from.
TEST(gxCadContourArchive, ALoadedContourIsCompactedAndStoresItsBytesAgain) {
    gxCadContour object;
    Load(object, Version2Fixture());
    EXPECT_TRUE(object.GetContour()->IsCompact());
    EXPECT_EQ(Store(object).toHex(' '), Version2Fixture().toHex(' '));
    EXPECT_NEAR(object.GetBoundingBox().max.y, 10, 1e-9);
    EXPECT_TRUE(object.GetContour()->IsCompact());
}

TEST(gxCadContourArchive, Version1HasNoTabs) {
    gxCadContour object;
    object.AddTabAt({0, 0}); // no contour yet: nothing
    Load(object, Version1Fixture());
    EXPECT_EQ(object.GetSpanCount(), 2);
    EXPECT_EQ(object.CountTabs(), 0);
}

TEST(gxCadContourArchive, NullContourAndRefusals) {
    gxCadContour empty;
    empty.SetId(Uuid(kIdText));
    empty.SetColour(0);
    const QByteArray stored = Store(empty);
    EXPECT_EQ(stored.toHex(' '), (BaseRecord() + Hex("02000000 0000 00000000")).toHex(' '));
    gxCadContour read;
    Load(read, stored);
    EXPECT_EQ(read.GetContour(), nullptr);

    EXPECT_EQ(LoadError<gxCadContour>(BaseRecord() + Hex("03000000 0000 00000000")),
              "gxCadContour::Serialize - wrong version");
    // A tab count beyond the data is refused before reading any tab.
    EXPECT_NE(LoadError<gxCadContour>(BaseRecord() + Hex("02000000 0000 40000000")).find("Corrupt archive"),
              std::string::npos);
    // A null where a tab must be.
    EXPECT_NE(
        LoadError<gxCadContour>(BaseRecord() + Hex("02000000 0000 01000000 0000") + QByteArray(32, '\0'))
            .find("null"),
        std::string::npos);
}

TEST(gxCadPolylineArchive, VersionFollowsTheContourRecord) {
    gxCadPolyline p(utJobContext::Millimetres());
    p.SetId(Uuid(kIdText));
    p.SetColour(0);
    p.AddPoint({0, 0});
    p.AddPoint({10, 0});
    const QByteArray bytes = Store(p);
    EXPECT_TRUE(bytes.endsWith(Hex("00000000 01000000"))); // no tabs, polyline version 1
    gxCadPolyline read(utJobContext::Millimetres());
    Load(read, bytes);
    EXPECT_EQ(read.GetSpanCount(), 1);

    QByteArray newer = bytes;
    newer[newer.size() - 4] = 2;
    gxCadPolyline target(utJobContext::Millimetres());
    EXPECT_EQ(LoadErrorInto(target, newer), "gxCadPolyline::Serialize - wrong version");
    QByteArray zero = bytes;
    zero[zero.size() - 4] = 0;
    EXPECT_EQ(LoadErrorInto(target, zero), "gxCadPolyline::Serialize - wrong version");
}

TEST(gxToolpathTabArchive, TwentyBytesAndTheTabsOwnVersion) {
    gxToolpathTab tab(3, 0.25);
    const QByteArray bytes = Store(tab);
    EXPECT_EQ(bytes.toHex(' '), Hex("01000000 03000000 000000000000D03F 01000000").toHex(' '));

    gxToolpathTab read;
    Load(read, bytes);
    EXPECT_EQ(read.SpanIndex(), 3);
    EXPECT_EQ(read.SpanParameter(), 0.25);

    // The carriage's data are read before the tab's version is refused.
    EXPECT_EQ(LoadError<gxToolpathTab>(Hex("01000000 03000000 000000000000D03F 02000000")),
              "gxToolpathTab::Serialize - wrong version");
    EXPECT_EQ(LoadError<gxToolpathTab>(Hex("02000000 03000000 000000000000D03F 01000000")),
              "zdContourCarriage::Serialize - wrong version");

    gxToolpathTab invalid;
    EXPECT_EQ(Store(invalid).toHex(' '), Hex("01000000 FFFFFFFF 0000000000000000 01000000").toHex(' '));
}

} // namespace gxCadContourArchiveTest
