// The text form in the started application: text blocks made from typed text in a TrueType and
// in a single-line font, edited in place as one undo step, refused when they lay out to nothing,
// and the form following the selection.
#include "forms/drawing/uiTextAutoLayoutForm.h"

#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/CadTestSupport.h"
#include "cad/gxCadLayer.h"
#include "forms/drawing/uiDrawingForms.h"
#include "geometry/geMatrix3.h"
#include "support/AppTestHarness.h"
#include "text/txtBlock.h"
#include "text/txtFontList.h"
#include "text/txtTtfFont.h"
#include "util/gui/uiFontPreviewCombo.h"
#include "util/gui/utEditNumber.h"
#include "util/utAppServices.h"
#include "util/utProfile.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace uiTextAutoLayoutFormTest {

namespace {
// Run in SetUp to get a new job for a test.
constexpr int kFileNew = 57600;
// Undo and redo are run as commands, so the tests take the same path as the user and do not call
// the undo manager directly.
constexpr int kEditUndo = 57643;
constexpr int kEditRedo = 57644;
// Glyph outlines are flattened curves: sizes hold to this (mm).
constexpr double kOutlineTolerance = 0.05;

// The fixture starts the application with a known set of fonts and drives the form through its
// controls. What Apply did is then read from the document: the blocks on its layers, the record
// stored in a block, the undo count and the messages shown.
class TextFormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The session is static and outlives the form, so it would carry the edited text's id from
        // one test into the next.
        uiTextAutoLayoutForm::Session() = uiTextFormSession{};
        ASSERT_TRUE(harness.Start());
        ASSERT_TRUE(harness.Run(kFileNew));
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        // The tests type and compare plain millimetres, so a job in inches would make their
        // numbers wrong.
        ASSERT_TRUE(document->IsJobInMM());
        uiRegisterDrawingForms(TolvaneApp::FormHost());
        // Fonts come from the test folder, so that the families named in the tests can be found by
        // name.
        ASSERT_TRUE(GetAppFontList().ScanFontFolder(QStringLiteral(GRAVIX_TEST_FONT_DIR), false));
    }
    // The font list belongs to the application and not to the fixture, so the fonts added in SetUp
    // are taken out again.
    void TearDown() override { GetAppFontList().ClearFontList(); }

    // Returns null when the active form is missing or of another kind; callers check it. EXPECT is
    // used since ASSERT may not stand in a function that returns a value.
    uiTextAutoLayoutForm* Open(int command) {
        EXPECT_TRUE(harness.Run(command));
        return dynamic_cast<uiTextAutoLayoutForm*>(harness.Frame().DrawingToolbox()->GetActiveForm());
    }
    // Looks the control up anew at each call instead of keeping a pointer, so it goes on working
    // after a command has put another form in place.
    template <class T> T* Control(int id) { return harness.Control<T>(id); }
    void Type(int id, const QString& text) { Control<QLineEdit>(id)->setText(text); }
    void Click(int id) { Control<QAbstractButton>(id)->click(); }
    void TypeText(const QString& text) { Control<QPlainTextEdit>(kTextEdit)->setPlainText(text); }
    void ChooseTrueType(const QString& family) {
        auto* list = Control<uiFontPreviewCombo>(kTextTrueTypeList);
        const int index = list->findText(family);
        // findText gives -1 for a family that is not in the list, so the test stops here with its
        // name.
        ASSERT_GE(index, 0) << family.toStdString();
        list->setCurrentIndex(index);
    }
    // A plain text of height 10 centred at (5, 7).
    void FillPlain(const QString& text) {
        TypeText(text);
        Type(kTextHeight, QStringLiteral("10"));
        Type(kTextAnchorX, QStringLiteral("5"));
        Type(kTextAnchorY, QStringLiteral("7"));
        Click(kTextAlignCentre);
    }
    // Searches the layers afresh at each call. Tests call it again after an Apply or an undo
    // instead of keeping old pointers, as those steps may put another object in place.
    std::vector<txtBlock*> Blocks() {
        std::vector<txtBlock*> blocks;
        for (const auto& layer : document->Layers().Layers())
            for (const gxCadObject* object : layer->Objects())
                if (auto* block = dynamic_cast<const txtBlock*>(object))
                    blocks.push_back(const_cast<txtBlock*>(block));
        return blocks;
    }
    // Reads the text and settings back from the block itself, not from the form. The record is
    // copied out when the caller passes one.
    QString StoredText(txtBlock& block, txtAutoLayoutData* record = nullptr) {
        txtAutoLayoutData read;
        QString text;
        EXPECT_TRUE(read.ReadFromObject(block, text, utJobContext::Millimetres()));
        if (record)
            *record = read;
        return text;
    }

    AppTestHarness harness;
    TolvaneCadDoc* document = nullptr;
};
} // namespace

