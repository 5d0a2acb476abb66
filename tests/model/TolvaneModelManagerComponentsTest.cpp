/*
 * Drives TolvaneModelManager through creating, deleting, grouping, baking, distorting, splitting
 * and editing components, and checks that undo and redo restore what each step changed. The
 * fixture gives every test a new host and a manager working on it; the host owns the undo list,
 * layers, selection and diagnostic sink, so the manager's effects can be read back from there. A
 * typical test makes boxes, notes a digest of the composite, runs one step and compares the node
 * order and the digest before and after undo and redo. Questions go to the sink, which answers
 * with a preset value, so a test must set that answer before the call that asks.
 */
#include "cmComponentFixtures.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadMarker.h"
#include "cad/gxCadModelPreview.h"
#include "cad/gxEnvelopeDistorter.h"
#include "cad/gxSelectionList.h"
#include "cad/umUndoRedoManager.h"
#include "geometry/zdContour.h"
#include "geometry/zdEnvelopeDistorter.h"
#include "model/cmActiveComponentNode.h"
#include "model/cmBitMask.h"
#include "model/cmComponentMessages.h"
#include "model/cmDistortedInstanceNode.h"
#include "model/cmGroupNode.h"
#include "model/rlfDrawableRelief.h"
#include "util/utMD5.h"
#include "util/utUiHooks.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

#include <functional>

namespace TolvaneModelManagerComponentsTest {

using namespace cmComponentFixtures;

namespace {
// A job host with an undo list whose sink records the component messages asked and answers them
// with `answer`.
class UndoHost : public FixedGridHost {
public:
    umUndoRedoManager* UndoManager() override { return &undo; }
    utDiagnosticSink& Diagnostics() override { return questions; }

    // Answers questions without a user. Every question is also reported to the recording base
    // class, so its text can be looked up later beside the plain diagnostics.
    class AnsweringSink : public RecordingSink {
    public:
        explicit AnsweringSink(UndoHost& host) : m_host(host) {}
        int Ask(const utDiagnostic& diagnostic) override {
            Report(diagnostic);
            // Component messages carry their number as first argument; a missing or non-numeric
            // one is recorded as 0. Other questions are answered too but leave no number.
            if (QString::fromLatin1(diagnostic.messageId) == QStringLiteral("ComponentMessage"))
                m_host.messages.push_back(diagnostic.arguments.value(0).toInt());
            return m_host.answer;
        }

    private:
        // The sink is a member of the host it refers to, so the reference holds for the sink's
        // whole life.
        UndoHost& m_host;
    };
    // Previews without pictures, on the drawing's layers.
    gxCadLayerManager* Layers() override { return &layers; }
    gxSelectionList* Selection() override { return &selection; }
    // As the document's host: an object taken away leaves the selection.
    void ForgetDrawingObject(gxCadObject& object) override { selection.Remove(&object, false); }
    // The preview carries no more than the component's id, which is what Describe uses to find the
    // node again. The caller receives ownership.
    std::unique_ptr<gxCadObject> MakeComponentPreview(cmObjectNode& node) override {
        auto preview = std::make_unique<gxCadModelPreview>();
        preview->SetComponentId(node.GetId());
        return preview;
    }

    umUndoRedoManager undo;
    gxCadLayerManager layers;
    gxSelectionList selection;
    // Built before `messages` and `answer` exist, which works because the constructor merely
    // stores the reference. It must not read those members there.
    AnsweringSink questions{*this};
    // Numbers pile up in the order asked, so a test that compares the whole list after several
    // calls has to clear it in between.
    std::vector<int> messages;
    // Questions are agreed to unless a test sets another answer.
    int answer = IDOK;
};

class Components : public ::testing::Test {
protected:
    Components() : manager(&host) {}

    // A box of `height` over cells [x0, x1] x [y0, y1] of the job's 1 mm grid, made a component.
    cmInstanceNode* Box(int x0, int y0, int x1, int y1, float height, int mode = kCmMerge,
                        const QString& name = QStringLiteral("box"), bool atTail = true) {
        // Both ends of each range are filled: 10 to 30 is 21 cells, covering 10 to 31 mm. The
        // ranges must stay within 0 to 99 across and 0 to 49 up, as nothing here clips them.
        cmMeshModel grid(100, 50, 100.0, 50.0);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                grid.SetHeight(x, y, height);
        cmCreateComponentOptions options;
        options.combineMode = mode;
        options.name = name;
        // Position matters because components combine in order; false puts the new one in front of
        // all others.
        options.atTail = atTail;
        return manager.CreateComponent(grid, options);
    }
    // Brings the composite up to date before digesting it, so edits made just before the call
    // count. Two equal digests are taken as equal composites, which spares the tests from keeping
    // copies of the grid.
    QString Digest() {
        manager.UpdateCompositeModel(false, false);
        return QString::fromLatin1(utMD5().DigestMesh(*manager.GetCompositeModel()));
    }
    // The vectors drawn on the active layer, they alone selected.
    void SelectVectors(std::initializer_list<const zdContour*> vectors) {
        // Vectors drawn by an earlier call stay on the layer; they merely stop being selected,
        // which is what lets one test split with several vectors in turn.
        host.selection.Clear();
        for (const zdContour* vector : vectors) {
            // A clone goes to the layer, so the caller's contour stays its own and can be selected
            // again.
            auto* object = new gxCadContour(vector->Clone());
            // A failure here leaves this helper, not the calling test, which then runs on with
            // fewer vectors selected.
            ASSERT_TRUE(host.layers.GetActiveLayer()->AddObject(object, false));
            host.selection.Add(object, true, false);
        }
    }
    // The nil id stands for the root, so this lists the top-level nodes in combining order.
    // Members of a group do not appear, just the group itself.
    std::vector<GUID> Order() const {
        std::vector<GUID> ids;
        manager.GetChildIds(ids, GUID{});
        return ids;
    }
    // Updates the composite first, so the height read reflects the latest change. Takes cell
    // indexes, which on this grid match millimetres: cell 25 covers 25 to 26.
    float CompositeAt(int x, int y) {
        manager.UpdateCompositeModel(false, false);
        return manager.GetCompositeModel()->At(x, y);
    }
    // Undo then redo of the newest step: the composite after the undo is `beforeStep`, after
    // the redo what it was.
    void ExpectUndoRedoSwaps(const QString& beforeStep) {
        // The state is left as after the redo. A test that goes on to look at the undone state has
        // to undo once more itself.
        const QString after = Digest();
        ASSERT_TRUE(host.undo.Undo(nullptr));
        EXPECT_EQ(Digest(), beforeStep);
        ASSERT_TRUE(host.undo.Redo(nullptr));
        EXPECT_EQ(Digest(), after);
        EXPECT_GT(host.undo.GetUndoCount(), 0) << "a failed step would have wiped the lists";
    }

