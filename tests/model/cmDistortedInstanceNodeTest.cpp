/*
 * Exercises a component instance whose surface is bent by an envelope and resampled into a grid of
 * its own. The tests place a model and an instance in a tree, derive a distorted node from the
 * instance, change its envelope, visibility, mode or stored bytes, and then mostly judge it by the
 * height it gives at chosen points. The later tests come in from the editing side: an envelope set
 * on a distorter has to reach the node through its preview, and an undo state has to swap
 * envelopes on a distorter held by a document.
 */
#include "cmComponentFixtures.h"

#include "cad/CadTestSupport.h"
#include "cad/gxCadContour.h"
#include "cad/gxEnvelopeDistorter.h"
#include "geometry/zdContour.h"
#include "geometry/zdEnvelopeDistorter.h"
#include "model/cmDistortedInstanceNode.h"
#include "model/umComponentStates.h"
#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace cmDistortedInstanceNodeTest {

using namespace cmComponentFixtures;

namespace {
// Puts a distorted form of the instance into the tree (so that it can be rebuilt) and returns it.
cmDistortedInstanceNode* Distort(cmModelTree& tree, const cmInstanceNode& instance, double resolution = 0.1) {
    auto made = std::make_unique<cmDistortedInstanceNode>(instance, resolution);
    // AddNode takes the node over through the owning pointer, so the raw one is kept for the
    // caller. It is valid only as long as the tree keeps the node.
    auto* node = made.get();
    std::unique_ptr<cmObjectNode> owned = std::move(made);
    EXPECT_TRUE(tree.AddNode(owned, true, nullptr));
    node->UpdateBounds();
    return node;
}

float HeightAt(const cmDistortedInstanceNode& node, double x, double y) {
    // Starting from kCmNoHeight puts nothing beneath the node, so the result is the node's own
    // contribution, or unset where it has none.
    return node.CombineHeightAt({x, y}, kCmNoHeight, nullptr, false, false, nullptr);
}

geBox2 Scaled(const geBox2& box, double factor) {
    // The min corner stays put, so a point at distance d from it along an axis ends up at factor
    // times d.
    return geBox2(box.min, gePoint2(box.min.x + factor * box.XLength(), box.min.y + factor * box.YLength()));
}
} // namespace

TEST(cmDistortedInstanceNode, TheEnvelopeScalesHeightsWithItsMeanLinearScale) {
    struct Case {
        double stretch;
        float height;
    };
    for (const Case& c : {Case{1.0, 2.0f}, Case{2.0, 4.0f}}) {
        SCOPED_TRACE(c.stretch);
        cmModelTree tree;
        const GUID model = AddModel(tree, FlatModel(10.0, 10.0, 2.0f));
        cmInstanceNode* instance = PlaceInstance(tree, model, IdentityMatrix2D());
        cmDistortedInstanceNode* node = Distort(tree, *instance);
        ASSERT_FALSE(node->IsInvalid());
        const geBox2 start = node->GetEnvelope()->GetBoundaryBox();
        ASSERT_TRUE(node->SetEnvelope(zdEnvelopeDistorter(Scaled(start, c.stretch))));
        // The probe moves with the envelope: 4 mm from the min corner becomes 8 mm at stretch 2,
        // which is still the same spot of the model. Both axes double, so the mean linear scale is
        // 2 and the height goes from 2 to 4.
        const double x = start.min.x + c.stretch * 4.0, y = start.min.y + c.stretch * 4.0;
        EXPECT_NEAR(HeightAt(*node, x, y), c.height, 1e-3);
        EXPECT_EQ(node->GetEnvelope()->GetBoundaryBox().XLength(), c.stretch * start.XLength());
    }
}