// The same form class serves both commands; IsAutoLayout tells the plain mode from the box mode.
TEST_F(TextFormFixture, EachCommandOpensItsModeWithNothingSelected) {
    EXPECT_TRUE(harness.IsEnabled(kTextDrawTextCommand));
    EXPECT_TRUE(harness.IsEnabled(kTextDrawTextInBoxCommand));
    uiTextAutoLayoutForm* plain = Open(kTextDrawTextCommand);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->IsAutoLayout());
    EXPECT_NE(Control<QLineEdit>(kTextAnchorX), nullptr);
    uiTextAutoLayoutForm* boxed = Open(kTextDrawTextInBoxCommand);
    ASSERT_NE(boxed, nullptr);
    EXPECT_TRUE(boxed->IsAutoLayout());
    // Nothing selected: the box is the material's XY extent.
    const geBox2 material = document->GetMaterialBox2D();
    EXPECT_NEAR(boxed->Record().textBox.max.x - boxed->Record().textBox.min.x,
                material.max.x - material.min.x, 1e-9);
    // This width is read from the text in the edit, so it is compared less tightly than the
    // record's own value above.
    EXPECT_NEAR(utGetEditDouble(Control<QLineEdit>(kTextWidth)), material.max.x - material.min.x, 1e-3);
    // Apply waits for text.
    EXPECT_FALSE(Control<QAbstractButton>(kTextApply)->isEnabled());
    TypeText(QStringLiteral("A"));
    EXPECT_TRUE(Control<QAbstractButton>(kTextApply)->isEnabled());
}

// Follows one text through its whole life: created, selected and loaded for editing, undone,
// redone, and its settings written to the profile.
TEST_F(TextFormFixture, TrueTypeTextIsCreatedCentredAtTheAnchorAsOneUndoStep) {
    ASSERT_NE(Open(kTextDrawTextCommand), nullptr);
    ChooseTrueType(QStringLiteral("Liberation Sans"));
    FillPlain(QStringLiteral("H"));
    const int undoBefore = document->GetUndoManager().GetUndoCount();
    Click(kTextApply);
    // The message is built only when the check fails, and then there is at least one box, so
    // front() is not called on an empty list.
    ASSERT_TRUE(harness.Hooks().boxes.empty()) << harness.Hooks().boxes.front().text.toStdString();
    std::vector<txtBlock*> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    const geBox2 box = blocks[0]->GetBoundingBox();
    // The H stands as tall as the text height of 10; the small tolerance is for the flattened
    // outline.
    EXPECT_NEAR(box.max.y - box.min.y, 10.0, kOutlineTolerance);
    EXPECT_NEAR((box.min.x + box.max.x) / 2.0, 5.0, kOutlineTolerance);
    txtAutoLayoutData record;
    EXPECT_EQ(StoredText(*blocks[0], &record), QStringLiteral("H"));
    EXPECT_TRUE(record.useTrueTypeFont);
    EXPECT_EQ(record.fontName, QStringLiteral("Liberation Sans"));
    // The record and the profile number the alignments differently: centre is 2 here and 1 as the
    // radio index in the profile. Right is the other way round, 1 in the record and 2 in the
    // profile.
    EXPECT_EQ(record.justification, 2);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), undoBefore + 1);
    EXPECT_EQ(document->GetUndoManager().GetUndoDescription(), QStringLiteral("Create Text"));
    // The new block is selected and loaded: the next Apply edits it.
    EXPECT_TRUE(blocks[0]->IsSelected());
    // The session holds the id of the text being edited; a nil id there means that the next Apply
    // creates a new block.
    EXPECT_TRUE(utUuidEqual(&uiTextAutoLayoutForm::Session().editedTextId, &blocks[0]->GetId()));
    ASSERT_TRUE(harness.Run(kEditUndo));
    EXPECT_TRUE(Blocks().empty());
    ASSERT_TRUE(harness.Run(kEditRedo));
    EXPECT_EQ(Blocks().size(), 1u);
    // Settings: the alignment as its radio index; bold and italic written, not read back.
    EXPECT_EQ(utGetProfileInt(QStringLiteral("CreateText"), QStringLiteral("Justification"), -1), 1);
    EXPECT_EQ(utGetProfileString(QStringLiteral("CreateText"), QStringLiteral("FontName"), QString()),
              QStringLiteral("Liberation Sans"));
    EXPECT_DOUBLE_EQ(utGetProfileDouble(QStringLiteral("CreateText"), QStringLiteral("TextHeight"), 0), 10.0);
}

