// 3D roughing and finishing over a composite model, checked against the model by LinuxCNC's
// reading of the written program and an independent cut grid.
#include "calc/calc3dMachining.h"
#include "CalcJobSupport.h"
#include "CalcMoveSupport.h"
#include "CalcPostSupport.h"
#include "GougeChecker.h"
#include "calc/calcCutThrough.h"
#include "calc/calcRecalculation.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcDiamondDragTool.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcRoughMachineData.h"
#include "machining/mcSimulationPostProcessor.h"
#include "machining/mcToolpathManager.h"
#include "model/TolvaneModelManager.h"
#include "model/cmMeshModel.h"
#include "model/cmModelHost.h"
#include "util/utToolpathTolerances.h"

#include <gtest/gtest.h>

#include <cmath>

namespace calc3dMachiningTest {

// Tool settings in millimetres. The stepover follows from the diameter, so a 6 mm tool steps over
// 1.8 mm, while the stepdown is left to each test because the roughing levels depend on it.
mcToolData Data(double diameter, double stepdown) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = stepdown;
    data.Stepover = diameter * 0.3;
    data.FeedRate = 1000;
    data.PlungeRate = 300;
    return data;
}

// Cell width of the model grid: 240 cells of 0.25 mm span the 60 mm side of the block. The
// constructor's loops turn an index into a position with it, so the cell count, this width and the
// block size must change together.
constexpr double kCell = 0.25;

// A 60 x 60 x 25 mm job (Z zero on top) whose model is a hemisphere of radius 20 about (30, 30)
// standing on a base 3 above the bottom.
class Hemisphere : public PostedCut {
protected:
    // The mesh stores heights above its own origin, which sits at the block's bottom, Z -25. That
    // is why 25 is added to each surface value: the base at -22 is stored as 3 and the dome's top
    // at -2 as 23.
    Hemisphere() : model(240, 240, 60.0, 60.0) {
        GetAppMaterialBlock().Setup(true, 60, 60, 25, BLC, gePoint2(0, 0), Z_TOP);
        model.SetOrigin(0, 0, -25);
        for (int j = 0; j < 240; ++j)
            for (int i = 0; i < 240; ++i)
                model.SetHeight(i, j, float(Surface(i * kCell, j * kCell) + 25));
    }
    // Model height in job coordinates, used both to build the mesh and as the reference the cuts
    // are compared with. Outside radius 20 only the base at -22 counts. At the centre the root
    // gives 20, so the top lies at -2; 12 mm from the centre it gives 16, so the surface is at -6.
    static double Surface(double x, double y) {
        const double d2 = (x - 30) * (x - 30) + (y - 30) * (y - 30);
        return -22 + (d2 < 400 ? std::sqrt(400 - d2) : 0.0);
    }
    // The request only holds the addresses of the tool, the sink and the fixture's model, so all
    // of them must outlive it. Boundary and interactive mode keep their defaults unless a test
    // sets them on the returned copy.
    calc3dRequest Request(const mcTool& tool, RecordingSink& sink) {
        calc3dRequest request;
        request.block = &GetAppMaterialBlock();
        request.posData = CalcJob::Position();
        request.tool = &tool;
        request.model = &model;
        request.diagnostics = &sink;
        return request;
    }
    // Finishing inside the request's vectors, or the material rectangle without them.
    static calc3dResult Finish(const mcPocketParameterData& record, const calc3dRequest& request) {
        const std::unique_ptr<zdContourGroup> boundary = calc3dBoundary(request);
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value. A missing boundary is recorded as a failure, and an empty result goes
        // back instead of a null pointer being dereferenced.
        EXPECT_TRUE(boundary);
        return boundary ? CalculateFinishToolpath(*boundary, record, request) : calc3dResult{};
    }
    // Judges the motions read back from the written program, not the toolpath in memory, so a
    // mistake made while posting shows up as a wrong cut too. The 0.2 mm grid doesn't share the
    // model's 0.25 mm cells.
    GougeGrid Cut(mcToolpath& toolpath, const GougeTool& tool) {
        const std::vector<Rs274Motion> motions = Written(toolpath, "LinuxCNC_mm.pp");
        GougeGrid grid(0, 0, 60, 60, 0.2, 0.0);
        grid.Replay(motions, tool, 0, 0, 20);
        return grid;
    }
    CalcJob job;
    cmMeshModel model;
};

