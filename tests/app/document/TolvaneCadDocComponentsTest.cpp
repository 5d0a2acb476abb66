/*
 * Checks component commands by running them by id on a real document and reading the outcome from
 * the component tree, the composite model, the drawing, the undo stack and the message boxes
 * recorded in `hooks`. Most tests build box-shaped components from height grids, select them
 * directly or through their pictures in the drawing, run a command, and compare tree order,
 * sampled heights or a digest of the composite before and after. Commands may replace nodes, so
 * ids are kept and nodes looked up again. A second fixture carries one clipboard through several
 * jobs. A document must always be destroyed before the host it was built on.
 */
#include "DocumentTestSupport.h"

#include "app/document/TolvaneDocClipboard.h"
#include "app/document/TolvaneDocStrings.h"
#include "app/document/TolvaneModelImages.h"
#include "app/document/TolvaneSimulation.h"
#include "app/document/TolvaneSimulationShading.h"
#include "cad/gxCadModelPreview.h"
#include "cad/gxCadObjectList.h"
#include "geometry/zdContour.h"
#include "model/TolvaneModelManager.h"
#include "model/cmActiveComponentNode.h"
#include "model/cmComponentMessages.h"
#include "model/cmGroupNode.h"
#include "model/cmInstanceNode.h"
#include "model/cmModelNode.h"
#include "model/rlfDrawableRelief.h"
#include "model/z3dColourSetterMap.h"
#include "model/z3dTextureImage.h"
#include "platform/Archive.h"
#include "util/utMD5.h"
#include "util/utUuid.h"

#include <Magick++.h>

#include <QFile>
#include <QTemporaryDir>

namespace TolvaneCadDocComponentsTest {

using namespace doctest;

namespace {
// These are the Windows virtual-key codes. A test puts one in `hooks.keysDown` to make the command
// see that key as held.
constexpr int kControlKey = 0x11, kShiftKey = 0x10;

class ComponentCommands : public DocumentTest {
protected:
    // Goes through the document on each call, so it follows a document that a test replaces. A
    // reference kept from it is dead once that document is reset.
    TolvaneModelManager& Models() { return document->GetModelManager(); }
    // A w x h mm box `height` high at (x, y), 1 mm cells, made a component.
    cmInstanceNode* Box(double x, double y, int w, int h, float height) {
        cmMeshModel grid(w, h, double(w), double(h));
        // The origin is the box's lower left corner. Box(10, 10, 20, 20, h) therefore covers 10 to
        // 30 mm in both directions, which the tests rely on when they choose circles and sample
        // points.
        grid.SetOrigin(float(x), float(y), 0.0f);
        grid.FillHeights(height);
        return Models().CreateComponent(grid, cmCreateComponentOptions{});
    }
    // Every step rebuilds the composite.
    QString Digest() { return QString::fromLatin1(utMD5().DigestMesh(*Models().GetCompositeModel())); }
    // Lists the top-level nodes in tree order. A group appears as one id, and its members are not
    // listed.
    std::vector<GUID> Order() const {
        std::vector<GUID> ids;
        document->GetModelManager().GetChildIds(ids, GUID{});
        return ids;
    }
};

// Two jobs one after the other on a host whose clipboard outlives them, as the system's does.
class ComponentsBetweenJobs : public ComponentCommands {
protected:
    class SharedClipboardHost : public RecordingHost {
    public:
        TolvaneDocClipboard* Clipboard() override { return &clipboard; }
        TolvaneMemoryClipboard clipboard;
    };
    // The base fixture's document uses another host, so it is replaced at once by a job on
    // `shared`.
    ComponentsBetweenJobs() { NextJob(); }
    // The document goes before the host it reports to.
    ~ComponentsBetweenJobs() override { document.reset(); }
    // A small block: each paste and undo rebuilds the composite over it.
    void NextJob(bool inMM = true) {
        // The old job goes first and takes its nodes, pictures and undo steps with it. Pointers
        // obtained from it must not be used after this call, while the clipboard in `shared` keeps
        // its content.
        document.reset();
        mcMaterialBlock block;
        // The inch job has inch-sized figures, 3 x 3 x 0.75, in place of 80 x 80 x 18 mm.
        block.Setup(inMM, inMM ? 80 : 3, inMM ? 80 : 3, inMM ? 18 : 0.75, BLC, gePoint2(0, 0), Z_TOP);
        NewDocumentRequest pending(QString(), block);
        document = std::make_unique<TolvaneCadDoc>(&shared);
        EXPECT_TRUE(document->OnNewDocument());
    }

