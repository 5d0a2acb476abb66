/*
 * Google Test cases for a component tree and for the manager that extends it with a composite
 * model, an edit grid and previews. Most cases build flat models of known size and height, place
 * instances through the shared fixtures, trigger a render or an archive pass, then probe single
 * cells, texels or bytes. Instances refer to models by GUID, and a count per model decides how
 * long the model lives. Changes to heights or colours reach the composite through an explicit
 * rebuild, whereas selection reaches the display without one. In the manager cases the host is
 * declared first, so it outlives the manager that holds its address.
 */
#include "cmComponentFixtures.h"

#include "cad/gxCadBitmap.h"
#include "cad/gxCadContour.h"
#include "model/cmActiveComponentNode.h"
#include "model/cmGroupNode.h"
#include "model/cmIndexedImage.h"
#include "model/rlfDrawableRelief.h"
#include "model/z3dColourSetterMap.h"
#include "model/z3dTextureImage.h"
#include "platform/Archive.h"
#include "util/utMD5.h"

#include <gtest/gtest.h>

namespace cmModelTreeTest {

using namespace cmComponentFixtures;

namespace {
// Records what a tree reports once Attach has been called on it. Rebuilds and tree changes are
// tallied, while selection events are kept as a list because their order is what gets checked.
class CountingMonitor : public cmModelTreeMonitor {
public:
    using cmModelTreeMonitor::cmModelTreeMonitor;
    void OnCompositeModelUpdated() override { ++rebuilds; }
    void OnTreeChanged() override { ++treeChanges; }
    void OnNodeSelected(cmObjectNode*) override { events.push_back("selected"); }
    void OnNodeDeselected(cmObjectNode*) override { events.push_back("deselected"); }
    int rebuilds = 0;
    int treeChanges = 0;
    std::vector<std::string> events;
};

// A group holding one instance, two instances of one model, and a textured model with one
// instance: every node class and both kinds of reference a file holds.
void FillTree(cmModelTree& tree) {
    const GUID shared = AddModel(tree, FlatModel(10.0, 10.0, 2.0f));
    auto textured = FlatModel(20.0, 10.0, 1.0f);
    auto texture = std::make_unique<z3dTextureImage>(4, 4);
    texture->Fill(0x00336699);
    texture->SetName(QStringLiteral("Oak"));
    textured->SetTextureImage(std::move(texture));
    const GUID texturedId = AddModel(tree, std::move(textured));
    // Order under the root matters to callers: this instance becomes the front child and the
    // group, added last, the back one. The selection test casts the back child to a group on that
    // basis.
    PlaceInstance(tree, shared, TranslationMatrix2D({5.0, 5.0}));
    cmInstanceNode* second = PlaceInstance(tree, shared, ScalingMatrix2D({2.0, 2.0}));
    // Tilt and fade get values as well as being switched on, so the stored bytes carry non-default
    // settings for both.
    second->SetTilt({0.0, 0.0}, {10.0, 0.0}, 15.0);
    second->SetTiltEnabled(true);
    second->SetFade(0.0, 0.0, 0.0, 10.0, 0.25);
    second->SetFadeEnabled(true);
    std::unique_ptr<cmObjectNode> group = std::make_unique<cmGroupNode>(QStringLiteral("group"));
    // The id is copied before AddNode, which receives the owning pointer by reference and may take
    // the node out of it. The copy then serves as the parent id for the inner instance.
    const GUID groupId = group->GetId();
    tree.AddNode(group, true, nullptr);
    std::unique_ptr<cmObjectNode> inner = std::make_unique<cmInstanceNode>(texturedId, nullptr, &tree);
    // A raw pointer is kept for the same reason: after AddNode the tree owns the node, and inner
    // can no longer be relied on to reach it.
    cmObjectNode* placed = inner.get();
    tree.AddNode(inner, true, &groupId);
    EXPECT_TRUE(placed->SetAppearance(kCmTextured));
    tree.UpdateRootBounds();
    // As placing a component does: its sampled height range is part of what is stored.
    for (cmObjectNode* child : tree.Root().GetChildren())
        child->UpdateHeightRange();
}

QByteArray Store(const cmModelTree& tree) {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    ar.WriteObject(&tree);
    return bytes;
}

// ReadObject hands back a raw pointer, and wrapping it at once gives the caller ownership. Errors
// raised while reading pass straight through, which the damage and nesting tests depend on.
std::unique_ptr<cmModelTree> Load(const QByteArray& bytes) {
    Archive ar(bytes, Archive::Mode::Load);
    return std::unique_ptr<cmModelTree>(ar.ReadObject<cmModelTree>());
}
} // namespace

TEST(cmModelTree, AStoredCountAboveTheInstancesIsRepaired) {
    cmModelTree tree;
    const GUID model = AddModel(tree, FlatModel(10.0, 10.0, 2.0f));
    PlaceInstance(tree, model, IdentityMatrix2D());
    PlaceInstance(tree, model, TranslationMatrix2D({20.0, 0.0}));
    EXPECT_TRUE(tree.VerifyReferenceCounts());
    // Two instances exist, so a count of 3 is one too many.
    tree.FindModelEntry(model)->SetCount(3);
    // The check also repairs: the call that meets 3 against 2 instances returns false and leaves
    // the count at 2, so the next call returns true.
    EXPECT_FALSE(tree.VerifyReferenceCounts());
    EXPECT_EQ(tree.FindModelEntry(model)->GetCount(), 2);
    EXPECT_TRUE(tree.VerifyReferenceCounts());
}

TEST(cmModelTree, ReleasingTheLastReferenceDeletesTheModel) {
    cmModelTree tree;
    const GUID model = AddModel(tree, FlatModel(10.0, 10.0, 2.0f));
    PlaceInstance(tree, model, IdentityMatrix2D());
    PlaceInstance(tree, model, IdentityMatrix2D());
    // Two placements gave a count of 2. This release brings it to 1 and the model stays; the
    // second brings it to 0 and the model goes.
    EXPECT_TRUE(tree.ReleaseReference(model, true));
    EXPECT_NE(tree.FindModelNode(model), nullptr);
    EXPECT_TRUE(tree.ReleaseReference(model, true));
    EXPECT_EQ(tree.FindModelNode(model), nullptr);
    EXPECT_TRUE(tree.ReleaseReference(GUID{}, true));
    // The model's entry went with the second release, so a further release for the same id is
    // refused.
    EXPECT_FALSE(tree.ReleaseReference(model, true));
}

TEST(cmModelTree, DeletingThePlacedInstancesOfAModelDeletesIt) {
    cmModelTree tree;
    const GUID model = AddModel(tree, FlatModel(10.0, 10.0, 2.0f));
    PlaceInstance(tree, model, IdentityMatrix2D());
    PlaceInstance(tree, model, IdentityMatrix2D());
    // The result is the number of instances removed. Removing the second one drops the last
    // reference, so the model goes too and the tree ends up empty.
    EXPECT_EQ(tree.DeleteInstancesOf(model), 2);
    EXPECT_TRUE(tree.IsEmpty());
    EXPECT_EQ(tree.FindModelNode(model), nullptr);
}

TEST(cmModelTree, RoundTripsByteForByte) {
    cmModelTree tree;
    FillTree(tree);
    const QByteArray first = Store(tree);
    const std::unique_ptr<cmModelTree> read = Load(first);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->VerifyReferenceCounts());
    // The two shared instances and the group are the three root children; the textured instance
    // sits inside the group and is not counted here.
    EXPECT_EQ(read->Root().GetChildren().size(), 3u);
    EXPECT_EQ(read->ModelEntries().size(), 2u);
    // Storing the tree that was read must give the same bytes, which shows that reading restores
    // everything the writer puts out, order included.
    EXPECT_EQ(Store(*read), first);
}

