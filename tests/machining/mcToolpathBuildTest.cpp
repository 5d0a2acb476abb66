// Builds, tiling and posts take the job's material block and units, not the application's.
#include "PostTestSupport.h"
#include "app/document/job/AppJob.h"
#include "mcMachiningTestSupport.h"
#include "mcMoveListTestSupport.h"

#include "geometry/zdContourGroup.h"
#include "machining/mcConfigPostProcessor.h"
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcDicedPanelManager.h"
#include "machining/mcDrillingToolpath.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcProfileToolpath.h"
#include "machining/mcToolpathDepths.h"
#include "machining/mcToolpathManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace mcToolpathBuildTest {

namespace {

// These figures keep the two blocks apart in every result. With Z zero on the table, the job's 10
// mm block puts the cut at 10 - 3 = 7 and the safe height at 10 + 6 = 16, while the application's
// 18 mm block would give 15 and 24.
constexpr double kCutDepthMM = 3.0;
constexpr double kSafeGapMM = 6.0; // TestPosition's
constexpr double kJobThicknessMM = 10.0;
constexpr double kAppThicknessMM = 18.0;

// A block with Z zero on the machine table, so that its thickness moves every height.
mcMaterialBlock TableBlock(double thickness) {
    mcMaterialBlock block;
    // EXPECT rather than ASSERT, because an ASSERT can only return from a void function. A failed
    // setup is reported, but the block is still returned.
    EXPECT_TRUE(block.Setup(true, 120, 70, thickness, BLC, gePoint2(-10, -10), Z_BOTTOM));
    return block;
}

// The lowest cut and the highest retract of a toolpath's moves.
struct Heights {
    // Each value starts at the far end of its range so that the first matching move replaces it. A
    // toolpath with no such move keeps 1e9 or -1e9 and fails the height checks.
    double lowestCut = 1e9;
    double safe = -1e9;
};

Heights HeightsOf(const mcToolpath& toolpath) {
    Heights h;
    for (const DecodedMove& m :
         DecodeMoves(toolpath.GetMoveData(), size_t(toolpath.GetMoveByteCount()), true)) {
        // Both ends count because a plunge reaches its depth at its end while a feed may already
        // start there. The high start of a plunge does no harm to a minimum.
        if (m.kind == kMoveFeed || m.kind == kMovePlunge)
            h.lowestCut = std::min({h.lowestCut, m.start.z, m.end.z});
        // Only the end of a retract counts, since its start is still down in the cut. The maximum
        // then keeps the highest level that a retract reaches.
        if (m.kind == kMoveRetract)
            h.safe = std::max(h.safe, m.end.z);
    }
    return h;
}

// Gives each test two blocks that disagree: the global one is 18 mm thick, the job's own is 10 mm.
// The guard is a member, so it is constructed before SetUp overwrites the global block and
// destroyed after the test body has ended.
class JobBlockTest : public ::testing::Test {
protected:
    void SetUp() override { GetAppMaterialBlock() = TableBlock(kAppThicknessMM); }
    AppJobGuard guard;
    const mcMaterialBlock jobBlock = TableBlock(kJobThicknessMM);
};

std::unique_ptr<zdContourGroup> Rectangle() {
    auto group = std::make_unique<zdContourGroup>(true);
    // The list takes a raw pointer, so release() gives up the rectangle here and leaves the group
    // as its only holder.
    group->AddTail(MakeRectangle(0, 0, 40, 20).release());
    return group;
}

} // namespace

