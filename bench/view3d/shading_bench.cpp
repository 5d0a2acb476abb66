// Shading a 2000 x 2000 height grid (4 million points, a simulated sheet with cuts) on one core:
// normals from the neighbouring heights, the Blinn-Phong light and the depth darkening, as the
// 3D view does for the simulated material in every frame.  Goal: under 50 ms.  The second case
// is the worst one: a bowl whose every point has its own normal (no colour is reused).
#include "model/cmMeshModel.h"
#include "view3d/z3dDrawableHeightGrid.h"
#include "view3d/z3dGridShader.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kPoints = 2000;
constexpr float kCellMM = 0.25f;

// A 500 x 500 mm sheet, top at 0, with circular grooves and a sloped pocket.
cmMeshModel MakeSheet() {
    cmMeshModel grid(kPoints, kPoints, kPoints * double(kCellMM), kPoints * double(kCellMM));
    for (int j = 0; j < kPoints; ++j)
        for (int i = 0; i < kPoints; ++i) {
            const double x = i * kCellMM, y = j * kCellMM;
            const double r = std::hypot(x - 250.0, y - 250.0);
            float h = 0.0f;
            if (std::fmod(r, 40.0) < 6.0)
                h = -float(3.0 * std::sin(std::fmod(r, 40.0) / 6.0 * 3.14159));
            if (x > 50 && x < 150 && y > 50 && y < 150)
                h = -float((x - 50.0) * 0.05);
            grid.SetHeight(i, j, h);
        }
    grid.SetMaterial(10.0f, 0.0f);
    return grid;
}

void BM_ShadeGrid2000(benchmark::State& state) {
    const cmMeshModel grid = MakeSheet();
    const z3dDrawableHeightGrid drawable(&grid);
    const z3dShadingModel light = drawable.MakeLight(geVector3(0.31, 0.49, -0.82));
    const z3dDepthCue cue = drawable.MakeDepthCue();
    std::vector<uint32_t> colours;
    for (auto _ : state) {
        z3dGridShader::ShadeGrid(grid, grid.GetFrame(), light, colours, cue);
        benchmark::DoNotOptimize(colours.data());
    }
    state.counters["points/s"] =
        benchmark::Counter(double(kPoints) * kPoints, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ShadeGrid2000)->Unit(benchmark::kMillisecond);

void BM_ShadeGrid2000EveryNormalDifferent(benchmark::State& state) {
    cmMeshModel grid(kPoints, kPoints, kPoints * double(kCellMM), kPoints * double(kCellMM));
    for (int j = 0; j < kPoints; ++j)
        for (int i = 0; i < kPoints; ++i) {
            const double x = i * kCellMM - 250.0, y = j * kCellMM - 250.0;
            grid.SetHeight(i, j, float(-0.0001 * (x * x + 1.3 * y * y)));
        }
    const z3dDrawableHeightGrid drawable(&grid);
    const z3dShadingModel light = drawable.MakeLight(geVector3(0.31, 0.49, -0.82));
    const z3dDepthCue cue = drawable.MakeDepthCue();
    std::vector<uint32_t> colours;
    for (auto _ : state) {
        z3dGridShader::ShadeGrid(grid, grid.GetFrame(), light, colours, cue);
        benchmark::DoNotOptimize(colours.data());
    }
    state.counters["points/s"] =
        benchmark::Counter(double(kPoints) * kPoints, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ShadeGrid2000EveryNormalDifferent)->Unit(benchmark::kMillisecond);

} // namespace