TEST(cmModelTree, EveryTruncationAndFlippedByteFailsCleanly) {
    cmModelTree tree;
    FillTree(tree);
    const QByteArray bytes = Store(tree);
    int failures = 0;
    // Starts at an empty input and stays below the full size, so not one of these inputs is
    // complete and each has to throw.
    for (qsizetype size = 0; size < bytes.size(); size += 13) {
        try {
            Load(bytes.left(size));
        } catch (const std::exception&) {
            ++failures;
        }
    }
    // Division rounded up gives the number of lengths tried: for 27 bytes they are 0, 13 and 26,
    // and (27 + 12) / 13 is 3.
    EXPECT_EQ(failures, (bytes.size() + 12) / 13);
    // Damaged bytes either read into some tree or fail with an error: never a crash or a leak.
    for (qsizetype at = 0; at < bytes.size(); at += 11) {
        QByteArray damaged = bytes;
        // XOR with a nonzero value changes the byte whatever it held, so no pass reads undamaged
        // data by accident.
        damaged[at] = char(damaged[at] ^ 0x5A);
        try {
            // A changed byte may sit in a plain value such as a height, so a successful read is
            // acceptable and failures are not counted here. The tree that results is walked once
            // to show that it can be used.
            if (const std::unique_ptr<cmModelTree> read = Load(damaged))
                read->VerifyReferenceCounts();
        } catch (const std::exception&) {
        }
    }
}