// Choosing single-line switches to a second font list and turns off bold. The stored record must
// then name the font and say that it is not TrueType.
TEST_F(TextFormFixture, SingleLineTextIsCreatedInTheChosenFont) {
    ASSERT_NE(Open(kTextDrawTextCommand), nullptr);
    Click(kTextSingleLine);
    auto* list = Control<QComboBox>(kTextSingleLineList);
    ASSERT_GT(list->count(), 0);
    EXPECT_FALSE(Control<QWidget>(kTextBold)->isEnabled());
    const int sans = list->findText(QStringLiteral("Hershey Sans"), Qt::MatchExactly);
    ASSERT_GE(sans, 0);
    list->setCurrentIndex(sans);
    FillPlain(QStringLiteral("H"));
    Click(kTextApply);
    ASSERT_TRUE(harness.Hooks().boxes.empty()) << harness.Hooks().boxes.front().text.toStdString();
    std::vector<txtBlock*> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    txtAutoLayoutData record;
    EXPECT_EQ(StoredText(*blocks[0], &record), QStringLiteral("H"));
    EXPECT_FALSE(record.useTrueTypeFont);
    EXPECT_EQ(record.fontName, QStringLiteral("Hershey Sans"));
    const geBox2 box = blocks[0]->GetBoundingBox();
    EXPECT_NEAR((box.min.x + box.max.x) / 2.0, 5.0, kOutlineTolerance);
    EXPECT_GT(box.max.y - box.min.y, 0.0);
}

// Blanks count as text for the Apply button but lay out to no outlines, so the refusal comes from
// Apply itself. It must leave no block, no undo step and no text marked as edited.
TEST_F(TextFormFixture, TextOfOnlyBlanksIsRefusedAndAddsNothing) {
    ASSERT_NE(Open(kTextDrawTextCommand), nullptr);
    ChooseTrueType(QStringLiteral("Liberation Sans"));
    FillPlain(QStringLiteral("   "));
    const int undoBefore = document->GetUndoManager().GetUndoCount();
    Click(kTextApply);
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_EQ(harness.Hooks().boxes[0].text, QStringLiteral("Failed to create text"));
    EXPECT_TRUE(Blocks().empty());
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), undoBefore);
    EXPECT_TRUE(utUuidIsNil(&uiTextAutoLayoutForm::Session().editedTextId));
}

// Editing must keep the block's id and layer, so that whatever refers to the block by id still
// finds it.
TEST_F(TextFormFixture, ApplyOnASelectedBlockReplacesItInPlaceAsOneEditStep) {
    ASSERT_NE(Open(kTextDrawTextCommand), nullptr);
    ChooseTrueType(QStringLiteral("Liberation Sans"));
    FillPlain(QStringLiteral("H"));
    Click(kTextApply);
    ASSERT_EQ(Blocks().size(), 1u);
    // The ids are copied, because the block they are read from may be another object after the
    // next Apply.
    const UUID id = Blocks()[0]->GetId();
    const UUID layer = Blocks()[0]->GetLayerId();
    // Taken after the first Apply, so the creation step is not counted with the edit.
    const int undoBefore = document->GetUndoManager().GetUndoCount();
    // The selected block was loaded: its text is in the box.
    EXPECT_EQ(Control<QPlainTextEdit>(kTextEdit)->toPlainText(), QStringLiteral("H"));
    TypeText(QStringLiteral("HI"));
    Click(kTextApply);
    std::vector<txtBlock*> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_TRUE(utUuidEqual(&blocks[0]->GetId(), &id));
    EXPECT_TRUE(utUuidEqual(&blocks[0]->GetLayerId(), &layer));
    EXPECT_EQ(StoredText(*blocks[0]), QStringLiteral("HI"));
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), undoBefore + 1);
    EXPECT_EQ(document->GetUndoManager().GetUndoDescription(), QStringLiteral("Edit Text"));
    // One undo brings back the old text under the same id and does not remove the block, which
    // shows that creating and editing are separate steps.
    ASSERT_TRUE(harness.Run(kEditUndo));
    blocks = Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_TRUE(utUuidEqual(&blocks[0]->GetId(), &id));
    EXPECT_EQ(StoredText(*blocks[0]), QStringLiteral("H"));
}

