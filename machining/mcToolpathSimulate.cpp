// mcToolpath::Simulate: the replay of a toolpath into the material simulation.
#include "machining/mcOutputTiling.h"
#include "machining/mcSimulationPostProcessor.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathOutputState.h"
#include "util/utDiagnostics.h"
#include "util/utWorkingFlag.h"

#include <optional>

namespace {

// Puts the active tile of a tiled job in front of a simulation output and takes it out again.
class SimulateTileGuard {
public:
    // Without toolpath tiling or an active tile the guard holds no tile, and its destructor then
    // does nothing.
    SimulateTileGuard(mcOutputTiling* tiling, mcToolpathOutput* simulation) {
        if (!tiling || !tiling->IsTileToolpaths())
            return;
        m_tile = tiling->GetActiveTile();
        if (m_tile)
            m_tile->SetSimulationTarget(simulation, tiling->IsDrawInOriginalPosition());
    }
    ~SimulateTileGuard() {
        if (m_tile)
            m_tile->SetSimulationTarget(nullptr, true);
    }
    // A copy would take the simulation out of the tile while the first guard still needs it there.
    SimulateTileGuard(const SimulateTileGuard&) = delete;
    SimulateTileGuard& operator=(const SimulateTileGuard&) = delete;
    mcOutputTile* GetTile() const { return m_tile; }

private:
    mcOutputTile* m_tile = nullptr;
};

} // namespace

// Runs into the given output, or into a simulation of its own that it also begins, ends and
// destroys. A given state lets a run be continued in a later call.
bool mcToolpath::Simulate(mcHeightGrid& model, const mcSimulationOptions& options, mcToolpathOutput* output,
                          mcToolpathOutputState* state) {
    if (!GetTool() || IsEmpty())
        return false;
    if (!state && !GetJobBlock()) {
        utDiagnostic noJob;
        noJob.messageId = "SimulateNoJob";
        noJob.arguments << GetName();
        noJob.text = QString::fromLatin1(kSimulateNoJobText).arg(GetName());
        utSinkOrLog(options.diagnostics).Report(noJob);
        return false;
    }
    const utWorkingFlag working(nullptr, nullptr);
    std::unique_ptr<mcSimulationPostProcessor> ownOutput;
    // Declared after the simulation output so that it goes first: the tile lets go of its target
    // before that target is destroyed.
    std::optional<SimulateTileGuard> tile;
    if (!output) {
        ownOutput = std::make_unique<mcSimulationPostProcessor>(*this, model, nullptr, options);
        if (ownOutput->IsFailed())
            return false;
        output = ownOutput.get();
        tile.emplace(options.tiling, output);
        if (tile->GetTile())
            output = tile->GetTile();
    }
    std::optional<mcToolpathOutputState> ownState;
    if (!state) {
        ownState.emplace(this, output);
        state = &*ownState;
    }
    if (state->HasFailed())
        return false;
    // A resumed state is past its start, so the output is not begun a second time.
    if (state->status == mcToolpathOutputState::kNotStarted &&
        !output->BeginOutput(&state->info, this, nullptr)) {
        // Only an output made here is ended after a failed start; ending a caller's output is left
        // to the caller.
        if (ownOutput)
            output->EndOutput();
        return false;
    }
    const bool replayed = OutputMoves(output, state);
    // The last batch is cut at the end and may be cancelled too.
    const bool ended = !ownOutput || output->EndOutput();
    // The own output is ended even when the replay was refused, and either failure makes the
    // result false.
    return replayed && ended;
}
