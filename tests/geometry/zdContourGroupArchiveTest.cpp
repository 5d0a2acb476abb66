/*
 * Pins the byte format of an archived contour group by comparing hand-built hex with what
 * Serialize reads and writes. The builders stack a group body from the inside out, line to contour
 * to group, for versions 1 to 3, and FixtureGroup makes the same version 3 group from live
 * objects. Load, Store and LoadError carry a group through an archive, so a test only names its
 * bytes and the outcome. Class and object references count from the start of the archive, so the
 * hex depends on the order in which things are stored.
 */
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdLineSpan.h"
#include "platform/Archive.h"
#include "support/ByteFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace zdContourGroupArchiveTest {

namespace {

// Little-endian doubles of the fixtures.
const char* const D0 = "0000000000000000";
const char* const D5 = "0000000000001440";
const char* const D10 = "0000000000002440";
const char* const DHalf = "000000000000E03F";

// A NormalLine span (x0, y, 0) to (x1, y, 0): the span part (version 2, kind, ends), then the
// line's own version.
QByteArray LineBody(const char* y) {
    return Hex("02000000 01000000") + Hex(D0) + Hex(y) + Hex(D0) + Hex(D10) + Hex(y) + Hex(D0) +
           Hex("01000000");
}

// Contour 1: tag 5, tolerance 0.5, one line along y = 0, nil UUID, order index -1.
QByteArray FirstContour() {
    return NewClass("zdContour") + Hex("03000000 05000000") + Hex(DHalf) + Hex("00") + Hex(D0) + Hex("00") +
           Hex("01000000") + NewClass("zdLineSpan") + LineBody(D0) +
           Hex("00000000 0000 0000 0000000000000000") + Hex("FFFFFFFF");
}

// Contour 2, its classes known by their tags (zdContour class 1 and zdLineSpan class 3 when the
// group body starts the archive): tag 7, forced open, one line along y = 5, a UUID, order index 2.
QByteArray SecondContour(const char* contourClass = "0180", const char* lineClass = "0380") {
    // A class seen before is written as its index with the high bit set, low byte first: 0180 is
    // 0x8001, class 1. The defaults fit a bare group body; behind a group reference two more
    // indices are taken, so the caller passes 0380 and 0580.
    return Hex(contourClass) + Hex("03000000 07000000") + Hex(DHalf) + Hex("00") + Hex(D0) + Hex("01") +
           Hex("01000000") + Hex(lineClass) + LineBody(D5) + Hex("11111111 2222 3333 4455667788990011") +
           Hex("02000000");
}

// Must describe the same value as GroupUuid(): the first three fields are stored low byte first,
// so 78563412 is 0x12345678, while the last eight bytes stand in plain order.
const char* const kGroupUuid = "78563412 3412 7856 0102030405060708";

QByteArray GroupV3() {
    return Hex("03000000 02000000") + FirstContour() + SecondContour() + Hex("01") + Hex(kGroupUuid);
}
QByteArray GroupV2() {
    return Hex("02000000 02000000") + FirstContour() + SecondContour() + Hex("00");
}
// Version 1 stops after the contours, with neither flag nor UUID. The version bytes are a
// parameter so that other low numbers can be tried on the same body.
QByteArray GroupV1(const char* version = "01000000") {
    return Hex(version) + Hex("01000000") + FirstContour();
}

GUID GroupUuid() {
    GUID id;
    id.Data1 = 0x12345678;
    id.Data2 = 0x1234;
    id.Data3 = 0x5678;
    for (int i = 0; i < 8; ++i)
        id.Data4[i] = uint8_t(i + 1);
    return id;
}

// The group the version 3 fixture describes.
std::unique_ptr<zdContourGroup> FixtureGroup() {
    auto g = std::make_unique<zdContourGroup>();
    auto first = std::make_unique<zdContour>(5, 0.5);
    EXPECT_TRUE(first->AddLine(gePoint3(0, 0, 0), gePoint3(10, 0, 0), zdSpanType::NormalLine));
    auto second = std::make_unique<zdContour>(7, 0.5);
    EXPECT_TRUE(second->AddLine(gePoint3(0, 5, 0), gePoint3(10, 5, 0), zdSpanType::NormalLine));
    second->SetForcedOpen(true);
    GUID id;
    id.Data1 = 0x11111111;
    id.Data2 = 0x2222;
    id.Data3 = 0x3333;
    const uint8_t data4[8] = {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x00, 0x11};
    std::copy(std::begin(data4), std::end(data4), id.Data4);
    second->SetUuid(id);
    second->SetOrderIndex(2);
    g->AddTail(first.release());
    g->AddTail(second.release());
    g->SetUuid(GroupUuid());
    return g;
}

// The leftover check catches a reader that stops early, which the values in the group alone might
// not show.
void Load(zdContourGroup& g, const QByteArray& bytes) {
    Archive ar(bytes, Archive::Mode::Load);
    g.Serialize(ar);
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

QByteArray Store(zdContourGroup& g) {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    g.Serialize(ar);
    return bytes;
}

// Archive errors get a prefix and version errors do not, so a caller can tell the two apart by
// text. Other exceptions, such as std::logic_error, pass through and fail the test.
std::string LoadError(const QByteArray& bytes) {
    zdContourGroup g;
    try {
        Load(g, bytes);
    } catch (const ArchiveError& e) {
        return std::string("ArchiveError: ") + e.what();
    } catch (const WrongVersionError& e) {
        return e.what();
    }
    return "no error";
}
} // namespace

TEST(zdContourGroupArchive, Version3ReadsTheFixture) {
    zdContourGroup g;
    Load(g, GroupV3());
    ASSERT_EQ(g.Count(), 2);
    EXPECT_TRUE(g.StoredFlag());
    EXPECT_EQ(g.GetUuid(), GroupUuid());
    const zdContour* first = g.GetHead();
    const zdContour* second = g.GetTail();
    EXPECT_EQ(first->Tag(), 5);
    EXPECT_EQ(first->Tolerance(), 0.5);
    EXPECT_EQ(first->OrderIndex(), -1);
    EXPECT_EQ(first->GetFirstSpan()->EndPoint3D(), gePoint3(10, 0, 0));
    EXPECT_EQ(second->Tag(), 7);
    EXPECT_TRUE(second->IsForcedOpen());
    EXPECT_EQ(second->OrderIndex(), 2);
    EXPECT_EQ(second->GetUuid().Data1, 0x11111111u);
    EXPECT_EQ(second->GetFirstSpan()->StartPoint3D(), gePoint3(0, 5, 0));
}

TEST(zdContourGroupArchive, Version3WritesTheFixture) {
    EXPECT_EQ(Store(*FixtureGroup()), GroupV3());
}

TEST(zdContourGroupArchive, Version2HasNoUuid) {
    zdContourGroup g;
    Load(g, GroupV2());
    EXPECT_EQ(g.Count(), 2);
    EXPECT_FALSE(g.StoredFlag());
    EXPECT_EQ(g.GetUuid(), GUID{});
}

TEST(zdContourGroupArchive, VersionsBelow2ReadAsVersion1) {
    // FFFFFFFF is -1 as a signed number, so it falls below 2 rather than counting as a newer
    // version. The flag is absent from these bytes and keeps its default, true.
    for (const char* version : {"01000000", "00000000", "FFFFFFFF"}) {
        zdContourGroup g;
        Load(g, GroupV1(version));
        EXPECT_EQ(g.Count(), 1) << version;
        EXPECT_TRUE(g.StoredFlag()) << version;
        EXPECT_EQ(g.GetUuid(), GUID{}) << version;
    }
}

TEST(zdContourGroupArchive, NewerVersionsAreRefused) {
    EXPECT_EQ(LoadError(Hex("04000000 00000000 01") + Hex(kGroupUuid)),
              "zdContourGroup::Serialize - wrong version");
    // These four bytes hold a version and nothing else. The version error must therefore come
    // before the count is read, or the short data would raise an ArchiveError instead.
    EXPECT_EQ(LoadError(Hex("FFFFFF7F")), "zdContourGroup::Serialize - wrong version");
}

TEST(zdContourGroupArchive, StoreAndLoadKeepOrderFlagAndUuid) {
    auto original = FixtureGroup();
    original->AddHead(zdContour::CreateCircle(3, 3, 2, 0.01, 1.5).release());
    const QByteArray bytes = Store(*original);
    zdContourGroup copy;
    Load(copy, bytes);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.GetUuid(), GroupUuid());
    std::vector<int> tags;
    for (const zdContour* c : copy.Contours())
        tags.push_back(c->Tag());
    EXPECT_EQ(tags, (std::vector<int>{0, 5, 7}));
    EXPECT_EQ(copy.GetHead()->Count(), 4);
    EXPECT_EQ(Store(copy), bytes);
}