// An envelope left as it was keeps the surface where the component stands: a slope rising along
// both axes reads its own heights through the node, where rasterising half a cell off moved it by
// half the resolution along each.
TEST(cmDistortedInstanceNode, AnUntouchedEnvelopeKeepsTheSurfaceWhereItStands) {
    // On this slope a shift of half a cell along both axes would change a height by 0.25 + 2 *
    // 0.25 = 0.75 at resolution 0.5 and by 0.375 at 0.25, far outside the tolerance.
    for (const double resolution : {0.5, 0.25}) {
        SCOPED_TRACE(resolution);
        cmModelTree tree;
        // 20 x 20 samples 0.5 apart, at height x + 2y.
        std::unique_ptr<cmModelNode> model = FlatModel(10.0, 10.0, 0.0f, 20);
        cmMeshModel& grid = *model->GetModel();
        for (int j = 0; j < 20; ++j)
            for (int i = 0; i < 20; ++i)
                grid.SetHeight(i, j, float(0.5 * i + 1.0 * j));
        const GUID id = AddModel(tree, std::move(model));
        const cmDistortedInstanceNode* node =
            Distort(tree, *PlaceInstance(tree, id, IdentityMatrix2D()), resolution);
        ASSERT_NE(node->GetDistortedGrid(), nullptr);
        // The samples lie on a plane, so interpolating between them loses nothing. The point (4.5,
        // 7.25) falls halfway between two sample rows and must read 4.5 + 14.5 = 19.
        for (const gePoint2 p : {gePoint2(2.0, 3.0), gePoint2(4.5, 7.25), gePoint2(7.75, 1.5)})
            EXPECT_NEAR(HeightAt(*node, p.x, p.y), p.x + 2.0 * p.y, 1e-3) << p.x << ", " << p.y;
    }
}

TEST(cmDistortedInstanceNode, ACellWithAnUndefinedCornerGivesAtMostTheTriangleWithoutIt) {
    // One 5 x 5 cell: P0 (0, 0), P1 (5, 0), P2 (5, 5), P3 (0, 5).  (4, 1) lies in P0 P1 P2 only,
    // (1, 4) in P0 P2 P3 only.
    struct Case {
        int undefinedCorner; // -1: none
        bool below, above;
    };
    const int corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // P1 and P3 belong to one triangle each, so losing either leaves the other triangle's probe
    // defined. P0 and P2 are the ends of the shared diagonal, so losing either one undefines both
    // probes.
    for (const Case& c : {Case{-1, true, true}, Case{3, true, false}, Case{1, false, true},
                          Case{2, false, false}, Case{0, false, false}}) {
        SCOPED_TRACE(c.undefinedCorner);
        cmModelTree tree;
        auto grid = std::make_unique<cmMeshModel>(2, 2, 10.0, 10.0);
        grid->FillHeights(1.0f);
        if (c.undefinedCorner >= 0)
            grid->SetHeight(corner[c.undefinedCorner][0], corner[c.undefinedCorner][1], kCmNoHeight);
        const GUID model =
            AddModel(tree, std::make_unique<cmModelNode>(std::move(grid), kCmMerge, QStringLiteral("cell")));
        cmInstanceNode* instance = PlaceInstance(tree, model, IdentityMatrix2D());
        const cmDistortedInstanceNode* node = Distort(tree, *instance, 0.5);
        ASSERT_NE(node->GetDistortedGrid(), nullptr);
        EXPECT_EQ(!IsUnsetHeight(HeightAt(*node, 4.0, 1.0)), c.below);
        EXPECT_EQ(!IsUnsetHeight(HeightAt(*node, 1.0, 4.0)), c.above);
    }
}

TEST(cmDistortedInstanceNode, AHiddenNodeAddsNothingEvenWhenHiddenNodesAreAskedFor) {
    cmModelTree tree;
    const GUID model = AddModel(tree, FlatModel(10.0, 10.0, 2.0f));
    cmDistortedInstanceNode* node = Distort(tree, *PlaceInstance(tree, model, IdentityMatrix2D()));
    EXPECT_NEAR(HeightAt(*node, 5.0, 5.0), 2.0f, 1e-4);
    node->SetVisible(false);
    // The first flag asks for hidden nodes, yet the height passed in, 0.5, must come back exactly
    // as it was.
    EXPECT_EQ(node->CombineHeightAt({5.0, 5.0}, 0.5f, nullptr, true, false, nullptr), 0.5f);
}

