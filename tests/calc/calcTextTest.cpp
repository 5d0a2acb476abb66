// The text form's calculation on a drawing without the program: a new block, a replacement in
// place as one undo step, and the refusals.
#include "calc/calcText.h"
#include "cad/CadTestSupport.h"
#include "cad/gxCadLayer.h"
#include "cad/umUndoRedoManager.h"
#include "text/txtAutoLayoutData.h"
#include "text/txtBlock.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

namespace calcTextTest {

namespace {
// A drawing of one visible layer whose undo states go onto one list.
class UndoDocument : public cadtest::TestDocument {
public:
    // The layer pointer is taken before the move, because `made` is empty once the manager has
    // taken the layer over.
    UndoDocument() {
        auto made = std::make_unique<gxCadLayer>();
        made->SetName(QStringLiteral("Layer 1"));
        layer = made.get();
        manager.AddLayer(std::move(made), -1);
    }
    // States added through the document land on the same list that Place hands over beside it, so
    // one count covers both routes.
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state) override {
        return undo.AddState(std::move(state));
    }

    umUndoRedoManager undo;
    // Not owned: it points at the layer given to the manager, and the tests reach the layer
    // through it.
    gxCadLayer* layer = nullptr;
};

txtAutoLayoutData PlainRecord(double heightMM) {
    txtAutoLayoutData record;
    record.fontName = QStringLiteral("Liberation Sans");
    record.height = heightMM;
    record.textAnchor = gePoint2(5.0, 5.0);
    record.justification = 2;
    return record;
}

// GoogleTest builds a new fixture for each test, so layer and undo counts start from an empty
// drawing.
class TextCalculation : public ::testing::Test {
protected:
    calcTextResult Place(const QString& text, const GUID& edited = GUID{}) {
        calcTextRequest request;
        request.record = &record;
        request.text = text;
        request.editedTextId = edited;
        return calcPlaceText(request, {&drawing, &drawing.undo});
    }
    // Counts objects of any kind from the head of the layer. It gives null when i is past the end
    // and also when the object there is not a text block, so check the result before use.
    const txtBlock* Block(int i) const {
        int n = 0;
        for (gxCadObjectPosition pos = drawing.layer->GetHeadPosition(); pos;) {
            const gxCadObject* object = drawing.layer->GetNext(pos);
            if (n++ == i)
                return dynamic_cast<const txtBlock*>(object);
        }
        return nullptr;
    }

    UndoDocument drawing;
    txtAutoLayoutData record = PlainRecord(10.0);
};
} // namespace

TEST_F(TextCalculation, ANewBlockGoesOntoTheActiveLayerAsOneCreateStep) {
    const calcTextResult placed = Place(QStringLiteral("H"));
    ASSERT_EQ(placed.outcome, calcTextOutcome::Created) << placed.messageId;
    ASSERT_NE(placed.block, nullptr);
    EXPECT_EQ(drawing.layer->GetCount(), 1);
    EXPECT_EQ(drawing.undo.GetUndoCount(), 1);
    EXPECT_EQ(drawing.undo.GetUndoState(0)->GetDescriptionId(), kCalcCreateTextUndoId);
    ASSERT_TRUE(drawing.undo.Undo(&drawing));
    EXPECT_EQ(drawing.layer->GetCount(), 0);
}

