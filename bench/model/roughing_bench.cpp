// 3D roughing of a 1000 x 1000 cell relief 30 mm deep (100 x 100 mm, crossing waves) inside the
// material rectangle, 6 mm end mill, stepdown 6, allowance 0.5: Z-level with raster levels, and
// the draped raster layers.  And the program's small job: a 60 x 60 x 25 mm block whose composite
// is a dome (radius 20, 12 high) on a 1000 x 1000 grid, roughed by draped raster layers with a 6 mm
// end mill at the small job's tolerance (a fifth of the 3D default), 0.5 mm left: the calculation
// alone, and its replay into the uncut material at the same resolution (what the program's
// simulation does after Calculate, and where its time went).  Baselines of the replay, on a loaded
// 8-core machine: before a flat tool's sloped sweep took the lowest reaching stamp from the low end
// instead of trying every stamp in reach, 4.9 s (2.5-3.1 s after); before a flat tool's move cut the
// cells under its lowest stamp in one run per row, 9.3-20.8 s at load 12-38 (2.4-3.5 s after); before
// a flat tool passed over cells already at or below its lowest stamp, 2.3 s on one core (1.1 s
// after, and 0.6-0.75 s on every core against the calculation's 0.6-0.8 s).
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcSimulationPostProcessor.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathOutputState.h"
#include "model/cmMeshModel.h"
#include "model/roughing/triReliefMachiningManager.h"
#include "util/utJobContext.h"
#include "util/utToolpathTolerances.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

struct ReliefJob {
    mcMaterialBlock block;
    cmMeshModel relief{1000, 1000, 100.0, 100.0};
    std::unique_ptr<zdContourGroup> boundary = std::make_unique<zdContourGroup>(true);
    ReliefJob() {
        block.Setup(true, 100, 100, 30, BLC, gePoint2(0, 0), Z_TOP);
        relief.SetOrigin(0, 0, -30);
        for (int j = 0; j < 1000; ++j)
            for (int i = 0; i < 1000; ++i)
                relief.SetHeight(i, j, float(15.0 + 7.5 * std::sin(i * 0.013) + 7.5 * std::cos(j * 0.021)));
        auto rect = std::make_unique<zdContour>(0.001);
        rect->StartAt(gePoint3(0, 0, 0));
        for (const gePoint3& p :
             {gePoint3(100, 0, 0), gePoint3(100, 100, 0), gePoint3(0, 100, 0), gePoint3(0, 0, 0)})
            rect->LineTo(p);
        boundary->AddTail(std::move(rect));
    }
};

void Rough(benchmark::State& state, bool zLevel) {
    static ReliefJob job;
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 6;
    data.Stepdown = 6;
    data.Stepover = 2.4;
    const mcEndMillTool mill(data);
    triReliefMachiningSetup setup;
    setup.model = &job.relief;
    setup.box = job.block.GetBox();
    setup.boundary = job.boundary.get();
    setup.baseZ = -30;
    triRoughingSettings settings;
    settings.allowance = 0.5;
    settings.zLevel = zLevel;
    for (auto _ : state) {
        triReliefMachiningManager manager(setup);
        if (!manager.Calculate(&mill, settings, job.block, nullptr))
            state.SkipWithError("no toolpath");
        benchmark::DoNotOptimize(manager.GetToolpath(kSideTop));
    }
}

void BM_ZLevelRoughing(benchmark::State& state) {
    Rough(state, true);
}
void BM_RasterRoughing(benchmark::State& state) {
    Rough(state, false);
}