TEST(cmModelTree, GroupsNestedDeeperThanATreeMayBeAreRefused) {
    // Two separate limits are met, told apart by their messages. A chain of 150 groups passes the
    // group's own nesting check and is refused by the tree, while 300 trips the group's check
    // first.
    for (const auto& [levels, expected] :
         {std::pair{150, "cmModelTree::Serialize - corrupt tree"},
          std::pair{300, "cmGroupNode::Serialize - groups nested too deep"}}) {
        SCOPED_TRACE(levels);
        cmModelTree tree;
        GUID parent = tree.Root().GetId();
        for (int i = 0; i < levels; ++i) {
            std::unique_ptr<cmObjectNode> group = std::make_unique<cmGroupNode>(QStringLiteral("g"));
            const GUID id = group->GetId();
            // Each group is added under the previous one, giving a single chain. Adding and
            // storing accept this depth; the refusal comes on reading.
            ASSERT_TRUE(tree.AddNode(group, true, &parent));
            parent = id;
        }
        try {
            Load(Store(tree));
            // FAIL returns from the test, so reaching it on the first depth skips the second.
            FAIL() << "a tree this deep was read";
        } catch (const ArchiveError& e) {
            EXPECT_STREQ(e.what(), expected);
        }
    }
}

TEST(cmModelTree, SelectingInAnotherGroupDeselectsTheOthersFirst) {
    cmModelTree tree;
    FillTree(tree);
    CountingMonitor monitor;
    monitor.Attach(&tree);
    cmObjectNode* top = tree.Root().GetChildren().front();
    auto* group = static_cast<cmGroupNode*>(tree.Root().GetChildren().back());
    top->SetSelected(true);
    // This child belongs to the group while the selected instance belongs to the root. The
    // instance must be reported as deselected before the new selection is announced, hence the
    // order of the last two events.
    group->GetChildren().front()->SetSelected(true);
    EXPECT_FALSE(top->IsSelected());
    EXPECT_EQ(monitor.events, (std::vector<std::string>{"selected", "deselected", "selected"}));
}

TEST(cmModelTree, RenderKeepsTheHigherOfTwoMergedInstancesAndNotesWhichWon) {
    cmModelTree tree;
    const GUID low = AddModel(tree, FlatModel(10.0, 10.0, 1.0f));
    const GUID high = AddModel(tree, FlatModel(10.0, 10.0, 3.0f));
    // The higher model is placed first, so its win in the overlap comes from height and not from
    // being drawn last.
    PlaceInstance(tree, high, IdentityMatrix2D());
    PlaceInstance(tree, low, TranslationMatrix2D({5.0, 0.0}));
    cmMeshModel grid(20, 10, 20.0, 10.0);
    z3dColourSetterMap map(20, 10);
    // One cell covers one unit. The high instance spans x 0 to 10 and the low one 5 to 15, so
    // column 2 lies in high alone, 7 in both, 12 in low alone and 17 in neither.
    ASSERT_TRUE(tree.Render(&grid, nullptr, &map, false, nullptr));
    EXPECT_NEAR(grid.At(2, 5), 3.0f, 1e-4);
    // The map holds the position of the instance that set the cell: 0 for the first placed, 1 for
    // the second, and kNone where nothing was rendered.
    EXPECT_EQ(map.At(2, 5), 0);
    EXPECT_NEAR(grid.At(7, 5), 3.0f, 1e-4);
    EXPECT_NEAR(grid.At(12, 5), 1.0f, 1e-4);
    EXPECT_EQ(map.At(12, 5), 1);
    EXPECT_TRUE(IsUnsetHeight(grid.At(17, 5)));
    EXPECT_EQ(map.At(17, 5), z3dColourSetterMap::kNone);
    EXPECT_EQ(tree.FindTopNodeAt({12.0, 5.0}), tree.Root().GetChildren().back());
}

