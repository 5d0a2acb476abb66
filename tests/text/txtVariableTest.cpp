// Positions in a block, text variables, their number formatting and the block's scan.
#include "TextTestSupport.h"

#include "platform/Archive.h"
#include "text/txtBlock.h"
#include "text/txtVariable.h"

#include <QStringList>

namespace txtVariableTest {

using texttest::BoxFont;

namespace {
std::unique_ptr<txtBlock> MakeBlock(const QString& text) {
    BoxFont font;
    return std::make_unique<txtBlock>(text, font, gePoint2(0.0, 0.0), geVector2(1.0, 0.0), false);
}

// Returns the names in list order. The result of CollectVariables is not checked because several
// scan cases expect no variables at all; those give an empty list.
QStringList Names(const QString& text) {
    auto block = MakeBlock(text);
    txtVariableList list;
    CollectVariables(*block, list);
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << list.At(i)->name;
    return names;
}
} // namespace

// The line break is not a character of its own: six source characters give five visited ones,
// while the space between the words is kept. After the last Next fails, the position still names
// the last line, 1, and not one past it.
TEST(txtPosition, NextWalksWordsAndLinesAndStopsAtTheEnd) {
    auto block = MakeBlock(QStringLiteral("ab c\nd"));
    txtPosition p;
    ASSERT_TRUE(p.First(*block));
    QString seen;
    // First already stands on a character, so it has to be read before Next moves on; a plain
    // while loop would lose the a.
    do
        seen.append(QChar(char16_t(p.GetChar(*block)->Code())));
    while (p.Next(*block));
    EXPECT_EQ(seen, QStringLiteral("ab cd"));
    EXPECT_EQ(p.line, 1);
}

// The text is UTF-16 for QString::fromUtf16, and the expected names are listed in the order in
// which the scan must find them.
struct ScanCase {
    const char* name;
    const char16_t* text;
    std::vector<const char*> expected;
};

class txtVariableScan : public ::testing::TestWithParam<ScanCase> {};

// Comparing whole lists checks the number and order of the names as well as their spelling.
TEST_P(txtVariableScan, FindsTheVariables) {
    QStringList expected;
    for (const char* e : GetParam().expected)
        expected << QString::fromUtf8(e);
    EXPECT_EQ(Names(QString::fromUtf16(GetParam().text)), expected);
}

// A name needs double marks on both sides within one line, and it must not be empty once trimmed.
// In BackToBack the four marks in the middle split evenly: two close A and two open B.
INSTANTIATE_TEST_SUITE_P(
    Texts, txtVariableScan,
    ::testing::Values(ScanCase{"TwoSeparated", u"!!Number!! of !!Total!!", {"Number", "Total"}},
                      ScanCase{"SpacesTrimmed", u"!! Name !!", {"Name"}},
                      ScanCase{"OnlySpaces", u"!!   !!", {}}, ScanCase{"AcrossLines", u"!!Na\nme!!", {}},
                      ScanCase{"SingleMarks", u"!Name!", {}},
                      ScanCase{"BackToBack", u"!!A!!!!B!!", {"A", "B"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FormatCase {
    const char* name;
    int minimumDigits;
    int decimals;
    double value;
    const char* expected;
};

class txtVariableFormat : public ::testing::TestWithParam<FormatCase> {};

// Sets the fields directly, so only FormatNumber is exercised and not the setters.
TEST_P(txtVariableFormat, FormatsNumbers) {
    txtVariable v;
    v.type = kTxtVariableNumber;
    v.minimumDigits = GetParam().minimumDigits;
    v.decimals = GetParam().decimals;
    v.FormatNumber(GetParam().value);
    EXPECT_EQ(v.value, QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Numbers, txtVariableFormat,
                         ::testing::Values(FormatCase{"PaddedToFour", 4, 0, 7.0, "0007"},
                                           FormatCase{"LongerThanMinimum", 2, 0, 123.0, "123"},
                                           FormatCase{"TwoDecimals", 6, 2, 3.14159, "3.14"},
                                           FormatCase{"Truncated", 0, 0, 7.9, "7"},
                                           FormatCase{"NegativeFractionIsZero", 0, 0, -0.5, "0"},
                                           FormatCase{"Huge", 0, 0, 1e20, "100000000000000000000"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(txtVariable, CounterCountsAndTextDoesNot) {
    txtVariable counter;
    counter.type = kTxtVariableCounter;
    counter.SetMinimumDigits(3);
    // Start 5 and step 2: ResetCounter shows the start as 005, and one Increment gives 7, padded
    // to 007.
    counter.SetCounter(5.0, 2.0);
    counter.ResetCounter();
    EXPECT_EQ(counter.value, QStringLiteral("005"));
    counter.Increment();
    EXPECT_EQ(counter.value, QStringLiteral("007"));
    txtVariable text;
    text.value = QStringLiteral("x");
    // The type was left at its default, which behaves as text, so Increment must leave the value
    // alone.
    text.Increment();
    EXPECT_EQ(text.value, QStringLiteral("x"));
    text.SetValueText(QStringLiteral("12abc"));
    EXPECT_EQ(text.value, QStringLiteral("12abc"));
    txtVariable number;
    number.type = kTxtVariableNumber;
    // A number variable takes the leading number and ignores the rest, then formats it: 12.7abc is
    // read as 12.7 and cut to 12. The text variable above keeps such input whole.
    number.SetValueText(QStringLiteral("12.7abc"));
    EXPECT_EQ(number.value, QStringLiteral("12"));
}

TEST(txtVariableList, FindByNameIsCaseSensitiveAndListRoundTrips) {
    auto block = MakeBlock(QStringLiteral("!!Number!! of !!Total!!"));
    txtVariableList list;
    ASSERT_TRUE(CollectVariables(*block, list));
    EXPECT_TRUE(list.FindByName(QStringLiteral("Total")));
    EXPECT_FALSE(list.FindByName(QStringLiteral("total")));
    // A null name must match nothing.
    EXPECT_FALSE(list.FindByName(QString()));
    EXPECT_EQ(list.At(0)->blockId, block->GetId());
    QByteArray bytes;
    {
        // The storing archive lives in its own block, so it is destroyed and finished with the
        // bytes before they are read back.
        Archive ar(bytes, Archive::Mode::Store);
        list.Serialize(ar);
    }
    txtVariableList back;
    // The cast makes the argument const, so a constructor that takes a writable array cannot be
    // chosen for loading.
    Archive in(static_cast<const QByteArray&>(bytes), Archive::Mode::Load);
    back.Serialize(in);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.At(1)->name, QStringLiteral("Total"));
    EXPECT_EQ(back.At(1)->start, list.At(1)->start);
}

} // namespace txtVariableTest