    SharedClipboardHost shared;
};

std::unique_ptr<zdContour> Circle(double cx, double cy, double r) {
    auto c = std::make_unique<zdContour>(-1, 0.001);
    // A closed circle made of two half arcs. Circle(20, 20, 5) goes from (25, 20) to (15, 20) and
    // back, ending exactly on its start point.
    c->AppendPoint(cx + r, cy);
    c->ArcTo(gePoint2(cx - r, cy), gePoint2(cx, cy), true);
    c->ArcTo(gePoint2(cx + r, cy), gePoint2(cx, cy), true);
    return c;
}
} // namespace

TEST_F(ComponentCommands, VolumeOfABoxComponentIsItsSize) {
    Box(50.0, 50.0, 10, 10, 5.0f);
    ASSERT_TRUE(RunCommand(kDocCmdComponentVolume));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    const QString text = hooks.boxes.front().text;
    const QString prefix = QStringLiteral("The approximate volume of the composite model is ");
    ASSERT_TRUE(text.startsWith(prefix)) << text.toStdString();
    // The unit is part of the message, so the number between prefix and suffix is in cubic
    // millimetres: 10 x 10 x 5 = 500.
    ASSERT_TRUE(text.endsWith(QStringLiteral(" cubic mm")));
    // The composite's cells (about 0.35 mm) sample the box's edges: within 2 %.
    EXPECT_NEAR(text.mid(prefix.size()).section(' ', 0, 0).toDouble(), 500.0, 10.0) << text.toStdString();
}

TEST_F(ComponentCommands, TheHostMayAskForTheJobGridsCellCount) {
    // The pixels of a component's picture in the drawing.
    const auto picturePixels = [this](cmInstanceNode* component) {
        const auto* picture =
            component ? dynamic_cast<const gxCadBitmap*>(document->FindComponentDrawingObject(*component))
                      : nullptr;
        // A missing component, a missing picture or an object that is not a bitmap gives 0, which
        // fails the size checks instead of crashing.
        return picture ? picture->GetImageWidth() * picture->GetImageHeight() : 0;
    };
    EXPECT_GT(picturePixels(Box(10, 10, 20, 20, 2.0f)), 400000) << "the standard picture";
    ASSERT_NE(Models().GetCompositeModel(), nullptr);
    // 1155 x 866 is 1,000,230 cells, each about 400 / 1155 = 0.35 mm wide.
    EXPECT_EQ(Models().GetCompositeModel()->GetNX(), 1155) << "about 1,000,000 cells over 400 x 300 mm";
    EXPECT_EQ(Models().GetCompositeModel()->GetNY(), 866);
    class CoarseHost : public RecordingHost {
    public:
        // 400 x 300 mm at 1 mm cells is exactly 120,000, so the expected grid size can be stated
        // as whole numbers.
        int JobModelCellCount() const override { return 120000; }
    } coarse;
    document.reset();
    mcMaterialBlock block;
    // The same 400 x 300 mm area as in the fixture's job, so only the host's cell count can
    // account for the smaller grids.
    block.Setup(true, 400, 300, 18, BLC, gePoint2(0, 0), Z_TOP);
    NewDocumentRequest pending(QString(), block);
    document = std::make_unique<TolvaneCadDoc>(&coarse);
    ASSERT_TRUE(document->OnNewDocument());
    const int coarsePixels = picturePixels(Box(10, 10, 20, 20, 2.0f));
    EXPECT_GT(coarsePixels, 100000);
    EXPECT_LE(coarsePixels, 125000) << "a picture no finer than the grids, and its border";
    ASSERT_NE(Models().GetCompositeModel(), nullptr);
    EXPECT_EQ(Models().GetCompositeModel()->GetNX(), 400) << "1 mm cells";
    EXPECT_EQ(Models().GetCompositeModel()->GetNY(), 300);
    // The expected simulation grid comes from the same function with the host's figure. The
    // comparison shows that the document passes 120000 on, and the limit below shows that the grid
    // stays near it.
    const TolvaneSimulationGrid simulation = TolvaneSimulation::ComputeGrid(block, true, 120000, 0);
    ASSERT_NE(Models().GetSimulationModel(), nullptr) << "a new job starts with its uncut material";
    EXPECT_EQ(Models().GetSimulationModel()->GetNX(), simulation.nx);
    EXPECT_EQ(Models().GetSimulationModel()->GetNY(), simulation.ny);
    EXPECT_LT(simulation.nx * simulation.ny, 130000);
    // `coarse` is a local and is destroyed at the end of this test, earlier than the fixture's
    // document would be.
    document.reset(); // before its host
}

TEST_F(ComponentCommands, SplitNeedsOneComponentAndOneVector) {
    // The lock is held to the end of the test, which is possible because nothing here reads the
    // composite. Tests that do read it close the lock's block first.
    cmModelUpdateLock once(&Models(), false, false);
    cmInstanceNode* a = Box(10.0, 10.0, 20, 20, 2.0f);
    cmInstanceNode* b = Box(60.0, 10.0, 20, 20, 2.0f);
    Select(PutContour(ActiveLayer(), Circle(20.0, 20.0, 5.0)));
    a->SetSelected(true);
    b->SetSelected(true);
    // RunCommand reports that the command was handled, not that it succeeded. The refusal shows
    // only in the message box and in the unchanged tree.
    ASSERT_TRUE(RunCommand(kDocCmdSplitComponent));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes.front().text, cmComponentText(kCmInvalidSplitSelectionId));
    EXPECT_EQ(Order().size(), 2u);
}

TEST_F(ComponentCommands, BoundaryOfTwoComponentsIsOneGroupUndoneInOneStep) {
    {
        cmModelUpdateLock once(&Models(), false, false);
        // The boxes cover x = 10 to 30 and x = 60 to 70. They do not touch, so the boundary must
        // consist of two separate contours.
        Box(10.0, 10.0, 20, 20, 2.0f)->SetSelected(true);
        Box(60.0, 10.0, 10, 30, 2.0f)->SetSelected(true);
    }
    const int before = ActiveLayer().GetCount();
    ASSERT_TRUE(RunCommand(kDocCmdComponentBoundary));
    // One new object on the layer holds both outlines. Two loose contours would give `before` + 2.
    ASSERT_EQ(ActiveLayer().GetCount(), before + 1);
    auto group = std::make_unique<zdContourGroup>();
    bool complete = true;
    // as_const picks the read-only access to the layer's objects, and the const_cast is then
    // needed because AddContourCopy is called on a non-const object. The copy goes into a local
    // group so that its contours can be counted.
    const_cast<gxCadObject*>(std::as_const(ActiveLayer()).Objects().GetTail())
        ->AddContourCopy(*group, 0.01, &complete);
    EXPECT_EQ(group->Count(), 2);
    // State 0 is the boundary's step, the one that the Undo below takes back.
    EXPECT_EQ(document->GetUndoManager().GetUndoState(0)->GetDescriptionId(), kCmCreateBoundaryId);
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(ActiveLayer().GetCount(), before);
}

TEST_F(ComponentCommands, BakeUndoRedoAndSplitUndoKeepTheComposite) {
    {
        cmModelUpdateLock once(&Models(), false, false);
        Box(10.0, 10.0, 30, 30, 2.0f)->SetSelected(true);
        Box(30.0, 30.0, 30, 30, 4.0f)->SetSelected(true);
    }
    // The digest is taken after the lock's block has closed. It stands for the whole composite, so
    // equal digests mean that undo restored every cell and not just the number of components.
    const QString twoComponents = Digest();
    ASSERT_TRUE(RunCommand(kDocCmdBakeComponents));
    ASSERT_EQ(Order().size(), 1u);
    // The baked model gets a digest of its own. The test does not ask that baking leave the first
    // digest unchanged, only that undo and redo return to the matching one.
    const QString baked = Digest();
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(Order().size(), 2u);
    EXPECT_EQ(Digest(), twoComponents);
    ASSERT_TRUE(RunCommand(kDocCmdEditRedo));
    EXPECT_EQ(Digest(), baked);

    // Looked up by id, since the component that Redo brought back is known only through the tree.
    Models().FindNode(Order().front())->SetSelected(true);
    // The circle spans 17 to 33 mm and lies wholly inside the first box, 10 to 40 mm, so there is
    // material on both sides of it.
    Select(PutContour(ActiveLayer(), Circle(25.0, 25.0, 8.0)));
    ASSERT_TRUE(RunCommand(kDocCmdSplitComponent));
    ASSERT_EQ(Order().size(), 2u) << "inside and outside the circle";
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(Order().size(), 1u);
    EXPECT_EQ(Digest(), baked);
}