TEST(zdContourGroupArchive, LoadingAppendsToTheContoursHeld) {
    zdContourGroup g;
    g.AddTail(zdContour::CreateCircle(0, 0, 1, 0.01, 0).release());
    // Serialize does not clear the group first: the circle stays at the head and the two loaded
    // contours follow it, 1 + 2 = 3.
    Load(g, GroupV3());
    ASSERT_EQ(g.Count(), 3);
    EXPECT_EQ(g.GetHead()->Tag(), 0);
}

TEST(zdContourGroupArchive, EveryTruncationIsAnArchiveError) {
    const QByteArray full = GroupV3();
    for (qsizetype n = 0; n < full.size(); ++n) {
        zdContourGroup g;
        Archive ar(full.left(n), Archive::Mode::Load);
        EXPECT_THROW(g.Serialize(ar), ArchiveError) << "length " << n;
    }
    const QByteArray reference = NewClass("zdContourGroup") + full;
    for (qsizetype n = 0; n < reference.size(); ++n) {
        Archive ar(reference.left(n), Archive::Mode::Load);
        EXPECT_THROW(ReadContourGroup(ar), ArchiveError) << "length " << n;
    }
}

TEST(zdContourGroupArchive, CorruptContentsAreArchiveErrors) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Each row breaks one thing. In the fourth, 0200 refers to object 2, the contour just read, so
    // one contour would be linked twice in an owning group.
    const Case cases[] = {
        {"count beyond the data", Hex("03000000 FFFFFF7F") + FirstContour()},
        {"negative count", Hex("03000000 FFFFFFFF")},
        {"null contour", Hex("03000000 01000000 0000 01") + Hex(kGroupUuid)},
        {"contour stored twice",
         Hex("03000000 02000000") + FirstContour() + Hex("0200 01") + Hex(kGroupUuid)},
        {"span in place of a contour", Hex("03000000 01000000") + NewClass("zdLineSpan") + LineBody(D0)},
    };
    // rfind with position 0 matches only at the start, so this tests for the prefix LoadError
    // adds; a clean load or a version error fails the check.
    for (const Case& k : cases)
        EXPECT_EQ(LoadError(k.bytes).rfind("ArchiveError", 0), 0u) << k.name << ": " << LoadError(k.bytes);
}