// ---- the manager -------------------------------------------------------------------------------

TEST(TolvaneModelManager, NestedLocksRebuildOnceWhenTheOuterOneEnds) {
    FixedGridHost host;
    TolvaneModelManager manager(&host);
    CountingMonitor monitor;
    monitor.Attach(&manager);
    {
        cmModelUpdateLock outer(&manager, false, false);
        {
            cmModelUpdateLock inner(&manager, false, false);
            // Under a lock an update request returns true without a rebuild being reported; the
            // three requests are merged into one.
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(manager.UpdateCompositeModel(false, false));
            EXPECT_FALSE(inner.Release()) << "the outer lock owns the batch";
        }
        // The inner lock has been destroyed by now, and still nothing has been rebuilt.
        EXPECT_EQ(monitor.rebuilds, 0);
    }
    EXPECT_EQ(monitor.rebuilds, 1);
    { cmModelUpdateLock idle(&manager, false, false); }
    // A lock under which no update was requested ends without a rebuild.
    EXPECT_EQ(monitor.rebuilds, 1);
}

TEST(TolvaneModelManager, TheCompositeKeepsItsModelingPlaneHeightThroughARebuild) {
    FixedGridHost host;
    TolvaneModelManager manager(&host);
    manager.SetModelingPlaneHeight(0.5);
    AddModel(manager, FlatModel(10.0, 10.0, 2.0f));
    PlaceInstance(manager, manager.ModelEntries().front()->GetNode()->GetId(), IdentityMatrix2D());
    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    const rlfDrawableRelief* composite = manager.GetCompositeModel();
    ASSERT_NE(composite, nullptr);
    // The plane height is carried as the composite's origin, while the cell below keeps the
    // model's own 2.0 and is not shifted by 0.5.
    EXPECT_EQ(composite->GetOriginZ(), 0.5f);
    EXPECT_NEAR(composite->At(5, 5), 2.0f, 1e-4) << "the render itself sees Z 0";
    EXPECT_EQ(composite->GetPlaneAmount(), TolvaneModelManager::kModelingPlaneAmount);
}

TEST(TolvaneModelManager, SelectionHighlightsOnlyTheSelectedComponentsCells) {
    FixedGridHost host;
    TolvaneModelManager manager(&host);
    const GUID model = AddModel(manager, FlatModel(10.0, 10.0, 2.0f));
    cmInstanceNode* left = PlaceInstance(manager, model, IdentityMatrix2D());
    PlaceInstance(manager, model, TranslationMatrix2D({50.0, 0.0}));
    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    // No rebuild follows: selecting must by itself mark the map and recolour the texture.
    left->SetSelected(true);
    const z3dColourSetterMap& map = *manager.GetColourMap();
    // Cell (5, 5) is in the left instance, (55, 5) in the right one, which uses the same model,
    // and (90, 40) in neither. The highlight therefore goes by instance and not by model.
    EXPECT_TRUE(map.At(5, 5) & z3dColourSetterMap::kSelectedBit);
    EXPECT_FALSE(map.At(55, 5) & z3dColourSetterMap::kSelectedBit);
    EXPECT_FALSE(map.At(90, 40) & z3dColourSetterMap::kSelectedBit);
    const uint32_t plain = manager.GetDisplayTexture()->GetTexelColour(55, 5);
    EXPECT_EQ(plain, TolvaneModelManager::kDefaultModelColour);
    // (200, 200, 20) half with red 200: (200, 100, 10).
    EXPECT_EQ(manager.GetDisplayTexture()->GetTexelColour(5, 5), 0x000A64C8u);
}