// A 3-high subtracting box over a 2-high one leaves -1 where they overlap, through every command
// that makes the subtracting component anew.
TEST_F(ComponentCommands, ASubtractingComponentStillSubtractsOnceAfterEditBakeAndSplit) {
    cmInstanceNode* b = nullptr;
    {
        cmModelUpdateLock once(&Models(), false, false);
        Box(10.0, 10.0, 30, 30, 2.0f);
        // The second box covers 30 to 60 mm and the first 10 to 40 mm, so they overlap from 30 to
        // 40 mm in both directions.
        cmMeshModel grid(30, 30, 30.0, 30.0);
        grid.SetOrigin(30.0f, 30.0f, 0.0f);
        grid.FillHeights(3.0f);
        cmCreateComponentOptions subtracting;
        subtracting.combineMode = kCmSubtract;
        b = Models().CreateComponent(grid, subtracting);
    }
    // The composite is fetched anew at each call, after whichever command ran last. At (35.5,
    // 35.5) the result is 2 - 3 = -1. If the component were subtracted twice it would be 2 - 3 - 3
    // = -4.
    const auto overlap = [&] { return Models().GetCompositeModel()->GetHeightAt(35.5, 35.5); };
    EXPECT_NEAR(overlap(), -1.0f, 1e-4);

    b->SetSelected(true);
    ASSERT_TRUE(RunCommand(kDocCmdActivateComponent));
    ASSERT_TRUE(Models().HasActiveComponent());
    Models().GetEditGrid()->FillHeights(3.0f); // the edit: the whole grid raised to the box's top
    ASSERT_TRUE(RunCommand(kDocCmdFinishComponentEdit));
    ASSERT_FALSE(Models().HasActiveComponent());
    EXPECT_NEAR(overlap(), -1.0f, 1e-4) << "after Finish Editing";

    // `b` is not used again after the edit, because the commands make the component anew. The
    // subtracting component is expected to stay last in the tree, where its replacement is found.
    Models().FindNode(Order().back())->SetSelected(true);
    ASSERT_TRUE(RunCommand(kDocCmdBakeComponents));
    EXPECT_NEAR(overlap(), -1.0f, 1e-4) << "after Bake";

    Models().FindNode(Order().back())->SetSelected(true);
    // The circle has a radius of 3 around (35, 35). The point (35.5, 35.5) is about 0.7 from the
    // centre and so inside, while (39.5, 35.5) is about 4.5 away and outside, yet still in the
    // overlap. Both halves must go on subtracting.
    Select(PutContour(ActiveLayer(), Circle(35.0, 35.0, 3.0)));
    ASSERT_TRUE(RunCommand(kDocCmdSplitComponent));
    EXPECT_NEAR(overlap(), -1.0f, 1e-4) << "after Split, inside the circle";
    EXPECT_NEAR(Models().GetCompositeModel()->GetHeightAt(39.5, 35.5), -1.0f, 1e-4) << "and outside it";
}

TEST_F(ComponentCommands, AFailedSplitPutsTheComponentBackAndUndoesTheBakeThatMadeItEditable) {
    GUID group{};
    {
        cmModelUpdateLock once(&Models(), false, false);
        // Ids are kept instead of node pointers, because grouping takes ids and the checks below
        // look the nodes up again.
        const GUID a = Box(10.0, 10.0, 20, 20, 2.0f)->GetId(), b = Box(40.0, 10.0, 20, 20, 3.0f)->GetId();
        group = Models().GroupComponents({a, b}, nullptr, true, kCmGroupSuffixId)->GetId();
    }
    Models().FindNode(group)->SetSelected(true);
    const QString before = Digest();
    // Counted after the group has been made, so an equal count at the end means that neither the
    // bake nor the failed split left a step behind.
    const int steps = document->GetUndoManager().GetUndoCount();
    // The circle lies far from the group, which ends at 60 mm. The split finds nothing inside it
    // and cannot produce two components.
    Select(PutContour(ActiveLayer(), Circle(150.0, 150.0, 5.0)));
    hooks.answers = {IDOK}; // bake the group before editing
    ASSERT_TRUE(RunCommand(kDocCmdSplitComponent));
    QStringList texts;
    for (const auto& box : hooks.boxes)
        texts << box.text;
    // The order matters: first the question whether to bake the group, answered with OK, then the
    // report that the split did not give two components.
    EXPECT_EQ(texts, (QStringList{cmComponentText(kCmMustBakeId), cmComponentText(kCmNotTwoComponentsId)}));
    EXPECT_FALSE(Models().HasActiveComponent());
    // The same group id returns, so the bake was really undone and not replaced by a similar
    // component.
    EXPECT_EQ(Order(), std::vector<GUID>{group}) << "the bake taken back";
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), steps);
    EXPECT_EQ(Digest(), before);
}

TEST_F(ComponentCommands, TheEditedComponentStandsOnTheActiveLayerInItsPreviewsPlace) {
    const GUID id = Box(10.0, 10.0, 20, 20, 2.0f)->GetId();
    const int objects = ActiveLayer().GetCount();
    ASSERT_TRUE(Models().ActivateComponent(id, true));
    // Counts live preview objects, so together with the 0 after deactivation it also shows that
    // the temporary preview is destroyed and not merely taken off the layer.
    EXPECT_EQ(gxActiveComponentPreview::LiveCount(), 1);
    EXPECT_EQ(ActiveLayer().GetCount(), objects) << "in the preview's place";
    EXPECT_TRUE(ActiveLayer().Find(Models().GetActiveComponentNode()->GetPreviewObjectId()));
    ASSERT_TRUE(Models().DeactivateActiveComponent(true));
    EXPECT_EQ(gxActiveComponentPreview::LiveCount(), 0);
    EXPECT_EQ(ActiveLayer().GetCount(), objects);
    // Looked up by id again, because finishing the edit may have replaced the node. Its preview
    // must be back on the layer.
    EXPECT_TRUE(ActiveLayer().Find(Models().FindNode(id)->GetPreviewId()));
}