// Two calls to Place, the second naming the block made by the first, then one undo to get the
// first block back.
TEST_F(TextCalculation, TheEditedBlockIsReplacedInPlaceAsOneEditStepThroughTheGuard) {
    const calcTextResult first = Place(QStringLiteral("H"));
    ASSERT_EQ(first.outcome, calcTextOutcome::Created);
    // Copied by value, as the second Place replaces the block that first.block points to.
    const UUID id = first.block->GetId();
    const calcTextResult second = Place(QStringLiteral("HI"), id);
    ASSERT_EQ(second.outcome, calcTextOutcome::Replaced);
    EXPECT_TRUE(utUuidEqual(&second.block->GetId(), &id));
    EXPECT_EQ(drawing.layer->GetCount(), 1);
    EXPECT_EQ(drawing.undo.GetBatchDepth(), 0);
    // One state for the creation and one for the edit; a removal and an addition recorded apart
    // would make three.
    EXPECT_EQ(drawing.undo.GetUndoCount(), 2);
    // Index 0 is the newest state: the edit lies there, above the creation.
    EXPECT_EQ(drawing.undo.GetUndoState(0)->GetDescriptionId(), kCalcEditTextUndoId);
    // Measured before the undo takes this block off the layer again.
    const double wide = second.block->GetBoundingBox().max.x - second.block->GetBoundingBox().min.x;

    ASSERT_TRUE(drawing.undo.Undo(&drawing));
    ASSERT_EQ(drawing.layer->GetCount(), 1);
    // Looked up on the layer afresh, since the pointers in both results may be stale after the
    // undo.
    const txtBlock* back = Block(0);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(utUuidEqual(&back->GetId(), &id));
    // Comparing widths tells "H" from "HI" without relying on the font's exact measurements.
    EXPECT_LT(back->GetBoundingBox().max.x - back->GetBoundingBox().min.x, wide)
        << "the one-letter block is back";
}

TEST_F(TextCalculation, AnEditedBlockNoLongerOnTheDrawingGivesANewBlock) {
    // A newly made id, which no object on the layer carries.
    GUID gone;
    utUuidCreate(&gone);
    EXPECT_EQ(Place(QStringLiteral("H"), gone).outcome, calcTextOutcome::Created);
    EXPECT_EQ(drawing.undo.GetUndoState(0)->GetDescriptionId(), kCalcCreateTextUndoId);
}

TEST_F(TextCalculation, AHiddenLayerIsShown) {
    drawing.layer->SetVisible(false);
    ASSERT_EQ(Place(QStringLiteral("H")).outcome, calcTextOutcome::Created);
    EXPECT_TRUE(drawing.layer->IsVisible());
}

// The refusals share one drawing, so the counts at the end cover them all.
TEST_F(TextCalculation, RefusalsChangeNothing) {
    const calcTextResult blanks = Place(QStringLiteral("   "));
    EXPECT_EQ(blanks.outcome, calcTextOutcome::NotLaidOut);
    EXPECT_STREQ(blanks.messageId, kTxtFailedToCreateTextMessageId);

    calcTextRequest request;
    request.record = &record;
    request.text = QStringLiteral("H");
    // Record and text are usable here, which leaves the absent document as the reason for refusal.
    EXPECT_EQ(calcPlaceText(request, {}).outcome, calcTextOutcome::NoDocument);
    request.record = nullptr;
    EXPECT_EQ(calcPlaceText(request, {&drawing, &drawing.undo}).outcome, calcTextOutcome::NotLaidOut);

    EXPECT_EQ(drawing.layer->GetCount(), 0);
    EXPECT_EQ(drawing.undo.GetUndoCount(), 0);
}

// Radios 1 and 2 swap: radio 1 gives justification 2, and justification 2 gives radio 1 again.
TEST(TextJustification, AlignmentRadiosMapToTheRecordsJustificationAndBack) {
    const struct {
        int radio;
        int justification;
    } rows[] = {{0, 0}, {1, 2}, {2, 1}};
    for (const auto& row : rows) {
        EXPECT_EQ(calcTextJustificationFromRadio(row.radio), row.justification);
        EXPECT_EQ(calcTextRadioFromJustification(row.justification), row.radio);
    }
    // Radio numbers outside 0 to 2, above or below, fall back to justification 0.
    EXPECT_EQ(calcTextJustificationFromRadio(7), 0);
    EXPECT_EQ(calcTextJustificationFromRadio(-1), 0);
}

} // namespace calcTextTest