    // Declared before the manager, which receives its address; the host is therefore built first
    // and outlives the manager.
    UndoHost host;
    TolvaneModelManager manager;
};

// The layer's objects in order: a marker by its text, a preview by its component's name, the
// edited component's stand-in as "active".
QString Describe(const gxCadLayer& layer, const TolvaneModelManager& manager) {
    // Objects of other kinds, such as drawn vectors, are left out of the list.
    QStringList out;
    for (gxCadObjectPosition pos = layer.GetHeadPosition(); pos;) {
        const gxCadObject* object = layer.GetNext(pos);
        if (const auto* marker = dynamic_cast<const gxCadMarker*>(object))
            out << marker->GetText();
        else if (dynamic_cast<const gxActiveComponentPreview*>(object))
            out << QStringLiteral("active");
        else if (const auto* preview = dynamic_cast<const gxCadModelPreview*>(object)) {
            // A preview gets its component's name when the node exists and names this very preview
            // in return. A leftover preview, or one that was replaced without telling the node,
            // shows up as "?" and breaks the comparison.
            const cmObjectNode* node = manager.FindNode(preview->GetComponentId());
            out << (node && node->GetPreviewId() == preview->GetId() ? node->GetName() : QStringLiteral("?"));
        }
    }
    return out.join(',');
}

// Closed by returning to exactly the first point; with fewer sides or another end point it would
// count as an open vector in the splitting tests.
std::unique_ptr<zdContour> Rectangle(double x0, double y0, double x1, double y1) {
    auto c = std::make_unique<zdContour>(-1, 0.001);
    c->AppendPoint(x0, y0);
    c->LineTo(x1, y0);
    c->LineTo(x1, y1);
    c->LineTo(x0, y1);
    c->LineTo(x0, y0);
    return c;
}

// Stays open, and its direction counts: a split tells left from right looking from the first point
// to the second.
std::unique_ptr<zdContour> Line(double x0, double y0, double x1, double y1) {
    auto c = std::make_unique<zdContour>(-1, 0.001);
    c->AppendPoint(x0, y0);
    c->LineTo(x1, y1);
    return c;
}
} // namespace

// ---- creating ----------------------------------------------------------------------------------

TEST_F(Components, HeightsInASingleRowOrColumnGiveNoComponent) {
    // One row of eleven cells, then one column of eleven, are both refused; two by two cells is
    // the smallest block shown to be accepted.
    EXPECT_EQ(Box(10, 10, 20, 10, 1.0f), nullptr);
    EXPECT_EQ(Box(10, 10, 10, 20, 1.0f), nullptr);
    cmInstanceNode* made = Box(10, 10, 11, 11, 1.0f);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(manager.FindModelEntry(made->GetModelId()));
    // One step for three attempts: the two refused creations left nothing to undo.
    EXPECT_EQ(host.undo.GetUndoCount(), 1);
}

TEST_F(Components, UndoOfACreationTakesItsPlaceAndModelAndRedoPutsThemBack) {
    // Combining is order-dependent: a subtracting component, then one made at the head.
    Box(0, 0, 40, 40, 2.0f, kCmSubtract);
    const QString before = Digest();
    // Made at the head, so it is combined before the subtracting box. An undo or redo that put it
    // at the tail instead would change the overlap and with it the digest.
    cmInstanceNode* head = Box(5, 5, 30, 30, 5.0f, kCmMerge, QStringLiteral("head"), false);
    ASSERT_NE(head, nullptr);
    // Both ids are noted now, because after the undo the tree holds neither node nor model, and
    // the redo is checked by looking them up again.
    const GUID id = head->GetId(), model = head->GetModelId();
    ASSERT_EQ(Order().front(), id);
    const QString after = Digest();
    ASSERT_TRUE(host.undo.Undo(nullptr));
    EXPECT_EQ(manager.FindNode(id), nullptr);
    EXPECT_EQ(manager.FindModelEntry(model), nullptr);
    EXPECT_EQ(Digest(), before);
    ASSERT_TRUE(host.undo.Redo(nullptr));
    ASSERT_NE(manager.FindNode(id), nullptr);
    EXPECT_EQ(Order().front(), id);
    // Exactly one user: the redo brings the model back without counting its component twice.
    EXPECT_EQ(manager.FindModelEntry(model)->GetCount(), 1);
    EXPECT_EQ(Digest(), after);
}

TEST_F(Components, UndoOfACreationLeavesAModelAnotherComponentUses) {
    cmInstanceNode* made = Box(10, 10, 20, 20, 3.0f);
    const GUID model = made->GetModelId();
    std::unique_ptr<cmObjectNode> copy = made->Clone(); // shares the model
    // Moves the copy clear of the original: cells 10 to 20 become 50 to 60, so the original's (15,
    // 15) lies at (55, 15).
    copy->SetTransform(TranslationMatrix2D({40.0, 0.0}), false);
    // Adding the copy directly records no undo step, so the creation of the original is still the
    // newest one and is what the undo below takes back.
    manager.AddNode(copy, true, nullptr);
    manager.UpdateRootBounds();
    ASSERT_TRUE(host.undo.Undo(nullptr));
    ASSERT_NE(manager.FindModelEntry(model), nullptr);
    // The original's use is gone and the copy's remains. Removing the model along with the undone
    // component would leave the copy without heights.
    EXPECT_EQ(manager.FindModelEntry(model)->GetCount(), 1);
    EXPECT_NEAR(CompositeAt(55, 15), 3.0f, 1e-4);
    // Where nothing lies any more the composite may be either undefined or zero; both are
    // accepted.
    EXPECT_TRUE(IsUnsetHeight(CompositeAt(15, 15)) || CompositeAt(15, 15) == 0.0f);
    ASSERT_TRUE(host.undo.Redo(nullptr));
    // The redone component shares the surviving model again, so the count returns to two.
    EXPECT_EQ(manager.FindModelEntry(model)->GetCount(), 2);
}

// ---- deleting ----------------------------------------------------------------------------------

TEST_F(Components, DeletingTwoOfThreeAndUndoingRestoresTheirPlaces) {
    cmInstanceNode* a = Box(0, 0, 30, 30, 4.0f, kCmMerge, QStringLiteral("a"));
    cmInstanceNode* b = Box(10, 10, 20, 20, 1.0f, kCmSubtract, QStringLiteral("b"));
    std::unique_ptr<cmObjectNode> shared = a->Clone(); // c shares a's model
    // Cells 0 to 30 move to 50 to 80, away from both other components, so what remains after the
    // deletion does not depend on them.
    shared->SetTransform(TranslationMatrix2D({50.0, 0.0}), false);
    manager.AddNode(shared, true, nullptr);
    manager.UpdateRootBounds();
    const std::vector<GUID> order = Order();
    const GUID model = a->GetModelId();
    const QString before = Digest();
    // The ids are given in the reverse of their tree order, so the places restored by the undo
    // must come from the tree and not from the order of this list.
    ASSERT_TRUE(manager.DeleteComponents({order[1], order[0]}, true));
    EXPECT_EQ(Order(), std::vector<GUID>{order[2]});
    EXPECT_NE(manager.FindModelEntry(model), nullptr) << "c still uses it";
    EXPECT_EQ(manager.FindModelEntry(b->GetModelId()), nullptr);
    ExpectUndoRedoSwaps(before);
    // The helper left the deletion redone, hence a second undo before the order is compared.
    ASSERT_TRUE(host.undo.Undo(nullptr));
    EXPECT_EQ(Order(), order);
}

TEST_F(Components, DeletingWithoutUndoRemovesTheNodesAndTheirModels) {
    cmInstanceNode* a = Box(0, 0, 30, 30, 4.0f);
    const GUID id = a->GetId(), model = a->GetModelId();
    // Without undo there is no step to hold on to the model, and as no other component uses it, it
    // goes with the node.
    ASSERT_TRUE(manager.DeleteComponents({id}, false));
    EXPECT_EQ(manager.FindNode(id), nullptr);
    EXPECT_EQ(manager.FindModelEntry(model), nullptr);
}

// ---- grouping ----------------------------------------------------------------------------------

TEST_F(Components, GroupingASubtractingFirstMemberMakesAnAddingGroupWhereItWas) {
    const GUID x = Box(0, 0, 40, 40, 2.0f, kCmMerge, QStringLiteral("x"))->GetId();
    const GUID a = Box(5, 5, 20, 20, 1.0f, kCmSubtract, QStringLiteral("a"))->GetId();
    const GUID y = Box(30, 5, 45, 20, 3.0f, kCmMerge, QStringLiteral("y"))->GetId();
    const GUID b = Box(10, 25, 25, 40, 1.5f, kCmLow, QStringLiteral("b"))->GetId();
    const QString before = Digest();
    // Asked for as b, a, yet the group is named after a and takes a's place: the order in the tree
    // decides, not that of the list.
    cmGroupNode* group = manager.GroupComponentsWithUndo({b, a}, kCmGroupSuffixId);
    ASSERT_NE(group, nullptr);
    // The group does not inherit the first member's subtracting mode.
    EXPECT_EQ(group->GetCombineMode(), kCmAdd);
    EXPECT_EQ(group->GetName(), QStringLiteral("a - Group"));
    EXPECT_EQ(Order(), (std::vector<GUID>{x, group->GetId(), y}));
    ASSERT_TRUE(host.undo.Undo(nullptr));
    // b returns behind y, although grouping had moved it in front; undoing restores each member's
    // own place rather than laying them side by side.
    EXPECT_EQ(Order(), (std::vector<GUID>{x, a, y, b}));
    EXPECT_EQ(Digest(), before);
    ASSERT_TRUE(host.undo.Redo(nullptr));
    EXPECT_EQ(Order().size(), 3u);
}

TEST_F(Components, UngroupingKeepsTheChildrenInOrderWhereTheGroupWas) {
    const GUID x = Box(0, 0, 40, 40, 2.0f, kCmMerge, QStringLiteral("x"))->GetId();
    const GUID a = Box(5, 5, 20, 20, 1.0f, kCmSubtract)->GetId();
    const GUID b = Box(10, 10, 30, 30, 3.0f, kCmMerge)->GetId();
    const GUID c = Box(0, 0, 35, 35, 0.5f, kCmMultiply)->GetId();
    // The three neighbours are grouped as one step, so a single undo of the ungrouping leads back
    // to this group under the same id.
    cmGroupNode* group = manager.GroupComponents({a, b, c}, nullptr, true, kCmGroupSuffixId);
    ASSERT_NE(group, nullptr);
    const GUID groupId = group->GetId();
    const QString grouped = Digest();
    ASSERT_TRUE(manager.UngroupComponent(groupId));
    EXPECT_EQ(Order(), (std::vector<GUID>{x, a, b, c}));
    // Digested apart from the grouped state, because a group combines as one unit and may give
    // other heights. Ungrouped, cell (15, 15) runs through 2, then 2 - 1 = 1, then the higher of 1
    // and 3 = 3, then 3 x 0.5 = 1.5.
    const QString ungrouped = Digest();
    ASSERT_TRUE(host.undo.Undo(nullptr));
    EXPECT_EQ(Order(), (std::vector<GUID>{x, groupId}));
    EXPECT_EQ(Digest(), grouped);
    ASSERT_TRUE(host.undo.Redo(nullptr));
    EXPECT_EQ(Order(), (std::vector<GUID>{x, a, b, c}));
    EXPECT_EQ(Digest(), ungrouped);
}

// ---- baking ------------------------------------------------------------------------------------

TEST_F(Components, BakingRendersTheComponentsIntoOneAfterTheLastAndUndoes) {
    const GUID a = Box(0, 0, 30, 30, 2.0f, kCmMerge, QStringLiteral("a"))->GetId();
    const GUID b = Box(20, 20, 45, 45, 3.0f, kCmMerge, QStringLiteral("b"))->GetId();
    const QString before = Digest();
    // Cells 20 to 30 are shared by both boxes. Merging keeps the higher, so the baked component
    // must hold 3 at (25, 25) and a's 2 at (5, 5), where b does not reach.
    cmInstanceNode* baked = manager.BakeComponents({a, b}, cmBakeOptions{});
    ASSERT_NE(baked, nullptr);
    EXPECT_EQ(baked->GetName(), QStringLiteral("a- Baked"));
    EXPECT_EQ(Order(), std::vector<GUID>{baked->GetId()});
    EXPECT_NEAR(CompositeAt(25, 25), 3.0f, 1e-4);
    EXPECT_NEAR(CompositeAt(5, 5), 2.0f, 1e-4);
    // State 0 is the newest undo step. The bake has to appear under its own description and not as
    // the creation or deletion it is made of.
    EXPECT_EQ(host.undo.GetUndoState(0)->GetDescriptionId(), kCmBakeComponentId);
    ExpectUndoRedoSwaps(before);
    ASSERT_TRUE(host.undo.Undo(nullptr));
    EXPECT_EQ(Order(), (std::vector<GUID>{a, b}));
}

TEST_F(Components, AHiddenComponentStopsTheBakeAndOneBeyondTheJobUsesItsOwnGrid) {
    // First refused while hidden, then shown again and baked, so the refusal must have left the
    // component usable.
    cmInstanceNode* a = Box(0, 0, 30, 30, 2.0f);
    a->SetVisible(false);
    EXPECT_EQ(manager.BakeComponent(a->GetId(), cmBakeOptions{}), nullptr);
    EXPECT_EQ(host.messages, std::vector<int>{kCmComponentsHiddenId});
    a->SetVisible(true);
    a->SetTransform(TranslationMatrix2D({85.0, 0.0}), false); // reaches x = 115
    manager.UpdateRootBounds();
    cmInstanceNode* baked = manager.BakeComponent(a->GetId(), cmBakeOptions{});
    ASSERT_NE(baked, nullptr);
    geBox2 box;
    baked->ComputeBounds(box);
    // The job grid ends at 100 mm. A box reaching beyond 110 shows that the bake was not cut off
    // at the job's edge.
    EXPECT_GT(box.max.x, 110.0);
}

// ---- distorting and editing --------------------------------------------------------------------

TEST_F(Components, EnvelopeDistortionUndoesAndRedoesWithTheSameNode) {
    const GUID a = Box(10, 10, 30, 30, 2.0f)->GetId();
    const QString before = Digest();
    // The source is replaced by a new node with an id of its own, so everything below goes by the
    // new id and looks for the old one just to see it gone.
    cmDistortedInstanceNode* distorted = manager.DistortComponent(a, cmDistortOptions{});
    ASSERT_NE(distorted, nullptr);
    const GUID id = distorted->GetId();
    EXPECT_EQ(manager.FindNode(a), nullptr) << "the source is deleted";
    EXPECT_EQ(Order(), std::vector<GUID>{id});
    // The envelope the user bends stands on the layer in the source's stead.
    const UUID envelopeId = distorted->GetPreviewId();
    // Looked up afresh on every call, since undo and redo take the object off the layer and put it
    // back; a pointer kept from before would not show that.
    const auto envelope = [&] {
        return dynamic_cast<gxComponentEnvelopeDistorter*>(host.layers.FindObjectById(envelopeId));
    };
    ASSERT_NE(envelope(), nullptr);
    EXPECT_EQ(GetComponentPreview(envelope())->GetComponentId(), id);
    // One object means the source's own preview has left the layer and the envelope is there
    // alone.
    EXPECT_EQ(host.layers.GetActiveLayer()->GetCount(), 1);
    ExpectUndoRedoSwaps(before);
    EXPECT_NE(dynamic_cast<cmDistortedInstanceNode*>(manager.FindNode(id)), nullptr);
    EXPECT_NE(envelope(), nullptr) << "redo brings the same envelope object back";
    EXPECT_EQ(host.layers.GetActiveLayer()->GetCount(), 1);
    // A distorted instance is baked before editing, after the question.
    host.answer = IDCANCEL;
    // Cancelling the question must give no instance and, as the next step relies on, leave the
    // distorted node in place to be asked about again.
    EXPECT_EQ(manager.GetEditableInstance(id, true), nullptr);
    EXPECT_EQ(host.messages, std::vector<int>{kCmMustBakeId});
    host.answer = IDOK;
    cmInstanceNode* editable = manager.GetEditableInstance(id, true);
    ASSERT_NE(editable, nullptr);
    // Agreeing to the bake gives a plain instance, no longer a distorted one.
    EXPECT_EQ(dynamic_cast<cmDistortedInstanceNode*>(editable), nullptr);
}

TEST_F(Components, GuideCurvesShapeTheEnvelopeWhichRedoBringsBack) {
    struct Case {
        bool top;
        double bottomY, topY; // of the envelope's box
    };
    // The bottom curve at y = 5; alone, the envelope reaches up by the width of the distorted
    // node's box (25 mm: the 21 cells with the node's border).
    for (const Case& c : {Case{false, 5.0, 30.0}, Case{true, 5.0, 45.0}}) {
        SCOPED_TRACE(c.top);
        const GUID a = Box(10, 10, 30, 30, 2.0f)->GetId();
        const QString before = Digest();
        // Both curves run from 10 to 31, the width of the box's 21 cells. With the top curve
        // present the envelope ends at its 45; without it at 5 + 25 = 30.
        const auto bottom = Line(10.0, 5.0, 31.0, 5.0), top = Line(10.0, 45.0, 31.0, 45.0);
        cmDistortOptions options;
        options.bottomCurve = bottom.get();
        options.topCurve = c.top ? top.get() : nullptr;
        cmDistortedInstanceNode* distorted = manager.DistortComponent(a, options);
        ASSERT_NE(distorted, nullptr);
        const GUID id = distorted->GetId();
        const geBox2 box = distorted->GetEnvelope()->GetBoundaryBox();
        EXPECT_NEAR(box.min.y, c.bottomY, 1e-6);
        // Looser than the bottom, because without a top curve the height follows from the node's
        // bounds and not from a given line.
        EXPECT_NEAR(box.max.y, c.topY, 0.5);
        ExpectUndoRedoSwaps(before);
        // Both cases share one fixture, so the distortion is undone and the returned source
        // deleted without undo, leaving the tree empty for the next case.
        ASSERT_TRUE(host.undo.Undo(nullptr));
        ASSERT_TRUE(manager.DeleteComponent(a, false));
        EXPECT_EQ(manager.FindNode(id), nullptr);
    }
}

// ---- splitting ---------------------------------------------------------------------------------

TEST_F(Components, AClosedVectorSplitsAComponentIntoInsideAndOutside) {
    const GUID id = Box(10, 10, 40, 40, 2.0f, kCmMerge, QStringLiteral("c"))->GetId();
    const QString before = Digest();
    // Corners at 20.5 snap to 21, so the inside part is expected to begin at 21 mm. The vector
    // lies wholly within the component, which leaves material on both sides.
    const auto inner = Rectangle(20.5, 20.5, 30.5, 30.5);
    SelectVectors({inner.get()});
    ASSERT_TRUE(manager.SplitComponent(id, nullptr));
    const std::vector<GUID> order = Order();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(manager.FindNode(order[0])->GetName(), QStringLiteral("c - A"));
    EXPECT_EQ(manager.FindNode(order[1])->GetName(), QStringLiteral("c - B"));
    geBox2 inside;
    manager.FindNode(order[0])->ComputeBounds(inside);
    EXPECT_NEAR(inside.min.x, 21.0, 1e-4);
    // One cell inside the vector and one outside: the two parts together must still give the
    // height of the whole.
    EXPECT_NEAR(CompositeAt(25, 25), 2.0f, 1e-4);
    EXPECT_NEAR(CompositeAt(12, 12), 2.0f, 1e-4);
    EXPECT_EQ(host.undo.GetUndoState(0)->GetDescriptionId(), kCmSplitComponentId);
    ASSERT_TRUE(host.undo.Undo(nullptr));
    EXPECT_EQ(Order(), std::vector<GUID>{id});
    EXPECT_EQ(Digest(), before);
}

TEST_F(Components, CellsAClosedVectorsOutlineCrossesGoToTheInsidePart) {
    // 1 mm cells: the square's corners snap to whole cells (20.3 -> 20, 30.3 -> 30); cells whose
    // centres lie inside are 20..29, and the outline on the corners 20 and 30 takes columns and
    // rows 20 and 30 along, although cell 20's centre (20.5) and its corner lie outside 20.3.
    const GUID id = Box(10, 10, 40, 40, 2.0f, kCmMerge, QStringLiteral("c"))->GetId();
    const auto square = Rectangle(20.3, 20.3, 30.3, 30.3);
    SelectVectors({square.get()});
    ASSERT_TRUE(manager.SplitComponent(id, nullptr));
    const std::vector<GUID> order = Order();
    ASSERT_EQ(order.size(), 2u);
    geBox2 inside;
    manager.FindNode(order[0])->ComputeBounds(inside);
    EXPECT_NEAR(inside.min.x, 20.0, 1e-4);
    EXPECT_NEAR(inside.min.y, 20.0, 1e-4);
    // Column 30 belongs to the inside part and covers 30 to 31 mm, so the far edge lies at 31; the
    // same holds for the rows.
    EXPECT_NEAR(inside.max.x, 31.0, 1e-4);
    EXPECT_NEAR(inside.max.y, 31.0, 1e-4);
}

TEST_F(Components, SplitsThatCannotBeMadeSayWhyAndLeaveTheComponentActiveAndUnchanged) {
    const GUID id = Box(10, 10, 40, 40, 2.0f)->GetId();
    // Lies beyond the component, which ends at 41 mm, so everything would fall on one side.
    const auto missing = Rectangle(60.0, 5.0, 70.0, 15.0);
    const auto open1 = Line(0.0, 25.0, 50.0, 25.0), open2 = Line(25.0, 0.0, 25.0, 45.0);
    struct Case {
        std::initializer_list<const zdContour*> vectors;
        int message;
    };
    const QString before = Digest();
    // Counted before the component is activated, so the check in the loop covers the activation as
    // well as the failed split.
    const int steps = host.undo.GetUndoCount();
    ASSERT_TRUE(manager.ActivateComponent(id, true));
    // Three ways to fail: a closed vector that misses the component, nothing selected, and two
    // open vectors. The last gives the same message as an empty selection, since open vectors
    // split one at a time.
    for (const Case& c : {Case{{missing.get()}, kCmNotTwoComponentsId}, Case{{}, kCmNoVectorsSelectedId},
                          Case{{open1.get(), open2.get()}, kCmNoVectorsSelectedId}}) {
        host.messages.clear();
        SelectVectors(c.vectors);
        EXPECT_FALSE(manager.SplitActiveComponent(nullptr));
        EXPECT_EQ(host.messages, std::vector<int>{c.message});
        GUID active{};
        EXPECT_TRUE(manager.GetActiveComponentId(active) && active == id) << "still the one edited";
        EXPECT_EQ(Digest(), before);
        EXPECT_EQ(host.undo.GetUndoCount(), steps);
    }
    // The split of a component chosen in the tree puts it back when it fails.
    ASSERT_TRUE(manager.DeactivateActiveComponent(false));
    SelectVectors({missing.get()});
    EXPECT_FALSE(manager.SplitComponent(id, nullptr));
    EXPECT_FALSE(manager.HasActiveComponent());
    EXPECT_EQ(Order(), std::vector<GUID>{id});
    EXPECT_EQ(Digest(), before);
    // One open vector across: its left (above) against its right.
    SelectVectors({open1.get()});
    // The line runs from x = 0 to 50 at y = 25, so its left is the upper side. Row 25, covering 25
    // to 26 mm, is not in that part, which therefore starts at 26.
    ASSERT_TRUE(manager.SplitComponent(id, nullptr));
    geBox2 left;
    manager.FindNode(Order()[0])->ComputeBounds(left);
    EXPECT_NEAR(left.min.y, 26.0, 1e-4);
}

// ---- combine modes through every path that makes a component -----------------------------------

// A 2-high box under a second box whose combine mode subtracts, keeps the lower, the higher or
// multiplies; each path that makes that second component again (creating it, committing an edit,
// baking it alone, splitting it) must leave the heights where the two overlap exactly as the mode
// says.
TEST_F(Components, EveryPathThatMakesAComponentCombinesItOnceByItsMode) {
    enum class Path { Create, CommitEdit, Bake, Split };
    struct Mode {
        int mode;
        float height, overlap; // the second box's height; the composite where both lie
    };
    // Over the first box's 2 these give 2 - 3 = -1, the lower of 2 and 1.5 = 1.5, the higher of 2
    // and 3 = 3, and 2 x 0.5 = 1.
    const Mode modes[] = {
        {kCmSubtract, 3.0f, -1.0f}, {kCmLow, 1.5f, 1.5f}, {kCmMerge, 3.0f, 3.0f}, {kCmMultiply, 0.5f, 1.0f}};
    for (Path path : {Path::Create, Path::CommitEdit, Path::Bake, Path::Split}) {
        for (const Mode& m : modes) {
            // A bake renders into undefined heights, which a multiplying component leaves as they are.
            if (path == Path::Bake && m.mode == kCmMultiply)
                continue;
            SCOPED_TRACE(testing::Message() << "path " << int(path) << ", mode " << m.mode);
            Box(0, 0, 30, 30, 2.0f, kCmMerge, QStringLiteral("a"));
            // Shares cells 20 to 30 with the first box and is made after it, so its mode acts on
            // the heights already there.
            const GUID b = Box(20, 20, 45, 45, m.height, m.mode, QStringLiteral("b"))->GetId();
            switch (path) {
            case Path::Create:
                break;
            case Path::CommitEdit:
                ASSERT_TRUE(manager.ActivateComponent(b, true));
                // Cell (44, 44) lies in the second box and already has this height, so the edit
                // takes the route of a changed component while the expected heights stay the same.
                manager.GetEditGrid()->SetHeight(44, 44, m.height); // an edit that changes nothing
                ASSERT_TRUE(manager.DeactivateComponent(false, true));
                break;
            case Path::Bake:
                ASSERT_NE(manager.BakeComponent(b, cmBakeOptions{false, true, true}), nullptr);
                break;
            case Path::Split: {
                // Chosen so that (25, 25) falls in the inside part and (28, 28) in the outside
                // part, both within the overlap of the two boxes.
                const auto inner = Rectangle(22.5, 22.5, 27.5, 27.5);
                SelectVectors({inner.get()});
                ASSERT_TRUE(manager.SplitComponent(b, nullptr));
                break;
            }
            }
            // Applying a mode twice would show here: subtracting 3 two times from 2 gives -4
            // instead of -1, and multiplying twice by 0.5 gives 0.5 instead of 1.
            EXPECT_NEAR(CompositeAt(25, 25), m.overlap, 1e-4) << "inside the split's vector too";
            EXPECT_NEAR(CompositeAt(28, 28), m.overlap, 1e-4);
            EXPECT_NEAR(CompositeAt(5, 5), 2.0f, 1e-4);
            // Order returns a list of its own, so deleting while looping over it does not disturb
            // the loop. The next combination starts from an empty tree.
            for (const GUID& id : Order())
                ASSERT_TRUE(manager.DeleteComponent(id, false));
        }
    }
}

// ---- editing the active component ----------------------------------------------------------------

TEST_F(Components, CommittingAnEditedComponentReplacesItInOneUndoStep) {
    const GUID x = Box(0, 0, 40, 40, 1.0f, kCmMerge, QStringLiteral("x"))->GetId();
    const GUID id = Box(10, 10, 20, 20, 3.0f, kCmSubtract, QStringLiteral("edited"))->GetId();
    const GUID y = Box(5, 5, 30, 30, 2.0f, kCmMerge, QStringLiteral("y"))->GetId();
    const QString before = Digest();
    EXPECT_FALSE(manager.DeactivateComponent(false, true)) << "nothing active";
    ASSERT_TRUE(manager.ActivateComponent(id, true));
    manager.GetEditGrid()->SetHeight(15, 15, 6.0f);
    // Counted after the activation and the edit, so the one step expected below is the commit's
    // alone.
    const int steps = host.undo.GetUndoCount();
    ASSERT_TRUE(manager.DeactivateComponent(false, true));
    EXPECT_EQ(manager.GetActiveComponentNode(), nullptr);
    // The edited component keeps its id and its place between the two others. Coming back at the
    // tail, it would subtract from y as well and change the composite.
    EXPECT_EQ(Order(), (std::vector<GUID>{x, id, y}));
    EXPECT_EQ(manager.FindNode(id)->GetCombineMode(), kCmSubtract);
    EXPECT_EQ(host.undo.GetUndoCount(), steps + 1);
    EXPECT_EQ(host.undo.GetUndoState(0)->GetDescriptionId(), kCmEditComponentId);
    ExpectUndoRedoSwaps(before);
}

TEST_F(Components, DeactivationKeepsOrDropsTheEditsByItsTwoSwitches) {
    // The first three fields set up the call, the others say what must follow: the returned value,
    // whether the component is still being edited, the undo steps added and the height left in the
    // edited cell.
    struct Case {
        bool edited, onlyWhenModified, commit;
        bool result, stillActive;
        int undoSteps;
        float height; // of the edited cell afterwards
    };
    // With the first switch set the call returns false and the component stays active in all three
    // rows, edited or not. An undo step appears just where an edit meets the commit switch. An
    // edit is lost in one row, the third, which ends the editing without committing.
    for (const Case& c :
         {Case{false, false, false, true, false, 0, 3.0f}, Case{false, true, true, false, true, 0, 3.0f},
          Case{true, false, false, true, false, 0, 3.0f}, Case{true, true, false, false, true, 0, 6.0f},
          Case{true, false, true, true, false, 1, 6.0f}, Case{true, true, true, false, true, 1, 6.0f}}) {
        SCOPED_TRACE(testing::Message() << c.edited << c.onlyWhenModified << c.commit);
        const GUID id = Box(10, 10, 20, 20, 3.0f)->GetId();
        ASSERT_TRUE(manager.ActivateComponent(id, true));
        if (c.edited)
            manager.GetEditGrid()->SetHeight(15, 15, 6.0f);
        const int steps = host.undo.GetUndoCount();
        EXPECT_EQ(manager.DeactivateComponent(c.onlyWhenModified, c.commit), c.result);
        EXPECT_EQ(manager.HasActiveComponent(), c.stillActive);
        GUID active{};
        EXPECT_EQ(manager.GetActiveComponentId(active) && active == id, c.stillActive)
            << "the same id edited";
        EXPECT_EQ(host.undo.GetUndoCount(), steps + c.undoSteps);
        // In the fourth row nothing was committed, yet 6 is expected, because a component still
        // being edited shows its edits in the composite.
        EXPECT_NEAR(CompositeAt(15, 15), c.height, 1e-4);
        // Ends the editing where the row left it open, without keeping anything. It returns true
        // with nothing active too, so one line serves all rows.
        ASSERT_TRUE(manager.DeactivateActiveComponent(false));
        ASSERT_TRUE(manager.DeleteComponent(id, false));
    }
}

TEST_F(Components, ActivationRefusesWhatItCannotEditAndSaysWhy) {
    const GUID model = AddModel(manager, FlatModel(10.0, 10.0, 2.0f));
    // Placed at 200, 200, outside the 100 x 50 mm job, so no cell of the edit grid could receive
    // its heights.
    const GUID outside = PlaceInstance(manager, model, TranslationMatrix2D({200.0, 200.0}))->GetId();
    const GUID a = Box(10, 10, 20, 20, 3.0f)->GetId(), b = Box(30, 10, 40, 20, 3.0f)->GetId();
    const GUID group = manager.GroupComponents({a, b}, nullptr, true, kCmGroupSuffixId)->GetId();
    const QString before = Digest();
    // The group can be edited after a bake, which is asked about first; cancelling turns that
    // question into a refusal and keeps the group in the tree.
    host.answer = IDCANCEL;
    struct Case {
        GUID id;
        std::vector<int> messages;
    };
    // The nil id and the id reserved for the active component are refused without a message; the
    // group and the component outside the job each give one.
    for (const Case& c : {Case{GUID{}, {}}, Case{kActiveComponentId, {}}, Case{group, {kCmMustBakeId}},
                          Case{outside, {kCmModelFromComponentFailedId}}}) {
        host.messages.clear();
        EXPECT_FALSE(manager.ActivateComponent(c.id, true));
        EXPECT_EQ(host.messages, c.messages);
        EXPECT_FALSE(manager.HasActiveComponent());
        EXPECT_EQ(Order(), (std::vector<GUID>{outside, group}));
        EXPECT_EQ(Digest(), before);
    }
    // The nil id did leave a trace: no question, but a text in the sink.
    EXPECT_TRUE(host.questions.Texts().contains(QStringLiteral("Attempt to activate NULL component")));
}

TEST_F(Components, TheActiveObjectTakesThePreviewsPlaceAndAPreviewComesBackThere) {
    gxCadLayer& layer = *host.layers.GetActiveLayer();
    // The marker is there before any component, yet ends up behind all the previews, so new
    // previews are not simply appended to the layer.
    layer.AddObject(new gxCadMarker(QStringLiteral("m"), gePoint2(0, 0), 8), false);
    Box(10, 10, 20, 20, 3.0f, kCmMerge, QStringLiteral("a"));
    const GUID b = Box(30, 10, 40, 20, 3.0f, kCmMerge, QStringLiteral("b"))->GetId();
    const GUID c = Box(50, 10, 60, 20, 3.0f, kCmMerge, QStringLiteral("c"))->GetId();
    ASSERT_EQ(Describe(layer, manager), QStringLiteral("a,b,c,m")) << "previews lie under the vectors";

    ASSERT_TRUE(manager.ActivateComponent(b, true));
    EXPECT_EQ(Describe(layer, manager), QStringLiteral("a,active,c,m"));
    const cmActiveComponentNode* active = manager.GetActiveComponentNode();
    EXPECT_EQ(active->GetLayerId(), layer.GetId());
    EXPECT_TRUE(layer.Find(active->GetPreviewObjectId()));

    // Editing another ends this one: its preview comes back where the active object was.
    ASSERT_TRUE(manager.ActivateComponent(c, true));
    EXPECT_EQ(Describe(layer, manager), QStringLiteral("a,b,active,m"));
    EXPECT_EQ(gxActiveComponentPreview::LiveCount(), 1);
    ASSERT_TRUE(manager.DeactivateActiveComponent(true));
    EXPECT_EQ(Describe(layer, manager), QStringLiteral("a,b,c,m"));
    EXPECT_EQ(gxActiveComponentPreview::LiveCount(), 0);
}

TEST_F(Components, PreviewsLeaveAndComeBackWithTheirComponentsThroughUndo) {
    gxCadLayer& layer = *host.layers.GetActiveLayer();
    const GUID a = Box(10, 10, 20, 20, 3.0f, kCmMerge, QStringLiteral("a"))->GetId();
    const GUID b = Box(30, 10, 40, 20, 3.0f, kCmMerge, QStringLiteral("b"))->GetId();
    const GUID c = Box(50, 10, 60, 20, 3.0f, kCmMerge, QStringLiteral("c"))->GetId();
    // Preview ids are noted before any step, to tell at the end whether undo brought back the same
    // objects or made new ones with the same names.
    const GUID previewOfB = manager.FindNode(b)->GetPreviewId();
    ASSERT_EQ(Describe(layer, manager), QStringLiteral("a,b,c"));
    const std::vector<GUID> previewsOf3 = {manager.FindNode(a)->GetPreviewId(), previewOfB,
                                           manager.FindNode(c)->GetPreviewId()};
    struct Step {
        std::function<bool()> action;
        QString after;
    };
    const auto group = [&] { return manager.GroupComponentsWithUndo({a, b}, kCmGroupSuffixId) != nullptr; };
    // Works on the front node, which is the group once the grouping step before it has been
    // redone.
    const auto ungroup = [&] { return manager.UngroupComponent(Order().front()); };
    // The steps build on each other: each one ends redone, so the next starts from its result and
    // the three undos at the end have to unwind all of them.
    for (const Step& step :
         {Step{[&] { return manager.DeleteComponent(c, true); }, QStringLiteral("a,b")},
          Step{group, QStringLiteral("a - Group")}, Step{ungroup, QStringLiteral("a,b")}}) {
        SCOPED_TRACE(step.after.toStdString());
        const QString before = Describe(layer, manager);
        ASSERT_TRUE(step.action());
        EXPECT_EQ(Describe(layer, manager), step.after);
        ASSERT_TRUE(host.undo.Undo(nullptr));
        EXPECT_EQ(Describe(layer, manager), before);
        ASSERT_TRUE(host.undo.Redo(nullptr));
        EXPECT_EQ(Describe(layer, manager), step.after);
    }
    ASSERT_TRUE(host.undo.Undo(nullptr)); // the ungrouping
    ASSERT_TRUE(host.undo.Undo(nullptr)); // the grouping
    ASSERT_TRUE(host.undo.Undo(nullptr)); // the deletion: the very same previews are back
    std::vector<GUID> previews;
    for (gxCadObjectPosition pos = layer.GetHeadPosition(); pos;)
        previews.push_back(std::as_const(layer).GetNext(pos)->GetId());
    // Names alone would also match newly made previews; equal ids in equal order do not.
    EXPECT_EQ(previews, previewsOf3);
}

TEST_F(Components, SelectedPreviewsGroupAndUngroupTheirComponents) {
    gxCadLayer& layer = *host.layers.GetActiveLayer();
    auto* marker = new gxCadMarker(QStringLiteral("m"), gePoint2(0, 0), 8);
    layer.AddObject(marker, false);
    const GUID a = Box(10, 10, 20, 20, 3.0f, kCmMerge, QStringLiteral("a"))->GetId();
    const GUID b = Box(30, 10, 40, 20, 3.0f, kCmMerge, QStringLiteral("b"))->GetId();
    const auto select = [&](std::vector<gxCadObject*> objects) {
        host.selection.Clear();
        for (gxCadObject* object : objects)
            host.selection.Add(object, true, false);
    };
    const auto previewOf = [&](const GUID& id) {
        return host.layers.FindObjectById(manager.FindNode(id)->GetPreviewId());
    };
    // A group needs two components, so a single selected preview gives none.
    select({previewOf(a)});
    EXPECT_EQ(manager.GroupSelectedComponents(kCmGroupSuffixId), nullptr) << "one object";
    select({previewOf(a), marker});
    EXPECT_FALSE(manager.UngroupSelectedComponents()) << "not a group";

    // The marker between the two previews is no component; it is passed over and stays on the
    // layer behind the group.
    select({previewOf(a), marker, previewOf(b)});
    cmGroupNode* group = manager.GroupSelectedComponents(kCmGroupSuffixId);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Describe(layer, manager), QStringLiteral("a - Group,m"));
    ASSERT_EQ(host.selection.GetCount(), 1);
    // After grouping, the group's preview is the one object selected, which is why the ungrouping
    // below works without selecting anything.
    EXPECT_EQ(host.selection.GetHead()->GetId(), group->GetPreviewId());