TEST(cmDistortedInstanceNode, ACloneAndAStoredCopyKeepTheEnvelopeModeAndHeights) {
    cmModelTree tree;
    const GUID model = AddModel(tree, FlatModel(10.0, 10.0, 2.0f));
    cmDistortedInstanceNode* node = Distort(tree, *PlaceInstance(tree, model, IdentityMatrix2D()));
    node->SetCombineMode(kCmSubtract);
    std::unique_ptr<cmObjectNode> clone = node->Clone();
    auto* copy = dynamic_cast<cmDistortedInstanceNode*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCombineMode(), kCmSubtract);
    EXPECT_FALSE(copy->GetEnvelope()->DiffersFrom(node->GetEnvelope()));
    // The clone is never added to the tree, but it still counts as a user of the model.
    EXPECT_EQ(tree.FindModelEntry(model)->GetCount(), 3) << "instance, node and clone";

    QByteArray bytes;
    {
        Archive ar(bytes, Archive::Mode::Store);
        ar.WriteObject(node);
    }
    Archive in(bytes, Archive::Mode::Load);
    std::unique_ptr<cmDistortedInstanceNode> read(in.ReadObject<cmDistortedInstanceNode>());
    ASSERT_NE(read, nullptr);
    // The loaded node is not put into a tree and no rebuild is asked for, so the grid has to be
    // there as soon as the load is done.
    ASSERT_NE(read->GetDistortedGrid(), nullptr);
    EXPECT_FALSE(read->GetEnvelope()->DiffersFrom(node->GetEnvelope()));
    // With no height beneath it, the subtraction starts from 0, which gives 0 - 2 = -2.
    EXPECT_NEAR(read->CombineHeightAt({5.0, 5.0}, kCmNoHeight, nullptr, false, false, nullptr), -2.0f, 1e-4)
        << "subtracted from nothing";
}

// A stored node whose resolution makes its grid's side count pass an int (a tiny, a negative or no
// number) builds no grid, where the count's cast was undefined.
TEST(cmDistortedInstanceNode, AStoredResolutionGivingNoCountableGridBuildsNone) {
    // A side of a few millimetres divided by 1e-300 is beyond 1e300, where an int ends at
    // 2147483647. The negative value is as far out on the other side, and NaN fails every ordered
    // comparison with a limit.
    for (const double resolution : {1e-300, -1e-300, std::nan("")}) {
        SCOPED_TRACE(resolution);
        cmModelTree tree;
        const GUID model = AddModel(tree, FlatModel(10.0, 10.0, 2.0f));
        cmDistortedInstanceNode* node = Distort(tree, *PlaceInstance(tree, model, IdentityMatrix2D()));
        QByteArray bytes;
        {
            Archive ar(bytes, Archive::Mode::Store);
            ar.WriteObject(node);
        }
        // The resolution is found in the stream by its bit pattern, so this value must equal the
        // default that Distort passes. Eight bytes replace eight, which leaves the rest of the
        // stream where it was.
        const double stored = 0.1;
        const qsizetype at = bytes.indexOf(QByteArray(reinterpret_cast<const char*>(&stored), sizeof stored));
        ASSERT_GE(at, 0);
        std::memcpy(bytes.data() + at, &resolution, sizeof resolution);
        Archive in(bytes, Archive::Mode::Load);
        std::unique_ptr<cmObjectNode> read(in.ReadObject<cmDistortedInstanceNode>());
        ASSERT_NE(read, nullptr);
        // Taken before AddNode, which takes the node out of the owning pointer. The node joins the
        // tree before the rebuild, so that the refusal comes from the resolution and not from a
        // missing tree.
        auto* distorted = static_cast<cmDistortedInstanceNode*>(read.get());
        ASSERT_TRUE(tree.AddNode(read, true, nullptr));
        EXPECT_FALSE(distorted->RebuildDistortedGrid());
        EXPECT_EQ(distorted->GetDistortedGrid(), nullptr);
    }
}

} // namespace cmDistortedInstanceNodeTest