// Clearing the selection empties the text and the edited id, so the second Apply has no block to
// replace and the drawing ends with two.
TEST_F(TextFormFixture, ClearingTheSelectionEndsEditingAndTheNextApplyAddsABlock) {
    ASSERT_NE(Open(kTextDrawTextCommand), nullptr);
    ChooseTrueType(QStringLiteral("Liberation Sans"));
    FillPlain(QStringLiteral("H"));
    Click(kTextApply);
    document->ClearSelection();
    EXPECT_TRUE(Control<QPlainTextEdit>(kTextEdit)->toPlainText().isEmpty());
    EXPECT_TRUE(utUuidIsNil(&uiTextAutoLayoutForm::Session().editedTextId));
    FillPlain(QStringLiteral("E"));
    Click(kTextApply);
    EXPECT_EQ(Blocks().size(), 2u);
}

// A second object in the selection must not end the editing of the text, and Apply must replace
// the text block alone.
TEST_F(TextFormFixture, AddingAVectorToTheSelectedBlockKeepsTheTextAndTheNextApplyStillEditsIt) {
    ASSERT_NE(Open(kTextDrawTextCommand), nullptr);
    ChooseTrueType(QStringLiteral("Liberation Sans"));
    FillPlain(QStringLiteral("H"));
    Click(kTextApply);
    ASSERT_EQ(Blocks().size(), 1u);
    const UUID id = Blocks()[0]->GetId();
    // Placed far from the text, so the height of both together is well above the text's own 10 and
    // the check on the height box can tell the two apart.
    auto square = cadtest::ContourObject(cadtest::Square(-100, -100, 10));
    // Taken before release() empties the unique_ptr; the raw pointer is needed for the selection
    // and the last check.
    gxCadObject* raw = square.get();
    ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(square.release(), true));
    document->GetSelectionList()->Add(raw, true, false);
    EXPECT_EQ(Control<QPlainTextEdit>(kTextEdit)->toPlainText(), QStringLiteral("H"));
    const geBox2 both = document->GetSelectionList()->GetBoundingBox();
    EXPECT_NEAR(utGetEditDouble(Control<QLineEdit>(kTextHeight)), both.max.y - both.min.y, 1e-3);
    // Adding the square changed the height box, so the height is typed again together with the new
    // text.
    FillPlain(QStringLiteral("HH"));
    Click(kTextApply);
    std::vector<txtBlock*> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_TRUE(utUuidEqual(&blocks[0]->GetId(), &id));
    EXPECT_EQ(StoredText(*blocks[0]), QStringLiteral("HH"));
    // The square is still in the drawing: Apply replaced the text and left the rest of the
    // selection alone.
    EXPECT_NE(document->GetLayerManager()->FindObjectById(raw->GetId()), nullptr);
}

// With no text selected, the height of the selected vectors is offered as the text height, here
// the 25 of the square.
TEST_F(TextFormFixture, SelectingVectorsSetsThePlainTextHeightToTheirHeight) {
    ASSERT_NE(Open(kTextDrawTextCommand), nullptr);
    auto square = cadtest::ContourObject(cadtest::Square(0, 0, 25));
    gxCadObject* raw = square.get();
    ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(square.release(), true));
    document->GetSelectionList()->Add(raw, true, false);
    EXPECT_NEAR(utGetEditDouble(Control<QLineEdit>(kTextHeight)), 25.0, 1e-9);
}

