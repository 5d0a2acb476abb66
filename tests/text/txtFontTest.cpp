// Font base fields, the descriptor text and the kerning table.
#include "TextTestSupport.h"

#include "platform/Archive.h"
#include "text/txtKerningPairs.h"

namespace txtFontTest {

using texttest::BoxFont;

TEST(txtFont, SetHeightZeroGivesScaleZeroAndNegativeIsRefused) {
    BoxFont font;
    EXPECT_TRUE(font.SetHeight(0.0));
    EXPECT_EQ(font.Scale(), 0.0);
    EXPECT_TRUE(font.SetHeight(2.0));
    // A refused height changes nothing: height and scale both keep the 2.0 set above.
    EXPECT_FALSE(font.SetHeight(-1.0));
    EXPECT_EQ(font.Height(), 2.0);
    EXPECT_EQ(font.Scale(), 2.0);
}

TEST(txtFont, DescriptorBasePartHasFixedLayout) {
    BoxFont font(10.0);
    const QString d = font.FormatDescriptor();
    // The text is compared as a whole because field order, the number of decimals and the comma
    // after the last field are all part of the format; PopToken returns nothing for a field that
    // no separator follows.
    EXPECT_EQ(d, QStringLiteral("3,1,Box,10.0000,10.000000,10.000000,0.000000,1.000000,1.0000,0,400,0,"));
}

TEST(txtFont, DescriptorParsesBackToTheSameFields) {
    BoxFont font(2.5);
    txtFontFields f;
    ASSERT_TRUE(ParseFontDescriptor(font.GetDescriptor(), f));
    EXPECT_EQ(f.kind, 1);
    EXPECT_EQ(f.name, QStringLiteral("Box"));
    EXPECT_DOUBLE_EQ(f.height, 2.5);
    EXPECT_DOUBLE_EQ(f.scale, 2.5);
    EXPECT_DOUBLE_EQ(f.ascent, 2.5);
    EXPECT_DOUBLE_EQ(f.descent, 0.0);
    EXPECT_DOUBLE_EQ(f.referenceHeight, 1.0);
    EXPECT_EQ(f.weight, 400);
    EXPECT_FALSE(f.vertical);
}

TEST(txtFont, VersionOneDescriptorGetsDefaultsAndVersionFourIsRefused) {
    txtFontFields f;
    // These values differ from the defaults, so the test fails if the parser leaves fields absent
    // from a version 1 text as they were: 700 must become 400.
    f.weight = 700;
    f.vertical = true;
    ASSERT_TRUE(ParseFontDescriptor(QStringLiteral("1,0,Arial,5.0,1.0,4.0,1.0,1000,1.0,"), f));
    EXPECT_EQ(f.name, QStringLiteral("Arial"));
    EXPECT_EQ(f.weight, 400);
    EXPECT_EQ(f.styleFlag, 0);
    EXPECT_FALSE(f.vertical);
    EXPECT_FALSE(ParseFontDescriptor(QStringLiteral("4,0,Arial,"), f));
    double h = 0, a = 0, d = 0;
    EXPECT_FALSE(GetDescriptorMetrics(QStringLiteral("4,0,Arial,"), h, a, d));
}

TEST(txtFont, PopTokenWithoutSeparatorLeavesText) {
    QString text = QStringLiteral("abc");
    EXPECT_TRUE(PopToken(text, u',').isEmpty());
    EXPECT_EQ(text, QStringLiteral("abc"));
    EXPECT_EQ(TxtLeadingInteger(QStringLiteral("12ab")), 12);
    EXPECT_EQ(TxtLeadingDouble(QString()), 0.0);
}

TEST(txtKerningPairs, FirstRecordWinsAndScaleApplies) {
    txtKerningPairs pairs({{65, 86, -120}, {65, 86, -50}}, 0.5);
    // The first record for a pair counts, giving -120 * 0.5 = -60. The pair is ordered, so 86
    // before 65 has no kerning.
    EXPECT_DOUBLE_EQ(pairs.GetKerning(65, 86), -60.0);
    EXPECT_EQ(pairs.GetKerning(86, 65), 0.0);
    EXPECT_EQ(txtKerningPairs().GetKerning(65, 86), 0.0);
}

TEST(txtKerningPairs, ArchiveRoundTripAndWrongVersion) {
    QByteArray bytes;
    {
        txtKerningPairs pairs({{65, 86, -120}}, 0.25);
        Archive ar(bytes, Archive::Mode::Store);
        pairs.Serialize(ar);
    }
    // The exact bytes are pinned, so a layout change shows even if storing and loading still agree
    // with each other.
    EXPECT_EQ(bytes.toHex(), QByteArray("0100000001000000000000000000d03f41005600"
                                        "88ffffff"));
    txtKerningPairs back;
    Archive in(static_cast<const QByteArray&>(bytes), Archive::Mode::Load);
    back.Serialize(in);
    EXPECT_DOUBLE_EQ(back.GetKerning(65, 86), -30.0);

    QByteArray wrong = bytes;
    // The version stands at the start of the record, and changing it alone must make loading
    // throw.
    wrong[0] = 2;
    txtKerningPairs bad;
    Archive in2(static_cast<const QByteArray&>(wrong), Archive::Mode::Load);
    EXPECT_THROW(bad.Serialize(in2), WrongVersionError);
}

TEST(txtKerningPairs, TruncatedRecordsFailCleanly) {
    QByteArray bytes;
    {
        txtKerningPairs pairs({{65, 86, -120}, {84, 111, -80}}, 1.0);
        Archive ar(bytes, Archive::Mode::Store);
        pairs.Serialize(ar);
    }
    // Each proper prefix, the empty one included, must throw; the full length is left out because
    // it is a whole record.
    for (int n = 0; n < bytes.size(); ++n) {
        const QByteArray cut = bytes.left(n);
        txtKerningPairs back;
        Archive in(cut, Archive::Mode::Load);
        EXPECT_ANY_THROW(back.Serialize(in)) << n;
    }
}

} // namespace txtFontTest
