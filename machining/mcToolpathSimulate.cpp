// mcToolpath::Simulate: the replay of a toolpath into the material simulation.
#include "machining/mcSimulationPostProcessor.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathOutputState.h"
#include "util/utWorkingFlag.h"

#include <optional>

bool mcToolpath::Simulate(mcHeightGrid& model, const mcSimulationOptions& options, mcToolpathOutput* output,
                          mcToolpathOutputState* state) {
    if (!GetTool() || IsEmpty())
        return false;
    const utWorkingFlag working(nullptr, nullptr);
    std::unique_ptr<mcSimulationPostProcessor> ownOutput;
    if (!output) {
        ownOutput = std::make_unique<mcSimulationPostProcessor>(*this, model, nullptr, options);
        if (ownOutput->IsFailed())
            return false;
        output = ownOutput.get();
    }
    std::optional<mcToolpathOutputState> ownState;
    if (!state) {
        ownState.emplace(this, output);
        state = &*ownState;
    }
    if (state->HasFailed())
        return false;
    if (state->status == mcToolpathOutputState::kNotStarted &&
        !output->BeginOutput(&state->info, this, nullptr)) {
        if (ownOutput)
            ownOutput->EndOutput();
        return false;
    }
    const bool replayed = OutputMoves(output, state);
    if (ownOutput)
        ownOutput->EndOutput();
    return replayed;
}
