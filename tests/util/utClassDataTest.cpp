#include "util/utClassData.h"
#include "platform/Archive.h"
#include "support/ByteFixture.h"

#include <gtest/gtest.h>

namespace utClassDataTest {

namespace {

// "Depth" = 2.5 (a utParameter body, version 2, type double).
const QByteArray kDepthBody = Bytes({0x02, 0, 0, 0}) + Wide("Depth") + Bytes({0, 0, 0, 0}) +
                              Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x40});

// Version 1, two entries: "Roughing" with a list holding Depth, and "Empty" with an empty list.
// Classes and objects are numbered together: utParameterList 1, the first list 2, utParameter
// 3, Depth 4, the second list 5 (known class tag 0x8001).
QByteArray Fixture() {
    return Bytes({1, 0, 0, 0, 2, 0, 0, 0}) + Wide("Roughing") + NewClass("utParameterList") +
           Bytes({1, 0, 0, 0, 1, 0, 0, 0}) + NewClass("utParameter") + kDepthBody + Wide("Empty") +
           Bytes({0x01, 0x80}) + Bytes({1, 0, 0, 0, 0, 0, 0, 0});
}

void Load(utClassData& data, const QByteArray& bytes) {
    Archive in(bytes, Archive::Mode::Load);
    data.Serialize(in);
    EXPECT_EQ(in.BytesLeft(), 0u);
}
} // namespace

TEST(utClassData, ReadsAndWritesTheFixture) {
    utClassData data;
    Load(data, Fixture());
    ASSERT_EQ(data.Entries().size(), 2u);
    EXPECT_EQ(data.Entries()[0].name, QStringLiteral("Roughing"));
    ASSERT_TRUE(data.Find(QStringLiteral("Roughing")));
    EXPECT_EQ(data.Find(QStringLiteral("Roughing"))->GetDouble(QStringLiteral("Depth"), 0.0, false), 2.5);
    ASSERT_TRUE(data.Find(QStringLiteral("Empty")));
    EXPECT_TRUE(data.Find(QStringLiteral("Empty"))->IsEmpty());
    EXPECT_FALSE(data.Find(QStringLiteral("None")));
    QByteArray out;
    Archive ar(out, Archive::Mode::Store);
    data.Serialize(ar);
    EXPECT_EQ(out.toHex(), Fixture().toHex());
}

TEST(utClassData, EveryTruncationIsAnArchiveError) {
    const QByteArray fixture = Fixture();
    for (int n = 0; n < fixture.size(); ++n) {
        utClassData data;
        Archive in(fixture.left(n), Archive::Mode::Load);
        EXPECT_THROW(data.Serialize(in), ArchiveError) << n;
    }
}

TEST(utClassData, OnlyVersionOneIsRead) {
    for (const int version : {0, 2, -1}) {
        QByteArray bytes = Fixture();
        bytes[0] = char(version);
        bytes[1] = bytes[2] = bytes[3] = char(version < 0 ? 0xFF : 0);
        utClassData data;
        try {
            Archive in(bytes, Archive::Mode::Load);
            data.Serialize(in);
            FAIL() << version;
        } catch (const WrongVersionError& e) {
            EXPECT_STREQ(e.what(), "utClassData::Serialize - wrong version");
        }
    }
}

TEST(utClassData, OtherClassesAndRepeatedListsAreRefused) {
    // An entry whose object is of another class.
    const QByteArray stranger =
        Bytes({1, 0, 0, 0, 1, 0, 0, 0}) + Wide("X") + NewClass("utParameter") + kDepthBody;
    utClassData data;
    Archive in(stranger, Archive::Mode::Load);
    EXPECT_THROW(data.Serialize(in), ArchiveError);

    // The second entry refers back to the first entry's list.
    const QByteArray twice = Bytes({1, 0, 0, 0, 2, 0, 0, 0}) + Wide("A") + NewClass("utParameterList") +
                             Bytes({1, 0, 0, 0, 0, 0, 0, 0}) + Wide("B") + Bytes({0x02, 0x00});
    utClassData again;
    Archive in2(twice, Archive::Mode::Load);
    EXPECT_THROW(again.Serialize(in2), ArchiveError);

    // A count beyond what the data can hold.
    const QByteArray huge = Bytes({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F});
    utClassData big;
    Archive in3(huge, Archive::Mode::Load);
    EXPECT_THROW(big.Serialize(in3), ArchiveError);
}

} // namespace utClassDataTest
