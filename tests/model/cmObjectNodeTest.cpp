/*
 * Builds small component nodes and trees in memory and checks the heights, colours, angles and
 * textures they give back. Plain nodes test tilt, fade, scaling, copying and the stored record by
 * themselves. Instances and groups need a cmModelTree that holds their model, and their heights
 * are asked for between BeginEvaluation and EndEvaluation on the root. Expected values are worked
 * out by hand from flat models, so one height stands for the whole model.
 */
#include "cmComponentFixtures.h"

#include "model/cmGroupNode.h"
#include "model/cmModelNode.h"
#include "model/cmModelTree.h"
#include "model/z3dTextureImage.h"
#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace cmObjectNodeTest {

using namespace cmComponentFixtures;

namespace {
// The colour offered and the colour already there differ, so a test can tell whether CombineHeight
// wrote its output.
constexpr uint32_t kGreen = 0x0000FF00;
constexpr uint32_t kBelow = 0x00112233;

// A row gives the height already there, the mode, the height wanted after a value of 2 is
// combined, and whether the new colour must replace the old one.
struct CombineCase {
    const char* name;
    float current;
    int mode;
    float expected;
    bool colours;
};
} // namespace

// kCmNoHeight marks a point with no height yet. Add and subtract then start from zero, so
// subtracting 2 gives -2. Multiply leaves the point empty, and merge takes the value. In the
// multiply rows the colour stays as it was even though 5 becomes 10.
TEST(cmObjectNode, CombineHeightFollowsEachModeAndColoursOnlyWhatItTakes) {
    const float none = kCmNoHeight;
    const CombineCase cases[] = {
        {"add", 5.0f, kCmAdd, 7.0f, true},
        {"subtract", 5.0f, kCmSubtract, 3.0f, true},
        {"merge keeps the higher current", 5.0f, kCmMerge, 5.0f, false},
        {"low takes the lower value", 5.0f, kCmLow, 2.0f, true},
        {"multiply", 5.0f, kCmMultiply, 10.0f, false},
        {"add onto nothing", none, kCmAdd, 2.0f, true},
        {"subtract from nothing", none, kCmSubtract, -2.0f, true},
        {"multiply nothing", none, kCmMultiply, none, false},
        {"merge onto nothing", none, kCmMerge, 2.0f, true},
    };
    for (const CombineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each row, since a colour written by the row before would hide a missing write.
        uint32_t colour = kBelow;
        EXPECT_EQ(CombineHeight(c.current, 2.0f, c.mode, 1.0f, 0.0f, kGreen, &colour), c.expected);
        EXPECT_EQ(colour, c.colours ? kGreen : kBelow);
    }
    uint32_t colour = kBelow;
    // A value without height leaves the current 5 alone and must not write the colour either; the
    // check after the next call covers both.
    EXPECT_EQ(CombineHeight(5.0f, none, kCmAdd, 1.0f, 0.0f, kGreen, &colour), 5.0f);
    // kCmNoColour lets the height change from 5 to 7 while the colour below shows through.
    EXPECT_EQ(CombineHeight(5.0f, 2.0f, kCmAdd, 1.0f, 0.0f, kCmNoColour, &colour), 7.0f);
    EXPECT_EQ(colour, kBelow);
    // The value is scaled first and the base is added after: 1 + (2 * 1.5 + 0.5) = 4.5. A null
    // colour pointer is allowed when the caller wants the height alone.
    EXPECT_EQ(CombineHeight(1.0f, 2.0f, kCmAdd, 1.5f, 0.5f, kGreen, nullptr), 4.5f);
}

TEST(cmObjectNode, AModelTakesATextureFileOnceAndKeepsNoneItCannotRead) {
    // Counts calls of the reader, which is how the test sees whether a texture was read again or
    // reused.
    int reads = 0;
    const z3dTextureReader read = [&reads](const QString& path) -> std::unique_ptr<z3dTextureImage> {
        ++reads;
        // A null image is the reader's way of saying that the file could not be read.
        if (!path.endsWith(QStringLiteral(".png")))
            return nullptr;
        auto image = std::make_unique<z3dTextureImage>(40, 40);
        image->Fill(0x00336699);
        return image;
    };
    std::unique_ptr<cmModelNode> model = cmComponentFixtures::FlatModel(20.0, 10.0, 1.0f);
    ASSERT_TRUE(model->SetTexture(QStringLiteral("/t/oak.png"), QStringLiteral("Oak"), read));
    ASSERT_TRUE(model->HasTexture());
    EXPECT_EQ(model->GetTextureName(), QStringLiteral("Oak"));
    EXPECT_EQ(model->GetTexture()->GetGridNX(), model->GetModel()->GetNX()) << "sized to the grid";
    // The same path in other letter case counts as the same file, so the count stays at 1.
    EXPECT_TRUE(model->SetTexture(QStringLiteral("/T/OAK.PNG"), QStringLiteral("Oak"), read));
    EXPECT_EQ(reads, 1);
    // A failed read also drops the texture the model had before, so the model does not go on
    // showing Oak under a request for Ash.
    EXPECT_FALSE(model->SetTexture(QStringLiteral("/t/ash.bmp"), QStringLiteral("Ash"), read));
    EXPECT_FALSE(model->HasTexture());
}