struct DomeJob {
    mcMaterialBlock block;
    cmMeshModel relief{1000, 1000, 60.0, 60.0};
    std::unique_ptr<zdContourGroup> boundary = std::make_unique<zdContourGroup>(true);
    DomeJob() {
        block.Setup(true, 60, 60, 25, BLC, gePoint2(0, 0), Z_TOP);
        relief.SetOrigin(0, 0, -25);
        for (int j = 0; j < 1000; ++j)
            for (int i = 0; i < 1000; ++i) {
                const double x = (i + 0.5) * 0.06 - 30.0, y = (j + 0.5) * 0.06 - 30.0;
                const double d2 = 400.0 - x * x - y * y;
                relief.SetHeight(i, j, float(d2 > 0.0 ? std::sqrt(d2) * 0.6 : 0.0));
            }
        auto rect = std::make_unique<zdContour>(0.001);
        rect->StartAt(gePoint3(0, 0, 0));
        for (const gePoint3& p :
             {gePoint3(60, 0, 0), gePoint3(60, 60, 0), gePoint3(0, 60, 0), gePoint3(0, 0, 0)})
            rect->LineTo(p);
        boundary->AddTail(std::move(rect));
    }
};

void BM_DomeRasterRoughing(benchmark::State& state) {
    static DomeJob job;
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 6;
    data.Stepdown = 6;
    data.Stepover = 2.4;
    const mcEndMillTool mill(data);
    triMC_HintList hints;
    hints.SetHint(triMC_HintList::kFillUndefinedKey, 0.0);
    triReliefMachiningSetup setup;
    setup.model = &job.relief;
    setup.box = job.block.GetBox();
    setup.boundary = job.boundary.get();
    setup.baseZ = -25;
    setup.hints = &hints;
    triRoughingSettings settings;
    settings.tolerance = utJobContext::Millimetres().DefaultToolpathTolerance(kTolerance3d) / 5.0;
    settings.allowance = 0.5;
    settings.zLevel = false;
    for (auto _ : state) {
        triReliefMachiningManager manager(setup);
        if (!manager.Calculate(&mill, settings, job.block, nullptr))
            state.SkipWithError("no toolpath");
        benchmark::DoNotOptimize(manager.GetToolpath(kSideTop));
    }
}

// The dome's roughing replayed into the uncut material at the composite's resolution, as the
// program's simulation does after Calculate (in the background since), cut on the given number of
// threads (0: one per processor, as the program does).
void BM_DomeRasterRoughingSimulated(benchmark::State& state) {
    static DomeJob job;
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 6;
    data.Stepdown = 6;
    data.Stepover = 2.4;
    const mcEndMillTool mill(data);
    triReliefMachiningSetup setup;
    setup.model = &job.relief;
    setup.box = job.block.GetBox();
    setup.boundary = job.boundary.get();
    setup.baseZ = -25;
    triRoughingSettings settings;
    settings.tolerance = utJobContext::Millimetres().DefaultToolpathTolerance(kTolerance3d) / 5.0;
    settings.allowance = 0.5;
    settings.zLevel = false;
    triReliefMachiningManager manager(setup);
    if (!manager.Calculate(&mill, settings, job.block, nullptr) || !manager.GetToolpath(kSideTop)) {
        state.SkipWithError("no toolpath");
        return;
    }
    std::unique_ptr<mcToolpath> toolpath = manager.TakeToolpath(kSideTop);
    for (auto _ : state) {
        state.PauseTiming();
        cmMeshModel material(1000, 1000, 60.0, 60.0);
        material.SetOrigin(0, 0, -25);
        for (int j = 0; j < 1000; ++j)
            for (int i = 0; i < 1000; ++i)
                material.SetHeight(i, j, 25.0f);
        state.ResumeTiming();
        // The replay's heights are the job block's, which a toolpath outside a manager is told.
        mcSimulationOptions options;
        options.cuttingThreads = int(state.range(0));
        mcSimulationPostProcessor output(*toolpath, material, nullptr, options);
        mcToolpathOutputState replay(toolpath.get(), &output, utJobContext::Millimetres(), job.block);
        if (!toolpath->Simulate(material, options, &output, &replay))
            state.SkipWithError("not simulated");
        output.EndOutput();
        benchmark::DoNotOptimize(material.At(500, 500));
    }
}

} // namespace

BENCHMARK(BM_DomeRasterRoughingSimulated)
    ->Arg(0)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_DomeRasterRoughing)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ZLevelRoughing)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RasterRoughing)->Unit(benchmark::kMillisecond)->Iterations(1);
