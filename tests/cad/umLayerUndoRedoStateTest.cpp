// Layer, sheet and selection undo states on a real layer manager.
#include "CadTestSupport.h"

#include "cad/gxCadLayerMonitor.h"
#include "cad/umLayerUndoRedoState.h"
#include "cad/umSelectionState.h"
#include "cad/umSheetCreateState.h"
#include "cad/zeEntityGroup.h"

namespace umLayerUndoRedoStateTest {

using namespace cadtest;

namespace {
class LayerStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Position -1 appends, so the layers stand in the order A, B, C that the tests compare
        // against.
        for (const char* name : {"A", "B", "C"})
            ASSERT_TRUE(doc.manager.AddLayer(std::make_unique<gxCadLayer>(name), -1));
    }
    gxCadLayer* Layer(const char* name) { return doc.manager.FindLayerWithName(name); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& layer : doc.manager.Layers())
            names.push_back(layer->GetName().toStdString());
        return names;
    }
    gxCadObject* AddSquare(gxCadLayer* layer, double x, int sheet = 0) {
        gxCadObject* object = ContourObject(Square(x, 0, 10)).release();
        EXPECT_TRUE(layer->AddObject(object, false));
        object->SetSheetIndex(sheet);
        return object;
    }

    TestDocument doc;
};

class CountingMonitor : public gxCadLayerMonitor {
public:
    using gxCadLayerMonitor::gxCadLayerMonitor;
    void OnLayerChanged(gxCadLayer*) override { ++changes; }
    int changes = 0;
};
} // namespace

TEST_F(LayerStateTest, CreateUndoRedoReturnsTheLayerToItsPlace) {
    auto layer = std::make_unique<gxCadLayer>("New");
    layer->SetColour(gxRGB(1, 2, 3));
    // The id is taken before the layer moves into the manager, and it is what finds the layer
    // again after undo and redo.
    const UUID id = layer->GetId();
    ASSERT_TRUE(doc.manager.AddLayer(std::move(layer), 1));
    umLayerCreateState state(0, doc.manager.GetLayerWithId(id));
    ASSERT_TRUE(state.Undo(&doc));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
    // While undone, the state holds the removed layer and its size is above the base of 32. Redo
    // hands the layer back, and the size returns to 32.
    EXPECT_GT(state.GetSize(), 32);
    ASSERT_TRUE(state.Redo(&doc));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "New", "B", "C"}));
    EXPECT_EQ(doc.manager.GetLayerWithId(id)->GetColour(), gxRGB(1, 2, 3));
    EXPECT_EQ(state.GetSize(), 32);
}

// The state is made while B is still empty and the square comes later. Undo refuses to remove a
// layer with objects in it, which would take the square along.
TEST_F(LayerStateTest, CreateUndoOfALayerWithObjectsFailsAndKeepsIt) {
    gxCadLayer* b = Layer("B");
    umLayerCreateState state(0, b);
    AddSquare(b, 0);
    EXPECT_FALSE(state.Undo(&doc));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(LayerStateTest, DeleteUndoPutsTheLayerBackAtItsPosition) {
    gxCadLayer* b = Layer("B");
    const UUID id = b->GetId();
    // Made before RemoveLayer, while B still has a position in the manager to record.
    umLayerDeleteState state(kUmDeleteLayerId, b, &doc.manager);
    doc.manager.RemoveLayer(b);
    ASSERT_TRUE(state.Undo(&doc));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_NE(doc.manager.GetLayerWithId(id), nullptr);
    ASSERT_TRUE(state.Redo(&doc));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));
}

TEST_F(LayerStateTest, OrderChangeUndoMovesBack) {
    gxCadLayer* c = Layer("C");
    ASSERT_TRUE(doc.manager.MoveLayerUp(c));
    // The state is made after the move and is given just the layer's id and the direction, true
    // for up. Undo moves the layer one place the other way.
    umLayerOrderChange state(0, c->GetId(), true);
    EXPECT_EQ(state.GetSize(), 52);
    ASSERT_TRUE(state.Undo(&doc));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
    ASSERT_TRUE(state.Redo(&doc));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C", "B"}));
}