TEST(cmObjectNode, TiltRisesBySineOfTheAngleAlongItsDirectionAndIsClampedAt80Degrees) {
    cmObjectNode node;
    // The second point gives the direction. The rise is the distance along it times the sine: 10 *
    // sin 30 = 5, where the tangent would give 5.77.
    ASSERT_TRUE(node.SetTilt({0.0, 0.0}, {10.0, 0.0}, 30.0));
    node.SetTiltEnabled(true);
    // Moving across the direction must not change the rise, so several y values share the same
    // expected heights.
    for (const double y : {-3.0, 0.0, 7.0}) {
        for (const auto& [x, rise] : {std::pair{0.0, 0.0}, {10.0, 5.0}}) {
            float h = 0.0f, base = 0.0f;
            node.ApplyFadeAndTilt(h, base, {x, y});
            EXPECT_NEAR(h, rise, 1e-5) << x << ", " << y;
        }
    }
    // An angle over the limit is accepted and stored as 80, while coincident points give no
    // direction and are refused with the old angle kept.
    ASSERT_TRUE(node.SetTilt({0.0, 0.0}, {10.0, 0.0}, 95.0));
    EXPECT_EQ(node.GetTiltAngle(), 80.0);
    EXPECT_FALSE(node.SetTilt({0.0, 0.0}, {0.0, 0.000001}, 30.0)) << "coincident points";
    EXPECT_EQ(node.GetTiltAngle(), 80.0);
}

TEST(cmObjectNode, FadeFallsLinearlyFromTheFirstPointAndIsClampedToZeroAndOne) {
    cmObjectNode node;
    // The factor is 1 at the first point and 0.5 at the second, and the same slope runs on past
    // it: 1 - 0.05 * x. At x = 30 that would be -0.5, held at 0, and at x = -5 it would be 1.25,
    // held at 1.
    ASSERT_TRUE(node.SetFade(0.0, 0.0, 10.0, 0.0, 0.5));
    node.SetFadeEnabled(true);
    const std::pair<double, float> expected[] = {{-5.0, 1.0f},  {0.0, 1.0f},  {5.0, 0.75f}, {10.0, 0.5f},
                                                 {15.0, 0.25f}, {20.0, 0.0f}, {30.0, 0.0f}};
    for (const auto& [x, factor] : expected) {
        // Height and base shrink by the same factor; the y of 3 lies off the line and must have no
        // effect.
        float h = 4.0f, base = 2.0f;
        node.ApplyFadeAndTilt(h, base, {x, 3.0});
        EXPECT_NEAR(h, 4.0f * factor, 1e-5) << x;
        EXPECT_NEAR(base, 2.0f * factor, 1e-5) << x;
    }
}

TEST(cmObjectNode, InstanceScalesTheModelByItsXYScaleHeightScaleAndBase) {
    cmModelTree tree;
    const GUID model = AddModel(tree, FlatModel(10.0, 10.0, 2.0f));
    // XY scale also multiplies heights: 2 * 2 * 1.5 = 6 from the model, plus the stored base 0.5 *
    // 2 = 1, gives the 7 expected below.
    cmInstanceNode* instance = PlaceInstance(tree, model, ScalingMatrix2D({2.0, 2.0}));
    instance->SetHeightScale(1.5f);
    instance->SetStoredBaseHeight(0.5f);
    EXPECT_NEAR(instance->GetXYScale(), 2.0f, 1e-4) << "0.7071 probes the scale, so 1.99998";
    // An instance answers with its height only between these two calls; the last check repeats the
    // query afterwards and gets the current height back unchanged.
    tree.Root().BeginEvaluation();
    const float h = instance->CombineHeightAt({5.0, 5.0}, kCmNoHeight, nullptr, false, false, nullptr);
    const float outside = instance->CombineHeightAt({25.0, 5.0}, 1.0f, nullptr, false, false, nullptr);
    tree.Root().EndEvaluation();
    EXPECT_NEAR(h, 7.0f, 1e-3);
    EXPECT_EQ(outside, 1.0f);
    EXPECT_EQ(instance->CombineHeightAt({5.0, 5.0}, 1.0f, nullptr, false, false, nullptr), 1.0f)
        << "an instance outside an evaluation gives nothing";
}