TEST_F(ComponentCommands, SelectedPreviewsGroupUngroupAndSplitTheirComponents) {
    // FindNode's result is dereferenced, so the id must still be known to the models. Members of a
    // group are, which is why asking for their previews after grouping gives null instead of a
    // crash.
    const auto previewOf = [this](const GUID& id) {
        return document->GetLayerManager()->FindObjectById(Models().FindNode(id)->GetPreviewId());
    };
    GUID a{}, b{};
    {
        cmModelUpdateLock once(&Models(), false, false);
        a = Box(10.0, 10.0, 20, 20, 2.0f)->GetId();
        b = Box(40.0, 10.0, 20, 20, 3.0f)->GetId();
    }
    ASSERT_NE(previewOf(a), nullptr) << "a component comes with its preview";
    const QString before = Digest();

    // Two previews are no component and a vector.
    Select(previewOf(a));
    Select(previewOf(b));
    // Selecting a preview selects its component, so this is a selection of two components without
    // a vector, which Split refuses.
    ASSERT_TRUE(RunCommand(kDocCmdSplitComponent));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text, cmComponentText(kCmInvalidSplitSelectionId));

    // The previews and a vector: the components are grouped, the vector ignored with a message.
    gxCadContour* vector = PutContour(ActiveLayer(), Circle(20.0, 20.0, 5.0));
    Select(vector);
    // The two previews are still selected from the refused split, and the vector has been added to
    // them.
    ASSERT_TRUE(RunCommand(kDocCmdGroup));
    ASSERT_EQ(Order().size(), 1u);
    const GUID group = Order().front();
    ASSERT_NE(previewOf(group), nullptr);
    EXPECT_EQ(previewOf(a), nullptr) << "the members' previews left the drawing";
    EXPECT_TRUE(previewOf(group)->IsSelected());
    EXPECT_EQ(hooks.boxes.back().text, TolvaneDocString(kDocNonComponentsNotGroupedId));
    // Grouping changes only the tree, so the composite must come out identical.
    EXPECT_EQ(Digest(), before);

    ASSERT_TRUE(RunCommand(kDocCmdUngroup));
    EXPECT_EQ(Order(), (std::vector<GUID>{a, b}));
    // Two undos walk back through both commands: the first restores the group under its old id,
    // the second restores a and b in their old order.
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(Order(), std::vector<GUID>{group});
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(Order(), (std::vector<GUID>{a, b}));
    ASSERT_NE(previewOf(a), nullptr) << "the same preview came back";

    // A preview and a vector split that component.
    document->ClearSelection();
    // The earlier selection is cleared first, as Split accepts exactly one component together with
    // one vector.
    Select(previewOf(a));
    Select(vector);
    hooks.boxes.clear();
    ASSERT_TRUE(RunCommand(kDocCmdSplitComponent));
    EXPECT_TRUE(hooks.boxes.empty());
    ASSERT_EQ(Order().size(), 3u) << "inside and outside the circle, and b";
    // The two parts take a's place in the tree, ahead of b, instead of being added at the end.
    EXPECT_EQ(Order()[2], b);
    EXPECT_NE(previewOf(Order()[0]), nullptr);
    EXPECT_NE(previewOf(Order()[1]), nullptr);
}

TEST_F(ComponentCommands, ComponentFromPreviewTakesTheCutPlainOrAgainstTheComposite) {
    ASSERT_TRUE(document->SimulateToolpath());
    // The simulation's extent is the yardstick below for telling a component made of the whole
    // material from one made of a part of it.
    const geBox2 material = document->GetSimulation()->Model().GetExtentBox();
    Box(100.0, 100.0, 40, 40, 3.0f);
    struct Case {
        int key; // 0: none
        bool whole;
    };
    // Without a key the whole preview becomes the component. With Shift or Control it covers at
    // most nine tenths of the material's length.
    for (const Case& c : {Case{0, true}, Case{kShiftKey, false}, Case{kControlKey, false}}) {
        SCOPED_TRACE(c.key);
        hooks.keysDown.clear();
        if (c.key)
            hooks.keysDown.insert(c.key);
        const size_t count = Order().size();
        ASSERT_TRUE(RunCommand(kDocCmdComponentFromPreview));
        ASSERT_EQ(Order().size(), count + 1);
        cmObjectNode* made = Models().FindNode(Order().back());
        EXPECT_EQ(made->GetName(), QStringLiteral("Toolpath Preview"));
        geBox2 box;
        made->ComputeBounds(box);
        EXPECT_EQ(box.XLength() > 0.9 * material.XLength(), c.whole) << box.XLength();
        if (c.whole) { // the uncut top away from the box stands where the material's top is
            // Composite heights are measured from the modelling plane, so the plane's own height
            // is added before comparing with the top of the material. The point (300, 200) is well
            // clear of the box at 100 to 140 mm.
            EXPECT_NEAR(Models().GetModelingPlaneHeight() +
                            Models().GetCompositeModel()->GetHeightAt(300.0, 200.0),
                        GetAppMaterialBlock().GetBox().max.z, 1e-3);
        }
        // Each case is undone so that the next one starts from the same tree and composite.
        ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    }
}

TEST_F(ComponentCommands, EachComponentShowsAPreviewThatSelectsAndMovesIt) {
    cmInstanceNode* box = Box(50.0, 50.0, 10, 10, 5.0f);
    const GUID id = box->GetId();
    auto previewsOnLayer = [&] {
        int count = 0;
        const gxCadObjectList& objects = std::as_const(ActiveLayer()).Objects();
        // GetNext returns the current object and moves `pos` on, and the position becomes null
        // after the last one. The comparison adds 1 for each model preview and 0 for other
        // objects.
        for (gxCadObjectPosition pos = objects.GetHeadPosition(); pos;)
            count += dynamic_cast<const gxCadModelPreview*>(objects.GetNext(pos)) != nullptr;
        return count;
    };
    gxCadObject* object = document->FindComponentDrawingObject(*box);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(previewsOnLayer(), 1);
    EXPECT_EQ(box->GetPreviewId(), object->GetId());
    const geBox2 frame = object->GetBoundingBox();
    // The frame is held between two limits: it must contain 50 to 59 mm and lie within 49 to 61
    // mm. That leaves room for the picture's border and for how the cells sample the edges.
    EXPECT_TRUE(frame.IsInside(geBox2(gePoint2(50.0, 50.0), gePoint2(59.0, 59.0))));
    EXPECT_TRUE(geBox2(gePoint2(49.0, 49.0), gePoint2(61.0, 61.0)).IsInside(frame));

    // Selecting the picture selects the component, whose cells turn red in the composite.
    Select(object);
    EXPECT_TRUE(box->IsSelected());
    // This reference is used again after the move, so the test also relies on the composite being
    // updated in place and not replaced by a new object.
    const rlfDrawableRelief& composite = *Models().GetCompositeModel();
    const auto cellAt = [&](double x, double y) {
        // The offset from the grid's origin divided by the cell size, cut to a whole number, gives
        // the cell that contains the point.
        return std::pair<int, int>{int((x - composite.GetOriginX()) / composite.GetCellX()),
                                   int((y - composite.GetOriginY()) / composite.GetCellY())};
    };
    const auto [i, j] = cellAt(55.0, 55.0);
    // Texels keep red in the lowest byte: C8 is 200, 64 is 100 and 0A is 10. Red stays at 200,
    // while green 200 and blue 20 are halved.
    EXPECT_EQ(Models().GetDisplayTexture()->GetTexelColour(i, j), 0x000A64C8u) << "(200, 200, 20) half red";
    document->ClearSelection();
    EXPECT_FALSE(box->IsSelected());

    // Moving the picture moves the component.
    object->Transform(TranslationMatrix2D({100.0, 0.0}));
    // The place that the component left has no height at all, which is different from a height of
    // 0.
    EXPECT_TRUE(IsUnsetHeight(composite.GetHeightAt(55.0, 55.0)));
    EXPECT_NEAR(composite.GetHeightAt(155.0, 55.0), 5.0f, 1e-4);
    EXPECT_NEAR(object->GetBoundingBox().min.x, frame.min.x + 100.0, 0.01);

    // The component's deletion takes the picture; its undo brings one back.
    ASSERT_TRUE(Models().DeleteComponent(id, true));
    EXPECT_EQ(previewsOnLayer(), 0);
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    ASSERT_NE(Models().FindNode(id), nullptr);
    EXPECT_EQ(previewsOnLayer(), 1);
    EXPECT_NE(document->FindComponentDrawingObject(*Models().FindNode(id)), nullptr);
}