namespace cmDistortedInstanceNodeTest {

TEST(cmDistortedInstanceNode, TheComponentDistortersEnvelopeEditsReachTheNode) {
    cmModelTree tree;
    const GUID model = AddModel(tree, FlatModel(10.0, 10.0, 2.0f));
    cmDistortedInstanceNode* node = Distort(tree, *PlaceInstance(tree, model, IdentityMatrix2D()), 0.25);
    const geBox2 start = node->GetEnvelope()->GetBoundaryBox();
    auto outline = [](const geBox2& box) {
        auto c = std::make_unique<zdContour>(-1, 0.001);
        c->AppendPoint(box.min.x, box.min.y);
        c->LineTo(box.max.x, box.min.y);
        c->LineTo(box.max.x, box.max.y);
        c->LineTo(box.min.x, box.max.y);
        c->LineTo(box.min.x, box.min.y);
        return c;
    };
    auto preview =
        std::make_unique<gxDistortableComponentPreview>(std::make_unique<gxCadContour>(outline(start)));
    // The preview is about to be moved into the distorter, so its address is kept for SetTarget.
    // The node has to be the target before SetEnvelope runs, or the edit would have nowhere to go.
    gxDistortableComponentPreview* content = preview.get();
    gxComponentEnvelopeDistorter distorter;
    ASSERT_TRUE(distorter.SetDistortable(std::move(preview)));
    content->SetTarget(node);
    // The indices name the four corners in the order the outline draws them; its fifth point only
    // closes the contour.
    ASSERT_TRUE(distorter.SetEnvelope(*outline(Scaled(start, 2.0)), {0, 1, 2, 3}));
    EXPECT_EQ(node->GetEnvelope()->GetBoundaryBox().XLength(), 2.0 * start.XLength());
    // In the doubled envelope, 8 mm from the min corner is 4 mm into the model, where the height
    // of 2 has become 4.
    EXPECT_NEAR(HeightAt(*node, start.min.x + 8.0, start.min.y + 8.0), 4.0f, 1e-3);
}

} // namespace cmDistortedInstanceNodeTest

namespace cmDistortedInstanceNodeTest {

TEST(umModelEnvelopeEditState, UndoAndRedoSwapTheEnvelopeBackAndForth) {
    auto square = [](double side) {
        auto c = std::make_unique<zdContour>(-1, 0.001);
        c->AppendPoint(0.0, 0.0);
        c->LineTo(side, 0.0);
        c->LineTo(side, side);
        c->LineTo(0.0, side);
        c->LineTo(0.0, 0.0);
        return c;
    };
    cadtest::TestDocument document;
    auto made = std::make_unique<gxComponentEnvelopeDistorter>();
    ASSERT_TRUE(made->SetDistortable(
        std::make_unique<gxDistortableComponentPreview>(std::make_unique<gxCadContour>(square(10.0)))));
    gxComponentEnvelopeDistorter* distorter = made.get();
    ASSERT_TRUE(document.manager.GetActiveLayer()->AddObject(made.release(), true));
    // The state must be made before the edit, while the distorter still has the 10 mm envelope
    // that the first undo brings back.
    umModelEnvelopeEditState state(*distorter);
    ASSERT_TRUE(distorter->SetEnvelope(*square(20.0), {0, 1, 2, 3}));
    auto width = [&] {
        gxEnvelopeCorners corners{};
        return distorter->GetEnvelope(corners)->BoundingBox2D().XLength();
    };
    // The first undo brings back 10 and has to keep 20 for the redo. The last undo shows that the
    // redo kept 10 in its turn, so one state serves repeated swaps.
    for (const double expected : {10.0, 20.0, 10.0}) {
        ASSERT_TRUE(expected == 20.0 ? state.Redo(&document) : state.Undo(&document));
        EXPECT_NEAR(width(), expected, 1e-9);
    }
    EXPECT_FALSE(state.Undo(nullptr));
}

} // namespace cmDistortedInstanceNodeTest
