// The whole run of the material simulation, as a calculation starts it: cut off the GUI thread
// into a copy of the material, which takes the material's place at the end; Cancel stops it.
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneSimulation.h"
#include "app/document/job/AppJob.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWriter.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "model/cmMeshModel.h"
#include "support/AppTestHarness.h"
#include "support/CancelPastProgress.h"
#include "util/utAppServices.h"
#include "util/utBackgroundWork.h"
#include "util/utWorkingFlag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace SimulationRunTest {

namespace {

constexpr int kFileNew = 57600;

// A 6 mm end mill 3 mm deep over the 400 x 300 block, `rows` rows 2 mm apart from y = 5, each in
// moves of 1 mm.
std::unique_ptr<mcToolpath> RasterToolpath(const mcMaterialBlock& block, int rows) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 6.0;
    data.Stepdown = 2.0;
    data.Stepover = 1.5;
    data.FeedRate = 1000.0;
    data.PlungeRate = 300.0;
    const double top = block.CalcAbsoluteZFromDepth(0.0);
    const double cut = block.CalcAbsoluteZFromDepth(3.0);
    mcToolpathPosData position{utJobContext::FromApp()};
    position.InMM = true;
    position.HomeZ = float(top + 5.0);
    auto toolpath = std::make_unique<mcToolpath>(QStringLiteral("Raster"),
                                                 std::make_unique<mcEndMillTool>(data), position, nullptr);
    mcMoveBlock moves;
    QString error;
    EXPECT_TRUE(mcMoveWriter::Build(
        [&](mcMoveWriter& w) {
            gePoint3 at(5.0, 5.0, top + 5.0);
            const auto to = [&](int32_t kind, double x, double y, double z) {
                const gePoint3 next(x, y, z);
                w.WriteLine(kind, at, next);
                at = next;
            };
            w.WritePoint(kMoveStart, at);
            to(kMovePlunge, 5.0, 5.0, cut);
            for (int row = 0; row < rows; ++row) {
                const double y = 5.0 + 2.0 * row;
                for (int step = 1; step <= 390; ++step)
                    to(kMoveFeed, row % 2 == 0 ? 5.0 + step : 395.0 - step, y, cut);
                to(kMoveFeed, at.x, y + 2.0, cut);
            }
            to(kMoveRetract, at.x, at.y, top + 5.0);
            w.WritePoint(kMoveEnd, at);
        },
        moves, &error))
        << error.toStdString();
    EXPECT_TRUE(toolpath->SetMoveData(std::move(moves)));
    return toolpath;
}

bool SameHeights(const cmMeshModel& a, const cmMeshModel& b) {
    return a.GetCellCount() == b.GetCellCount() &&
           std::memcmp(a.Heights(), b.Heights(), sizeof(float) * size_t(a.GetCellCount())) == 0;
}

class SimulationRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        ASSERT_TRUE(harness.Run(kFileNew));
        ASSERT_NE(Document(), nullptr);
        ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 400, 300, 18, BLC, gePoint2(0, 0), Z_TOP));
    }
    void TearDown() override {
        utBackgroundWork::SetWorkerStartHook(nullptr);
        GetAppToolpathManager().DeleteAllToolpaths();
    }
    TolvaneCadDoc* Document() { return harness.App().GetTolvaneCadDoc(); }
    // The material's height (from the block's bottom) under (x, y).
    float HeightAt(double x, double y) { return Document()->GetSimulation()->Model().GetHeightAt(x, y); }

    AppTestHarness harness;
};

} // namespace

// The run is cut on a worker while the window answers, and leaves the material as cutting each
// toolpath straight into it does, cell for cell.
TEST_F(SimulationRun, TheWholeRunCutsOffTheGuiThreadToWhatEachToolpathLeaves) {
    ASSERT_TRUE(GetAppToolpathManager().AddToolpath(RasterToolpath(GetAppMaterialBlock(), 3)));
    ASSERT_TRUE(GetAppToolpathManager().AddToolpath(RasterToolpath(GetAppMaterialBlock(), 2)));
    // On the worker, the cut's own working marks leave the application's counter to the GUI
    // thread, which holds it raised for the run.
    bool onWorker = false;
    int countOnWorker = -1, countInsideAMark = -1;
    utBackgroundWork::SetWorkerStartHook([&] {
        onWorker = utBackgroundWork::OnWorker();
        countOnWorker = AppWorkingCount();
        const utWorkingFlag mark(nullptr, nullptr);
        countInsideAMark = AppWorkingCount();
    });
    ASSERT_TRUE(Document()->SimulateToolpathInBackground());
    utBackgroundWork::SetWorkerStartHook(nullptr);
    EXPECT_TRUE(onWorker) << "the run was cut on the GUI thread";
    EXPECT_GE(countOnWorker, 1);
    EXPECT_EQ(countInsideAMark, countOnWorker);
    EXPECT_FALSE(IsAppWorking());
    const std::unique_ptr<cmMeshModel> background = Document()->GetSimulation()->Model().Clone(true);
    ASSERT_TRUE(background);
    EXPECT_LT(HeightAt(200, 7), 18.0f - 2.0f) << "the rows are cut";
    EXPECT_GT(HeightAt(200, 150), 18.0f - 1e-3f) << "beyond them the block is whole";

    ASSERT_TRUE(Document()->MakeUncutSimulation());
    TolvaneSimulation& simulation = *Document()->GetSimulation();
    for (int i = 0; i < GetAppToolpathManager().GetCount(); ++i)
        ASSERT_TRUE(simulation.SimulateToolpath(*GetAppToolpathManager().GetToolpath(i), true));
    EXPECT_TRUE(SameHeights(*background, simulation.Model()));
}

// Cancel past a fifth of the run stops it and leaves the material uncut; run again, it cuts.
TEST_F(SimulationRun, CancelPastAFifthOfTheRunLeavesTheMaterialUncut) {
    ASSERT_TRUE(GetAppToolpathManager().AddToolpath(RasterToolpath(GetAppMaterialBlock(), 146)));
    ASSERT_TRUE(Document()->MakeUncutSimulation());
    const std::unique_ptr<cmMeshModel> uncut = Document()->GetSimulation()->Model().Clone(true);
    ASSERT_TRUE(uncut);
    bool cut = true;
    {
        CancelPastProgress cancel(20);
        cut = Document()->SimulateToolpathInBackground();
        ASSERT_TRUE(cancel.Pressed()) << "the run ended before it reported a fifth";
        EXPECT_GT(cancel.PressedAtPercent(), 20);
    }
    EXPECT_FALSE(cut);
    EXPECT_FALSE(IsAppWorking());
    ASSERT_TRUE(Document()->HasSimulation());
    EXPECT_TRUE(SameHeights(*uncut, Document()->GetSimulation()->Model())) << "a cancelled run cuts nothing";
    EXPECT_TRUE(harness.Hooks().boxes.empty());

    ASSERT_TRUE(Document()->SimulateToolpathInBackground());
    EXPECT_LT(HeightAt(200, 151), 18.0f - 2.0f);
}

} // namespace SimulationRunTest
