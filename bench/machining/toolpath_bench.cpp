// Replay of ten million packed moves (plunge, feeds and retract per cut, links between cuts)
// into an output that swallows them: the cost of the walk itself.  Every allocation of the
// program is counted; allocs_per_move must stay 0.
#include "app/document/job/AppJob.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWriter.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathOutput.h"
#include "machining/mcToolpathOutputState.h"
#include "tests/support/AllocationCounter.h"
#include "util/utAppServices.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {
// Each cut is 97 feeds plus 3 other moves, 100 in all, so 10,000,000 / 100 gives 100,000 cuts.
constexpr int kFeedsPerCut = 97;
constexpr int kCuts = 10'000'000 / (kFeedsPerCut + 3); // link rapid, plunge, feeds, retract

// Counts the moves it is handed and discards them, so the measured time is the replay's own. The
// count is never reset and keeps growing over all replays made with one object.
class NullOutput : public mcToolpathOutput {
public:
    bool SupportsFeature(int32_t feature) const override { return feature == kFeatureRapidPlungeToStartZ; }
    bool BeginOutput(mcToolpathOutputInfo*, mcToolpathMoveSource*, utParameterList*) override { return true; }
    bool BeginToolpath(mcToolpathOutputInfo*) override { return true; }
    bool OutputMove(const mcToolpathMove* move, bool) override {
        ++moves;
        // Makes the compiler treat z as used, so reading the move is not optimised away.
        benchmark::DoNotOptimize(move->z);
        return true;
    }
    bool EndOutput() override { return true; }
    long moves = 0;
};

// Builds the toolpath to replay, or returns null if writing or storing the moves fails. It changes
// the application-wide material block and units, and must do so before FromApp() reads the job
// context.
std::unique_ptr<mcToolpath> MakeToolpath() {
    GetAppMaterialBlock().Setup(true, 1000, 1000, 10, BLC, gePoint2(0, 0), Z_TOP);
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
            mcMovePoint current{0, 0, 20, 0};
            writer.WritePoint(kMoveStart, current.Point());
            // Rows repeat every 1000 cuts and depths every 500: cut 1234 runs at y = 234 and z =
            // -1.234.
            for (int cut = 0; cut < kCuts; ++cut) {
                const float y = float(cut % 1000);
                toolpath->AppendLink(current, {0, y, -1.0f - 0.001f * float(cut % 500), 0}, writer,
                                     GetAppMaterialBlock());
                // The feeds go from x = 1 to 97 and keep current.z, so they rely on AppendLink
                // having left current at the start of the cut.
                for (int i = 1; i <= kFeedsPerCut; ++i) {
                    const mcMovePoint next{float(i), y, current.z, 0};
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

void BM_ReplayTenMillionMoves(benchmark::State& state) {
    // Static, so the moves are built once, outside the timed loop; a failed build is kept as null
    // too.
    static std::unique_ptr<mcToolpath> toolpath = MakeToolpath();
    if (!toolpath) {
        state.SkipWithError("building the moves failed");
        return;
    }
    NullOutput output;
    long allocations = 0;
    for (auto _ : state) {
        // A fresh replay state for each iteration, made before the counter is read: its
        // construction is timed, but its allocations are not counted.
        mcToolpathOutputState replay(toolpath.get(), &output,
                                     utJobContext::InUnits(GetAppMaterialBlock().IsInMM()),
                                     GetAppMaterialBlock());
        const long before = AllocationCount();
        if (!toolpath->OutputMoves(&output, &replay))
            state.SkipWithError("replay refused");
        allocations += AllocationCount() - before;
    }
    const double moves = double(output.moves);
    // output.moves sums all iterations, hence the division here; allocations is summed the same
    // way, so the ratio below needs none.
    state.counters["moves_per_replay"] = moves / double(state.iterations());
    state.counters["allocs_per_move"] = moves > 0 ? double(allocations) / moves : 0.0;
    state.counters["block_MB"] = toolpath->GetMoveByteCount() / 1e6;
    state.SetItemsProcessed(int64_t(output.moves));
}
BENCHMARK(BM_ReplayTenMillionMoves)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
