// One previewed toolpath's shading on a simulation of 4 million cells (2000 x 2000): the copy of
// the heights before the cut, MarkCutCells over the cut and PaintSlot of its colour.  The toolpath
// cut a tenth of the cells.
//
// Baseline of BM_PlainPreviewShading: the same work written as plain loops over the same arrays
// (the copy with memcpy, one compare and one byte store per cell, one texel write per marked
// cell) at the same height threshold, kTolvaneCutHeightChange.
#include "app/document/SimulationDisplaySettings.h"
#include "app/document/TolvaneSimulationShading.h"
#include "machining/mcToolpathManager.h"
#include "model/cmMeshModel.h"
#include "model/z3dTextureImage.h"
#include "util/utFloodFillGrid.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {
constexpr int kSide = 2000;
constexpr int kSlot = 7;
constexpr uint32_t kColour = 0x00FF0000;
constexpr float kTolvaneCutHeightChange = TolvaneSimulationShading::kCutHeightChange;

// The material after the cut: every tenth cell 3 units lower.
std::unique_ptr<cmMeshModel> CutMaterial() {
    auto model = std::make_unique<cmMeshModel>(kSide, kSide, double(kSide), double(kSide));
    model->FillHeights(10.0f);
    float* heights = model->Heights();
    for (size_t i = 0; i < size_t(kSide) * kSide; i += 10)
        heights[i] = 7.0f;
    return model;
}

void BM_PreviewShading(benchmark::State& state) {
    mcToolpathManager toolpaths;
    SimulationDisplaySettings settings;
    settings.textureIndex = 0;
    settings.fillMode = 2;
    TolvaneSimulationShading shading;
    if (!shading.Create(kSide, kSide, settings, toolpaths)) {
        state.SkipWithError("no shading");
        return;
    }
    const std::unique_ptr<cmMeshModel> uncut = CutMaterial();
    uncut->FillHeights(10.0f);
    const std::unique_ptr<cmMeshModel> cut = CutMaterial();
    for (auto _ : state) {
        std::unique_ptr<cmMeshModel> before = uncut->Clone(true);
        benchmark::DoNotOptimize(shading.MarkCutCells(before.get(), cut.get(), kSlot));
        benchmark::DoNotOptimize(shading.PaintSlot(kSlot, kColour, true, settings));
    }
}
BENCHMARK(BM_PreviewShading)->Unit(benchmark::kMillisecond);

void BM_PlainPreviewShading(benchmark::State& state) {
    const size_t cells = size_t(kSide) * kSide;
    const std::unique_ptr<cmMeshModel> cut = CutMaterial();
    std::vector<float> uncut(cells, 10.0f);
    std::vector<float> before(cells);
    std::vector<uint8_t> slots(cells, 0);
    z3dTextureImage image(kSide, kSide);
    for (auto _ : state) {
        std::memcpy(before.data(), uncut.data(), cells * sizeof(float));
        const float* after = cut->Heights();
        for (size_t i = 0; i < cells; ++i)
            if (std::fabs(before[i] - after[i]) > kTolvaneCutHeightChange)
                slots[i] = kSlot;
        for (size_t i = 0; i < cells; ++i)
            if (slots[i] == kSlot)
                image.SetPixelColour(int(i % kSide), int(i / kSide), kColour);
        benchmark::DoNotOptimize(slots.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainPreviewShading)->Unit(benchmark::kMillisecond);
} // namespace