// Selection changes that leave the highlighted components as they were skip the cells; a rebuild
// or a change of the highlighted set shows at once.
TEST(TolvaneModelManager, TheHighlightFollowsRebuildsAndEveryChangeOfTheSelection) {
    FixedGridHost host;
    TolvaneModelManager manager(&host);
    const GUID model = AddModel(manager, FlatModel(10.0, 10.0, 2.0f));
    cmInstanceNode* left = PlaceInstance(manager, model, IdentityMatrix2D());
    cmInstanceNode* right = PlaceInstance(manager, model, TranslationMatrix2D({50.0, 0.0}));
    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    constexpr uint32_t kHighlighted = 0x000A64C8u;
    // Fetches the texture on every call, so no pointer to it is held across a rebuild.
    const auto texel = [&manager](int i, int j) { return manager.GetDisplayTexture()->GetTexelColour(i, j); };
    left->SetSelected(true);
    // Selecting again leaves the highlighted set unchanged; a second blend over the first would
    // give a different colour from the one expected.
    left->SetSelected(true);
    EXPECT_EQ(texel(5, 5), kHighlighted);
    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    EXPECT_EQ(texel(5, 5), kHighlighted) << "a rebuild keeps the selected component highlighted";
    EXPECT_EQ(texel(55, 5), TolvaneModelManager::kDefaultModelColour);
    right->SetSelected(true);
    EXPECT_EQ(texel(55, 5), kHighlighted);
    left->SetSelected(false);
    EXPECT_EQ(texel(5, 5), TolvaneModelManager::kDefaultModelColour);
    right->SetSelected(false);
    right->SetSelected(false);
    EXPECT_EQ(texel(55, 5), TolvaneModelManager::kDefaultModelColour);
    // The new colour is taken up by the rebuild that follows. Both instances are deselected at
    // this point, so the texel shows it unblended.
    manager.SetModelColour(0x00102030u);
    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    EXPECT_EQ(texel(5, 5), 0x00102030u) << "nothing selected, the new colour shows";
    left->SetSelected(true);
    EXPECT_NE(texel(5, 5), 0x00102030u);
}

TEST(cmObjectNode, ThePreviewPictureCoversWhereTheComponentShowsWithABorder) {
    FixedGridHost host;
    TolvaneModelManager manager(&host);
    const GUID model = AddModel(manager, FlatModel(10.0, 10.0, 2.0f));
    cmInstanceNode* flat = PlaceInstance(manager, model, TranslationMatrix2D({20.0, 30.0}));
    geBox2 box;
    std::unique_ptr<cmIndexedImage> picture = flat->RenderPreview(10000, 3, box);
    // The component is 10 by 10, so 10,000 pixels make a 100 by 100 picture, and the border of 3
    // on both sides gives 106.
    ASSERT_NE(picture, nullptr);
    // About 10,000 pixels inside, three more on every side.
    EXPECT_NEAR(picture->width, 106, 1);
    EXPECT_NEAR(picture->height, 106, 1);
    // The box includes the border: about 10.6 units over 106 pixels is 0.1 per pixel, which puts
    // its lower left near (19.7, 29.7).
    const double cell = box.XLength() / picture->width;
    EXPECT_NEAR(box.min.x, 20.0 - 3 * cell, 1e-6);
    EXPECT_NEAR(box.min.y, 30.0 - 3 * cell, 1e-6);
    EXPECT_EQ(picture->At(0, 0), 0) << "the border is transparent";
    EXPECT_EQ(picture->At(50, 50), 100) << "a flat component takes index 100";
    EXPECT_EQ(picture->transparentIndex, 0);
    EXPECT_EQ(picture->palette[0].green, 255);
    EXPECT_EQ(picture->palette[0].red + picture->palette[0].blue, 0);
    EXPECT_EQ(picture->palette[200].red, 200) << "grey";

    // A tilt spreads the heights over indices 5 to 250; row 0 is the lowest Y.
    ASSERT_TRUE(flat->SetTilt({20.0, 30.0}, {20.0, 40.0}, 30.0));
    flat->SetTiltEnabled(true);
    picture = flat->RenderPreview(10000, 3, box);
    ASSERT_NE(picture, nullptr);
    // Border rows are 0 to 2, so row 4 is the second row of the component, 1.5% of the way up:
    // about 5 + 0.015 * 245, or 9. The row checked next mirrors it at the top, at about 246.
    EXPECT_LT(picture->At(50, 4), 15);
    EXPECT_GT(picture->At(50, picture->height - 5), 240);

    flat->SetVisible(false);
    EXPECT_EQ(flat->RenderPreview(10000, 3, box), nullptr) << "a hidden component shows nothing";
}