// The kind of the selected block decides the mode: the plain form is open, yet selecting a block
// made in a box must bring back the box form.
TEST_F(TextFormFixture, ABlockLaidOutInABoxReopensThePlainFormInBoxMode) {
    uiTextAutoLayoutForm* boxed = Open(kTextDrawTextInBoxCommand);
    ASSERT_NE(boxed, nullptr);
    ChooseTrueType(QStringLiteral("Liberation Sans"));
    TypeText(QStringLiteral("Sign"));
    Click(kTextApply);
    ASSERT_EQ(Blocks().size(), 1u);
    txtBlock* block = Blocks()[0];
    document->ClearSelection();
    uiTextAutoLayoutForm* plain = Open(kTextDrawTextCommand);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->IsAutoLayout());
    document->GetSelectionList()->Add(block, true, false);
    // Pending events are handled first, so that a change of form that was queued by the selection
    // has taken place before the active form is asked for.
    AppTestHarness::ProcessEvents();
    auto* reopened = dynamic_cast<uiTextAutoLayoutForm*>(harness.Frame().DrawingToolbox()->GetActiveForm());
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->IsAutoLayout());
    EXPECT_EQ(Control<QPlainTextEdit>(kTextEdit)->toPlainText(), QStringLiteral("Sign"));
}

namespace {
// A plain block in Liberation Sans made through the record, as the form makes it.
std::unique_ptr<txtBlock> PlainBlock(const QString& fontName, double height, gePoint2 anchor) {
    txtAutoLayoutData record;
    record.fontName = fontName;
    record.height = height;
    record.textAnchor = anchor;
    txtCreateResult made = record.CreateTextBlock(QStringLiteral("H"), utJobContext::Millimetres());
    EXPECT_NE(made.block, nullptr);
    // The block is a member of the result and not a local of its own, so the move must be written
    // out for the unique_ptr to leave the function.
    return std::move(made.block);
}

// A block carrying only the parameters of blocks made before the record was kept.
std::unique_ptr<txtBlock> OlderPlainBlock(bool inMM) {
    txtLogicalFont lf;
    lf.faceName = QStringLiteral("Liberation Sans");
    txtTtfFont font(lf);
    auto block =
        std::make_unique<txtBlock>(QStringLiteral("H"), font, gePoint2(0, 0), geVector2(1, 0), false);
    block->SetBool(QStringLiteral("altdAutoLayout"), false);
    block->SetBool(QStringLiteral("altdUnitsInMM"), inMM);
    block->SetString(QStringLiteral("altdFontName"), QStringLiteral("Liberation Sans"));
    block->SetString(QStringLiteral("altdText"), QStringLiteral("Old"));
    block->SetDouble(QStringLiteral("altdTextHeight"), 10.0);
    block->SetDouble(QStringLiteral("altdAnchorPoint_X"), 100.0);
    // This key ends in a small y and the one for X in a capital. The test expects the 50 stored
    // under this spelling to be read back, so the key must stay as it is.
    block->SetDouble(QStringLiteral("altdAnchorPoint_y"), 50.0);
    return block;
}
} // namespace

// Runs without the application. Height and anchor take the same factor: from inches to millimetres
// the height 10 becomes 254 and the anchor (100, 50) becomes (2540, 1270).
TEST(TextFormReadBlock, OlderParametersConvertBetweenTheBlocksAndTheJobsUnits) {
    const struct {
        const char* name;
        bool blockInMM;
        bool jobInMM;
        // The comparison allows just a few units in the last place, so the factor must have these
        // very digits; dividing by 25.4 would give a slightly different number and fail.
        double factor;
    } rows[] = {{"mm block, inch job", true, false, 0.03937007874},
                {"inch block, mm job", false, true, 25.4},
                {"same units", true, true, 1.0}};
    for (const auto& row : rows) {
        auto block = OlderPlainBlock(row.blockInMM);
        txtAutoLayoutData record;
        QString text;
        ASSERT_TRUE(uiTextAutoLayoutForm::ReadTextBlock(block.get(), record, text,
                                                        utJobContext::InUnits(row.jobInMM)))
            << row.name;
        EXPECT_EQ(text, QStringLiteral("Old")) << row.name;
        EXPECT_FALSE(record.autoLayout) << row.name;
        EXPECT_DOUBLE_EQ(record.height, 10.0 * row.factor) << row.name;
        EXPECT_DOUBLE_EQ(record.textAnchor.x, 100.0 * row.factor) << row.name;
        EXPECT_DOUBLE_EQ(record.textAnchor.y, 50.0 * row.factor) << row.name;
        // Reading a block has a side effect: it makes that block the one being edited in the
        // static session.
        EXPECT_TRUE(utUuidEqual(&uiTextAutoLayoutForm::Session().editedTextId, &block->GetId())) << row.name;
    }
}

