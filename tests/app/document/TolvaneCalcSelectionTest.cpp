// The document through the calculations' eyes: a selected rectangle becomes a profile toolpath in
// the manager with its preview in the drawing, and the rectangle's tabs reach the toolpath.
#include "DocumentTestSupport.h"
#include "app/document/job/AppJob.h"

#include "app/document/TolvaneCalcSelection.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadToolpathPreview.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcCompositeToolpath.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWalker.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcToolpathManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace TolvaneCalcSelectionTest {

using namespace doctest;

// The rectangle is 100 by 50 mm with its bottom side at Y 20; the tab test below relies on these
// positions.
constexpr double kLeft = 20.0, kBottom = 20.0, kRight = 120.0, kTop = 70.0; // mm
constexpr double kToolDiameter = 6.0;                                       // mm
constexpr double kCutDepth = 6.0;                                           // mm below the top (Z 0)
constexpr double kTabThickness = 2.0;                                       // mm
constexpr double kDistanceTolerance = 0.02;                                 // mm

// Collects where each feed, plunge and arc record ends. Other kinds of record are skipped, and so
// are start points. A toolpath without move data gives an empty list, so callers should check for
// that before judging the points.
std::vector<gePoint3> CutPoints(const mcToolpath& toolpath) {
    std::vector<gePoint3> points;
    mcMoveWalkOptions options;
    options.arcsWhole = false;
    const uint8_t* data = toolpath.GetMoveData();
    if (!data || toolpath.GetMoveByteCount() <= 0)
        return points;
    for (mcMoveWalker walk(data, size_t(toolpath.GetMoveByteCount()), options); !walk.AtEnd(); walk.Next()) {
        const int kind = ReadRecordKind(walk.Current());
        if (kind == kMoveFeed || kind == kMovePlunge || kind == kMoveArc)
            points.push_back(ReadRecordEnd(walk.Current()));
    }
    return points;
}

// Distance from the point to the rectangle's outline, negative inside.
double SignedDistanceToRectangle(const gePoint3& p) {
    // Each value is how far the point lies beyond the nearer of two opposite sides, negative
    // between them. For (70, 17), dx is -50 and dy is max(20 - 17, 17 - 70) = 3.
    const double dx = std::max(kLeft - p.x, p.x - kRight);
    const double dy = std::max(kBottom - p.y, p.y - kTop);
    // Inside, the larger of the two negative values belongs to the nearest side: (30, 45) gives
    // -10 and -25, so the result is -10.
    if (dx <= 0.0 && dy <= 0.0)
        return std::max(dx, dy);
    // Outside, a negative value must not add to the distance, so it is raised to 0. Beside a side
    // this leaves the plain gap; off a corner, (17, 16) gives hypot(3, 4) = 5.
    return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
}

class ProfileThroughTheDocument : public DocumentTest {
protected:
    // The initialiser here replaces the record's default of utJobContext::FromApp(), so the record
    // is in millimetres whatever the application's job says.
    ProfileThroughTheDocument() : adapter(*document), record(utJobContext::Millimetres()) {
        rectangle = PutContour(
            ActiveLayer(),
            cadtest::Polyline(
                {{kLeft, kBottom}, {kRight, kBottom}, {kRight, kTop}, {kLeft, kTop}, {kLeft, kBottom}}));
        // Every test starts with the rectangle selected; the one about an empty selection has to
        // clear it first.
        Select(rectangle);
        mcToolData data;
        data.InMM = true;
        data.ToolDia = kToolDiameter;
        data.Stepdown = 3.0;
        data.Stepover = 2.4;
        data.FeedRate = 1000.0;
        data.PlungeRate = 500.0;
        data.ToolNumber = 1;
        mill = std::make_unique<mcEndMillTool>(data);
        record.Name = QStringLiteral("Profile 1");
        record.CutDepth = kCutDepth;
        record.Tolerance = 0.01;
        request.block = &GetAppMaterialBlock();
        request.posData.InMM = true;
        request.posData.SafeZGap = 6.0;
        request.posData.StartZGap = 2.0;
        // The cutter is worked out from the mill, so the mill has to be filled in and created
        // before this line.
        request.cutter = calcResolveCutter(mill.get(), request.job);
        // The request points at the fixture's record. A test can therefore change the record
        // later, as the tab test does, and the calculation sees it without the request being set
        // up again.
        request.record = &record;
    }

