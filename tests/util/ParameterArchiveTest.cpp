/*
 * Pins the stored form of parameters, parameter lists and parameter objects to byte arrays written
 * by hand. Objects are stored and compared with these bytes, and the same bytes are loaded and the
 * result inspected, so an error made alike in reading and writing can't cancel out. The larger
 * fixtures are put together from the smaller ones. The remaining tests cut, alter or misnumber the
 * bytes and expect an archive error or a version error.
 */
#include "platform/Archive.h"
#include "support/ByteFixture.h"
#include "util/utParameterObject.h"

#include <gtest/gtest.h>

#include <functional>

namespace ParameterArchiveTest {

namespace {

// Runs the given writer on a storing archive and returns the bytes it produced.
QByteArray Store(const std::function<void(Archive&)>& write) {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    write(ar);
    return bytes;
}

// Each part has different bytes so that the byte order shows: the first three fields are stored
// low byte first (44 33 22 11, 66 55, 88 77), the last eight bytes as they stand.
const GUID kGuid{0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}};

// "Depth" = 2.5, written out in full by hand.
const QByteArray kDepthBody =
    Bytes({0x02, 0x00, 0x00, 0x00,                                                // version 2
           0xFF, 0xFE, 0xFF, 0x05, 'D',  0,    'e',  0,   'p', 0, 't', 0, 'h', 0, // name
           0x00, 0x00, 0x00, 0x00,                                                // UTP_DOUBLE
           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x40});                      // 2.5
// "On" = true.
const QByteArray kOnBody =
    Bytes({0x02, 0x00, 0x00, 0x00, 0xFF, 0xFE, 0xFF, 0x02, 'O', 0, 'n', 0, 0x02, 0x00, 0x00, 0x00, 0x01});
// Introduces a class by name: the tag FF FF, a 16-bit 1, the length 0x0B = 11 and the eleven
// letters. It must stay above the list fixture, as constants in one source file are initialized in
// the order they are written.
const QByteArray kNewParameterClass = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x0B, 0x00}) + QByteArray("utParameter");

// A list of "Depth" and "On": version 1, count 2, the new-class tag, then the class index tag.
const QByteArray kListBody = Bytes({0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}) + kNewParameterClass +
                             kDepthBody + Bytes({0x01, 0x80}) + kOnBody;

// The order of the two calls is the order of the entries in the list fixture.
utParameterList DepthAndOn() {
    utParameterList list;
    list.SetDouble(QStringLiteral("Depth"), 2.5);
    list.SetBool(QStringLiteral("On"), true);
    return list;
}

void Load(const QByteArray& bytes, SerialObject& object) {
    Archive ar(bytes, Archive::Mode::Load);
    object.Serialize(ar);
    // Bytes left over mean that the reader took less than the writer puts out. When Serialize
    // throws, the exception passes to the caller and this check is not reached.
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

// Returns the message of a version error so that a test can tell which class refused. Other
// exceptions are not caught and fail the test.
std::string WrongVersionText(const QByteArray& bytes, SerialObject& object) {
    try {
        Archive ar(bytes, Archive::Mode::Load);
        object.Serialize(ar);
    } catch (const WrongVersionError& e) {
        return e.what();
    }
    return "no error";
}
} // namespace

TEST(utParameterArchive, DoubleParameterMatchesTheFixture) {
    utParameter depth(QStringLiteral("Depth"), 2.5);
    EXPECT_EQ(Store([&](Archive& ar) { depth.Serialize(ar); }), kDepthBody);
    utParameter loaded;
    Load(kDepthBody, loaded);
    EXPECT_EQ(loaded.GetName(), QStringLiteral("Depth"));
    EXPECT_EQ(loaded.GetType(), UTP_DOUBLE);
    EXPECT_EQ(loaded.GetDouble(), 2.5);
}

struct ValueCase {
    const char* name;
    std::function<utParameter()> make;
    // The bytes after version and name: a 32-bit type, then the value in that type's own form.
    QByteArray typeAndValue;
};

class utParameterValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(utParameterValues, WriteAndReadTheirFixture) {
    const ValueCase& c = GetParam();
    const QByteArray fixture = Bytes({2, 0, 0, 0}) + Wide("P") + c.typeAndValue;
    utParameter p = c.make();
    EXPECT_EQ(Store([&](Archive& ar) { p.Serialize(ar); }), fixture);
    utParameter loaded;
    Load(fixture, loaded);
    // Storing the loaded parameter again compares name, type and value at once, without a getter
    // for each type.
    EXPECT_EQ(Store([&](Archive& ar) { loaded.Serialize(ar); }), fixture);
}