TEST_F(LayerStateTest, VisibilityUndoHidesAgainAndTellsTheMonitors) {
    gxCadLayer* a = Layer("A");
    a->SetVisible(false);
    CountingMonitor monitor(&doc.manager);
    // Made while the layer is still hidden, before the change that it is to take back.
    umLayerVisibilityState state(0, a);
    a->SetVisible(true);
    // Read after SetVisible(true), so that only a notification from Undo itself can raise the
    // count.
    const int before = monitor.changes;
    ASSERT_TRUE(state.Undo(&doc));
    EXPECT_FALSE(a->IsVisible());
    EXPECT_GT(monitor.changes, before);
    ASSERT_TRUE(state.Redo(&doc));
    EXPECT_TRUE(a->IsVisible());
}

// Both states outlive their layer. Undo has to report failure here instead of acting on a layer
// that is no longer in the manager.
TEST_F(LayerStateTest, StatesOfALayerGoneFail) {
    gxCadLayer* a = Layer("A");
    umLayerVisibilityState visibility(0, a);
    umLayerOrderChange order(0, a->GetId(), false);
    doc.manager.RemoveLayer(a);
    EXPECT_FALSE(visibility.Undo(&doc));
    EXPECT_FALSE(order.Undo(&doc));
}

// Regression: undoing the sheets deleted objects drawn later on sheets 2 and up, and redo did
// not bring them back.
TEST_F(LayerStateTest, SheetUndoKeepsLaterObjectsForRedo) {
    const geBox2 material(gePoint2(0, 0), gePoint2(100, 50));
    ASSERT_TRUE(doc.manager.SetupSheets(3, material, false));
    // Made before any object is drawn, so it can only learn of the objects on the extra sheets
    // when Undo runs.
    umSheetCreateState state(kUmNestingId, 3, material);
    // Ids are kept instead of pointers, because an object can leave the document and come back in
    // between.
    const UUID onSheet0 = AddSquare(Layer("A"), 0, 0)->GetId();
    const UUID onSheet2 = AddSquare(Layer("B"), 20, 2)->GetId();
    ASSERT_TRUE(state.Undo(&doc));
    EXPECT_EQ(doc.manager.GetNumSheets(), 1);
    EXPECT_NE(doc.manager.FindObjectById(onSheet0), nullptr);
    // Three sheets have the indexes 0 to 2. Undo leaves one sheet, so the object on sheet 2 leaves
    // the document and is held by the state until Redo.
    EXPECT_EQ(doc.manager.FindObjectById(onSheet2), nullptr);
    EXPECT_TRUE(state.HoldsLaterObjects());
    ASSERT_TRUE(state.Redo(&doc));
    EXPECT_EQ(doc.manager.GetNumSheets(), 3);
    gxCadObject* back = doc.manager.FindObjectById(onSheet2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetSheetIndex(), 2);
    // The object has to return to its own layer as well as to its sheet.
    EXPECT_EQ(back->GetLayerId(), Layer("B")->GetId());
}

TEST_F(LayerStateTest, SelectionUndoBringsTheEarlierSelectionBack) {
    gxCadObject* first = AddSquare(Layer("A"), 0);
    gxCadObject* second = AddSquare(Layer("A"), 20);
    doc.selection.Add(first, true, false);
    // The constructor records the selection as it is at this moment, with the first square in it.
    umSelectionState state(0, &doc);
    doc.selection.Clear();
    doc.selection.Add(second, true, false);
    ASSERT_TRUE(state.Undo(&doc));
    ASSERT_EQ(doc.selection.GetCount(), 1);
    EXPECT_EQ(doc.selection.GetHead(), first);
    // Redo succeeds but does not bring the second square back; the restored selection stays.
    EXPECT_TRUE(state.Redo(&doc));
    EXPECT_EQ(doc.selection.GetHead(), first);
}

// With nothing recorded, Undo reports success and leaves the current selection alone instead of
// clearing it.
TEST_F(LayerStateTest, SelectionUndoOfAnEmptySelectionLeavesTheCurrentOne) {
    gxCadObject* object = AddSquare(Layer("A"), 0);
    umSelectionState state(0, &doc);
    doc.selection.Add(object, true, false);
    ASSERT_TRUE(state.Undo(&doc));
    EXPECT_EQ(doc.selection.GetCount(), 1);
    // A null document is accepted: the state then has no group, and its Undo still returns true.
    umSelectionState withoutDocument(0, nullptr);
    EXPECT_EQ(withoutDocument.GetGroup(), nullptr);
    EXPECT_TRUE(withoutDocument.Undo(&doc));
}

} // namespace umLayerUndoRedoStateTest