// Delete on a selected picture deletes its component too, with the vectors selected beside it,
// as one undo step; the undo brings all of them back and the composite as it was.
TEST_F(ComponentCommands, DeletingAPictureDeletesItsComponentInOneUndoStep) {
    const GUID gone = Box(10.0, 10.0, 10, 10, 5.0f)->GetId();
    const GUID kept = Box(50.0, 10.0, 10, 10, 3.0f)->GetId();
    const QString before = Digest();
    gxCadObject* picture = document->FindComponentDrawingObject(*Models().FindNode(gone));
    ASSERT_NE(picture, nullptr);
    gxCadContour* vector = PutContour(ActiveLayer(), Circle(80.0, 80.0, 5.0));
    // The ids are read before the deletion, because afterwards neither pointer can be relied on to
    // ask for them.
    const UUID pictureId = picture->GetId(), vectorId = vector->GetId();
    const auto placed = [&](const UUID& id) {
        return document->GetLayerManager()->FindObjectById(id) != nullptr;
    };
    Select(picture);
    Select(vector);
    const int steps = document->GetUndoManager().GetUndoCount();

    ASSERT_TRUE(RunCommand(kDocCmdEditDelete));
    EXPECT_EQ(Order(), std::vector<GUID>{kept});
    EXPECT_FALSE(placed(pictureId));
    EXPECT_FALSE(placed(vectorId));
    EXPECT_TRUE(document->GetSelectionList()->IsEmpty());
    EXPECT_TRUE(IsUnsetHeight(Models().GetCompositeModel()->GetHeightAt(15.0, 15.0)));
    // The picture, its component and the vector went together, so only one step may have been
    // added.
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), steps + 1);

    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(Order(), (std::vector<GUID>{gone, kept}));
    EXPECT_TRUE(placed(pictureId)) << "the same picture comes back";
    EXPECT_TRUE(placed(vectorId));
    // The tree order and the digest together show that the component came back in its old place
    // with the same heights.
    EXPECT_EQ(Digest(), before);
    ASSERT_TRUE(RunCommand(kDocCmdEditRedo));
    EXPECT_EQ(Order(), std::vector<GUID>{kept});
}

// Cut of a picture takes its component out of the composite in one step; Paste brings a copy of
// it back with a picture even though the original has left the tree, and undo of the paste takes
// the copy out again.
TEST_F(ComponentCommands, CutAndPasteOfAPictureMoveItsComponentThroughTheClipboard) {
    const GUID cut = Box(10.0, 10.0, 10, 10, 5.0f)->GetId();
    const GUID kept = Box(50.0, 10.0, 10, 10, 3.0f)->GetId();
    const QString both = Digest();
    Select(document->FindComponentDrawingObject(*Models().FindNode(cut)));
    const int steps = document->GetUndoManager().GetUndoCount();

    ASSERT_TRUE(RunCommand(kDocCmdEditCut));
    EXPECT_EQ(Order(), std::vector<GUID>{kept});
    // The copy on the clipboard must not keep the cut component in the composite, so its area has
    // no height.
    EXPECT_TRUE(IsUnsetHeight(Models().GetCompositeModel()->GetHeightAt(15.0, 15.0)));
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), steps + 1);

    ASSERT_TRUE(RunCommand(kDocCmdEditPaste));
    const std::vector<GUID> pasted = Order();
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(pasted[0], kept);
    EXPECT_NE(pasted[1], cut) << "a copy of its own";
    EXPECT_NE(document->FindComponentDrawingObject(*Models().FindNode(pasted[1])), nullptr);
    // The copy is last in the tree while the cut component came first. The boxes at 10 to 20 mm
    // and 50 to 60 mm do not overlap, so the order has no effect on the composite and the digests
    // match.
    EXPECT_EQ(Digest(), both);

    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(Order(), std::vector<GUID>{kept}) << "undo of the paste";
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(Order(), (std::vector<GUID>{cut, kept})) << "undo of the cut";
    EXPECT_EQ(Digest(), both);
    ASSERT_TRUE(RunCommand(kDocCmdEditRedo));
    ASSERT_TRUE(RunCommand(kDocCmdEditRedo));
    // Redo brings back the same pasted component under the same id and does not paste a fresh
    // copy.
    EXPECT_EQ(Order(), pasted);
    EXPECT_EQ(Digest(), both);
}

