// mcBuildProfileToolpath: the same moves as the older constructor, from input it leaves alone,
// with the outs in its result.
#include "PostTestSupport.h"
#include "app/document/job/AppJob.h"
#include "mcMachiningTestSupport.h"
#include "mcMoveListTestSupport.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcProfileToolpath.h"
#include "machining/mcToolpathDepths.h"
#include "util/zdProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace mcProfileToolpathBuildTest {

namespace {

class ProfileBuildTest : public ::testing::Test {
protected:
    void SetUp() override { SetTestMaterial(true); }
    // As a member this is constructed before SetUp sets the material and destroyed after the test
    // body has finished.
    AppJobGuard guard;
};

mcToolpathDepths Depths(std::initializer_list<double> depths) {
    mcToolpathDepths list;
    list.SetStartDepth(0.0);
    for (double d : depths)
        list.AddDepth(d);
    return list;
}

// A climb cut outside the group's contours, in two passes, with a linear lead-in.
void FillArgs(mcProfileToolpathArgs& args, zdContourGroup& group, bool reorder) {
    args.material = &GetAppMaterialBlock();
    args.name = QStringLiteral("Profile 1");
    // A new tool for each call, owned by args. FailureComesBackInTheResult resets it to make a
    // build without one.
    args.tool = std::make_unique<mcEndMillTool>(TestTool());
    args.profileData.Side = PROFILE_OUTSIDE;
    args.profileData.Direction = CLIMB_DIRECTION;
    args.profileData.SetDepths(Depths({3.0, 6.0}));
    args.posData = TestPosition();
    // A plain pointer to the caller's group: the group has to outlive the builds made from these
    // args.
    args.group = &group;
    args.arcTolerance = 0.001;
    args.reorderStartPoints = reorder;
    args.leads.DoLeadIn = true;
    args.leads.LeadType = LINEAR_LEAD;
    args.leads.LeadLength = 5.0;
    args.leads.LinearLeadAngle = 90.0;
}

// Points are listed in the order of the contours, so comparing two lists shows a moved start point
// as well as contours that changed places.
std::vector<gePoint3> StartPoints(const zdContourGroup& group) {
    std::vector<gePoint3> points;
    for (const zdContour* c : group.Contours())
        points.push_back(c->StartPoint3D());
    return points;
}

} // namespace

// Two builds from one set of args are compared with each other, then the args and group with their
// state before the first build. A build that consumed or altered its input would show up in either
// comparison.
TEST_F(ProfileBuildTest, SameMovesEveryTimeWithoutTouchingTheInput) {
    for (bool reorder : {false, true}) {
        SCOPED_TRACE(reorder ? "start points reordered" : "start points kept");
        zdContourGroup group;
        group.AddTail(MakeRectangle(0, 0, 40, 20).release());
        group.AddTail(MakeRectangle(60, 0, 90, 30).release());
        mcProfileToolpathArgs args{utJobContext::FromApp()};
        FillArgs(args, group, reorder);
        const std::vector<gePoint3> startsBefore = StartPoints(group);
        const mcProfileBuildResult first = mcBuildProfileToolpath(args);
        const mcProfileBuildResult again = mcBuildProfileToolpath(args);

        ASSERT_TRUE(first.toolpath && again.toolpath);
        EXPECT_TRUE(first.error.isEmpty()) << first.error.toStdString();
        ASSERT_GT(first.toolpath->GetMoveByteCount(), 0);
        // Must be fatal, because the memcmp below reads the first toolpath's byte count from both
        // buffers.
        ASSERT_EQ(again.toolpath->GetMoveByteCount(), first.toolpath->GetMoveByteCount());
        EXPECT_EQ(std::memcmp(again.toolpath->GetMoveData(), first.toolpath->GetMoveData(),
                              size_t(first.toolpath->GetMoveByteCount())),
                  0);
        EXPECT_FALSE(first.leadsChanged);
        ASSERT_TRUE(first.groupUsed && again.groupUsed);
        EXPECT_EQ(StartPoints(*again.groupUsed), StartPoints(*first.groupUsed));
        // The contours cut begin with the lead-in.
        EXPECT_EQ(first.groupUsed->GetHead()->GetFirstSpan()->Type(), zdSpanType::LeadInLine);

        // The input is as it was: the tool is still there and the contours did not move.
        EXPECT_TRUE(args.tool);
        EXPECT_EQ(StartPoints(group), startsBefore);
        // Climb milling outside runs clockwise, so a build that reversed the caller's contour
        // instead of a copy would fail here.
        EXPECT_TRUE(group.GetHead()->IsAntiClockwise());
        ASSERT_NE(first.toolpath->GetTool(), nullptr);
        // The toolpath owns a tool of its own, separate from the one still held by args.
        EXPECT_NE(first.toolpath->GetTool(), args.tool.get());
    }
}