TEST(calc3dMachining, SmallJobsRoughAtAFifthOfTheTolerance) {
    const utJobContext mm = utJobContext::Millimetres();
    const double standard = mm.DefaultToolpathTolerance(kTolerance3d);
    struct Case {
        double width, height, tolerance;
    };
    // The cases show that neither area nor diagonal decides: 74 x 74 has more of both than 60 x 80
    // and still gets the fine tolerance. What differs is the longest side, 74 against 80.
    for (const Case& c : {Case{60, 60, standard / 5}, Case{60, 80, standard}, Case{74, 74, standard / 5}}) {
        mcMaterialBlock block;
        block.Setup(true, c.width, c.height, 10, BLC, gePoint2(0, 0), Z_TOP);
        EXPECT_DOUBLE_EQ(calcRoughingTolerance(mm, block), c.tolerance) << c.width << " x " << c.height;
    }
    // A zero allowance is raised to twice the tolerance, 0.004 for 0.002, while an allowance of
    // 1.0 passes through unchanged.
    EXPECT_DOUBLE_EQ(calcRoughingAllowance(0.0, 0.002), 0.004);
    EXPECT_DOUBLE_EQ(calcRoughingAllowance(1.0, 0.002), 1.0);
}

TEST_F(Hemisphere, FinishingWithABallNoseFollowsTheSurface) {
    mcBallNoseTool ball(Data(6, 3));
    RecordingSink sink;
    mcPocketParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("3D Finish 1 ");
    record.Tolerance = 0.01;
    record.DoRasterClearance = true;
    const calc3dResult result = Finish(record, Request(ball, sink));
    ASSERT_TRUE(result.toolpath) << result.messageId;
    // The toolpath carries the name of the form that edits it. The recalculation test below looks
    // its driver up by a name of this kind, so the string has to match exactly.
    EXPECT_EQ(result.toolpath->GetString(QStringLiteral("EditingDialog"), QString(), false),
              QStringLiteral("uiFinishMachineForm"));
    const GougeGrid cut = Cut(*result.toolpath, GougeTool::BallNose(6));
    // Away from the dome's vertical rim, where a cell's width is worth any height.
    const auto offTheRim = [](double x, double y) {
        // The dome's wall turns vertical at radius 20. The band left out runs from 17 to 23.5,
        // which takes in the 3 mm tool radius on both sides of it.
        const double d = std::hypot(x - 30, y - 30);
        return d < 17 || d > 23.5;
    };
    // The limit is the job's default 3D tolerance, not the 0.01 set in the record, with 0.02 mm
    // more for the cut grid.
    const double tolerance = utJobContext::Millimetres().DefaultToolpathTolerance(kTolerance3d);
    // This looks only for cuts that go too deep, so an untouched block would pass it. The height
    // check at the dome's centre closes that gap: uncut stock is at 0 there and the surface at -2.
    const GougeGrid::Worst gouge = cut.CutBelow(offTheRim, Surface, tolerance + 0.02);
    EXPECT_EQ(gouge.cells, 0) << gouge.excess << " at " << gouge.x << ", " << gouge.y;
    // And it did machine the dome: its top is cut down to within a cell's slope of the surface.
    EXPECT_LT(cut.HeightAt(30, 30), -1.5);
}

// The job as the program's material simulation sees it: the block's top and thickness.
class SimulationHost : public cmModelHost {
public:
    // Keeps a reference to the sink, which therefore has to outlive the host.
    explicit SimulationHost(utDiagnosticSink& sink) : m_sink(sink) {}
    // Reports no model grid of the job; the test passes the grid's size and origin to
    // CreateSimulation itself.
    bool GetJobModelGrid(geBox3&, int&, int&) override { return false; }
    // For this fixture the levels are a top of 0 and a thickness of 25, read from the
    // application's block at the time of the call.
    bool GetMaterialLevels(double& top, double& thickness) override {
        top = GetAppMaterialBlock().GetBox().max.z;
        thickness = GetAppMaterialBlock().GetThickness();
        return true;
    }
    utDiagnosticSink& Diagnostics() override { return m_sink; }

private:
    utDiagnosticSink& m_sink;
};