// A texture named for the models is read from its file (PNG, grey PNG, JPEG) and colours the
// composite; a name not in the list is dropped and the model colour shows.
TEST_F(ComponentCommands, ANamedTextureColoursTheCompositeFromItsFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The reader starts the image library; nothing is read from a missing file.
    EXPECT_EQ(TolvaneReadTextureImage(folder.filePath(QStringLiteral("none.png"))), nullptr);
    // The three colour values are 0 to 255 and are what the composite should show. The grey
    // picture has them all equal.
    struct Case {
        const char* name;
        bool grey;
        int red, green, blue;
    };
    const Case cases[] = {{"oak.png", false, 0xF0, 0x80, 0x10},
                          {"ash.png", true, 0x40, 0x40, 0x40},
                          {"pine.jpg", false, 0x20, 0xC0, 0x60}};
    TolvaneTextureList& list = GetAppSimulationShading().Textures();
    // The list belongs to the application and is changed in place through the reference, so a copy
    // is kept and put back at the end for the tests that follow.
    const TolvaneTextureList saved = list;
    // Names and paths run in parallel, and entry 0 is the plain colour with no file. Each picture
    // below must therefore be added to both lists.
    list.names = QStringList{QStringLiteral("Use Solid Color")};
    list.paths = QStringList{QString()};
    for (const Case& c : cases) {
        // A picture of a single colour makes the result independent of which texel falls on the
        // tested cell. ColorRGB takes fractions from 0 to 1, hence the division by 255.
        Magick::Image picture(Magick::Geometry(6, 6),
                              Magick::ColorRGB(c.red / 255.0, c.green / 255.0, c.blue / 255.0));
        if (c.grey)
            picture.type(Magick::GrayscaleType);
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        picture.write(path.toStdString());
        list.names << QString::fromLatin1(c.name);
        list.paths << path;
    }
    Box(50.0, 50.0, 10, 10, 5.0f);
    const rlfDrawableRelief& composite = *Models().GetCompositeModel();
    const int i = int((55.0 - composite.GetOriginX()) / composite.GetCellX());
    const int j = int((55.0 - composite.GetOriginY()) / composite.GetCellY());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name is given in upper case while the list holds it in lower case, so the match has
        // to ignore case.
        Models().SetTextureName(QString::fromLatin1(c.name).toUpper());
        // The composite's colours are set during a rebuild, so a new texture name shows only after
        // this call.
        ASSERT_TRUE(Models().UpdateCompositeModel(false, false));
        const uint32_t texel = Models().GetDisplayTexture()->GetTexelColour(i, j);
        // A tolerance of 3 levels covers the loss from JPEG compression.
        EXPECT_NEAR(int(texel & 0xFF), c.red, 3);
        EXPECT_NEAR(int(texel >> 8 & 0xFF), c.green, 3);
        EXPECT_NEAR(int(texel >> 16 & 0xFF), c.blue, 3);
    }
    Models().SetTextureName(QStringLiteral("teak"));
    ASSERT_TRUE(Models().UpdateCompositeModel(false, false));
    // The unknown name is cleared during the rebuild and not just ignored, so the models no longer
    // name a texture.
    EXPECT_TRUE(Models().GetTextureName().isEmpty());
    EXPECT_EQ(Models().GetDisplayTexture()->GetTexelColour(i, j), Models().GetModelColour() & 0xFFFFFFu);
    list = saved;
}

TEST_F(ComponentCommands, AnEditedComponentShowsOnePictureOfTheEdit) {
    const GUID id = Box(50.0, 50.0, 10, 10, 5.0f)->GetId();
    ASSERT_TRUE(Models().ActivateComponent(id, false));
    rlfDrawableRelief& edit = *Models().GetEditGrid();
    // Raises one cell at (70, 70), outside the box, which ends at 60 mm. The edit grid has to
    // reach beyond the component for this to be possible.
    edit.SetHeight(int((70.0 - edit.GetOriginX()) / edit.GetCellX()),
                   int((70.0 - edit.GetOriginY()) / edit.GetCellY()), 5.0f);
    // Passing true keeps the edit, as the picture's new extent below shows.
    ASSERT_TRUE(Models().DeactivateActiveComponent(true));
    int pictures = 0;
    const gxCadObjectList& objects = std::as_const(ActiveLayer()).Objects();
    for (gxCadObjectPosition pos = objects.GetHeadPosition(); pos;)
        pictures += dynamic_cast<const gxCadModelPreview*>(objects.GetNext(pos)) != nullptr;
    EXPECT_EQ(pictures, 1);
    const gxCadObject* picture = document->FindComponentDrawingObject(*Models().FindNode(id));
    ASSERT_NE(picture, nullptr);
    // The box alone would end near 60 mm. Only a picture made anew from the edited heights reaches
    // the raised cell at 70 mm.
    EXPECT_GT(picture->GetBoundingBox().max.x, 69.0) << "it shows the edit";
}

TEST_F(ComponentCommands, APastedPictureShowsACopyOfItsComponent) {
    cmInstanceNode* box = Box(50.0, 50.0, 10, 10, 5.0f);
    gxCadObject* original = document->FindComponentDrawingObject(*box);
    ASSERT_NE(original, nullptr);
    Select(original);
    ASSERT_TRUE(RunCommand(kDocCmdEditCopy));
    ASSERT_TRUE(RunCommand(kDocCmdEditPaste));
    ASSERT_EQ(Order().size(), 2u) << "the paste made a component";
    // The pasted picture starts as a copy of one that shows `box`, so it must not take over the
    // link between `box` and its own picture.
    EXPECT_EQ(document->FindComponentDrawingObject(*box), original) << "the original keeps its picture";
    cmObjectNode* copy = Models().FindNode(Order().back());
    gxCadObject* pasted = document->FindComponentDrawingObject(*copy);
    ASSERT_NE(pasted, nullptr);
    EXPECT_NE(pasted, original);
    // The link is checked from the other side as well: the pasted picture names the new component
    // and not the one it was copied from.
    EXPECT_EQ(GetComponentPreview(pasted)->GetComponentId(), copy->GetId());
}

// The clipboard carries the component a copied picture shows: pasted into another job of the same
// units, the picture shows a copy of it there, in that job's tree and composite, and undo takes it
// out again.
TEST_F(ComponentsBetweenJobs, APictureCopiedInOneJobBringsItsComponentIntoAnother) {
    cmInstanceNode* box = Box(50.0, 50.0, 10, 10, 5.0f);
    Select(document->FindComponentDrawingObject(*box));
    ASSERT_TRUE(RunCommand(kDocCmdEditCopy));
    // Destroys the job that `box` lives in. From here the component exists only in the clipboard's
    // block.
    NextJob();
    ASSERT_TRUE(Order().empty());
    ASSERT_TRUE(RunCommand(kDocCmdEditPaste));
    ASSERT_EQ(Order().size(), 1u) << "the paste brought the component";
    cmObjectNode* copy = Models().FindNode(Order().front());
    gxCadObject* picture = document->FindComponentDrawingObject(*copy);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(document->Selection().GetHead(), picture);
    // A picture alone would leave the composite without a height here. The value 5 shows that the
    // heights came over too.
    EXPECT_NEAR(Models().GetCompositeModel()->GetHeightAt(55.0, 55.0), 5.0f, 1e-4f);
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_TRUE(Order().empty());
    EXPECT_EQ(document->FindComponentDrawingObject(*copy), nullptr);

    // A job of other units would take the component at the sizes of the one it came from: the
    // picture comes alone.
    NextJob(false);
    ASSERT_TRUE(RunCommand(kDocCmdEditPaste));
    EXPECT_EQ(document->Selection().GetCount(), 1);
    EXPECT_TRUE(Order().empty());
}

