// Text blocks: line building, offsets, transforms, exports, layout and the stored record.
#include "TextTestSupport.h"

#include "cad/CadTestSupport.h"
#include "cad/gxViewCanvas.h"

#include "cad/gxHitTestRequest.h"
#include "platform/Archive.h"
#include "text/txtAutoLayoutData.h"
#include "text/txtBaseCurve.h"
#include "text/txtBlock.h"
#include "text/txtConstraints.h"
#include "text/txtCursorHitInfo.h"

namespace txtBlockTest {

using texttest::BoxFont;

namespace {
// Makes a block whose baseline starts at the origin and runs right, or down for vertical text. The
// font is taken by reference, so a test can set its failing character before the block is built.
std::unique_ptr<txtBlock> MakeBlock(const QString& text, txtFont& font, bool vertical = false) {
    const geVector2 dir = vertical ? geVector2(0.0, -1.0) : geVector2(1.0, 0.0);
    return std::make_unique<txtBlock>(text, font, gePoint2(0.0, 0.0), dir, vertical);
}

// Box of the outlines as they are exported, with the block's transform applied. The tests use it
// to measure where the ink really is.
geBox2 OutlineBox(txtBlock& block) {
    zdContourGroup g(true);
    EXPECT_TRUE(block.AddContourCopy(g, 0.01, nullptr));
    return g.BoundingBox2D();
}

gePoint2 Centre(const geBox2& b) {
    return {(b.min.x + b.max.x) / 2.0, (b.min.y + b.max.y) / 2.0};
}
} // namespace

// A carriage return with a line feed counts as one break, and a break at the very end adds no
// empty line. An empty line between two others is kept, as the test for splitting shows.
TEST(txtBlock, LineBreaksSplitTheText) {
    BoxFont font;
    EXPECT_EQ(MakeBlock(QStringLiteral("AB\r\nC"), font)->GetLineCount(), 2);
    EXPECT_EQ(MakeBlock(QStringLiteral("AB\nC"), font)->GetLineCount(), 2);
    EXPECT_EQ(MakeBlock(QStringLiteral("AB\n"), font)->GetLineCount(), 1);
}

TEST(txtBlock, EmptyTextGivesOneEmptyLine) {
    BoxFont font;
    auto block = MakeBlock(QString(), font);
    ASSERT_EQ(block->GetLineCount(), 1);
    txtCharGroupList groups;
    EXPECT_TRUE(block->GetCharacterOutlines(groups));
    EXPECT_TRUE(groups.empty());
}

// A constructor cannot return a failure, so the block exists either way and BuildStatus tells
// whether its characters were all made. Code that creates blocks has to ask. The same font still
// builds "abcd" completely, since the failure belongs to the one character.
TEST(txtBlock, FailingCharacterIsReported) {
    BoxFont font;
    font.FailOn('X');
    auto block = MakeBlock(QStringLiteral("abXcd"), font);
    EXPECT_EQ(block->BuildStatus(), txtBuildStatus::CharacterFailed);
    EXPECT_EQ(MakeBlock(QStringLiteral("abcd"), font)->BuildStatus(), txtBuildStatus::Complete);
}

TEST(txtBlock, SecondLineSpacingAndOffset) {
    BoxFont font(1.0);
    auto block = MakeBlock(QStringLiteral("a\nb"), font);
    ASSERT_EQ(block->GetLineCount(), 2);
    // The spacing is one and a half times the text height, here 1.5 for a height of 1.
    EXPECT_DOUBLE_EQ(block->GetLine(1)->Spacing(), 1.5);
    EXPECT_DOUBLE_EQ(block->GetLineOffset(1), 1.5);
    auto vertical = MakeBlock(QStringLiteral("a\nb"), font, true);
    // For vertical text the offset has the opposite sign, so the second line lies on the other
    // side of the first.
    EXPECT_DOUBLE_EQ(vertical->GetLineOffset(1), -1.5);
}

// The transform is kept beside the curve and not worked into it. The outlines and the bounding box
// move by 10 while the curve still starts at 0, so code that reads the curve directly gets
// positions from before the transform.
TEST(txtBlock, TransformMovesOutlinesNotTheCurve) {
    BoxFont font;
    auto block = MakeBlock(QStringLiteral("ab"), font);
    const geBox2 before = OutlineBox(*block);
    block->Transform(TranslationMatrix2D({10.0, 0.0}));
    const geBox2 after = OutlineBox(*block);
    EXPECT_NEAR(after.min.x - before.min.x, 10.0, 1e-9);
    EXPECT_EQ(block->Curve()->GetStartPoint().x, 0.0);
    EXPECT_NEAR(block->GetBoundingBox().min.x, after.min.x, 1e-9);
}

TEST(txtBlock, DrawsOnePolylinePerContourThroughTheCanvas) {
    BoxFont font;
    auto block = MakeBlock(QStringLiteral("a b"), font);
    cadtest::RecordingCanvas canvas;
    gxViewCanvas view;
    view.SetCanvas(&canvas);
    block->Draw(view, nullptr, nullptr);
    ASSERT_EQ(canvas.Count("polyline"), 2); // the space has no ink
    for (const auto& c : canvas.calls)
        if (c.what == "polyline") {
            // A box glyph has four corners, and the first is repeated to close it.
            EXPECT_EQ(c.points.size(), 5u);
            EXPECT_EQ(c.mode, gxRasterMode::Copy);
        }
    // Cleared so that the count below covers the second drawing alone.
    canvas.calls.clear();
    // Drawing with an extra transform uses XOR and the colour given, so drawing the same thing
    // again removes it from the screen. Normal drawing copies its pixels.
    block->DrawTransformed(view, TranslationMatrix2D({1.0, 0.0}), gxRGB(255, 0, 0));
    ASSERT_EQ(canvas.Count("polyline"), 2);
    EXPECT_EQ(canvas.PenColours().back(), gxRGB(255, 0, 0));
    for (const auto& c : canvas.calls)
        if (c.what == "polyline") {
            EXPECT_EQ(c.mode, gxRasterMode::Xor);
        }
}

// A moved block (nudged, or its nudge undone) is drawn like any other: in XOR a black outline on
// the white sheet would vanish.
TEST(txtBlock, AMovedBlockIsDrawnNotXored) {
    BoxFont font;
    auto block = MakeBlock(QStringLiteral("a"), font);
    block->Transform(TranslationMatrix2D({2.0, 0.0}));
    // The moves cancel out, but the block has been through Transform twice, and that history must
    // not change how it is drawn.
    block->Transform(TranslationMatrix2D({-2.0, 0.0}));
    cadtest::RecordingCanvas canvas;
    gxViewCanvas view;
    view.SetCanvas(&canvas);
    block->Draw(view, nullptr, nullptr);
    ASSERT_EQ(canvas.Count("polyline"), 1);
    for (const auto& c : canvas.calls) {
        if (c.what == "polyline") {
            EXPECT_EQ(c.mode, gxRasterMode::Copy);
        }
    }
}

// Neighbouring lines run in opposite directions: the first left to right, the second right to
// left, the third left to right again. This saves a long way back at the end of a line, so the
// order of the contours is part of the result.
TEST(txtBlock, ContourCopyRunsBackAndForthLineByLine) {
    BoxFont font;
    auto block = MakeBlock(QStringLiteral("ab\nab\nab"), font);
    zdContourGroup g(true);
    ASSERT_TRUE(block->AddContourCopy(g, 0.01, nullptr));
    ASSERT_EQ(g.Count(), 6);
    std::vector<double> x;
    for (const zdContour* c : g.Contours()) {
        x.push_back(c->BoundingBox2D().min.x);
        // The contours carry the block's id, so they can be traced back to the text they came
        // from.
        EXPECT_EQ(c->GetUuid(), block->GetId());
    }
    EXPECT_LT(x[0], x[1]);
    EXPECT_GT(x[2], x[3]);
    EXPECT_LT(x[4], x[5]);
}

// The outlines come out in the order a, b, c, e, d, numbered 0 to 4 without a gap for the space.
// The numbers run on across the line break instead of starting again.
TEST(txtBlock, CharacterOutlinesOneGroupPerCharacterNumberedInOrder) {
    BoxFont font;
    auto block = MakeBlock(QStringLiteral("ab c\nde"), font);
    txtCharGroupList groups;
    ASSERT_TRUE(block->GetCharacterOutlines(groups));
    ASSERT_EQ(groups.size(), 5u); // the space has no ink
    // Line 1 left to right, line 2 right to left (below line 1).
    const double y1 = Centre(groups[0]->BoundingBox2D()).y;
    for (size_t i = 0; i < groups.size(); ++i) {
        ASSERT_EQ(groups[i]->Count(), 1);
        EXPECT_EQ(groups[i]->GetHead()->OrderIndex(), int(i));
        const gePoint2 c = Centre(groups[i]->BoundingBox2D());
        // The first three groups belong to the upper line and share its height; the other two must
        // lie below it.
        if (i < 3)
            EXPECT_NEAR(c.y, y1, 1e-9);
        else
            EXPECT_LT(c.y, y1);
    }
    EXPECT_LT(Centre(groups[0]->BoundingBox2D()).x, Centre(groups[1]->BoundingBox2D()).x);
    EXPECT_LT(Centre(groups[1]->BoundingBox2D()).x, Centre(groups[2]->BoundingBox2D()).x);
    EXPECT_GT(Centre(groups[3]->BoundingBox2D()).x, Centre(groups[4]->BoundingBox2D()).x);
}

TEST(txtBlock, ExtendCurveWithCentreKeepsTheMiddle) {
    BoxFont font;
    auto block = MakeBlock(QStringLiteral("ab"), font);
    // Justification 2 centres the text, so the curve has to grow equally at both ends: 3000 on
    // either side of the middle. Growing from the start point would shift centred text sideways.
    block->SetJustification(2);
    const gePoint2 mid = block->Curve()->GetMiddlePoint();
    block->ExtendCurve(6000.0);
    EXPECT_NEAR(block->Curve()->TotalLength(), 6000.0, 1e-6);
    EXPECT_NEAR(block->Curve()->GetMiddlePoint().x, mid.x, 1e-6);
}

TEST(txtBlock, ArchiveRoundTripIsByteExact) {
    BoxFont font;
    auto block = MakeBlock(QStringLiteral("ab\ncd"), font);
    // Moved before storing, so that the transform is part of the record and a loss would show in
    // the bytes.
    block->Transform(TranslationMatrix2D({3.0, 4.0}));
    QByteArray bytes;
    {
        Archive ar(bytes, Archive::Mode::Store);
        ar.WriteObject(block.get());
    }
    Archive in(static_cast<const QByteArray&>(bytes), Archive::Mode::Load);
    std::unique_ptr<txtBlock> back(in.ReadObject<txtBlock>());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetLineCount(), 2);
    // The lines point back to their block. After loading, that must be the new block, or they
    // would refer to one that may already be gone.
    EXPECT_EQ(back->GetLine(0)->Block(), back.get());
    EXPECT_TRUE(back->IsTransformed());
    QByteArray again;
    {
        Archive ar(again, Archive::Mode::Store);
        ar.WriteObject(back.get());
    }
    EXPECT_EQ(again, bytes);
    // Cuts the record at every eleventh length, starting with nothing at all. A short record must
    // throw instead of giving a half-read block; the delete frees the object should a read succeed
    // after all.
    for (int n = 0; n < bytes.size(); n += 11) {
        Archive cut(bytes.left(n), Archive::Mode::Load);
        EXPECT_ANY_THROW(delete cut.ReadObject<txtBlock>()) << n;
    }
    auto clone = block->Clone();
    ASSERT_TRUE(clone);
    // A copy gets an id of its own, because two objects with one id could not be told apart.
    EXPECT_NE(clone->GetId(), block->GetId());
}