// The finished dome cut by the program's own material simulation (the grid the preview makes):
// nowhere below the model by more than the tolerance off the vertical rim, and the dome's top
// cut down onto the surface.
TEST_F(Hemisphere, TheSimulatedFinishStaysOnTheModel) {
    mcToolpathManager toolpaths(nullptr); // the job the toolpath is simulated in
    toolpaths.SetMaterialBlock(&GetAppMaterialBlock());
    mcBallNoseTool ball(Data(6, 3));
    RecordingSink sink;
    mcPocketParameterData record(utJobContext::Millimetres());
    record.Tolerance = 0.01;
    record.DoRasterClearance = true;
    const calc3dResult result = Finish(record, Request(ball, sink));
    ASSERT_TRUE(result.toolpath) << result.messageId;
    // The manager has to be set before Simulate runs. It is declared ahead of the result, so it is
    // destroyed after the toolpath that was given its address.
    result.toolpath->SetManager(&toolpaths);

    SimulationHost host(sink);
    TolvaneModelManager models(&host);
    constexpr int kPoints = 120; // half-millimetre cells
    // The simulation starts at the same corner and the same bottom, Z -25, as the model, so its
    // stored heights also need the origin's Z added before they compare with Surface.
    ASSERT_TRUE(models.CreateSimulation(kPoints, kPoints, 60, 60, 0, 0, -25));
    cmMeshModel& simulation = *models.GetSimulationModel();
    mcSimulationOptions options;
    options.cuttingThreads = 1;
    ASSERT_TRUE(result.toolpath->Simulate(simulation, options));

    const double tolerance = utJobContext::Millimetres().DefaultToolpathTolerance(kTolerance3d) + 0.02;
    int below = 0;
    double worst = 0.0;
    for (int j = 0; j < kPoints; ++j)
        for (int i = 0; i < kPoints; ++i) {
            const double x = i * 0.5, y = j * 0.5, d = std::hypot(x - 30, y - 30);
            if (d >= 17 && d <= 23.5)
                continue; // the vertical rim: a cell's width is worth any height there
            // Positive where the simulation cut below the model, negative where stock is left.
            // Since worst starts at zero, leftover stock never shows up in it.
            const double under = Surface(x, y) - (simulation.At(i, j) + simulation.GetOriginZ());
            worst = std::max(worst, under);
            below += under > tolerance;
        }
    EXPECT_EQ(below, 0) << "cut up to " << worst << " below the model";
    // Index 60 at half a millimetre per cell is 30 mm, the dome's centre, where the surface is at
    // -2.
    const double top = simulation.At(60, 60) + simulation.GetOriginZ();
    EXPECT_NEAR(top, Surface(30, 30), 0.1) << "the dome's top is finished";
    // The base is at -22, so at this corner at most 0.1 mm of stock may remain.
    EXPECT_LT(simulation.At(0, 0) + simulation.GetOriginZ(), -21.9) << "the base around it too";
}

TEST_F(Hemisphere, RoughingLeavesTheAllowanceEverywhere) {
    mcEndMillTool mill(Data(6, 6));
    RecordingSink sink;
    mcRoughMachineData record(utJobContext::Millimetres());
    record.RoughingAllowance = 1.0;
    // The number drives two settings: 0 and 2 turn Z-level roughing on with that strategy, while
    // -1 turns it off and is stored as strategy 0, so the negative value never reaches the record.
    for (int strategy : {0, 2, -1}) { // -1: draped raster layers
        SCOPED_TRACE(strategy);
        record.DoZLevelRoughing = strategy >= 0;
        record.ZLevelStrategy = std::max(strategy, 0);
        const calc3dResult result = CreateRoughingToolpath(record, Request(mill, sink));
        ASSERT_TRUE(result.toolpath) << result.messageId;
        const GougeGrid cut = Cut(*result.toolpath, GougeTool::EndMill(6));
        const auto offTheRim = [](double x, double y) {
            const double d = std::hypot(x - 30, y - 30);
            return d < 17 || d > 23.5;
        };
        // The model raised by the 1 mm allowance: the dome's top becomes -1 and the base -21.
        // Cutting below this is a failure even where the model itself isn't touched.
        const auto allowance = [](double x, double y) { return Surface(x, y) + 1.0; };
        // The 60 x 60 block counts as a small job, so roughing is held to a fifth of the standard
        // tolerance here.
        const double tolerance = calcRoughingTolerance(utJobContext::Millimetres(), GetAppMaterialBlock());
        const GougeGrid::Worst gouge = cut.CutBelow(offTheRim, allowance, tolerance + 0.02);
        EXPECT_EQ(gouge.cells, 0) << gouge.excess << " at " << gouge.x << ", " << gouge.y;
        // Two stepdowns of 6 mm reach only -12, so getting below -15 takes a third one. The floor
        // with its allowance is at -21.
        EXPECT_LT(cut.HeightAt(3, 3), -15.0) << "the levels reach down beside the dome";
    }
}