// The matrix scales first and moves second: (4, 6) × 3 is (12, 18), plus (20, -5) is (32, 13), and
// the height 10 × 3 is 30. The other order would give (72, 3).
TEST(TextFormReadBlock, AMovedAndScaledBlockShowsTheMovedAnchorAndTheScaledHeight) {
    auto block = PlainBlock(QStringLiteral("Liberation Sans"), 10.0, gePoint2(4, 6));
    ASSERT_NE(block, nullptr);
    block->Transform(TranslationMatrix2D(geVector2(20, -5)) * ScalingMatrix2D(geVector2(3, 3)));
    txtAutoLayoutData record;
    QString text;
    ASSERT_TRUE(uiTextAutoLayoutForm::ReadTextBlock(block.get(), record, text, utJobContext::Millimetres()));
    EXPECT_NEAR(record.textAnchor.x, 32.0, 1e-9);
    EXPECT_NEAR(record.textAnchor.y, 13.0, 1e-9);
    EXPECT_NEAR(record.height, 30.0, 1e-9);
    // Anything else is no text block.
    auto square = cadtest::ContourObject(cadtest::Square(0, 0, 1));
    EXPECT_FALSE(
        uiTextAutoLayoutForm::ReadTextBlock(square.get(), record, text, utJobContext::Millimetres()));
    // A failed read also clears the id that the successful read above had set, so a later Apply
    // cannot replace the earlier block.
    EXPECT_TRUE(utUuidIsNil(&uiTextAutoLayoutForm::Session().editedTextId));
}

// A click gives a new anchor and applies at once, using the choices in the form even though they
// were never applied before.
TEST_F(TextFormFixture, AClickOnTheDrawingPlacesThePlainTextThereWithTheChoicesMade) {
    uiTextAutoLayoutForm* form = Open(kTextDrawTextCommand);
    ASSERT_NE(form, nullptr);
    ChooseTrueType(QStringLiteral("Liberation Sans"));
    FillPlain(QStringLiteral("H"));
    // With one coordinate unset the call does nothing; no block appears although the other
    // coordinate is given.
    form->SetAnchorAndApply(kGeUnset, 3.0);
    EXPECT_TRUE(Blocks().empty());
    // What was chosen in the form and not applied yet stays.
    form->SetAnchorAndApply(40.0, 30.0);
    EXPECT_TRUE(Control<QAbstractButton>(kTextAlignCentre)->isChecked());
    std::vector<txtBlock*> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    const geBox2 box = blocks[0]->GetBoundingBox();
    EXPECT_NEAR((box.min.x + box.max.x) / 2.0, 40.0, kOutlineTolerance);
    // The clicked point also replaces the 5 that FillPlain typed into the anchor box.
    EXPECT_NEAR(utGetEditDouble(Control<QLineEdit>(kTextAnchorX)), 40.0, 1e-9);
}

// New text on a hidden layer would not be seen, so Apply makes the layer visible as well as adding
// the block.
TEST_F(TextFormFixture, ApplyingIntoAHiddenLayerShowsIt) {
    ASSERT_NE(Open(kTextDrawTextCommand), nullptr);
    gxCadLayer* layer = document->GetLayerManager()->GetActiveLayer();
    layer->SetVisible(false);
    ChooseTrueType(QStringLiteral("Liberation Sans"));
    FillPlain(QStringLiteral("H"));
    Click(kTextApply);
    EXPECT_EQ(Blocks().size(), 1u);
    EXPECT_TRUE(layer->IsVisible());
}

