// 3D roughing of a 1000 x 1000 cell relief 30 mm deep (100 x 100 mm, crossing waves) inside the
// material rectangle, 6 mm end mill, stepdown 6, allowance 0.5: Z-level with raster levels, and
// the draped raster layers.  Figures only: no yardstick of another program is at hand.
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpath.h"
#include "model/cmMeshModel.h"
#include "model/roughing/triReliefMachiningManager.h"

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

} // namespace

BENCHMARK(BM_ZLevelRoughing)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RasterRoughing)->Unit(benchmark::kMillisecond)->Iterations(1);
