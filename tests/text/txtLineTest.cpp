// Characters, words and lines: word splitting, trimming, centring and the placement walk.
#include "TextTestSupport.h"

#include "platform/Archive.h"
#include "text/txtBaseCurve.h"
#include "text/txtLine.h"

namespace txtLineTest {

using texttest::BoxFont;

namespace {
// ASSERT_TRUE returns only from this helper on failure, so the calling test goes on with a shorter
// line. Each character is created with null for the previous one and handed over to the line.
void AddText(txtLine& line, txtFont& font, const char16_t* text) {
    for (const char16_t* p = text; *p; ++p)
        ASSERT_TRUE(line.AddChar(font.CreateChar(*p, nullptr)));
}

// Placed ink box of a line, from its outlines, measured here rather than by the line.
geBox2 InkBox(const txtLine& line, const txtLinePlacement& where) {
    zdContourGroup group(true);
    // EXPECT is needed here because the ASSERT macros can't be used in a function that returns a
    // value. If the line gives no outlines, the failure is recorded and the box is still returned.
    EXPECT_TRUE(line.GetOutlines(where, group, false));
    return group.BoundingBox2D();
}
} // namespace

TEST(txtChar, CentreOutlineMovesInkBoxOntoOrigin) {
    auto group = std::make_unique<zdContourGroup>(true);
    auto c = std::make_unique<zdContour>(0.001);
    c->AppendPoint(10.0, 0.0);
    c->LineTo(30.0, 0.0);
    c->LineTo(30.0, 5.0);
    group->AddTail(std::move(c));
    txtChar ch('A', QString(), std::move(group), 40.0);
    // The ink runs from x = 10 to 30, so its centre is 20 and its width 20. The outline is shifted
    // left by that centre, to -10 to 10, and the shift is kept as the centre offset.
    EXPECT_DOUBLE_EQ(ch.CentreOffset(), 20.0);
    EXPECT_DOUBLE_EQ(ch.InkWidth(), 20.0);
    const geBox2 box = ch.Outline()->BoundingBox2D();
    EXPECT_DOUBLE_EQ(box.min.x, -10.0);
    EXPECT_DOUBLE_EQ(box.max.x, 10.0);
}

TEST(txtChar, VersionOneRecordReadsInkWidthAsTwiceCentreOffset) {
    QByteArray bytes;
    {
        Archive ar(bytes, Archive::Mode::Store);
        // The types and the order of these values are the record format, hence the casts. A
        // version 1 record has no ink width; 0.75 is the centre offset, and loading gives 2 * 0.75
        // = 1.5.
        ar << int32_t(1) << int32_t('A') << QStringLiteral("d") << 2.0 << uint16_t(0) << 0.75 << 0.0 << 1.0
           << 1.0 << 1.0;
    }
    txtChar c;
    Archive in(static_cast<const QByteArray&>(bytes), Archive::Mode::Load);
    c.Serialize(in);
    EXPECT_DOUBLE_EQ(c.InkWidth(), 1.5);
    EXPECT_DOUBLE_EQ(c.RawAdvance(), 2.0);
    EXPECT_FALSE(c.HasOutline());
}

// Version 3, code 'A', descriptor "d", advance 2, no outline, centre offset 0.5, extra spacing 0,
// scales 1, ink width 1, the reserved 1.0.
TEST(txtChar, Version3RecordReadsAndWritesBackByteExact) {
    const QByteArray fixture = QByteArray::fromHex("03000000"
                                                   "41000000"
                                                   "fffeff01"
                                                   "6400"
                                                   "0000000000000040"
                                                   "0000"
                                                   "000000000000e03f"
                                                   "0000000000000000"
                                                   "000000000000f03f"
                                                   "000000000000f03f"
                                                   "000000000000f03f"
                                                   "000000000000f03f"
                                                   "000000000000f03f");
    txtChar c;
    Archive in(fixture, Archive::Mode::Load);
    c.Serialize(in);
    // Nothing may be left over, or whatever follows a character in an archive would be read from
    // the wrong place.
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(c.Code(), 'A');
    EXPECT_EQ(c.Descriptor(), QStringLiteral("d"));
    EXPECT_DOUBLE_EQ(c.RawAdvance(), 2.0);
    EXPECT_DOUBLE_EQ(c.CentreOffset(), 0.5);
    EXPECT_DOUBLE_EQ(c.InkWidth(), 1.0);
    QByteArray back;
    {
        Archive out(back, Archive::Mode::Store);
        c.Serialize(out);
    }
    EXPECT_EQ(back.toHex(), fixture.toHex());
    QByteArray newer = fixture;
    // Only the version at the start changes, from 3 to 4, so the throw comes from the version
    // check and not from damaged fields.
    newer[0] = 4;
    txtChar rejected;
    Archive in4(static_cast<const QByteArray&>(newer), Archive::Mode::Load);
    EXPECT_THROW(rejected.Serialize(in4), WrongVersionError);
}

TEST(txtLine, SpacesAndInkMakeSeparateWords) {
    BoxFont font;
    txtLine line(nullptr, 0.0, font);
    // Runs of ink and runs of spaces become words in turn: "ab", two spaces, "c", which makes 2 +
    // 2 + 1 = 5 characters. Spaces are kept as a word of their own, not dropped.
    AddText(line, font, u"ab  c");
    ASSERT_EQ(line.WordCount(), 3);
    EXPECT_EQ(line.GetWord(0)->Count(), 2);
    EXPECT_TRUE(line.GetWord(1)->IsSpace());
    EXPECT_EQ(line.GetWord(2)->Count(), 1);
    EXPECT_EQ(line.GetCharCount(), 5);
}

TEST(txtLine, TrimRemovesLeadingAndTrailingSpaceWords) {
    BoxFont font;
    txtLine line(nullptr, 0.0, font);
    AddText(line, font, u" ab ");
    line.Trim(true, true);
    ASSERT_EQ(line.WordCount(), 1);
    EXPECT_EQ(line.GetWord(0)->Count(), 2);

    txtLine blank(nullptr, 0.0, font);
    AddText(blank, font, u"   ");
    EXPECT_TRUE(blank.IsBlank());
    // The only word is both leading and trailing here, so trimming must cope with the line running
    // empty.
    blank.Trim(true, true);
    EXPECT_EQ(blank.WordCount(), 0);
}

TEST(txtLine, CharacterWithoutOutlineIsRefused) {
    BoxFont font;
    txtLine line(nullptr, 0.0, font);
    EXPECT_FALSE(line.AddChar(std::make_unique<txtChar>('x', QString(), nullptr, 1.0)));
    EXPECT_EQ(line.WordCount(), 0);
}

// One row of the table: the justification value given to the placement and the x positions
// expected for the first and last ink edges on a curve 3000 long.
struct JustifyCase {
    const char* name;
    int justification;
    double expectedLeft;
    double expectedRight;
};

class txtLineJustify : public ::testing::TestWithParam<JustifyCase> {};

// Box glyphs of advance 10 ink from 1 to 9: "abc" is 28 wide from the first ink edge to the last.
TEST_P(txtLineJustify, InkEdgesFollowJustification) {
    BoxFont font(10.0, 10.0);
    txtLine line(nullptr, 0.0, font);
    AddText(line, font, u"abc");
    // Three advances of 10 less the blank 1 at either end: 30 - 2 = 28.
    EXPECT_NEAR(line.GetWidth(), 28.0, 1e-9);
    txtBaseCurve curve({0, 0}, {3000, 0});
    txtLinePlacement where;
    where.curve = &curve;
    where.justification = GetParam().justification;
    const geBox2 box = InkBox(line, where);
    EXPECT_NEAR(box.min.x, GetParam().expectedLeft, 1e-9);
    EXPECT_NEAR(box.max.x, GetParam().expectedRight, 1e-9);
    EXPECT_NEAR(box.min.y, 0.0, 1e-9);
    EXPECT_NEAR(box.max.y, 10.0, 1e-9);
}

// The ink, not the character cell, is set against the curve: right starts at 3000 - 28 = 2972,
// centre at 1500 - 14 = 1486. Value 3 gives the same as left.
INSTANTIATE_TEST_SUITE_P(Justifications, txtLineJustify,
                         ::testing::Values(JustifyCase{"Left", 0, 0.0, 28.0},
                                           JustifyCase{"Right", 1, 2972.0, 3000.0},
                                           JustifyCase{"Centre", 2, 1486.0, 1514.0},
                                           JustifyCase{"Three", 3, 0.0, 28.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(txtLine, LineOffsetMovesBelowAndTransformApplies) {
    BoxFont font(1.0, 1.0);
    txtLine line(nullptr, 0.0, font);
    AddText(line, font, u"a");
    txtBaseCurve curve({0, 0}, {100, 0});
    const geMatrix3 shift = TranslationMatrix2D({10.0, 0.0});
    txtLinePlacement where;
    where.curve = &curve;
    where.lineOffset = 1.5;
    where.transform = &shift;
    const geBox2 box = InkBox(line, where);
    // The transform comes on top of the placement: the left ink edge sits at 0 and is shifted to
    // 10. The line offset of 1.5 takes the glyph's 0 to 1 down to -1.5 to -0.5.
    EXPECT_NEAR(box.min.x, 10.0, 1e-9);
    EXPECT_NEAR(box.min.y, -1.5, 1e-9);
    EXPECT_NEAR(box.max.y, -0.5, 1e-9);
}

TEST(txtLine, FollowCurveTurnsCharactersOnAVerticalBaseline) {
    BoxFont font(1.0, 1.0);
    txtLine line(nullptr, 0.0, font);
    AddText(line, font, u"a");
    txtBaseCurve curve({0, 0}, {0, 100});
    txtLinePlacement where;
    where.curve = &curve;
    const geBox2 box = InkBox(line, where);
    // Up is now -x: the glyph lies left of the baseline, from y = 0 to 0.8.
    EXPECT_NEAR(box.min.x, -1.0, 1e-9);
    EXPECT_NEAR(box.max.x, 0.0, 1e-9);
    EXPECT_NEAR(box.min.y, 0.0, 1e-9);
    EXPECT_NEAR(box.max.y, 0.8, 1e-9);
}

TEST(txtLine, OutlineGroupsReverseGivesLastCharacterFirst) {
    BoxFont font(1.0, 1.0);
    txtLine line(nullptr, 0.0, font);
    AddText(line, font, u"a b");
    txtBaseCurve curve({0, 0}, {100, 0});
    txtLinePlacement where;
    where.curve = &curve;
    txtCharGroupList forward, backward;
    ASSERT_TRUE(line.GetOutlineGroups(where, forward, false));
    ASSERT_TRUE(line.GetOutlineGroups(where, backward, true));
    ASSERT_EQ(forward.size(), 2u); // the space has no ink
    ASSERT_EQ(backward.size(), 2u);
    // The groups are already placed on the curve, so their boxes can be compared by x to tell the
    // order.
    EXPECT_LT(forward[0]->BoundingBox2D().min.x, forward[1]->BoundingBox2D().min.x);
    EXPECT_GT(backward[0]->BoundingBox2D().min.x, backward[1]->BoundingBox2D().min.x);
}

TEST(txtLine, ArchiveRoundTripKeepsWordsAndBytes) {
    BoxFont font(2.0, 2.0);
    txtLine line(nullptr, 1.5, font);
    AddText(line, font, u"ab c");
    QByteArray bytes;
    {
        Archive ar(bytes, Archive::Mode::Store);
        ar.WriteObject(&line);
    }
    Archive in(static_cast<const QByteArray&>(bytes), Archive::Mode::Load);
    std::unique_ptr<txtLine> back(in.ReadObject<txtLine>());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->WordCount(), 3);
    EXPECT_EQ(back->Spacing(), 1.5);
    EXPECT_DOUBLE_EQ(back->GetWidth(), line.GetWidth());
    QByteArray again;
    {
        Archive ar(again, Archive::Mode::Store);
        ar.WriteObject(back.get());
    }
    // Comparing the bytes of a second save also catches a field that was lost on loading and that
    // the checks above don't look at.
    EXPECT_EQ(again, bytes);
    for (int n = 0; n < bytes.size(); n += 7) {
        Archive cut(bytes.left(n), Archive::Mode::Load);
        // ReadObject hands over ownership, so delete frees the line should a cut archive load
        // after all.
        EXPECT_ANY_THROW(delete cut.ReadObject<txtLine>()) << n;
    }
}

} // namespace txtLineTest