TEST(cmObjectNode, ScalingANodeScalesItsBaseAndTiltAngle) {
    cmObjectNode node;
    node.SetBaseHeight(1.0f);
    ASSERT_TRUE(node.SetTilt({0.0, 0.0}, {10.0, 0.0}, 20.0));
    node.SetTransform(ScalingMatrix2D({2.0, 2.0}), false);
    EXPECT_NEAR(node.GetBaseHeight(), 2.0f, 1e-4);
    // The angle itself is multiplied, 20 * 2 = 40, not its sine. The larger scale below takes it
    // past 80, where it is held.
    EXPECT_NEAR(node.GetTiltAngle(), 40.0, 1e-3);
    node.SetTransform(ScalingMatrix2D({6.0, 6.0}), false);
    EXPECT_EQ(node.GetTiltAngle(), 80.0);
}

TEST(cmObjectNode, AGroupInSubtractModeSubtractsTheSumOfItsChildren) {
    cmModelTree tree;
    const GUID model = AddModel(tree, FlatModel(10.0, 10.0, 2.0f));
    std::unique_ptr<cmObjectNode> group = std::make_unique<cmGroupNode>(QStringLiteral("group"));
    auto* g = static_cast<cmGroupNode*>(group.get());
    // The qualified call runs the base class's setter directly, whatever cmGroupNode declares
    // under that name.
    g->cmObjectNode::SetCombineMode(kCmSubtract);
    // The id and the plain pointer are taken before the group is handed to the tree, since the
    // test goes on using both afterwards.
    const GUID groupId = g->GetId();
    tree.AddNode(group, true, nullptr);
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<cmObjectNode> instance = std::make_unique<cmInstanceNode>(model, nullptr, &tree);
        instance->cmObjectNode::SetCombineMode(kCmAdd);
        ASSERT_TRUE(tree.AddNode(instance, true, &groupId));
    }
    tree.UpdateRootBounds();
    tree.Root().BeginEvaluation();
    const float h = g->CombineHeightAt({5.0, 5.0}, 10.0f, nullptr, false, false, nullptr);
    tree.Root().EndEvaluation();
    // Two children of height 2 add up to 4, which the group takes from 10. The measured scale is
    // slightly under 1, so it is part of the expected value.
    EXPECT_NEAR(h, 10.0f - 4.0f * g->GetXYScale(), 1e-4);
}

TEST(cmObjectNode, OldTiltOfAShrunkNodeStaysANumber) {
    // A node shrunk to a quarter with a 60-degree tilt: the older files' angle conversion asks
    // for the arc sine of 3.46, which must be taken as 1, not as NaN heights.
    cmObjectNode node;
    node.SetTransform(ScalingMatrix2D({0.25, 0.25}), false);
    // Set after the transform, because a later transform would scale the angle too and leave 15
    // degrees instead of 60. The 3.46 is sin 60 / 0.25.
    ASSERT_TRUE(node.SetTilt({0.0, 0.0}, {10.0, 0.0}, 60.0));
    node.SetTiltEnabled(true);
    QByteArray bytes;
    {
        Archive out(bytes, Archive::Mode::Store);
        node.Serialize(out);
    }
    // Version 8 ends before the preview id and the cached range (16 + 8 bytes).
    bytes.chop(24);
    // The version is the first integer of the record, so overwriting it makes the loader take the
    // path for older files.
    const int32_t version8 = 8;
    std::memcpy(bytes.data(), &version8, sizeof version8);
    Archive in(bytes, Archive::Mode::Load);
    cmObjectNode read;
    read.Serialize(in);
    // Nothing left over shows that the shortened record was read with exactly the fields of
    // version 8.
    EXPECT_EQ(in.BytesLeft(), 0u);
    // The arc sine of 1 is 90 degrees, which the limit then brings down to 80.
    EXPECT_EQ(read.GetTiltAngle(), 80.0);
    float h = 0.0f, base = 0.0f;
    read.ApplyFadeAndTilt(h, base, {40.0, 0.0});
    EXPECT_TRUE(std::isfinite(h));
    EXPECT_GT(h, 0.0f);
}