// A block from elsewhere may name, as the parent of a component it brings, a node of an entry the
// paste drops (here a group in place of a component): the paste finds that node alive, never freed
// memory, and the job takes the component it can use.
TEST_F(ComponentsBetweenJobs, AComponentWhoseParentIsADroppedEntryIsPastedWithoutTouchingFreedMemory) {
    cmInstanceNode* box = Box(50.0, 50.0, 10, 10, 5.0f);
    Select(document->FindComponentDrawingObject(*box));
    ASSERT_TRUE(RunCommand(kDocCmdEditCopy));
    const QString mimeType = QString::fromLatin1(kDocClipboardMimeType);
    const QByteArray copied = shared.clipboard.Data(mimeType);

    // The copied block read apart, then written again with a dropped entry before the component.
    Archive in(copied, Archive::Mode::Load);
    const int32_t version = in.Read<int32_t>();
    // Declarators in one declaration are initialised from left to right, so the reserved byte is
    // read before the units byte, as the block stores them.
    const uint8_t reserved = in.Read<uint8_t>(), units = in.Read<uint8_t>();
    // The archive is told the units before any object is read, so that the objects are loaded
    // under the units they were written in.
    in.SetJobInMM(units != 0);
    std::unique_ptr<gxCadObjectList> list(in.ReadObject<gxCadObjectList>());
    ASSERT_TRUE(list);
    ASSERT_EQ(in.Read<int32_t>(), 1);
    UUID id{};
    in >> id;
    std::unique_ptr<cmObjectNode> node(in.ReadObject<cmObjectNode>());
    std::unique_ptr<cmModelNode> model(in.ReadObject<cmModelNode>());
    ASSERT_TRUE(node && model);
    cmGroupNode dropped(QStringLiteral("dropped"));
    // Makes the group the component's parent, so that writing the node also records a link to the
    // group.
    node->AdoptParentAfterLoad(&dropped);
    UUID droppedId{};
    utUuidCreate(&droppedId);
    QByteArray hostile;
    {
        // The archive has a block of its own, so it is finished and destroyed before `hostile` is
        // put on the clipboard.
        Archive out(hostile, Archive::Mode::Store);
        out << version << reserved << units;
        out.WriteObject(list.get());
        // The count is now 2: the group's entry first, then the component. The group has to be
        // written first so that the component's parent can be stored as a reference to it.
        out << int32_t(2) << droppedId;
        out.WriteObject(&dropped);
        // The group's entry has no model, so the paste cannot use it as a component and drops it.
        out.WriteObject(nullptr);
        out << id;
        out.WriteObject(node.get()); // its parent: a reference to the dropped group
        out.WriteObject(model.get());
    }
    // `dropped` is declared after `node` and so is destroyed before it. Without this line the node
    // would be left pointing to a parent that no longer exists.
    node->AdoptParentAfterLoad(nullptr);
    shared.clipboard.SetData(mimeType, hostile);

    NextJob();
    ASSERT_TRUE(RunCommand(kDocCmdEditPaste));
    EXPECT_EQ(document->Selection().GetCount(), 1) << "the picture is pasted";
    ASSERT_EQ(Order().size(), 1u) << "the component it shows came with it";
    cmObjectNode* copy = Models().FindNode(Order().front());
    EXPECT_NE(document->FindComponentDrawingObject(*copy), nullptr);
}

TEST_F(ComponentCommands, TheWorkingModelPreviewFollowsRebuildsWhileToggledOn) {
    ASSERT_TRUE(Models().CreateWorkingModel(false, false));
    Models().GetEditGrid()->FillHeights(1.0f);
    // The pointer is kept through the toggle and the rebuilds, so the checks also rely on the
    // preview being redrawn in place.
    const gxCadBitmap* preview = Models().GetWorkingModelPreview();
    ASSERT_NE(preview, nullptr);
    // A pixel value of 0 means that nothing is drawn. The edit grid is filled completely, so the
    // corner pixel is enough to tell.
    const auto shown = [&] { return preview->GetImage()->GetPixel(0, 0) != 0; };
    // Adding a component rebuilds the composite, which gives the preview a chance to be drawn
    // while it is still switched off.
    Box(10.0, 10.0, 20, 20, 2.0f);
    EXPECT_FALSE(shown()) << "off at start";
    ASSERT_TRUE(RunCommand(kDocCmdToggleWorkingModelPreview));
    CommandUpdate update;
    update.id = kDocCmdToggleWorkingModelPreview;
    // Asks for the command's state the way a menu would, to check that the tick follows the
    // toggle.
    ASSERT_TRUE(document->UpdateCommand(update.id, update));
    EXPECT_TRUE(update.checked);
    EXPECT_TRUE(shown()) << "at once, without waiting for a rebuild";
    ASSERT_TRUE(Models().UpdateCompositeModel(false, false));
    EXPECT_TRUE(shown());
}

TEST_F(ComponentCommands, TheIgnoredComponentIdsAreTakenAndChangeNothing) {
    Box(10.0, 10.0, 20, 20, 2.0f);
    const QString before = Digest();
    for (const int id : kDocIgnoredComponentCommands) {
        // EXPECT and not ASSERT, so that one id that is not taken does not keep the others from
        // being tried. The id is printed with a failure.
        EXPECT_TRUE(RunCommand(id)) << id;
    }
    EXPECT_EQ(Digest(), before);
    EXPECT_TRUE(hooks.boxes.empty());
}

} // namespace TolvaneCadDocComponentsTest