// The working model's 2D preview follows the edit grid at each rebuild only while its switch is on.
class PreviewSwitchHost : public FixedGridHost {
public:
    // Reads the field on every call, so a test can flip the switch between two rebuilds of the
    // same manager.
    bool IsWorkingModelPreviewShown() override { return shown; }
    bool shown = false;
};

TEST(TolvaneModelManager, TheWorkingModelPreviewShowsTheEditGridWhileItsSwitchIsOn) {
    PreviewSwitchHost host;
    TolvaneModelManager manager(&host);
    ASSERT_TRUE(manager.CreateWorkingModel(false, false));
    // The pointer is kept through the rebuilds below and compared at the end, so a rebuild has to
    // redraw this bitmap and not replace it.
    gxCadBitmap* preview = manager.GetWorkingModelPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetSourceFile(), QStringLiteral("Working Model Preview"));
    EXPECT_EQ(preview->GetBrightness(), gxCadBitmap::kDefaultBrightness);
    EXPECT_EQ(preview->GetImageWidth(), 100);
    EXPECT_EQ(preview->GetImageHeight(), 50);
    // The frame: lower left at the grid origin, the grid's extent less one average cell.
    const geBox2 frame = preview->GetBoundingBox();
    EXPECT_NEAR(frame.min.x, 0.0, 1e-9);
    EXPECT_NEAR(frame.max.x, manager.GetEditGrid()->GetWidth() - manager.GetEditGrid()->GetAverageCellSize(),
                1e-4);
    const gxRgbQuad undefined = preview->GetSavedPalette()[0];
    EXPECT_EQ(undefined.green, 255);
    EXPECT_EQ(undefined.red + undefined.blue, 0) << "undefined cells show pure green";

    // Picture rows run top first: cell (3, 2) is pixel (3, 47).
    manager.GetEditGrid()->SetHeight(3, 2, 4.0f);
    // Off has to come first. Once a rebuild with the switch on has drawn the pixel, it would be
    // nonzero already and a later pass with the switch off would prove nothing.
    for (bool shown : {false, true}) {
        host.shown = shown;
        ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
        EXPECT_EQ(preview->GetImage()->GetPixel(3, 47) != 0, shown) << "switch " << shown;
        // The neighbouring cell was given no height, so it stays at the undefined index in both
        // passes.
        EXPECT_EQ(preview->GetImage()->GetPixel(4, 47), 0);
    }
    EXPECT_EQ(manager.GetWorkingModelPreview(), preview) << "kept while the grid is";
}

TEST(TolvaneModelManager, ActivatingAndDeactivatingAnUnchangedComponentChangesNothing) {
    FixedGridHost host;
    TolvaneModelManager manager(&host);
    const GUID model = AddModel(manager, FlatModel(10.0, 10.0, 2.0f));
    cmInstanceNode* instance = PlaceInstance(manager, model, ScalingMatrix2D({2.0, 2.0}));
    instance->SetBaseHeight(1.0f);
    // The stored value is compared exactly after the round trip, whereas the base height read
    // through the getter is allowed a small tolerance.
    const float storedBase = instance->GetStoredBaseHeight();
    const GUID id = instance->GetId();
    manager.UpdateRootBounds();
    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    // A digest of the whole mesh stands for the composite, so a change in one cell during
    // activation or deactivation would show.
    const QString before = QString::fromLatin1(utMD5().DigestMesh(*manager.GetCompositeModel()));

    ASSERT_TRUE(manager.ActivateComponent(id, true));
    cmActiveComponentNode* active = manager.GetActiveComponentNode();
    ASSERT_NE(active, nullptr);
    EXPECT_FALSE(active->HasChanged());
    // Activating the component that is already active succeeds and keeps the same node, so
    // pointers to it stay valid.
    EXPECT_TRUE(manager.ActivateComponent(id, true)) << "the active one again";
    EXPECT_EQ(manager.GetActiveComponentNode(), active);
    EXPECT_EQ(QString::fromLatin1(utMD5().DigestMesh(*manager.GetCompositeModel())), before);
    ASSERT_TRUE(manager.DeactivateComponent(false, true));
    EXPECT_EQ(manager.GetActiveComponentNode(), nullptr);
    // The component is looked up again by id, which survives the exchange of nodes; the earlier
    // instance pointer is not used after activation.
    const cmObjectNode* back = manager.FindNode(id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetStoredBaseHeight(), storedBase);
    EXPECT_NEAR(back->GetBaseHeight(), 1.0f, 1e-5);
    EXPECT_EQ(QString::fromLatin1(utMD5().DigestMesh(*manager.GetCompositeModel())), before);
}

