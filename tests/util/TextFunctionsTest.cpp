/*
 * Checks the conversions between values and text (numbers, lengths, times, UTF-8 and ids) and the
 * application-wide state in utAppServices. Number formatting runs from a table; the other tests
 * call the functions directly. Units, product name and handlers belong to the whole process, so
 * the tests that change them set them back before they end.
 */
#include "util/utAppServices.h"
#include "util/utNumberText.h"
#include "util/utTextConvert.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace TextFunctionsTest {

// The arguments of one utDoubleToText call and its text: decimals is the number of places to round
// to, minDecimals the number that trimming must leave.
struct DoubleTextCase {
    double x;
    int width, decimals, minDecimals;
    const char* expected;
};

class utDoubleToTextCases : public ::testing::TestWithParam<DoubleTextCase> {};

TEST_P(utDoubleToTextCases, FormatsAndTrims) {
    const DoubleTextCase& c = GetParam();
    EXPECT_EQ(utDoubleToText(c.x, c.width, c.decimals, c.minDecimals), QString::fromLatin1(c.expected));
}

// 2.0 becomes "2.0000" and is trimmed to "2.0" or "2" as minDecimals is 1 or 0. A number as large
// as 1e16 gives "0", and a small negative one keeps its sign after rounding. Width 8 pads "3.14"
// with four blanks on the left.
INSTANTIATE_TEST_SUITE_P(
    Table, utDoubleToTextCases,
    ::testing::Values(DoubleTextCase{2.5, 0, 4, 1, "2.5"}, DoubleTextCase{2.0, 0, 4, 1, "2.0"},
                      DoubleTextCase{2.0, 0, 4, 0, "2"}, DoubleTextCase{1e16, 0, 2, 0, "0"},
                      DoubleTextCase{-0.00001, 0, 3, 0, "-0"}, DoubleTextCase{1.25, 0, 2, 2, "1.25"},
                      DoubleTextCase{10.0, 0, 3, 0, "10"}, DoubleTextCase{3.14159, 8, 2, 2, "    3.14"},
                      DoubleTextCase{12.0, 0, 0, 0, "12"}));

// "100" has no point, so its zeros stay. The minimum only limits the trimming and adds nothing:
// "-0.10" with a minimum of 3 keeps its two decimals.
TEST(utTrimTrailingZeros, DropsZerosAfterThePointOnly) {
    struct Case {
        const char* in;
        int minDecimals;
        const char* out;
    };
    for (const Case c :
         {Case{"2.500000", 0, "2.5"}, Case{"2.000000", 0, "2"}, Case{"2.000000", 1, "2.0"},
          Case{"100", 0, "100"}, Case{"0.000", 0, "0"}, Case{"-0.10", 3, "-0.10"}, Case{"", 0, ""}})
        EXPECT_EQ(utTrimTrailingZeros(QString::fromLatin1(c.in), c.minDecimals), QString::fromLatin1(c.out))
            << c.in << " to " << c.minDecimals;
}

// Millimetres show three decimals and the other unit four; the number itself is not converted.
TEST(utLengthToText, FollowsTheJobUnits) {
    SetAppInMM(true);
    EXPECT_EQ(utLengthToText(12.34567), QStringLiteral("12.346"));
    SetAppInMM(false);
    EXPECT_EQ(utLengthToText(12.34567), QStringLiteral("12.3457"));
    SetAppInMM(true);
}

// 3725 seconds are 1 hour, 2 minutes and 5 seconds. Hours take a third digit when needed and do
// not wrap into days.
TEST(utFormatTime, HoursAreNotLimited) {
    EXPECT_EQ(utFormatTime(3725), QStringLiteral("01:02:05"));
    EXPECT_EQ(utFormatTime(360000), QStringLiteral("100:00:00"));
    EXPECT_EQ(utFormatTime(0), QStringLiteral("00:00:00"));
}

TEST(utTextConvert, RoundTripsTextOfAnyLength) {
    EXPECT_TRUE(utChar_LPCTSTR(nullptr).isNull());
    EXPECT_EQ(utChar_LPCTSTR("caf\xc3\xa9"), QString::fromUtf8("caf\u00e9"));
    EXPECT_EQ(utChar_LPCSTR(QString::fromUtf8("caf\u00e9")), QByteArray("caf\xc3\xa9"));
    // Long texts (a script, a post-processor section) must never be replaced or cut.
    const std::string longText(200000, 'a');
    const QString wide = utChar_LPCTSTR(longText.c_str());
    EXPECT_EQ(wide.size(), 200000);
    EXPECT_EQ(utChar_LPCSTR(wide).size(), 200000);
}

TEST(utUuid, CreateIsUniqueRandomAndNotNil) {
    std::set<QString> seen;
    for (int i = 0; i < 10000; ++i) {
        GUID g;
        EXPECT_EQ(utUuidCreate(&g), 0);
        EXPECT_FALSE(utUuidIsNil(&g));
        // Version 4 (random), variant 10xx: "xxxxxxxx-xxxx-4xxx-[89ab]xxx-xxxxxxxxxxxx".
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] >> 6, 2);
        seen.insert(utUuidToString(g));
    }
    EXPECT_EQ(seen.size(), 10000u);
    // Filled with a random id first, so that the check proves utUuidCreateNil clears it.
    GUID nil;
    utUuidCreate(&nil);
    utUuidCreateNil(&nil);
    EXPECT_TRUE(utUuidIsNil(&nil));
}