// One cursor position and what it should find. For a case without a hit the kind is a filler, as
// the test returns before comparing it.
struct HitCase {
    const char* name;
    double scale;    // block scaled about the origin
    gePoint2 cursor; // model units
    unsigned flags;
    bool hits;
    zHitKind kind;
};

class txtBlockHit : public ::testing::TestWithParam<HitCase> {};

// One box glyph "a": ink from (0, 0) to (0.8, 1) before scaling; hit radius 0.05 model units.
TEST_P(txtBlockHit, NodesAndSpansWithinTheRadius) {
    BoxFont font;
    auto block = MakeBlock(QStringLiteral("a"), font);
    // A scale of 1 skips the transform, so those cases test a block that was never transformed.
    if (GetParam().scale != 1.0)
        block->Transform(ScalingMatrix2D(geVector2(GetParam().scale, GetParam().scale)));
    gxHitTestRequest request(GetParam().cursor, 0.05, GetParam().flags);
    ASSERT_EQ(block->HitTest(request), GetParam().hits);
    if (!GetParam().hits)
        return;
    // The hit test leaves its finding in the request, as a general hit that has to be cast to the
    // text kind.
    auto* info = dynamic_cast<txtCursorHitInfo*>(request.hit.get());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Kind(), GetParam().kind);
    EXPECT_EQ(info->Object(), block.get());
    ASSERT_TRUE(info->character);
    EXPECT_EQ(info->character->Code(), 'a');
    EXPECT_TRUE(info->word && info->line && info->contour);
    // The stored distance is squared, so the root is taken before comparing it with the radius.
    EXPECT_LT(std::sqrt(info->DistanceSq()), 0.05);
    if (info->Kind() == zHitKind::Node) {
        // A node is an end of a span, so its parameter is exactly 0 or 1 and nothing in between.
        EXPECT_TRUE(info->parameter == 0.0 || info->parameter == 1.0);
    }
}

