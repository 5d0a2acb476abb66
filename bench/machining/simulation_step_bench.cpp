// A 100,000-move toolpath (1,000 cuts of 97 feeds with plunge, retract and link, 3 mm end mill)
// cut into a simulation of 1,000 x 1,000 cells, redraws off.
//
// Baseline of BM_SteppedSimulation: the same toolpath cut in one run (mode 0) through the same
// output options (move by move on the calling thread, as the preview steps), timed in the same
// iteration on a fresh copy of the same grid; the counters give both times and the stepped run's
// overhead over the single one.  Stepping calls the replay once per move (mode 2) and resumes
// from its cursor each time.
#include "app/document/job/AppJob.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWriter.h"
#include "machining/mcSimulationPostProcessor.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathOutputState.h"
#include "model/cmMeshModel.h"
#include "util/utAppServices.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {
constexpr int kStepFeedsPerCut = 97;
constexpr int kStepCuts = 1000;
constexpr double kStepBlockMM = 500.0;
constexpr int kStepCells = 1000;

std::unique_ptr<mcToolpath> MakeSteppedToolpath() {
    GetAppMaterialBlock().Setup(true, kStepBlockMM, kStepBlockMM, 10, BLC, gePoint2(0, 0), Z_TOP);
    SetAppInMM(true);
    mcToolpathPosData position{utJobContext::FromApp()};
    auto toolpath = std::make_unique<mcToolpath>(QStringLiteral("Raster"), nullptr, position, nullptr);
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 3.0;
    const mcEndMillTool tool(data);
    toolpath->SetTool(&tool);
    mcMoveBlock block;
    QString error;
    const bool built = mcMoveWriter::Build(
        [&](mcMoveWriter& writer) {
            mcMovePoint current{10, 10, 20, 0};
            writer.WritePoint(kMoveStart, current.Point());
            for (int cut = 0; cut < kStepCuts; ++cut) {
                const float y = 10.0f + float(cut % 480);
                const float x0 = 10.0f + float(cut / 480) * 100.0f;
                toolpath->AppendLink(current, {x0, y, -1.0f, 0}, writer, GetAppMaterialBlock());
                for (int i = 1; i <= kStepFeedsPerCut; ++i) {
                    const mcMovePoint next{x0 + float(i), y, current.z, 0};
                    writer.WriteLine(kMoveFeed, current.Point(), next.Point());
                    current = next;
                }
                toolpath->AppendRetract(current, writer, GetAppMaterialBlock());
            }
            writer.WritePoint(kMoveEnd, current.Point());
        },
        block, &error);
    if (!built || !toolpath->SetMoveData(std::move(block)))
        return nullptr;
    return toolpath;
}

std::unique_ptr<cmMeshModel> UncutGrid() {
    auto grid = std::make_unique<cmMeshModel>(kStepCells, kStepCells, kStepBlockMM, kStepBlockMM);
    grid->SetOrigin(0.0f, 0.0f, -10.0f); // the block's bottom: Z zero on its top
    grid->FillHeights(10.0f);
    grid->SetMaterial(10.0f, 0.0f);
    return grid;
}

mcSimulationOptions SteppingOptions() {
    mcSimulationOptions options;
    options.job = utJobContext::Millimetres();
    options.animate = true; // move by move, no batches
    options.cuttingThreads = 1;
    return options;
}

void BM_SteppedSimulation(benchmark::State& state) {
    static std::unique_ptr<mcToolpath> toolpath = MakeSteppedToolpath();
    if (!toolpath) {
        state.SkipWithError("building the moves failed");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double steppedSeconds = 0.0, singleSeconds = 0.0;
    long steps = 0;
    for (auto _ : state) {
        std::unique_ptr<cmMeshModel> stepped = UncutGrid();
        std::unique_ptr<cmMeshModel> single = UncutGrid();
        const mcSimulationOptions options = SteppingOptions();
        Clock::time_point start = Clock::now();
        {
            mcSimulationPostProcessor output(*toolpath, *stepped, nullptr, options);
            mcToolpathOutputState cursor(toolpath.get(), &output, options.job, GetAppMaterialBlock());
            if (!output.BeginOutput(&cursor.info, toolpath.get(), nullptr)) {
                state.SkipWithError("the output refused");
                return;
            }
            cursor.runMode = mcToolpathOutputState::kRunStepBudget;
            while (cursor.status != mcToolpathOutputState::kFinished &&
                   toolpath->OutputMoves(&output, &cursor))
                ++steps;
            output.EndOutput();
        }
        steppedSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        {
            mcSimulationPostProcessor output(*toolpath, *single, nullptr, options);
            mcToolpathOutputState run(toolpath.get(), &output, options.job, GetAppMaterialBlock());
            if (!toolpath->Simulate(*single, options, &output, &run))
                state.SkipWithError("the single run failed");
            output.EndOutput();
        }
        singleSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(stepped->Heights());
        benchmark::DoNotOptimize(single->Heights());
    }
    const double runs = double(state.iterations());
    state.counters["stepped_ms"] = 1000.0 * steppedSeconds / runs;
    state.counters["single_ms"] = 1000.0 * singleSeconds / runs;
    state.counters["overhead_pct"] = singleSeconds > 0 ? 100.0 * (steppedSeconds / singleSeconds - 1.0) : 0.0;
    state.counters["steps_per_run"] = double(steps) / runs;
}
BENCHMARK(BM_SteppedSimulation)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