    TolvaneCalcSelection adapter;
    gxCadContour* rectangle = nullptr;
    std::unique_ptr<mcEndMillTool> mill;
    mcProfileParameterData record{utJobContext::FromApp()};
    calcProfileRequest request;
    mcToolpathManager manager;
};

TEST_F(ProfileThroughTheDocument, SelectedRectangleGivesAProfileOutsideItAndItsPreview) {
    mcToolpath* made = CreateProfileToolpathFromSelection(adapter, manager, request);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(manager.GetToolpath(0)->GetName(), QStringLiteral("Profile 1"));
    const std::vector<gePoint3> points = CutPoints(*made);
    ASSERT_FALSE(points.empty());
    double deepest = 0.0;
    for (const gePoint3& p : points) {
        deepest = std::min(deepest, p.z);
        // Points at or above Z 0 are not below the material's top, so they are free to lie
        // anywhere.
        if (p.z < 0.0) {
            // Half the 6 mm cutter less the tolerance is 2.98 mm. As the distance is negative
            // inside, a point within the rectangle fails just as one too close to its outline
            // does.
            EXPECT_GE(SignedDistanceToRectangle(p), 0.5 * kToolDiameter - kDistanceTolerance)
                << p.x << ", " << p.y << ", " << p.z;
        }
    }
    // The deepest point has to reach the full 6 mm, or a toolpath that stayed shallow would pass
    // the distance check unnoticed.
    EXPECT_NEAR(deepest, -kCutDepth, 1e-9);
    ASSERT_NE(document->FindToolpathPreview(made->GetId()), nullptr);
    EXPECT_EQ(document->FindToolpathPreview(made->GetId())->GetKind(), gxCadToolpathPreview::kConstantWidth);
}

TEST_F(ProfileThroughTheDocument, NothingSelectedGivesNoToolpath) {
    document->ClearSelection();
    EXPECT_EQ(CreateProfileToolpathFromSelection(adapter, manager, request), nullptr);
    EXPECT_EQ(manager.GetCount(), 0);
}

// The last pass rises to the tab's top where the rectangle carries a tab.
TEST_F(ProfileThroughTheDocument, TheRectanglesTabReachesTheToolpath) {
    // X 70 is the middle of the bottom side, which runs from 20 to 120.
    ASSERT_NE(rectangle->AddTabAt(gePoint2(70.0, kBottom)), nullptr);
    record.UseTabs = true;
    record.TabLength = 10.0;
    record.TabThickness = kTabThickness;
    EXPECT_TRUE(adapter.SourceHasTabs());
    mcToolpath* made = CreateProfileToolpathFromSelection(adapter, manager, request);
    ASSERT_NE(made, nullptr);
    const std::vector<gePoint3> points = CutPoints(*made);
    // -6 + 2 = -4. With a stepdown of 3 mm that is not the depth of a full pass at -3 or -6, so
    // points at this height point to the tab.
    const double tabTop = -kCutDepth + kTabThickness;
    const auto onTab = std::count_if(points.begin(), points.end(), [&](const gePoint3& p) {
        // The cutter's centre passes 3 mm below the bottom side, near Y 17, hence Y under 20. The
        // X window reaches 15 mm to each side of the tab's middle, enough for half the 10 mm tab
        // plus the cutter's radius.
        return std::abs(p.z - tabTop) < 1e-6 && p.y < kBottom && p.x > 55.0 && p.x < 85.0;
    });
    // A level run over the tab needs at least two points at its top, one at each end.
    EXPECT_GE(onTab, 2);
}

} // namespace TolvaneCalcSelectionTest