// The edge cursor is 0.02 above the top side but 0.4 from the corners, so it hits as a span and
// not as a node. Scaled by 2, the corner lies at (1.6, 2): 1.64 is 0.04 away and hits, 1.68 is
// 0.08 away and misses. If the radius were scaled along with the block, the last one would hit
// too.
INSTANTIATE_TEST_SUITE_P(
    Cursors, txtBlockHit,
    ::testing::Values(
        HitCase{"CornerNode", 1.0, {0.81, 1.0}, kGxHitNodes, true, zHitKind::Node},
        HitCase{"EdgeSpan", 1.0, {0.4, 1.02}, kGxHitSpans, true, zHitKind::Span},
        HitCase{"EdgeNeedsSpanBit", 1.0, {0.4, 1.02}, kGxHitNodes, false, zHitKind::Node},
        HitCase{"TooFar", 1.0, {0.4, 1.2}, kGxHitNodes | kGxHitSpans, false, zHitKind::Node},
        HitCase{"ScaledCornerWithinModelRadius", 2.0, {1.64, 2.0}, kGxHitNodes, true, zHitKind::Node},
        HitCase{"ScaledCornerBeyondModelRadius", 2.0, {1.68, 2.0}, kGxHitNodes, false, zHitKind::Node}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(txtBlock, SplitIntoLinesKeepsEachLineWhereItWas) {
    BoxFont font;
    auto block = MakeBlock(QStringLiteral("ab\n\ncd"), font);
    ASSERT_EQ(block->GetLineCount(), 3);
    // Moved first, so the parts must take over the block's transform as well as their line's
    // place.
    block->Transform(TranslationMatrix2D({5.0, 0.0}));
    txtAutoLayoutData record;
    record.fontName = QStringLiteral("Box");
    record.height = 1.0;
    record.textAnchor = gePoint2(0.0, 0.0);
    // Gives the block its text record, from which the parts' own records can be checked at the
    // end.
    record.WriteToObject(*block, QStringLiteral("ab\n\ncd"), utJobContext::Millimetres());
    auto parts = block->SplitIntoLines(utJobContext::Millimetres());
    ASSERT_EQ(parts.size(), 2u); // the empty middle line gives no block
    zdContourGroup whole(true);
    ASSERT_TRUE(block->AddContourCopy(whole, 0.01, nullptr));
    geBox2 joined;
    for (const auto& part : parts) {
        EXPECT_EQ(part->GetLineCount(), 1);
        // Each part is now a first line, so its spacing is 0 and its place must come from its own
        // position instead.
        EXPECT_EQ(part->GetLine(0)->Spacing(), 0.0);
        joined.Merge(OutlineBox(*part));
    }
    EXPECT_NEAR(joined.min.y, whole.BoundingBox2D().min.y, 1e-9);
    EXPECT_NEAR(joined.max.x, whole.BoundingBox2D().max.x, 1e-9);
    // The empty line gives no block but keeps its room: two spacings of 1.5 put the bottom of "cd"
    // at -3.
    EXPECT_NEAR(OutlineBox(*parts[1]).min.y, -3.0, 1e-9);
    txtAutoLayoutData second;
    QString text;
    ASSERT_TRUE(second.ReadFromObject(*parts[1], text, utJobContext::Millimetres()));
    EXPECT_EQ(text, QStringLiteral("cd"));
    // Automatic layout is off in the part's record, since fitting the single line into the old box
    // again would move and enlarge it.
    EXPECT_FALSE(second.autoLayout);
    EXPECT_NEAR(second.textAnchor.y, -3.0, 1e-9);
}

// Box glyphs of advance 1 and height 1; "ab" over "cd", the second baseline at y = -1.5.
TEST(txtBlock, EditHitFindsCellsAndGaps) {
    BoxFont font;
    auto block = MakeBlock(QStringLiteral("ab\ncd"), font);
    txtEditHit hit;
    // The ink of "b" runs from x 1.0 to 1.8, so its middle is 1.4: 1.2 falls in the left half and
    // 1.7 in the right.
    ASSERT_TRUE(block->HitTestEdit(gePoint2(1.2, 0.5), hit)); // left half of "b"
    EXPECT_EQ(hit.kind, txtEditHitKind::Character);
    EXPECT_EQ(hit.character->Code(), 'b');
    EXPECT_TRUE(hit.leftHalf);
    ASSERT_TRUE(block->HitTestEdit(gePoint2(1.7, 0.5), hit));
    EXPECT_FALSE(hit.leftHalf);
    // The first line ends at y 0 and the second begins at -0.5, so -0.25 is in the gap. The hit
    // names the lower line, because its spacing is what makes the gap.
    ASSERT_TRUE(block->HitTestEdit(gePoint2(0.5, -0.25), hit)); // between the lines
    EXPECT_EQ(hit.kind, txtEditHitKind::LineGap);
    EXPECT_EQ(hit.line, block->GetLine(1));
}

TEST(txtBlock, ApplyEditWidensTheGapBeforeALeftHalfHitAndKeepsAMinimum) {
    BoxFont font;
    auto block = MakeBlock(QStringLiteral("ab\ncd"), font);
    txtEditHit hit;
    ASSERT_TRUE(block->HitTestEdit(gePoint2(1.2, 0.5), hit));
    // The gap before "b" is stored as extra spacing on the character before it, so the test
    // watches "a" although "b" was hit.
    const txtChar* a = block->GetLine(0)->GetWord(0)->GetChar(0);
    ASSERT_TRUE(block->ApplyEdit(hit, false, 0.25, 0.0));
    EXPECT_DOUBLE_EQ(a->ExtraSpacing(), 0.25);
    // From 0.25, four steps of 0.25 lead to -0.75, which still leaves a quarter of the advance.
    for (int i = 0; i < 4; ++i)
        block->ApplyEdit(hit, true, 0.25, 0.0);
    EXPECT_DOUBLE_EQ(a->ExtraSpacing(), -0.75);
    // The next step would leave a gap of 0 (below a tenth of the advance): it snaps to -0.1.
    block->ApplyEdit(hit, true, 0.25, 0.0);
    EXPECT_DOUBLE_EQ(a->ExtraSpacing(), -0.1);

    ASSERT_TRUE(block->HitTestEdit(gePoint2(0.5, -0.25), hit));
    const double before = block->GetLine(1)->Spacing();
    // For a gap the last argument is the step and the character step plays no part. The second
    // argument chooses the direction: false widens, true tightens.
    ASSERT_TRUE(block->ApplyEdit(hit, false, 0.0, 0.5));
    EXPECT_DOUBLE_EQ(block->GetLine(1)->Spacing(), before + 0.5);
    // The spacing falls from 2.0 to 1.5 and then to 1.0, the line height. The remaining eight
    // steps must leave it there, so the lines can touch but not overlap.
    for (int i = 0; i < 10; ++i)
        block->ApplyEdit(hit, true, 0.0, 0.5);
    EXPECT_DOUBLE_EQ(block->GetLine(1)->Spacing(), block->GetLine(1)->GetHeight());
}

// A selection box, its mode and whether it should select the text.
struct BoxCase {
    const char* name;
    geBox2 box;
    bool crossing;
    bool expected;
};

class txtBlockInBox : public ::testing::TestWithParam<BoxCase> {};

// "ab" in box glyphs: ink from (0, 0) to (1.8, 1).
TEST_P(txtBlockInBox, WindowAndCrossingSelection) {
    BoxFont font;
    auto block = MakeBlock(QStringLiteral("ab"), font);
    EXPECT_EQ(block->IsInBox(GetParam().box, GetParam().crossing, nullptr), GetParam().expected);
}

// A window must hold the whole text, while a crossing box need only touch it. The box ending at x
// 0.9 covers "a", whose ink ends at 0.8, but not "b", which begins at 1.0, so the two modes give
// different answers.
INSTANTIATE_TEST_SUITE_P(
    Boxes, txtBlockInBox,
    ::testing::Values(BoxCase{"WindowAround", geBox2({-1, -1}, {3, 2}), false, true},
                      BoxCase{"WindowOverOneLetter", geBox2({-1, -1}, {0.9, 2}), false, false},
                      BoxCase{"CrossingOverOneLetter", geBox2({-1, -1}, {0.9, 2}), true, true},
                      BoxCase{"CrossingBeside", geBox2({5, 5}, {6, 6}), true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The two constraint codes handed to the fit and the size of ink they should produce.
struct FitCase {
    const char* name;
    int vertical;
    int horizontal;
    double expectedWidth;
    double expectedHeight;
};

class txtBlockFit : public ::testing::TestWithParam<FitCase> {};

// "abcd" in box glyphs is 3.8 wide and 1 high; the box is 100 x 50 with a tenth for margins.
TEST_P(txtBlockFit, FitsIntoTheInnerBox) {
    BoxFont font;
    auto block = MakeBlock(QStringLiteral("abcd"), font);
    const txtConstraints cons(1, GetParam().vertical, GetParam().horizontal, 0);
    ASSERT_TRUE(block->FitToBox(geBox2({0, 0}, {100, 50}), cons));
    // Measures the ink and not the line, since the margins are meant to be free of ink.
    const geBox2 ink = OutlineBox(*block);
    EXPECT_NEAR(ink.max.x - ink.min.x, GetParam().expectedWidth, 1e-6);
    EXPECT_NEAR(ink.max.y - ink.min.y, GetParam().expectedHeight, 1e-6);
    EXPECT_NEAR(ink.min.x, 10.0, 1e-6);
    EXPECT_NEAR(Centre(ink).y, 25.0, 1e-6);
}

// The inner box is 80 x 40. Keeping the proportions, the width sets the scale, 80 / 3.8 or about
// 21.05, which is also the height. Filling the height stretches the text to 40 without changing
// its width.
INSTANTIATE_TEST_SUITE_P(Constraints, txtBlockFit,
                         ::testing::Values(FitCase{"KeepAspect", 0, 0, 80.0, 80.0 / 3.8},
                                           FitCase{"FillHeight", 2, 0, 80.0, 40.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(txtBlock, PlaceAtAnchorCentresTheText) {
    BoxFont font;
    auto block = MakeBlock(QStringLiteral("abcd"), font);
    // Scaled to a height of 10, the text is 38 wide and reaches from -14 to 24 about the anchor.
    // The anchor marks the baseline, so the ink goes up from y 5.
    ASSERT_TRUE(block->PlaceAtAnchor(10.0, gePoint2(5.0, 5.0), 2));
    const geBox2 ink = OutlineBox(*block);
    EXPECT_NEAR(Centre(ink).x, 5.0, 1e-6);
    EXPECT_NEAR(ink.min.y, 5.0, 1e-6);
    EXPECT_NEAR(ink.max.y, 15.0, 1e-6);
}

namespace {
// A record for text placed at a point. Automatic layout is left at its default, so the height and
// the anchor decide the size and the place instead of a box.
txtAutoLayoutData AnchorRecord(const char* family, double height, gePoint2 anchor, int justification) {
    txtAutoLayoutData d;
    d.fontName = QString::fromUtf8(family);
    d.height = height;
    d.textAnchor = anchor;
    d.justification = justification;
    return d;
}
} // namespace

// Needs the named font on the machine. "H" is flat at top and bottom, so its ink shows that the
// height in the record is that of a capital letter.
TEST(txtAutoLayoutData, PlainTextOfHeightTenIsCentredAtTheAnchor) {
    const txtAutoLayoutData d = AnchorRecord("Liberation Sans", 10.0, {5.0, 5.0}, 2);
    txtCreateResult r = d.CreateTextBlock(QStringLiteral("H"), utJobContext::Millimetres());
    ASSERT_TRUE(r.block) << r.messageId;
    const geBox2 ink = OutlineBox(*r.block);
    EXPECT_NEAR(ink.max.y - ink.min.y, 10.0, 1e-6);
    EXPECT_NEAR(ink.min.y, 5.0, 1e-6);
    EXPECT_NEAR(Centre(ink).x, 5.0, 1e-6);
    // The block carries its record, from which the text can later be read back and edited.
    EXPECT_TRUE(txtAutoLayoutData::HasAutoLayoutData(*r.block));
}

// A text of only spaces used to give an invisible block, and a character the font could not
// make a silently truncated one: both now give nothing and say so.
TEST(txtAutoLayoutData, NothingVisibleIsRefusedWithAMessage) {
    const txtAutoLayoutData d = AnchorRecord("Liberation Sans", 10.0, {0.0, 0.0}, 0);
    txtCreateResult spaces = d.CreateTextBlock(QStringLiteral("   "), utJobContext::Millimetres());
    EXPECT_FALSE(spaces.block);
    EXPECT_STREQ(spaces.messageId, "Failed to create text");
    // One visible character is enough; the space beside it does no harm.
    txtCreateResult ok = d.CreateTextBlock(QStringLiteral("a b"), utJobContext::Millimetres());
    EXPECT_TRUE(ok.block);
}

TEST(txtAutoLayoutData, FailingCharacterCreatesNothing) {
    // A font source that ignores the name and height asked for and opens a box font without an
    // "X", so the failure does not depend on installed fonts.
    class FailingSource : public txtSingleLineFontSource {
    public:
        std::unique_ptr<txtFont> OpenFont(const QString&, double) const override {
            auto f = std::make_unique<BoxFont>();
            f->FailOn('X');
            return f;
        }
    } source;
    txtAutoLayoutData d = AnchorRecord("Box", 10.0, {0.0, 0.0}, 0);
    // Turns from the system's fonts to the source handed in; otherwise the source would not be
    // asked.
    d.useTrueTypeFont = false;
    // The failure in the first line refuses the whole text, although the second could be built.
    txtCreateResult bad = d.CreateTextBlock(QStringLiteral("abX\ncd"), utJobContext::Millimetres(), &source);
    EXPECT_FALSE(bad.block);
    EXPECT_STREQ(bad.messageId, "Failed to create text");
    txtCreateResult good = d.CreateTextBlock(QStringLiteral("ab\ncd"), utJobContext::Millimetres(), &source);
    ASSERT_TRUE(good.block);
    EXPECT_EQ(good.block->GetLineCount(), 2);
}

namespace {
// Opens a box font 1 high whatever height is asked for, so a larger result shows that the layout
// did the scaling.
class BoxFontSource : public txtSingleLineFontSource {
public:
    std::unique_ptr<txtFont> OpenFont(const QString&, double) const override {
        return std::make_unique<BoxFont>();
    }
};
} // namespace

// "abcd" in box glyphs is 3.8 wide and 1 high; the Normal margin takes a tenth of each side.
TEST(txtAutoLayoutData, AutoLayoutFitsTheRecordBoxWithTheNormalMargin) {
    BoxFontSource source;
    txtAutoLayoutData d;
    d.useTrueTypeFont = false;
    d.fontName = QStringLiteral("Box");
    d.autoLayout = true;
    d.textBox = geBox2({0.0, 0.0}, {100.0, 50.0});
    txtCreateResult r = d.CreateTextBlock(QStringLiteral("abcd"), utJobContext::Millimetres(), &source);
    ASSERT_TRUE(r.block) << r.messageId;
    const geBox2 ink = OutlineBox(*r.block);
    EXPECT_NEAR(ink.min.x, 10.0, 1e-6);
    // The width decides the scale: the ink takes 80 of the 100 and leaves 10 free on either side.
    EXPECT_NEAR(ink.max.x, 90.0, 1e-6);
    EXPECT_NEAR(Centre(ink).y, 25.0, 1e-6);
    txtAutoLayoutData back;
    QString text;
    ASSERT_TRUE(back.ReadFromObject(*r.block, text, utJobContext::Millimetres()));
    EXPECT_TRUE(back.autoLayout);
    // The record keeps the outer box, not the one reduced by the margins. Otherwise another layout
    // from the same record would shrink the text again.
    EXPECT_EQ(back.textBox.max, gePoint2(100.0, 50.0));
    EXPECT_EQ(text, QStringLiteral("abcd"));

    // A box without height leaves no room to fit into, so the text is refused instead of being
    // scaled to nothing.
    d.textBox = geBox2({0.0, 0.0}, {100.0, 0.0});
    EXPECT_STREQ(d.CreateTextBlock(QStringLiteral("abcd"), utJobContext::Millimetres(), &source).messageId,
                 "Failed to create text");
}

// A missing family must be reported and not replaced by a similar face, which would change the
// text unnoticed. Both kinds of font give the same message.
TEST(txtAutoLayoutData, MissingFamilyGivesFontNotFound) {
    const txtAutoLayoutData d = AnchorRecord("No Such Family Gravix", 10.0, {0.0, 0.0}, 0);
    txtCreateResult r = d.CreateTextBlock(QStringLiteral("abc"), utJobContext::Millimetres());
    EXPECT_FALSE(r.block);
    EXPECT_STREQ(r.messageId, "Font not found");
    txtAutoLayoutData single = d;
    single.useTrueTypeFont = false;
    EXPECT_STREQ(single.CreateTextBlock(QStringLiteral("abc"), utJobContext::Millimetres()).messageId,
                 "Font not found");
}

TEST(txtAutoLayoutData, RecordReadIntoInchJobConvertsSizesOnly) {
    txtAutoLayoutData d = AnchorRecord("Liberation Sans", 25.4, {5.0, 5.0}, 1);
    d.width = 254.0;
    // A plain drawing object is enough to hold the record, so no text block is needed here.
    gxCadObject o;
    d.WriteToObject(o, QStringLiteral("Text"), utJobContext::Millimetres());
    txtAutoLayoutData back;
    QString text;
    // Written in millimetres and read in inches: the height of 25.4 becomes 1 and the width of 254
    // becomes 10, while the anchor keeps its numbers.
    ASSERT_TRUE(back.ReadFromObject(o, text, utJobContext::Inches()));
    EXPECT_EQ(text, QStringLiteral("Text"));
    EXPECT_NEAR(back.height, 1.0, 1e-12);
    EXPECT_NEAR(back.width, 10.0, 1e-12);
    EXPECT_EQ(back.textAnchor, gePoint2(5.0, 5.0));
    EXPECT_EQ(back.justification, 1);
    // A box that was not set stays invalid through writing and reading, and does not turn into an
    // empty box at the origin.
    EXPECT_TRUE(back.textBox.IsInvalid());
}

} // namespace txtBlockTest
