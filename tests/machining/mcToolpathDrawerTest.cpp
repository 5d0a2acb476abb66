// The drawing output, and a toolpath drawn through the active tile.
#include "app/document/job/AppJob.h"
#include "mcToolpathTestSupport.h"

#include "geometry/z3dGraphicsView.h"
#include "machining/mcCompositeToolpath.h"
#include "machining/mcDicedPanelManager.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpathDrawer.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathOutputInfo.h"

namespace mcToolpathDrawerTest {

TEST(mcToolpathDrawer, DrawsFromHomeOrAGivenStartInTheKindsColours) {
    PolylineRecorder view;
    mcToolpathDrawer drawer(&view);
    mcToolpathOutputInfo info;
    // The position data supplies the home point, which is where the first move is drawn from.
    info.position = TestPosition();
    ASSERT_TRUE(drawer.BeginOutput(&info, nullptr, nullptr));
    const mcToolpathMove rapid = MakeMove(mcMoveKind::rapid, 10, 0, 20);
    ASSERT_TRUE(drawer.OutputMove(&rapid, false));
    // Replaces the point that the rapid left behind. Without it the feed would be drawn from (10,
    // 0, 20).
    drawer.SetStartPoint(gePoint3(5, 5, 5));
    const mcToolpathMove feed = MakeMove(mcMoveKind::feed, 10, 10, -1);
    ASSERT_TRUE(drawer.OutputMove(&feed, false));
    const mcToolpathMove arc = MakeMove(mcMoveKind::cwArc, 0, 0, 0);
    // A refused arc must also leave no line behind, which the count of two below confirms. The
    // answer on kFeatureArcs further down agrees with this refusal.
    EXPECT_FALSE(drawer.OutputMove(&arc, false));
    ASSERT_EQ(view.lines.size(), 2u);
    EXPECT_EQ(view.lines[0].colour, mcToolpathDrawer::kRapidColour);
    EXPECT_EQ(view.lines[0].points[0], gePoint3(0, 0, 20)) << "from home";
    EXPECT_EQ(view.lines[1].colour, mcToolpathDrawer::kFeedColour);
    EXPECT_EQ(view.lines[1].points[0], gePoint3(5, 5, 5)) << "from the start point";
    EXPECT_FALSE(drawer.BeginToolpath(&info));
    EXPECT_FALSE(drawer.SupportsFeature(kFeatureArcs));
    EXPECT_TRUE(drawer.EndOutput());
    // The same rapid was accepted earlier, so only the ended output can be the reason for the
    // refusal.
    EXPECT_FALSE(drawer.OutputMove(&rapid, false)) << "no view after the end";
}

TEST(mcToolpathDrawer, ATiledToolpathIsDrawnThroughTheActiveTile) {
    // Tiles of 400 split this block into two side by side. Panel 1 is the right-hand one, with x
    // from 400 to 800.
    ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 800, 400, 10, BLC, gePoint2(0, 0), Z_TOP));
    FixtureBytes b;
    MoveLine(b, kMoveStart, 0, 0, 20, 0, 0, 20);
    MoveLine(b, kMoveRapid, 0, 0, 20, 100, 100, 6);
    MoveLine(b, kMovePlunge, 100, 100, 6, 100, 100, -2);
    // The feed crosses the tile's edge at x = 400, so only the part from 400 to 700 belongs to the
    // active tile.
    MoveLine(b, kMoveFeed, 100, 100, -2, 700, 100, -2);
    MoveLine(b, kMoveRetract, 700, 100, -2, 700, 100, 6);
    MoveLine(b, kMoveEnd, 700, 100, 6, 700, 100, 6);
    auto toolpath = MakeToolpath(b.Bytes());
    mcToolpathManager manager(nullptr);
    manager.SetMaterialBlock(&GetAppMaterialBlock());
    // The toolpath is not added to the manager's list. This link alone lets Draw reach the tiling.
    toolpath->SetManager(&manager);
    mcDicedPanelManager* tiling = manager.GetDicedPanelManager(true);
    ASSERT_NE(tiling, nullptr);
    ASSERT_TRUE(tiling->SetTileSettings(400, 400, 0, mcDicedBorders{}));
    tiling->SetTileToolpaths(true);
    ASSERT_TRUE(tiling->SetActivePanel(1));
    PolylineRecorder view;
    const bool drawn = toolpath->Draw(&view);
    // The result of Draw is held back and checked only after this call, so a failing ASSERT cannot
    // return while the tiling still exists.
    manager.DeleteDicedPanelManager();
    ASSERT_TRUE(drawn);
    ASSERT_FALSE(view.lines.empty());
    double cut = 0.0;
    for (const auto& line : view.lines) {
        // Summed with its sign, so a piece drawn backwards would lower the total. The expected sum
        // is 700 - 400 = 300.
        if (line.colour == mcToolpathDrawer::kFeedColour)
            cut += line.points[1].x - line.points[0].x;
        for (const gePoint3& p : line.points) {
            // Moves at the safe height of 6 or above may pass over the neighbouring tile. Only
            // what lies lower has to stay in the active one.
            if (p.z < 6) {
                EXPECT_GE(p.x, 400.0) << "below safe Z only inside the active tile";
            }
        }
    }
    EXPECT_DOUBLE_EQ(cut, 300.0) << "the feed's part in the tile";
}

