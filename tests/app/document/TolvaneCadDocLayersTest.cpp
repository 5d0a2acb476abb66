// The layer operations behind the layer dialogs: the proposed name, the refusals of a new
// layer, deleting a layer with its data moved or deleted as one undo step, the last layer kept,
// and the all-layers visibility box.
#include "DocumentTestSupport.h"

#include "cad/gxCadLayer.h"

#include <gtest/gtest.h>

namespace TolvaneCadDocLayersTest {

using namespace doctest;

namespace {
constexpr uint32_t kBlack = 0;
// CheckNewLayer refuses exactly this colour; 0x00FFFFFE, one step away, is accepted.
constexpr uint32_t kWhite = 0x00FFFFFF;

class LayerOperations : public DocumentTest {
protected:
    // Passes true for keeping the active layer, so tests can add layers and still find the
    // original one through ActiveLayer. A refused name fails the test here, where its name is
    // printed.
    gxCadLayer* Add(const QString& name, bool visible = true) {
        gxCadLayer* layer = document->CreateLayer(name, kBlack, visible, true);
        EXPECT_NE(layer, nullptr) << name.toStdString();
        return layer;
    }
    // Lists the visibility of the user's layers in layer order and leaves system layers out, so
    // the vectors compared below have one entry per layer the test knows of.
    std::vector<bool> Visibility() {
        std::vector<bool> out;
        for (const auto& layer : document->Layers().Layers())
            if (!layer->IsSystemLayer())
                out.push_back(layer->IsVisible());
        return out;
    }
};
} // namespace

TEST_F(LayerOperations, TheProposedNameIsTheFirstFreeNumberUpToAHundred) {
    Add(QStringLiteral("Layer 2"));
    Add(QStringLiteral("Layer 3"));
    EXPECT_EQ(document->NextFreeLayerName(), QStringLiteral("Layer 4")) << "Layer 1 to 3 present";
    // Fills the remaining numbers 4 to 100. With no number free the proposal is an empty string,
    // not "Layer 101".
    for (int n = 4; n <= 100; ++n)
        Add(QStringLiteral("Layer %1").arg(n));
    EXPECT_EQ(document->NextFreeLayerName(), QString()) << "all hundred taken";
}

TEST_F(LayerOperations, BlankTakenAndWhiteAreRefused) {
    struct Case {
        const char* name;
        uint32_t colour;
        unsigned refusal;
    };
    // A result of 0 means accepted. "Layer 1 " with a trailing blank gets the same refusal as
    // "Layer 1", so blanks at the end do not make a name different.
    const Case cases[] = {
        {"   ", kBlack, 453},   {"Layer 1 ", kBlack, 454}, {"Layer 1", kBlack, 454},
        {"Parts", kWhite, 455}, {"Parts", 0x00FFFFFE, 0},  {"layer 1", kBlack, 0}, // names compare with case
    };
    for (const Case& c : cases)
        EXPECT_EQ(document->CheckNewLayer(QString::fromLatin1(c.name), c.colour), c.refusal) << c.name;
    // CreateLayer refuses the blank name by itself, without the caller checking first, and a
    // refused layer leaves no undo step.
    EXPECT_EQ(document->CreateLayer(QStringLiteral("   "), kBlack, true, false), nullptr);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0);
}

TEST_F(LayerOperations, ANewLayerIsOneUndoStepAndCanLeaveTheActiveLayerAlone) {
    gxCadLayer* first = &ActiveLayer();
    gxCadLayer* parts = document->CreateLayer(QStringLiteral("Parts"), kBlack, true, false);
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(&ActiveLayer(), parts);
    // The last argument decides about the active layer: false made "Parts" active above, true
    // leaves it so here.
    gxCadLayer* holes = document->CreateLayer(QStringLiteral("Holes"), kBlack, false, true);
    ASSERT_NE(holes, nullptr);
    EXPECT_EQ(&ActiveLayer(), parts) << "kept active";
    EXPECT_FALSE(holes->IsVisible());
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 2);
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(document->Layers().FindLayerByName(QStringLiteral("Parts")), nullptr);
    EXPECT_NE(first, nullptr);
}

TEST_F(LayerOperations, DeletingWithItsDataMovedIsOneUndoStep) {
    gxCadLayer* first = &ActiveLayer();
    gxCadLayer* parts = Add(QStringLiteral("Parts"));
    PutContour(*parts, cadtest::Square(0, 0, 10));
    PutContour(*parts, cadtest::Square(20, 0, 10));
    // Adding "Parts" has already recorded a step, so the deletion is measured against this count
    // and not against zero.
    const int before = document->GetUndoManager().GetUndoCount();
    ASSERT_TRUE(document->DeleteLayer(parts, first));
    EXPECT_EQ(first->GetCount(), 2);
    EXPECT_EQ(document->Layers().FindLayerByName(QStringLiteral("Parts")), nullptr);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), before + 1);
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    // Looked up by name again, so the check does not depend on the old pointer being valid after
    // the delete and undo.
    gxCadLayer* back = document->Layers().FindLayerByName(QStringLiteral("Parts"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetCount(), 2);
    EXPECT_EQ(first->GetCount(), 0);
}

TEST_F(LayerOperations, DeletingWithItsDataDeletesTheObjectsAndTheLastLayerStays) {
    gxCadLayer* first = &ActiveLayer();
    gxCadLayer* parts = Add(QStringLiteral("Parts"));
    Select(PutContour(*parts, cadtest::Square(0, 0, 10)));
    // A null target means the objects are deleted with the layer. The selected square must leave
    // the selection too, or the selection would refer to an object no longer in the job.
    ASSERT_TRUE(document->DeleteLayer(parts, nullptr));
    EXPECT_TRUE(document->Selection().IsEmpty());
    EXPECT_EQ(first->GetCount(), 0);
    EXPECT_FALSE(document->DeleteLayer(first, nullptr));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("Can not delete last layer")));
    // The refused deletion recorded nothing, so this undo reaches back to the deletion of "Parts".
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    gxCadLayer* back = document->Layers().FindLayerByName(QStringLiteral("Parts"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetCount(), 1);
}

// The original layer and "B" are visible, "C" and "D" are not. Half visible is already enough to
// hide them all; below half, the box shows them all. Showing "D" alone afterwards gives the 1 of 4
// case.
TEST_F(LayerOperations, TheAllLayersBoxHidesWhenMostAreVisibleAndShowsOtherwise) {
    Add(QStringLiteral("B"));
    gxCadLayer* c = Add(QStringLiteral("C"), false);
    gxCadLayer* d = Add(QStringLiteral("D"), false);
    ASSERT_EQ(Visibility(), (std::vector<bool>{true, true, false, false}));
    document->ToggleAllLayersVisibility();
    EXPECT_EQ(Visibility(), (std::vector<bool>{false, false, false, false})) << "2 of 4 visible: all hidden";
    d->SetVisible(true);
    document->ToggleAllLayersVisibility();
    EXPECT_EQ(Visibility(), (std::vector<bool>{true, true, true, true})) << "1 of 4 visible: all shown";
    (void)c;
}

} // namespace TolvaneCadDocLayersTest