TEST(zdContourGroupArchive, AViewingGroupCannotLoad) {
    zdContourGroup g(false);
    Archive ar(GroupV3(), Archive::Mode::Load);
    // Loaded contours need an owner, which a viewing group is not, so the call is refused as a
    // misuse instead of a data error and links nothing.
    EXPECT_THROW(g.Serialize(ar), std::logic_error);
    EXPECT_TRUE(g.IsEmpty());
}

TEST(zdContourGroupArchive, ObjectReferenceForm) {
    auto g = FixtureGroup();
    QByteArray bytes;
    {
        Archive ar(bytes, Archive::Mode::Store);
        ar << g.get();
        ar << static_cast<const zdContourGroup*>(nullptr);
        ar << g.get();
    }
    // The group's class and the group take indices 1 and 2, so the contour and line classes are 3
    // and 5; then a null reference and a reference to object 2.
    EXPECT_EQ(bytes, NewClass("zdContourGroup") + Hex("03000000 02000000") + FirstContour() +
                         SecondContour("0380", "0580") + Hex("01") + Hex(kGroupUuid) + Hex("0000 0200"));
    Archive ar(bytes, Archive::Mode::Load);
    std::unique_ptr<zdContourGroup> first, second, third;
    ar >> first;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->OwnsContours());
    EXPECT_EQ(first->Count(), 2);
    ar >> second;
    EXPECT_EQ(second, nullptr);
    // The same group again would have two owners.
    EXPECT_THROW(ar >> third, ArchiveError);
    EXPECT_EQ(third, nullptr);
}

} // namespace zdContourGroupArchiveTest