namespace TolvaneCadDocComponentsTest {
namespace {
// A written picture read back: its samples at 16 bits, the depth it was stored with and its
// resolution in pixels per inch.
struct ReadBack {
    std::vector<uint16_t> grey;
    unsigned depth = 0;
    double perInchX = 0.0;
};
ReadBack ReadGreyPicture(const QString& path) {
    Magick::Image image(path.toStdString());
    ReadBack back;
    back.depth = image.depth();
    // The buffer must have its full size before the pixels are written, because Magick fills the
    // memory it is given and does not allocate any. Each pixel takes one 16-bit intensity value.
    back.grey.resize(image.columns() * image.rows());
    image.write(0, 0, unsigned(image.columns()), unsigned(image.rows()), "I", Magick::ShortPixel,
                back.grey.data());
    // Resolution may be stored per centimetre. Multiplying by 2.54 turns it into pixels per inch,
    // so 100 per cm reads as 254.
    const double scale = image.resolutionUnits() == Magick::PixelsPerCentimeterResolution ? 2.54 : 1.0;
    back.perInchX = image.xResolution() * scale;
    return back;
}
} // namespace

TEST_F(ComponentCommands, TheModelIsExportedAsAGreyPictureOfTheChosenKind) {
    QTemporaryDir folder;
    ASSERT_TRUE(IsEnabled(kDocCmdExportModelImage));
    ASSERT_TRUE(RunCommand(kDocCmdExportModelImage));
    EXPECT_TRUE(hooks.boxes.empty() && hooks.fileDialogs.empty()) << "no composite model";
    // The composite stays, empty, when its last component leaves.
    ASSERT_TRUE(Models().DeleteComponent(Box(20.0, 20.0, 10, 10, 2.0f)->GetId(), false));
    ASSERT_NE(Models().GetCompositeModel(), nullptr);
    ASSERT_TRUE(RunCommand(kDocCmdExportModelImage));
    ASSERT_EQ(hooks.boxes.size(), 1u) << "an empty model";
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("There are no visible components")));
    EXPECT_TRUE(hooks.fileDialogs.empty());
    hooks.boxes.clear();

    Box(20.0, 20.0, 10, 10, 2.0f);
    Box(60.0, 20.0, 10, 10, 4.0f);
    rlfDrawableRelief& composite = *Models().GetCompositeModel();
    // The picture's index of the cell under (x, y) mm: its top row is the grid's highest Y.
    auto pixel = [&](double x, double y) {
        const int column = int((x - composite.GetOriginX()) / composite.GetCellX());
        // Picture rows run downwards while grid rows run upwards, so the row is flipped: grid row
        // 0 becomes picture row NY - 1.
        const int row = composite.GetNY() - 1 - int((y - composite.GetOriginY()) / composite.GetCellY());
        return size_t(row) * size_t(composite.GetNX()) + size_t(column);
    };
    // What each file must hold: the 8-bit render (0 to 255 in a white ramp, top row last) and the
    // 16-bit grey image.
    cmIndexedImage render(composite.GetNX(), composite.GetNY());
    ASSERT_TRUE(composite.RenderToImage(&render, 0, 255, 0x00FFFFFF, 0));
    std::vector<uint16_t> eightBit;
    // The render stores its lowest row first, so the rows are read backwards to match the order in
    // the file.
    for (int row = render.height - 1; row >= 0; --row)
        for (int column = 0; column < render.width; ++column)
            eightBit.push_back(render.At(column, row));
    ModelGreyImage sixteenBit;
    ASSERT_TRUE(ModelToGreyImage(composite, true, sixteenBit));
    // Lower heights are darker; a cell without height is black in 8 bits, white in 16.
    EXPECT_EQ(eightBit[pixel(45.0, 25.0)], 0);
    // Heights are scaled from 0 to the highest point, 4. A height of 2 is half of that, giving 127
    // of 255 here and 32767 of 65535 in the 16-bit picture.
    EXPECT_NEAR(eightBit[pixel(25.0, 25.0)], 127, 1);
    EXPECT_GE(eightBit[pixel(65.0, 25.0)], 254);
    // In 16 bits a cell without height gets the same value as the highest point, so the two cannot
    // be told apart in that picture.
    EXPECT_EQ(sixteenBit.grey[pixel(45.0, 25.0)], 65535);
    EXPECT_EQ(sixteenBit.grey[pixel(25.0, 25.0)], 32767);
    EXPECT_EQ(sixteenBit.grey[pixel(65.0, 25.0)], 65535);

    struct Case {
        const char* name;
        unsigned depth;
        int tolerance; // levels (JPEG loses some)
    };
    // The file name's suffix alone chooses the format and depth: only TIFF is written with 16
    // bits. The upper-case JPG checks that case does not matter.
    const Case kCases[] = {
        {"model.bmp", 8, 0}, {"model.gif", 8, 0}, {"model.JPG", 8, 3}, {"model.tif", 16, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        // Queues the answer for the file dialog that the command is about to open, so it has to be
        // pushed before the command runs.
        hooks.fileAnswers.push_back(path);
        ASSERT_TRUE(RunCommand(kDocCmdExportModelImage));
        EXPECT_EQ(hooks.fileDialogs.back().defaultSuffix, QStringLiteral("bmp"));
        ASSERT_TRUE(hooks.boxes.empty()) << hooks.boxes[0].text.toStdString();
        ReadBack back = ReadGreyPicture(path);
        EXPECT_EQ(back.depth, c.depth);
        const std::vector<uint16_t>& expected = c.depth == 8 ? eightBit : sixteenBit.grey;
        ASSERT_EQ(back.grey.size(), expected.size());
        // An 8-bit level v read at 16 bits comes back as v x 257, so the division restores it:
        // 32639 / 257 = 127.
        if (c.depth == 8)
            for (uint16_t& g : back.grey)
                g = uint16_t(g / 257);
        // Lossless formats must match in every pixel. For JPEG only three points in the middle of
        // flat areas are compared below, since compression disturbs the pixels near edges.
        if (c.tolerance == 0) {
            EXPECT_TRUE(back.grey == expected);
        }
        for (double x : {25.0, 45.0, 65.0})
            EXPECT_NEAR(back.grey[pixel(x, 25.0)], expected[pixel(x, 25.0)], c.tolerance) << x;
        if (!QString::fromLatin1(c.name).endsWith(QLatin1String(".gif"))) { // a GIF keeps no resolution
            EXPECT_NEAR(back.perInchX, sixteenBit.pixelsPerInchX, 1.0);
        }
    }
    // A BMP keeps one byte a pixel.
    QFile bmp(folder.filePath(QStringLiteral("model.bmp")));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    // Byte 28 of a BMP file holds the low byte of its bits-per-pixel field, which is 8 for one
    // byte a pixel.
    EXPECT_EQ(bmp.read(30).at(28), 8);

    // PNG is not among the export types, so the command has to report it and leave no file behind,
    // not even an empty one.
    hooks.fileAnswers.push_back(folder.filePath(QStringLiteral("model.png")));
    ASSERT_TRUE(RunCommand(kDocCmdExportModelImage));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text, QStringLiteral("Unknown image type selected"));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("model.png"))));
}

} // namespace TolvaneCadDocComponentsTest