// Under a repeatable generator the same seed gives the same ids, still distinct version 4 ones;
// once it is gone the ids are random again.
TEST(utUuid, RepeatableIdsRepeatPerSeedAndEndWithTheirScope) {
    const auto make = [](int count) {
        std::vector<QString> ids;
        for (int i = 0; i < count; ++i) {
            GUID g;
            utUuidCreate(&g);
            EXPECT_EQ(g.Data3 >> 12, 4);
            EXPECT_EQ(g.Data4[0] >> 6, 2);
            ids.push_back(utUuidToString(g));
        }
        return ids;
    };
    // The generator lives only for this call, so each use starts the sequence for its seed afresh.
    const auto under = [&](quint32 seed) {
        utRepeatableUuids repeatable(seed);
        return make(100);
    };
    const std::vector<QString> first = under(7);
    EXPECT_EQ(std::set<QString>(first.begin(), first.end()).size(), first.size());
    EXPECT_EQ(under(7), first);
    EXPECT_NE(under(8), first);
    // Made outside the scope, so these ids must no longer follow seed 7.
    EXPECT_NE(make(100), first);
}

// Data1 to Data3 are written as numbers and Data4 byte by byte, its first two bytes forming the
// fourth group. Parsing accepts upper case, though the output is in lower case.
TEST(utUuid, TextRoundTripsInLowerCase) {
    const GUID g{0x0123ABCD, 0x4567, 0x89EF, {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x11, 0x22, 0x33}};
    QString text;
    utUuidToString(&text, &g);
    EXPECT_EQ(text, QStringLiteral("0123abcd-4567-89ef-dead-beef00112233"));
    GUID back;
    ASSERT_TRUE(utUuidFromString("0123ABCD-4567-89EF-DEAD-BEEF00112233", &back));
    EXPECT_TRUE(utUuidEqual(&back, &g));
}

// Refused are null, text that is too short, braces, a character that is no hex digit, and another
// sign in place of a dash.
TEST(utUuid, FromStringRefusesShortAndMalformedText) {
    GUID g;
    EXPECT_FALSE(utUuidFromString(nullptr, &g));
    EXPECT_FALSE(utUuidFromString("123456789", &g));
    EXPECT_FALSE(utUuidFromString("{0123abcd-4567-89ef-dead-beef00112233}", &g));
    EXPECT_FALSE(utUuidFromString("0123abcd-4567-89ef-dead-beef0011223g", &g));
    EXPECT_FALSE(utUuidFromString("0123abcd+4567-89ef-dead-beef00112233", &g));
}

TEST(utUuid, CompareUsesMemoryOrderWords) {
    GUID a{}, b{};
    a.Data1 = 1;
    b.Data1 = 2;
    EXPECT_EQ(utUuidCompare(a, b), -1);
    EXPECT_EQ(utUuidCompare(b, a), 1);
    EXPECT_EQ(utUuidCompare(a, a), 0);
    // Data2 and Data3 form one little-endian word: Data3 is the more significant half.
    GUID c{}, d{};
    c.Data2 = 0xFFFF;
    d.Data3 = 0x0001;
    EXPECT_EQ(utUuidCompare(c, d), -1);
    // The last word is Data4[4..7] read as little-endian.
    GUID e{}, f{};
    e.Data4[7] = 1;
    f.Data4[4] = 0xFF;
    EXPECT_EQ(utUuidCompare(e, f), 1);
}

// Four calls take the count through 1, 2, 1 and 0. The handler hears only of the first start and
// the last end, hence two notices. One end too many is reported as an internal error and leaves
// the count at 0.
TEST(utAppServices, WorkingCounterNeverGoesNegative) {
    QString error;
    std::vector<bool> notices;
    SetAppInternalErrorHandler([&](const QString& text) { error = text; });
    SetAppWorkingHandler([&](bool working) { notices.push_back(working); });
    SetAppWorking(true);
    SetAppWorking(true);
    EXPECT_TRUE(IsAppWorking());
    SetAppWorking(false);
    SetAppWorking(false);
    EXPECT_FALSE(IsAppWorking());
    EXPECT_EQ(notices, (std::vector<bool>{true, false}));
    SetAppWorking(false);
    EXPECT_EQ(error, QStringLiteral("Internal Error: Working count went negative"));
    EXPECT_EQ(AppWorkingCount(), 0);
    // Both handlers hold references to locals of this test, so they must be removed before it
    // returns.
    SetAppInternalErrorHandler(nullptr);
    SetAppWorkingHandler(nullptr);
}

TEST(utAppServices, ProductNameAndVersion) {
    EXPECT_EQ(GetProductName(), QStringLiteral("Gravix Pro"));
    SetProductNameOverride(QStringLiteral("Gravix Maker"));
    EXPECT_EQ(GetProductName(), QStringLiteral("Gravix Maker"));
    SetProductNameOverride(QString());
    EXPECT_EQ(GetMajorVersion(), 6);
    EXPECT_EQ(GetMinorVersion(), 91);
    EXPECT_FALSE(IsBetaBuild());
}

} // namespace TextFunctionsTest