TEST(TolvaneModelManager, AnActiveComponentHasChangedOnceItsGridDoes) {
    FixedGridHost host;
    TolvaneModelManager manager(&host);
    const GUID model = AddModel(manager, FlatModel(10.0, 10.0, 2.0f));
    const GUID id = PlaceInstance(manager, model, IdentityMatrix2D())->GetId();
    ASSERT_TRUE(manager.ActivateComponent(id, true));
    cmActiveComponentNode* active = manager.GetActiveComponentNode();
    EXPECT_FALSE(active->HasChanged());
    EXPECT_NEAR(manager.GetEditGrid()->At(5, 5), 2.0f, 1e-4) << "the bake";
    // One edited cell, raised from the baked 2.0 to 3.0, is enough for the component to count as
    // changed.
    manager.GetEditGrid()->SetHeight(5, 5, 3.0f);
    EXPECT_TRUE(active->HasChanged());
    // With these arguments the changed component is not put back. The node has to stay alive,
    // since it is used again just below.
    EXPECT_FALSE(manager.DeactivateComponent(true, false));
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    // An active component refuses to be stored, and the archive reports this by throwing.
    EXPECT_THROW(ar.WriteObject(active), ArchiveError);
}

TEST(TolvaneModelManager, RenderingTheCompositeTakesTheMarkedComponentsOnlyAndTimesItself) {
    class TimedHost : public FixedGridHost {
    public:
        bool ShowTimingInfo() override { return true; }
    } host;
    TolvaneModelManager manager(&host);
    const GUID model = AddModel(manager, FlatModel(10.0, 10.0, 2.0f));
    cmInstanceNode* marked = PlaceInstance(manager, model, IdentityMatrix2D());
    PlaceInstance(manager, model, TranslationMatrix2D({50.0, 0.0}));
    // Marking is separate from selecting. The second instance is left unmarked, so its cells in
    // the working model must stay unset.
    marked->SetMarked(true);
    ASSERT_TRUE(manager.RenderCompositeModel());
    const rlfDrawableRelief& working = *manager.GetWorkingModelDrawableIfAny();
    EXPECT_NEAR(working.At(5, 5), 2.0f, 1e-4);
    EXPECT_TRUE(IsUnsetHeight(working.At(55, 5))) << "not marked";
    ASSERT_TRUE(host.sink.Has("RenderTime"));
    // Just the start of the text is compared, as the time after it differs from run to run.
    EXPECT_TRUE(host.sink.Texts().back().startsWith(QStringLiteral("Render Composite Model Time taken = ")));
    manager.ClearWorkingModel();
    // The reference taken earlier is read again here, so clearing has to empty the working model
    // in place and not delete it.
    EXPECT_TRUE(working.IsEmpty());
}

TEST(TolvaneModelManager, RoundTripsWithItsModelsByteForByte) {
    FixedGridHost host;
    TolvaneModelManager manager(&host);
    FillTree(manager);
    manager.SetTextureName(QStringLiteral("Walnut"));
    // The composite and the working model are both present before storing, so the manager read
    // back can be checked for each of them.
    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    ASSERT_NE(manager.GetWorkingModelDrawable(), nullptr);
    QByteArray first;
    {
        // The inner scope ends the archive before its bytes are read back or compared.
        Archive ar(first, Archive::Mode::Store);
        ar.WriteObject(&manager);
    }
    Archive in(first, Archive::Mode::Load);
    std::unique_ptr<TolvaneModelManager> read(in.ReadObject<TolvaneModelManager>());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->VerifyReferenceCounts());
    ASSERT_NE(read->GetCompositeModel(), nullptr);
    ASSERT_NE(read->GetEditGrid(), nullptr);
    QByteArray second;
    {
        Archive ar(second, Archive::Mode::Store);
        ar.WriteObject(read.get());
    }
    // Finds the first differing position for the failure message. When the arrays match, the loop
    // runs to the end and the position equals the size.
    qsizetype at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at])
        ++at;
    EXPECT_EQ(second, first) << "first difference at " << at << " of " << first.size();
}

} // namespace cmModelTreeTest