TEST_F(JobBlockTest, BuildsPlaceDepthsAndSafeZOnTheJobsBlock) {
    struct Case {
        const char* name;
        // Takes the block as an argument, so one set of checks covers three kinds of toolpath
        // whose constructors receive it in different ways.
        std::function<std::unique_ptr<mcToolpath>(const mcMaterialBlock&)> build;
    };
    const Case cases[] = {
        {"contour group",
         [](const mcMaterialBlock& block) -> std::unique_ptr<mcToolpath> {
             mcToolpathDepths depths;
             depths.SetStartDepth(0.0);
             depths.AddDepth(kCutDepthMM);
             // The group lives only until the lambda returns, whereas the moves are read later by
             // the caller. The pointer passed below is therefore good for the build alone.
             std::unique_ptr<zdContourGroup> group = Rectangle();
             return std::make_unique<mcContourGroupToolpath>(
                 QStringLiteral("Pocket"), std::make_unique<mcEndMillTool>(TestTool()), depths, false, false,
                 TestPosition(), mcRampingData(utJobContext::FromApp()), group.get(), nullptr, block);
         }},
        {"profile",
         [](const mcMaterialBlock& block) -> std::unique_ptr<mcToolpath> {
             std::unique_ptr<zdContourGroup> group = Rectangle();
             mcProfileToolpathArgs args{utJobContext::FromApp()};
             args.name = QStringLiteral("Profile");
             args.tool = std::make_unique<mcEndMillTool>(TestTool());
             args.profileData.Side = PROFILE_OUTSIDE;
             mcToolpathDepths depths;
             depths.SetStartDepth(0.0);
             depths.AddDepth(kCutDepthMM);
             args.profileData.SetDepths(depths);
             args.posData = TestPosition();
             args.group = group.get();
             // The block travels by pointer here, so it has to outlive the build call. The
             // fixture's jobBlock does.
             args.material = &block;
             return std::move(mcBuildProfileToolpath(args).toolpath);
         }},
        {"drilling",
         [](const mcMaterialBlock& block) -> std::unique_ptr<mcToolpath> {
             // Drilling takes no depth list: every point carries the absolute Z of its hole's
             // bottom. The depth is therefore converted first, on the same block that the toolpath
             // receives: 3 deep from a surface at 10 gives 7.
             const double bottom = block.CalcAbsoluteZFromDepth(kCutDepthMM);
             mcDrillingHeights heights;
             heights.topZ = block.GetMaterialSurfaceZ();
             return std::make_unique<mcDrillingToolpath>(
                 QStringLiteral("Drill"), std::make_unique<mcEndMillTool>(TestTool()),
                 std::vector<gePoint3>{{5, 5, bottom}, {30, 10, bottom}}, TestPosition(), heights, nullptr,
                 block);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<mcToolpath> toolpath = c.build(jobBlock);
        ASSERT_TRUE(toolpath);
        // Without moves HeightsOf would return its starting values, so an empty toolpath stops the
        // test here with a clearer message.
        ASSERT_FALSE(toolpath->IsEmpty());
        const Heights h = HeightsOf(*toolpath);
        EXPECT_NEAR(h.lowestCut, kJobThicknessMM - kCutDepthMM, 1e-4) << "cut from the application's block";
        EXPECT_NEAR(h.safe, kJobThicknessMM + kSafeGapMM, 1e-4) << "safe Z above the application's block";
    }
}

TEST_F(JobBlockTest, TilingIsLaidOverTheManagersBlock) {
    mcMaterialBlock wide;
    ASSERT_TRUE(wide.Setup(true, 1000, 600, 10, CENTRE, gePoint2(0, 0), Z_TOP));
    mcToolpathManager manager;
    EXPECT_EQ(manager.GetDicedPanelManager(true), nullptr) << "no block, no tiling";
    // The manager is given the block's address. The block is declared before the manager and so
    // outlives it.
    manager.SetMaterialBlock(&wide);
    mcDicedPanelManager* tiling = manager.GetDicedPanelManager(true);
    ASSERT_NE(tiling, nullptr);
    EXPECT_EQ(tiling->GetMaterial().GetBox(), wide.GetBox());
    ASSERT_TRUE(tiling->SetTileSettings(400, 400, 0, mcDicedBorders{}));
    // Tiles of 400 over 1000 by 600 need three columns (2.5 rounded up) and two rows (1.5 rounded
    // up), hence 6.
    EXPECT_EQ(tiling->GetPanelCount(), 6);
}

TEST_F(JobBlockTest, PostConvertsFromTheJobsUnitsBeforeAnOutputBegins) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("mm.pp"));
    {
        // The inner scope destroys the QFile, which closes it and flushes the text to disk before
        // a post processor opens the same path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("POST_NAME = \"MM\"\nFILE_EXTENSION = \"txt\"\nUNITS = MM\nbegin FEED_MOVE\n\"G1 [X]\"\n");
    }
    struct Case {
        const char* name;
        bool jobInMM;
        bool flagInMM;
        // The flag contradicts the job in both rows. A conversion that followed the flag would
        // give 1.0 where 25.4 is expected, and 25.4 where 1.0 is expected.
        double oneJobUnitInMM;
    };
    const Case cases[] = {
        {"inch job, flag in mm", false, true, 25.4},
        {"mm job, flag in inches", true, false, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetAppInMM(c.flagInMM);
        // The units come in through the constructor, and no output is begun before the conversion
        // below, so it can depend only on what construction and loading have set up.
        mcConfigPostProcessor post(path, nullptr, nullptr, utJobContext::InUnits(c.jobInMM));
        ASSERT_FALSE(post.LoadFailed());
        EXPECT_NEAR(post.ToOutputUnits(1.0), c.oneJobUnitInMM, 1e-12);
    }
}

} // namespace mcToolpathBuildTest