INSTANTIATE_TEST_SUITE_P(
    Types, utParameterValues,
    ::testing::Values(ValueCase{"Int", [] { return utParameter(QStringLiteral("P"), -2); },
                                Bytes({1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF})},
                      ValueCase{"BoolFalse", [] { return utParameter(QStringLiteral("P"), false); },
                                Bytes({2, 0, 0, 0, 0})},
                      ValueCase{"String",
                                [] { return utParameter(QStringLiteral("P"), QStringLiteral("ab")); },
                                Bytes({3, 0, 0, 0}) + Wide("ab")},
                      ValueCase{"EmptyString", [] { return utParameter(QStringLiteral("P"), QString()); },
                                Bytes({3, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0})},
                      ValueCase{"Uuid", [] { return utParameter(QStringLiteral("P"), kGuid); },
                                Bytes({4,    0,    0,    0,    0x44, 0x33, 0x22, 0x11, 0x66, 0x55,
                                       0x88, 0x77, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(utParameterArchive, UnsetParameterWritesVersionNameAndTypeOnly) {
    utParameter unset;
    // The type is written as FF FF FF FF, which is -1, and the archive ends there.
    EXPECT_EQ(Store([&](Archive& ar) { unset.Serialize(ar); }),
              Bytes({2, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(utParameterArchive, UnknownTypeReadsNoValueAndIsKept) {
    utParameter p;
    // Nothing follows the type 9, so an attempt to read a value would run off the end and throw.
    Load(Bytes({2, 0, 0, 0}) + Wide("x") + Bytes({9, 0, 0, 0}), p);
    EXPECT_EQ(p.GetType(), 9);
    EXPECT_EQ(p.Clone(), nullptr);
}

TEST(utParameterArchive, BoolReadsAnyNonZeroByteAsTrue) {
    utParameter p;
    Load(Bytes({2, 0, 0, 0}) + Wide("b") + Bytes({2, 0, 0, 0, 0x7F}), p);
    EXPECT_TRUE(p.GetBool());
}

TEST(utParameterArchive, LongTextUsesTheLongerLengthForms) {
    // 254 and 255 lie on the two sides of the step away from a one-byte length, and 70000 is more
    // than 16 bits can hold (65535).
    for (int length : {254, 255, 70000}) {
        utParameter p(QStringLiteral("Script"), QString(length, QLatin1Char('x')));
        const QByteArray bytes = Store([&](Archive& ar) { p.Serialize(ar); });
        utParameter loaded;
        Load(bytes, loaded);
        EXPECT_EQ(loaded.GetString().size(), length);
    }
}

TEST(utParameterArchive, OlderVersionsShareTheLayoutAndANewerOneIsRefused) {
    for (int version : {0, 1}) {
        QByteArray bytes = kDepthBody;
        // The version is a 32-bit number stored low byte first, so changing the first byte of the
        // copy is enough.
        bytes[0] = char(version);
        utParameter p;
        Load(bytes, p);
        EXPECT_EQ(p.GetDouble(), 2.5);
    }
    QByteArray newer = kDepthBody;
    newer[0] = 3;
    utParameter p;
    EXPECT_EQ(WrongVersionText(newer, p), "utParameter::Serialize - wrong version");
}

TEST(utParameterArchive, ListMatchesTheFixture) {
    utParameterList list = DepthAndOn();
    EXPECT_EQ(Store([&](Archive& ar) { list.Serialize(ar); }), kListBody);
    utParameterList loaded;
    Load(kListBody, loaded);
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ((*loaded.begin())->GetName(), QStringLiteral("Depth"));
    EXPECT_TRUE(loaded.GetBool(QStringLiteral("on"), false, false));
}

TEST(utParameterArchive, LoadingAppendsBehindExistingEntries) {
    utParameterList list;
    list.SetInt(QStringLiteral("Old"), 1);
    list.SetDouble(QStringLiteral("Depth"), 9);
    Load(kListBody, list);
    // Loading does not clear the list or merge by name: two old entries and two loaded ones make
    // four, with Depth present twice.
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ((*list.begin())->GetName(), QStringLiteral("Old"));
    EXPECT_EQ(list.GetDouble(QStringLiteral("Depth"), 0, false), 9); // the old entry comes first
}

TEST(utParameterArchive, EveryTruncationOfAListIsAnArchiveError) {
    // Runs over each proper prefix, from no bytes to all but the last one. The cut may fall inside
    // a number, a name or a class tag, and must not pass for a shorter list.
    for (qsizetype length = 0; length < kListBody.size(); ++length) {
        utParameterList list;
        EXPECT_THROW(Load(kListBody.left(length), list), ArchiveError) << "length " << length;
    }
}

TEST(utParameterArchive, EveryTruncationOfAParameterObjectIsAnArchiveError) {
    const QByteArray bytes = Bytes({1, 0, 0, 0}) + kListBody;
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        utParameterObject o;
        Archive ar(bytes.left(length), Archive::Mode::Load);
        // Lengths 0 to 3 cut the object's own version number; from 4 on the cut lies in the list
        // behind it.
        EXPECT_THROW(o.ParametersSerialize(ar), ArchiveError) << "length " << length;
    }
}

TEST(utParameterArchive, NewerListVersionsAreRefused) {
    QByteArray bytes = kListBody;
    bytes[0] = 2;
    utParameterList list;
    EXPECT_EQ(WrongVersionText(bytes, list), "utParameterList::Serialize - wrong version");

    utParameterObject o;
    // The list inside is intact and only the object's own version is too high, so the message must
    // name the object and not the list.
    const QByteArray objectBytes = Bytes({2, 0, 0, 0}) + kListBody;
    Archive ar(objectBytes, Archive::Mode::Load);
    try {
        o.ParametersSerialize(ar);
        FAIL() << "no error";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "utParameterObject::ParametersSerialize - wrong version");
    }
}

TEST(utParameterArchive, EntriesReadBeforeAnErrorStay) {
    QByteArray bytes = kListBody;
    // Counting back by the size of the "On" body lands on its first byte. "Depth" has been read
    // and appended by then, which leaves a count of 1.
    bytes[kListBody.size() - kOnBody.size()] = 3; // the second parameter's version
    utParameterList list;
    EXPECT_THROW(Load(bytes, list), WrongVersionError);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(utParameterArchive, CorruptListsAreArchiveErrors) {
    const QByteArray header = Bytes({1, 0, 0, 0});
    // Apart from the version, each case breaks one thing. In the back reference, the class has
    // number 1 and the first parameter number 2, so the tag 02 00 would put the same object into
    // the list twice, though a list owns its entries. In the last case 0x8005 refers to class 5
    // when none has been introduced.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"negative count", header + Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"count beyond the data", header + Bytes({0xFF, 0xFF, 0xFF, 0x7F}) + kNewParameterClass + kDepthBody},
        {"null entry", header + Bytes({1, 0, 0, 0, 0, 0})},
        {"entry of another class",
         header + Bytes({1, 0, 0, 0, 0xFF, 0xFF, 1, 0, 0x0F, 0}) + QByteArray("utParameterList") + kListBody},
        {"entry referring back to an earlier one",
         header + Bytes({2, 0, 0, 0}) + kNewParameterClass + kDepthBody + Bytes({0x02, 0x00})},
        {"unknown class", header + Bytes({1, 0, 0, 0, 0xFF, 0xFF, 1, 0, 3, 0}) + QByteArray("utX")},
        {"class index never defined", header + Bytes({1, 0, 0, 0, 0x05, 0x80}) + kDepthBody},
    };
    for (const auto& c : cases) {
        utParameterList list;
        EXPECT_THROW(Load(c.bytes, list), ArchiveError) << c.what;
    }
}

TEST(utParameterArchive, ParameterObjectWritesItsVersionThenTheList) {
    utParameterObject o;
    o.m_parameters = DepthAndOn();
    // The object adds only its own version number; the list follows in the same form as when
    // stored alone.
    const QByteArray expected = Bytes({1, 0, 0, 0}) + kListBody;
    EXPECT_EQ(Store([&](Archive& ar) { o.ParametersSerialize(ar); }), expected);
    utParameterObject loaded;
    Archive ar(expected, Archive::Mode::Load);
    loaded.ParametersSerialize(ar);
    EXPECT_EQ(loaded.m_parameters.GetCount(), 2);
}

TEST(utParameterArchive, ListAsAnObjectReferenceNumbersClassesAndObjectsTogether) {
    utParameterList list = DepthAndOn();
    // utParameterList is class 1 and the list object 2; utParameter is class 3, so the second
    // parameter is introduced by the class index tag 0x8003.
    const QByteArray expected = Bytes({0xFF, 0xFF, 1, 0, 0x0F, 0}) + QByteArray("utParameterList") +
                                Bytes({1, 0, 0, 0, 2, 0, 0, 0}) + kNewParameterClass + kDepthBody +
                                Bytes({0x03, 0x80}) + kOnBody;
    EXPECT_EQ(Store([&](Archive& ar) { ar.WriteObject(&list); }), expected);
    Archive ar(expected, Archive::Mode::Load);
    // ReadObject finds the class by the name in the bytes and creates the object; the caller must
    // delete it, hence the unique_ptr.
    std::unique_ptr<utParameterList> loaded(ar.ReadObject<utParameterList>());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetCount(), 2);
}

} // namespace ParameterArchiveTest
