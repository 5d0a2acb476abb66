// The forms fill the string table's printf-style fields in order and never read past the
// arguments they pass.
#include "forms/toolpath/uiToolpathTexts.h"

#include <gtest/gtest.h>

namespace uiToolpathTextsTest {

namespace {
struct FormatCase {
    // It becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores; GoogleTest rejects others.
    const char* name;
    const char* format;
    QList<QVariant> arguments;
    const char* expected;
};

// 359.96 rounds to 360.0 at one decimal, and its five characters show that a width of 3 is a
// minimum and cuts nothing. An unknown field such as %x uses up no argument, so "y" still goes to
// the %s after it.
const FormatCase kCases[] = {
    {"InOrder",
     "'%s' and '%s' use tool %d",
     {QStringLiteral("A"), QStringLiteral("B"), 3},
     "'A' and 'B' use tool 3"},
    {"WidthAndPrecision", "wrapped %3.1f degrees", {359.96}, "wrapped 360.0 degrees"},
    {"MissingArgumentStays", "%s then %s", {QStringLiteral("one")}, "one then %s"},
    {"ExtraArgumentDropped", "just %d", {1, 2}, "just 1"},
    {"PercentSign", "100%% of %s", {QStringLiteral("it")}, "100% of it"},
    {"UnknownFieldStays", "%x and %s", {QStringLiteral("y")}, "%x and y"},
};

class FormatText : public ::testing::TestWithParam<FormatCase> {};
} // namespace

TEST_P(FormatText, FillsFieldsInOrder) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(uiFormatText(QString::fromLatin1(c.format), c.arguments), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatText, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace uiToolpathTextsTest