// Holding Ctrl suppresses the message alone; the replacement font is checked in both rounds and
// must be chosen either way.
TEST_F(TextFormFixture, ABlockInAMissingFontWarnsOnceAndFallsBackUnlessCtrlWasHeld) {
    for (bool ctrlHeld : {false, true}) {
        // The second round starts like the first: no text marked as edited and no message left to
        // be counted.
        uiTextAutoLayoutForm::Session() = uiTextFormSession{};
        harness.Hooks().boxes.clear();
        if (ctrlHeld)
            harness.Hooks().keysDown.insert(0x11);
        auto block = PlainBlock(QStringLiteral("Liberation Sans"), 10.0, gePoint2(0, 0));
        ASSERT_NE(block, nullptr);
        // The block is made in a font that exists and its stored name is changed afterwards, so it
        // has real outlines but names a family that cannot be found.
        block->SetString(QStringLiteral("_txtAL_font_name"), QStringLiteral("No Such Family"));
        txtBlock* raw = block.get();
        ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(block.release(), true));
        document->ClearSelection();
        document->GetSelectionList()->Add(raw, true, false);
        // Opened after the block is selected, so the block is loaded, and its font looked up,
        // while the form opens.
        ASSERT_NE(Open(kTextDrawTextCommand), nullptr);
        const QString chosen = Control<uiFontPreviewCombo>(kTextTrueTypeList)->currentText();
        if (ctrlHeld) {
            EXPECT_TRUE(harness.Hooks().boxes.empty());
        } else {
            ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
            EXPECT_TRUE(harness.Hooks().boxes[0].text.contains(QStringLiteral("<b>No Such Family</b>")));
            EXPECT_TRUE(harness.Hooks().boxes[0].text.contains(QStringLiteral("Font not found")));
        }
        // Either family is accepted, as the replacement depends on which of the two is available.
        EXPECT_TRUE(chosen == QStringLiteral("Times New Roman") ||
                    chosen == QStringLiteral("Liberation Serif"))
            << chosen.toStdString();
        harness.Hooks().keysDown.clear();
        // Closing leaves no active form, so the next round really opens a new one.
        Click(kTextClose);
        EXPECT_EQ(harness.Frame().DrawingToolbox()->GetActiveForm(), nullptr);
    }
}

// Alignment and bold are both written to the block and to the profile, but a newly opened form
// takes just the alignment from there.
TEST_F(TextFormFixture, RightAlignmentAndBoldAreStoredButOnlyTheAlignmentComesBack) {
    ASSERT_NE(Open(kTextDrawTextCommand), nullptr);
    ChooseTrueType(QStringLiteral("Liberation Sans"));
    FillPlain(QStringLiteral("H"));
    // FillPlain has chosen centre, so this click must come after it to have an effect.
    Click(kTextAlignRight);
    Click(kTextBold);
    Click(kTextApply);
    ASSERT_EQ(Blocks().size(), 1u);
    txtAutoLayoutData record;
    StoredText(*Blocks()[0], &record);
    EXPECT_EQ(record.justification, 1);
    EXPECT_TRUE(record.bold);
    const QString section = QStringLiteral("CreateText");
    EXPECT_EQ(utGetProfileInt(section, QStringLiteral("Justification"), -1), 2);
    EXPECT_TRUE(utGetProfileBool(section, QStringLiteral("FontBold"), false));
    // With the block still selected the form would load its settings, and the check would not show
    // what comes from the profile.
    document->ClearSelection();
    ASSERT_NE(Open(kTextDrawTextCommand), nullptr);
    EXPECT_TRUE(Control<QAbstractButton>(kTextAlignRight)->isChecked());
    EXPECT_FALSE(Control<QAbstractButton>(kTextBold)->isChecked());
}

// An index of -1 means that nothing is chosen in the list. It must read as 0 and not spoil the
// valid 2 of the other list.
TEST_F(TextFormFixture, OutOfRangeStretchIndexReadsAsNoneAndLeavesTheOtherAlone) {
    uiTextAutoLayoutForm* form = Open(kTextDrawTextInBoxCommand);
    ASSERT_NE(form, nullptr);
    Control<QComboBox>(kTextVerticalStretch)->setCurrentIndex(2);
    Control<QComboBox>(kTextHorizontalStretch)->setCurrentIndex(-1);
    // Reads the controls into the record without applying, so the test needs no text.
    form->UpdateData(true);
    EXPECT_EQ(form->Record().horizontalConstraint, 0);
    EXPECT_EQ(form->Record().verticalConstraint, 2);
}

} // namespace uiTextAutoLayoutFormTest
