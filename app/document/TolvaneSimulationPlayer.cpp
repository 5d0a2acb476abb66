/*
 * Replays a job's visible toolpaths into the simulated material, a budget of moves per call. The
 * constructor picks the toolpaths once; Advance opens one through StartNext, lets it cut, and
 * closes it through FinishCurrent when it is done or fails. A toolpath that pauses keeps its
 * output and state, so the next Advance goes on from there.
 */
#include "app/document/TolvaneSimulationPlayer.h"

#include "app/document/TolvaneSimulation.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcSimulationPostProcessor.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathOutputState.h"
#include "util/utDiagnostics.h"

#include <algorithm>

TolvaneSimulationPlayer::TolvaneSimulationPlayer(TolvaneSimulation& simulation,
                                                 const mcToolpathManager& toolpaths,
                                                 const mcMaterialBlock& block)
    : m_simulation(simulation), m_block(block) {
    for (int i = 0; i < toolpaths.GetCount(); ++i)
        if (mcToolpath* toolpath = toolpaths.GetToolpath(i); toolpath && toolpath->IsVisible())
            m_toolpaths.push_back(toolpath);
}

TolvaneSimulationPlayer::~TolvaneSimulationPlayer() {
    FinishCurrent();
}

bool TolvaneSimulationPlayer::StartNext() {
    const utJobContext job = utJobContext::InUnits(m_block.IsInMM());
    while (m_next < m_toolpaths.size()) {
        // The index moves on before any check, so a toolpath that is skipped or fails to begin is
        // not tried again.
        mcToolpath* toolpath = m_toolpaths[m_next++];
        if (!toolpath->GetTool() || toolpath->IsEmpty())
            continue;
        m_clamped.reset();
        const QString minZ = QString::fromLatin1(TolvaneSimulation::kMinZParameter);
        if (toolpath->ParameterExists(minZ, UTP_DOUBLE)) {
            m_clamped = mcToolpathManager::CloneToolpath(toolpath);
            // Without the copy the toolpath is left out rather than cut unclamped.
            if (!m_clamped)
                continue;
            m_clamped->ClampMinZ(toolpath->GetDouble(minZ, 0.0, false));
            toolpath = m_clamped.get();
        }
        mcSimulationOptions options;
        options.job = job;
        options.diagnostics = &utDefaultDiagnosticSink();
        options.cuttingThreads = 1; // move by move, as the view shows them
        m_output =
            std::make_unique<mcSimulationPostProcessor>(*toolpath, m_simulation.Material(), nullptr, options);
        m_state = std::make_unique<mcToolpathOutputState>(toolpath, m_output.get(), job, m_block);
        if (m_output->IsFailed() || m_state->HasFailed() ||
            !m_output->BeginOutput(&m_state->info, toolpath, nullptr)) {
            FinishCurrent();
            continue;
        }
        m_state->runMode = mcToolpathOutputState::kRunStepBudget;
        m_current = toolpath;
        return true;
    }
    return false;
}

void TolvaneSimulationPlayer::FinishCurrent() {
    if (m_output)
        m_output->EndOutput();
    // The state was given a pointer to the output, and both were built on a toolpath that may be
    // the clamped copy, so they go in this order, the copy last.
    m_state.reset();
    m_output.reset();
    m_clamped.reset();
    m_current = nullptr;
}

bool TolvaneSimulationPlayer::Advance(int moves) {
    int left = std::max(1, moves);
    while (left > 0 && (m_output || StartNext())) {
        const int before = m_output->GetMoveCount();
        m_state->stepBudget = left - 1;
        const bool replayed = m_current->OutputMoves(m_output.get(), m_state.get());
        const int cut = m_output->GetMoveCount() - before;
        m_movesCut += cut;
        // A turn costs at least one even when nothing was cut, so the loop ends. With 10 asked and
        // 4 cut before a toolpath finishes, the next one gets the remaining 6.
        left -= std::max(1, cut);
        if (!replayed || m_state->status != mcToolpathOutputState::kPaused)
            FinishCurrent();
    }
    m_simulation.Redraw();
    return !AtEnd();
}