TEST(mcToolpathDrawer, ACompositeDrawnThroughATileChainsItsMembersFromWhereTheTileStopped) {
    ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 800, 400, 10, BLC, gePoint2(0, 0), Z_TOP));
    // The first member's cut leaves the active tile (x from 400) across its edge; the second
    // starts at the first's end, outside the tile.
    auto first = [] {
        // Built by a lambda because the same toolpath is needed twice: once as a member of the
        // composite, which takes ownership, and once to be drawn on its own.
        FixtureBytes b;
        MoveLine(b, kMoveStart, 0, 0, 20, 0, 0, 20);
        MoveLine(b, kMoveRapid, 0, 0, 20, 500, 100, 6);
        MoveLine(b, kMovePlunge, 500, 100, 6, 500, 100, -2);
        // Runs from inside the tile to x = 300, so the drawn part has to stop at the edge, 400,
        // short of the point where the stored moves end.
        MoveLine(b, kMoveFeed, 500, 100, -2, 300, 100, -2);
        MoveLine(b, kMoveRetract, 300, 100, -2, 300, 100, 6);
        MoveLine(b, kMoveEnd, 300, 100, 6, 300, 100, 6);
        return MakeToolpath(b.Bytes());
    };
    FixtureBytes second;
    // The stored moves start from (0, 0, 20), like those of the first member. The composite has to
    // supply the point where drawing really continues.
    MoveLine(second, kMoveStart, 0, 0, 20, 0, 0, 20);
    MoveLine(second, kMoveRapid, 0, 0, 20, 100, 300, 6);
    MoveLine(second, kMovePlunge, 100, 300, 6, 100, 300, -2);
    // Enters the tile at x = 400 on its way to 600, so the second member has a cut to show as
    // well.
    MoveLine(second, kMoveFeed, 100, 300, -2, 600, 300, -2);
    MoveLine(second, kMoveRetract, 600, 300, -2, 600, 300, 6);
    MoveLine(second, kMoveEnd, 600, 300, 6, 600, 300, 6);
    mcCompositeToolpath composite(QStringLiteral("Composite"), TestEndMill(), TestPosition(), nullptr);
    ASSERT_TRUE(composite.AddToolpath(first()));
    ASSERT_TRUE(composite.AddToolpath(MakeToolpath(second.Bytes())));

    mcToolpathManager manager(nullptr);
    manager.SetMaterialBlock(&GetAppMaterialBlock());
    composite.SetManager(&manager);
    mcDicedPanelManager* tiling = manager.GetDicedPanelManager(true);
    ASSERT_NE(tiling, nullptr);
    ASSERT_TRUE(tiling->SetTileSettings(400, 400, 0, mcDicedBorders{}));
    tiling->SetTileToolpaths(true);
    ASSERT_TRUE(tiling->SetActivePanel(1));
    PolylineRecorder alone;
    auto firstAlone = first();
    firstAlone->SetManager(&manager);
    // Drawn alone through the same tile, the first member shows how many lines it yields. That
    // count locates the seam between the members in the composite's drawing.
    const bool firstDrawn = firstAlone->Draw(&alone);
    PolylineRecorder view;
    const bool drawn = composite.Draw(&view);
    manager.DeleteDicedPanelManager();
    ASSERT_TRUE(firstDrawn);
    ASSERT_TRUE(drawn);
    const size_t firstLines = alone.lines.size();
    ASSERT_GT(firstLines, 0u);
    // Also guards the index firstLines used below, which would otherwise lie past the end of the
    // recorded lines.
    ASSERT_GT(view.lines.size(), firstLines) << "the second member draws too";
    const gePoint3 stopped = view.lines[firstLines - 1].points.back();
    // The two checks together hold the stopping point to x = 400 within a thousandth, which allows
    // for rounding where the move is clipped.
    EXPECT_LE(stopped.x, 400.0 + 1e-3) << "the first member stops at the tile's edge or inside";
    EXPECT_GE(stopped.x, 400.0 - 1e-3);
    // No tolerance here: the second member has to take over the very point at which the first one
    // ended, not a recalculated one.
    EXPECT_EQ(view.lines[firstLines].points.front(), stopped)
        << "the second member starts where the first stopped";
}

} // namespace mcToolpathDrawerTest