// Without a model nothing is made and, asked interactively, the user is told why.
TEST_F(Hemisphere, WithoutAModelNothingIsMadeAndTheUserIsTold) {
    mcEndMillTool mill(Data(6, 6));
    for (bool interactive : {false, true}) {
        RecordingSink sink;
        calc3dRequest request = Request(mill, sink);
        request.model = nullptr;
        request.interactive = interactive;
        const calc3dResult rough =
            CreateRoughingToolpath(mcRoughMachineData(utJobContext::Millimetres()), request);
        EXPECT_FALSE(rough.toolpath);
        // The id comes back in the result in both modes; only the report to the sink depends on
        // the interactive flag.
        EXPECT_STREQ(rough.messageId, kCalcCompositeModelEmptyId);
        EXPECT_EQ(sink.reported, interactive ? std::vector<std::string>{kCalcCompositeModelEmptyId}
                                             : std::vector<std::string>{});
    }
}

// A failed roughing says which strategy found nothing to cut.
TEST_F(Hemisphere, RoughingThatCutsNothingSaysWhy) {
    mcEndMillTool mill(Data(6, 40)); // a stepdown below the whole block
    // Pairs a strategy flag with the message expected for it, which must appear in the result and
    // exactly once in the sink.
    struct Case {
        bool zLevel;
        const char* id;
    };
    for (const Case& c : {Case{true, kCalcNoZLevelRoughingId}}) {
        RecordingSink sink;
        mcRoughMachineData record(utJobContext::Millimetres());
        record.DoZLevelRoughing = c.zLevel;
        calc3dRequest request = Request(mill, sink);
        request.interactive = true;
        const calc3dResult result = CreateRoughingToolpath(record, request);
        EXPECT_FALSE(result.toolpath);
        EXPECT_STREQ(result.messageId, c.id);
        EXPECT_EQ(sink.reported, std::vector<std::string>{c.id});
    }
}

TEST_F(Hemisphere, FinishingAllowanceGrowsTheBoundary) {
    mcBallNoseTool ball(Data(6, 3));
    // The square is owned here and the request gets only its raw pointer, so it has to live
    // through both passes. Even grown by 3 mm its corners are about 18.4 mm from the centre, still
    // on the dome.
    auto square = Rectangles({{20, 20, 40, 40}});
    double widths[2] = {};
    for (int k = 0; k < 2; ++k) {
        RecordingSink sink;
        mcPocketParameterData record(utJobContext::Millimetres());
        record.Tolerance = 0.01;
        record.Allowance = k == 0 ? 0.0 : 3.0;
        calc3dRequest request = Request(ball, sink);
        request.boundary = square.get();
        const calc3dResult result = Finish(record, request);
        ASSERT_TRUE(result.toolpath) << result.messageId;
        const CutExtent box = CutBox(*result.toolpath, 100.0);
        widths[k] = box.maxX - box.minX;
    }
    // An allowance of 3 mm moves both sides outwards, 20 to 17 and 40 to 43, which makes 6 mm in
    // width. Comparing two runs with the same tool cancels whatever offset the tool itself adds.
    EXPECT_NEAR(widths[1] - widths[0], 6.0, 0.05);
}