    ASSERT_TRUE(manager.UngroupSelectedComponents());
    EXPECT_EQ(Describe(layer, manager), QStringLiteral("a,b,m"));
    EXPECT_EQ(Order(), (std::vector<GUID>{a, b}));
    // The group's preview left the layer and with it the selection; the previews of the freed
    // members are not selected in its place.
    EXPECT_EQ(host.selection.GetCount(), 0);
}

TEST_F(Components, SeveralComponentsForEditingBecomeOneBakedInOneStep) {
    const GUID a = Box(10, 10, 20, 20, 3.0f, kCmMerge, QStringLiteral("a"))->GetId();
    const GUID b = Box(15, 15, 30, 30, 2.0f, kCmMerge, QStringLiteral("b"))->GetId();
    cmInstanceNode* hidden = Box(50, 10, 60, 20, 3.0f);
    hidden->SetVisible(false);
    const QString before = Digest();
    const int steps = host.undo.GetUndoCount();
    struct Case {
        std::vector<GUID> ids;
        int answer;
        std::vector<int> messages;
        bool found;
    };
    // No ids give a nil result silently, a hidden component among the ids stops the call with a
    // message, and a single plain one is found without a question.
    for (const Case& c :
         {Case{{}, IDOK, {}, false}, Case{{a, hidden->GetId()}, IDOK, {kCmComponentsHiddenId}, false},
          Case{{a}, IDOK, {}, true}}) {
        host.messages.clear();
        const GUID id = manager.GetSingleComponentForEditing(c.ids, true);
        EXPECT_EQ(!utUuidIsNil(&id), c.found);
        EXPECT_EQ(host.messages, c.messages);
    }
    EXPECT_EQ(manager.GetSingleComponentForEditing({a}, true), a) << "a plain component is edited as it is";
    // None of the calls so far needed a bake, so none may have added an undo step.
    EXPECT_EQ(host.undo.GetUndoCount(), steps);

    host.messages.clear();
    // The answer is still the default agreement, so the question about baking is accepted. The ids
    // are again in the reverse of their tree order.
    const GUID baked = manager.GetSingleComponentForEditing({b, a}, true);
    ASSERT_FALSE(utUuidIsNil(&baked));
    EXPECT_EQ(host.messages, std::vector<int>{kCmMustBakeId});
    // The baked component stands where its two sources were, ahead of the hidden one, which takes
    // no part.
    EXPECT_EQ(Order(), (std::vector<GUID>{baked, hidden->GetId()}));
    // Removing two components and adding one counts as a single step, so one undo brings both
    // sources back.
    EXPECT_EQ(host.undo.GetUndoCount(), steps + 1);
    EXPECT_EQ(host.undo.GetUndoState(0)->GetDescriptionId(), kCmBakeComponentId);
    ExpectUndoRedoSwaps(before);
}

} // namespace TolvaneModelManagerComponentsTest
