/*
 * Checks the conversion between Unicode text and Windows-1252 bytes in both directions, first over
 * the byte range and then for single characters. Text outside the code page must degrade to
 * question marks with a count, and tool names must pass through the same bytes.
 */
#include "machining/mcWindows1252.h"
#include "machining/mcEndMillTool.h"
#include "platform/Archive.h"

#include <gtest/gtest.h>

namespace mcWindows1252Test {

TEST(mcWindows1252, EveryByteSurvivesDecodeAndEncode) {
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    // Starts at -1 so that the 0 below proves Encode sets the count.
    int unmapped = -1;
    EXPECT_EQ(mcWindows1252::Encode(mcWindows1252::Decode(all), &unmapped), all);
    EXPECT_EQ(unmapped, 0);
}

TEST(mcWindows1252, CodePageCharactersMapToTheirBytes) {
    struct Case {
        const char* name;
        char16_t unit;
        unsigned char byte;
    } const cases[] = {
        {"euro", 0x20AC, 0x80},       {"e acute", 0x00E9, 0xE9},     {"left quote", 0x2018, 0x91},
        {"trade mark", 0x2122, 0x99}, {"Y diaeresis", 0x0178, 0x9F}, {"degree", 0x00B0, 0xB0},
    };
    for (const Case& c : cases) {
        const QString text(QChar(c.unit));
        EXPECT_EQ(mcWindows1252::Encode(text), QByteArray(1, char(c.byte))) << c.name;
        EXPECT_EQ(mcWindows1252::Decode(QByteArray(1, char(c.byte))), text) << c.name;
    }
}

TEST(mcWindows1252, UnmappableCharactersBecomeQuestionMarksAndAreCounted) {
    int unmapped = 0;
    // Greek alpha, a CJK character and one emoji (a surrogate pair: one character).
    const QString text = QStringLiteral("V\u03B1 \u6728 ") + QString::fromUcs4(U"\U0001F600");
    // The emoji is two UTF-16 units but gives one question mark and counts once, hence 3.
    EXPECT_EQ(mcWindows1252::Encode(text, &unmapped), QByteArray("V? ? ?"));
    EXPECT_EQ(unmapped, 3);
    EXPECT_FALSE(mcWindows1252::CanEncode(text));
    EXPECT_TRUE(mcWindows1252::CanEncode(QStringLiteral("Fräser 6 mm – 90°")));
}

TEST(mcWindows1252, ToolNamesAreStoredAsCodePageBytes) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 6;
    mcEndMillTool tool(data);
    tool.SetName(QStringLiteral("Fräser Ø6"));
    // The literal is split because "\xD86" would be read as one hex escape.
    EXPECT_EQ(QByteArray(tool.GetData().GetName()), QByteArray("Fr\xE4ser \xD8"
                                                               "6"));
    EXPECT_EQ(tool.GetName(), QStringLiteral("Fräser Ø6"));
}

} // namespace mcWindows1252Test
