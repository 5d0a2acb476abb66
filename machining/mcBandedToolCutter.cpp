#include "machining/mcBandedToolCutter.h"

#include "machining/mcHeightGrid.h"
#include "util/utTaskPool.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <thread>

mcBandedToolCutter::mcBandedToolCutter(const mcTool& tool, int bands) {
    bands = utTaskPool::ThreadsFor(bands);
    for (int b = 0; b < bands; ++b)
        m_cutters.push_back(std::make_unique<mcToolCutter>(tool));
}

bool mcBandedToolCutter::PrepareCutting(mcHeightGrid& grid, const utJobContext& job) {
    // One scan of the grid: the other bands take the first one's state.
    if (!m_cutters[0]->PrepareCutting(grid, nullptr, job.InMM(), 0.0f))
        return false;
    for (size_t b = 1; b < m_cutters.size(); ++b)
        if (!m_cutters[b]->PrepareCuttingLike(*m_cutters[0], nullptr))
            return false;
    m_grid = &grid;
    SetBands(grid.GetHeightArray().GetNY());
    return true;
}

bool mcBandedToolCutter::PrepareCuttingLike(const mcToolCutter& prepared, mcHeightGrid& grid) {
    for (auto& cutter : m_cutters)
        if (!cutter->PrepareCuttingLike(prepared, nullptr))
            return false;
    m_grid = &grid;
    SetBands(grid.GetHeightArray().GetNY());
    return true;
}

void mcBandedToolCutter::SetBands(int rows) {
    const int bands = int(m_cutters.size());
    for (int b = 0; b < bands; ++b) {
        // Bands of equal height; the last takes the remainder.
        const int first = int(int64_t(rows) * b / bands);
        const int last = int(int64_t(rows) * (b + 1) / bands) - 1;
        m_cutters[size_t(b)]->SetRowBand(first, last);
        m_cutters[size_t(b)]->LeaveRangeInvalidationToCaller();
    }
}

void mcBandedToolCutter::CutMoves(const std::vector<mcCutMove>& moves, float top) {
    if (moves.empty() || !m_grid)
        return;
    m_grid->BeginLowering();
    auto run = [&moves, top](mcToolCutter* cutter) {
        for (const mcCutMove& m : moves)
            cutter->CutMove(m.from, m.to, m.cutStart, top);
    };
    if (m_cutters.size() == 1) {
        run(m_cutters.front().get());
        return;
    }
    if (ChooseBandCount(moves) == 1) {
        mcToolCutter& whole = *m_cutters.front();
        whole.SetRowBand(0, INT_MAX);
        run(&whole);
        SetBands(m_grid->GetHeightArray().GetNY());
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(m_cutters.size());
    for (auto& cutter : m_cutters)
        threads.emplace_back(run, cutter.get());
    for (std::thread& t : threads)
        t.join();
}

double mcBandedToolCutter::EstimateSweptCells(const std::vector<mcCutMove>& moves) const {
    const mcToolCutter& cutter = *m_cutters.front();
    const double cell = cutter.GetCellSize();
    if (!m_grid || !(cell > 0.0))
        return 0.0;
    const double diameter = 2.0 * double(cutter.GetToolRadius());
    double cells = 0.0;
    for (const mcCutMove& m : moves) {
        const double length = std::hypot(double(m.to.x) - m.from.x, double(m.to.y) - m.from.y);
        cells += (length + diameter) * diameter / (cell * cell);
    }
    return cells;
}

int mcBandedToolCutter::ChooseBandCount(const std::vector<mcCutMove>& moves) const {
    const int bands = int(m_cutters.size());
    if (bands <= 1)
        return bands;
    // NaN estimates (moves with NaN ends) take the single thread too.
    return EstimateSweptCells(moves) >= m_minSweptCellsForBands ? bands : 1;
}