TEST(cmObjectNode, CopiedPropertiesKeepTheStoredBaseAndTakeTheScaleWithTheTransform) {
    cmObjectNode source;
    source.SetTransform(ScalingMatrix2D({2.0, 2.0}), false);
    source.SetBaseHeight(1.0f);
    cmObjectNode copy;
    copy.CopyPropertiesFrom(source);
    EXPECT_NEAR(copy.GetStoredBaseHeight(), 1.0f, 1e-5);
    EXPECT_NEAR(copy.GetXYScale(), 2.0f, 1e-4);
    // GetBaseHeight is the stored base times the scale, 1 * 2. Had the copy stored the scaled
    // base, the scale would count twice and give 4.
    EXPECT_NEAR(copy.GetBaseHeight(), 2.0f, 1e-3);
}

TEST(cmObjectNode, AppearanceTwoNeedsATextureAndThreeAGroup) {
    cmObjectNode node;
    EXPECT_TRUE(node.SetAppearance(kCmOwnColour));
    EXPECT_FALSE(node.SetAppearance(kCmTextured));
    // A refused texture appearance does not leave the own colour set just before; the node falls
    // back to keeping the colour below.
    EXPECT_EQ(node.GetAppearance(), kCmKeepColour);
    EXPECT_FALSE(node.SetAppearance(kCmGroupColour));
    cmGroupNode group;
    EXPECT_TRUE(group.SetAppearance(kCmGroupColour));
}

TEST(cmObjectNode, ARecordWithANonNumberIsRefused) {
    cmObjectNode node;
    QByteArray bytes;
    {
        Archive out(bytes, Archive::Mode::Store);
        node.Serialize(out);
    }
    // The transform's first entry follows the version, the id, the placeholder and the mode.
    const double nan = std::nan("");
    // Copied as bytes because offset 25 is not aligned for a double.
    std::memcpy(bytes.data() + 4 + 16 + 1 + 4, &nan, sizeof nan);
    Archive in(bytes, Archive::Mode::Load);
    cmObjectNode read;
    try {
        read.Serialize(in);
        // FAIL returns from the test and throws nothing, so the handler below sees just the
        // loader's own error.
        FAIL() << "a NaN transform was read";
    } catch (const ArchiveError& e) {
        EXPECT_STREQ(e.what(), "cmObjectNode::Serialize - invalid values");
    }
}

// A fuzzed project file placed a component a thousand million million times longer than wide:
// the sample grid of its height range asked for more columns than an int holds, and the cast of
// that count was undefined.  Such a box is not sampled: no range, no preview, nothing undefined.
TEST(cmObjectNode, AComponentTooLongAndThinToSampleKeepsNoRangeAndNoPreview) {
    // The third case has an ordinary model and gets its shape from the transform: 1e21 wide and
    // 0.1 high.
    const struct {
        const char* name;
        double width, height;
        geMatrix3 transform;
    } cases[] = {
        {"a long model", 1e30, 1.0, IdentityMatrix2D()},
        {"a tall model", 1.0, 1e30, IdentityMatrix2D()},
        {"a stretched instance", 10.0, 10.0, ScalingMatrix2D({1e20, 1e-2})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TolvaneModelManager tree;
        cmInstanceNode* placed =
            PlaceInstance(tree, AddModel(tree, FlatModel(c.width, c.height, 2.0f)), c.transform);
        // Starting from 0 shows that GetHeightRange writes the no-height value itself instead of
        // leaving the arguments alone.
        float low = 0.0f, high = 0.0f;
        placed->GetHeightRange(low, high);
        EXPECT_EQ(low, kCmNoHeight);
        EXPECT_EQ(high, kCmNoHeight);
        geBox2 box;
        EXPECT_EQ(placed->RenderPreview(100, 2, box), nullptr);
    }
    // A node of an ordinary shape is still sampled.
    TolvaneModelManager tree;
    cmInstanceNode* placed =
        PlaceInstance(tree, AddModel(tree, FlatModel(10.0, 10.0, 2.0f)), IdentityMatrix2D());
    float low = 0.0f, high = 0.0f;
    placed->GetHeightRange(low, high);
    // Guards against a limit so strict that normal components would lose their range as well.
    EXPECT_NEAR(high, 2.0f, 1e-3f);
}

} // namespace cmObjectNodeTest