TEST_F(ProfileBuildTest, FailureComesBackInTheResult) {
    zdContourGroup group;
    group.AddTail(MakeRectangle(0, 0, 40, 20).release());
    mcProfileToolpathArgs args{utJobContext::FromApp()};
    FillArgs(args, group, false);
    args.tool.reset();
    const mcProfileBuildResult result = mcBuildProfileToolpath(args);
    // A failed build still hands back a toolpath object, without moves; the reason is in error and
    // no group is reported as used.
    ASSERT_TRUE(result.toolpath);
    EXPECT_TRUE(result.toolpath->IsEmpty());
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_FALSE(result.groupUsed);
}

// Cancel pressed as the build reaches a stage: the build stops there and leaves an empty
// toolpath, whichever of its runs over the contours was under way.
std::atomic<bool> g_cancel{false};
// The hook is a plain function and can carry no state, so the stage to stop in is passed through
// this global. It holds the pointer, not a copy; the string literals assigned to it last for the
// whole program.
const char* g_cancelIn = "";
void CancelInTheNamedStage(const char* name) {
    if (std::strcmp(name, g_cancelIn) == 0)
        g_cancel = true;
}

TEST_F(ProfileBuildTest, CancelStopsTheBuildInEachOfItsRuns) {
    zdContourGroup group;
    // Two hundred rectangles of 40 by 20 on a pitch of 50 by 30, which leaves 10 between
    // neighbours.
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 10; ++j)
            group.AddTail(MakeRectangle(i * 50.0, j * 30.0, i * 50.0 + 40, j * 30.0 + 20).release());
    for (const char* stage : {"Reordering the starts", "Sizing the moves", "Writing the moves"}) {
        SCOPED_TRACE(stage);
        mcProfileToolpathArgs args{utJobContext::FromApp()};
        FillArgs(args, group, true);
        // The hook left the flag set in the round before, so without this reset the next build
        // would start already cancelled.
        g_cancel = false;
        g_cancelIn = stage;
        zdProgress::SetStageHook(&CancelInTheNamedStage);
        mcProfileBuildResult result;
        {
            // The inner block ties the build to g_cancel and ends the tie before the hook is taken
            // off and the result examined.
            const zdProgress::WorkerScope scope(g_cancel);
            result = mcBuildProfileToolpath(args);
        }
        zdProgress::SetStageHook(nullptr);
        // The stage names are matched by text. If one is renamed in the build the hook never
        // fires, and this message tells that apart from a cancel that was ignored.
        EXPECT_TRUE(g_cancel.load()) << "the build never reached the stage";
        ASSERT_TRUE(result.toolpath);
        EXPECT_TRUE(result.toolpath->IsEmpty());
        EXPECT_FALSE(result.error.isEmpty());
    }
    // Not cancelled, the same build makes its moves.
    mcProfileToolpathArgs args{utJobContext::FromApp()};
    FillArgs(args, group, true);
    // The control run, with the same contours and arguments and no hook: it shows that the empty
    // toolpaths above came from cancelling and not from the input.
    g_cancel = false;
    const zdProgress::WorkerScope scope(g_cancel);
    const mcProfileBuildResult result = mcBuildProfileToolpath(args);
    ASSERT_TRUE(result.toolpath);
    EXPECT_FALSE(result.toolpath->IsEmpty());
}

// An empty group is not a failure: the toolpath is empty as with a missing tool, but the error
// stays empty too.
TEST_F(ProfileBuildTest, NoContoursGiveAnEmptyToolpath) {
    mcProfileToolpathArgs args{utJobContext::FromApp()};
    zdContourGroup empty;
    FillArgs(args, empty, false);
    const mcProfileBuildResult result = mcBuildProfileToolpath(args);
    ASSERT_TRUE(result.toolpath);
    EXPECT_TRUE(result.toolpath->IsEmpty());
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_FALSE(result.leadsChanged);
}

} // namespace mcProfileToolpathBuildTest