// The depth asked about with a nose cone is its depth below the start; a diamond drag never asks.
TEST_F(Hemisphere, CutThroughIsAskedWithBothDepthsButNotForADiamondDrag) {
    mcBallNoseTool ball(Data(6, 3));
    mcDiamondDragTool drag(0.1, 90.0, Data(2, 3));
    // The casts give both pointers one common type, without which the braced list has no type for
    // the loop to deduce.
    for (const mcTool* tool : {static_cast<const mcTool*>(&ball), static_cast<const mcTool*>(&drag)}) {
        // The sink answers questions with Cancel, so the ball nose run has to end without a
        // toolpath. The drag run still yields one, which shows that the question never came up.
        RecordingSink sink(IDCANCEL);
        mcPocketParameterData record(utJobContext::Millimetres());
        record.Tolerance = 0.01;
        record.DoEngraving = true;
        record.UseNoseCone = true;
        record.NoseConeDepth = 28;
        record.StartDepth = 1;
        calc3dRequest request = Request(*tool, sink);
        request.interactive = true;
        const calc3dResult result = Finish(record, request);
        if (tool == &ball) {
            EXPECT_FALSE(result.toolpath);
            ASSERT_EQ(sink.asked, std::vector<std::string>{kCalcCutThroughMessageId});
            // The first depth is the block's thickness, the second the start depth of 1 plus the
            // nose cone depth of 28. As 29 exceeds 25, the cut would go through.
            EXPECT_EQ(sink.askedArguments.front(),
                      (QStringList{QStringLiteral("25.000"), QStringLiteral("29.000")}));
        } else {
            EXPECT_TRUE(result.toolpath);
            EXPECT_TRUE(sink.asked.empty());
        }
    }
}

// Recalculation reads back every stored setting, an offset Z-level strategy too, and a failure
// leaves the stored toolpath as it was, saying why.
TEST_F(Hemisphere, RecalculationKeepsTheStoredSettingsAndAFailureTouchesNothing) {
    mcEndMillTool mill(Data(6, 6));
    RecordingSink sink;
    mcRoughMachineData record(utJobContext::Millimetres());
    record.ZLevelStrategy = 2;
    calc3dResult made = CreateRoughingToolpath(record, Request(mill, sink));
    ASSERT_TRUE(made.toolpath) << made.messageId;
    // A reference into the result made above, which keeps ownership and must stay alive to the end
    // of the test.
    mcToolpath& stored = *made.toolpath;
    calcRecalcDriverRegistry registry;
    // The registry starts without these drivers, so registering has to come before the lookup by
    // form name.
    calcRegister3dMachiningDrivers(registry);
    const calcRecalcDriverRegistry::Driver* driver = registry.Find(QStringLiteral("uiRoughMachineForm"));
    ASSERT_TRUE(driver);
    calcRecalcRequest recalc;
    recalc.block = &GetAppMaterialBlock();
    recalc.posData = CalcJob::Position();
    recalc.model = &model;
    recalc.diagnostics = &sink;
    calcRecalcResult again = (*driver)(stored, recalc);
    ASSERT_EQ(again.toolpaths.size(), 1u) << again.messageId;
    // The recalculated toolpath is a separate object that keeps the stored one's id.
    EXPECT_EQ(again.toolpaths[0]->GetId(), stored.GetId());
    // The fallback of -1 tells a missing setting apart from a stored one, so 2 can only come from
    // the toolpath itself.
    EXPECT_EQ(again.toolpaths[0]->GetInt(QStringLiteral("_pkpdZLevelStrategy"), -1, false), 2);
    // Same driver and request as before with only the model taken away, so the failure that
    // follows can be put down to that alone.
    recalc.model = nullptr;
    again = (*driver)(stored, recalc);
    EXPECT_TRUE(again.toolpaths.empty());
    EXPECT_STREQ(again.messageId, kCalcCompositeModelEmptyId);
    EXPECT_EQ(stored.GetInt(QStringLiteral("_pkpdZLevelStrategy"), -1, false), 2);
    EXPECT_FALSE(stored.IsEmpty());
}

} // namespace calc3dMachiningTest
