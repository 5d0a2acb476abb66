#include "machining/mcBandedToolCutter.h"

#include "machining/mcHeightGrid.h"

#include <algorithm>
#include <thread>

mcBandedToolCutter::mcBandedToolCutter(const mcTool& tool, int bands) {
    if (bands <= 0)
        bands = int(std::max(1u, std::thread::hardware_concurrency()));
    for (int b = 0; b < bands; ++b)
        m_cutters.push_back(std::make_unique<mcToolCutter>(tool));
}

bool mcBandedToolCutter::PrepareCutting(mcHeightGrid& grid, bool inMM) {
    const int rows = grid.GetHeightArray().GetNY();
    const int bands = int(m_cutters.size());
    for (int b = 0; b < bands; ++b) {
        // One scan of the grid: the other bands take the first one's state.
        const bool prepared = b == 0 ? m_cutters[0]->PrepareCutting(grid, nullptr, inMM, 0.0f)
                                     : m_cutters[size_t(b)]->PrepareCuttingLike(*m_cutters[0], nullptr);
        if (!prepared)
            return false;
        // Bands of equal height; the last takes the remainder.
        const int first = int(int64_t(rows) * b / bands);
        const int last = int(int64_t(rows) * (b + 1) / bands) - 1;
        m_cutters[size_t(b)]->SetRowBand(first, last);
    }
    return true;
}

void mcBandedToolCutter::CutMoves(const std::vector<mcCutMove>& moves, float top) {
    auto run = [&moves, top](mcToolCutter* cutter) {
        for (const mcCutMove& m : moves)
            cutter->CutMove(m.from, m.to, m.cutStart, top);
    };
    if (m_cutters.size() == 1) {
        run(m_cutters.front().get());
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(m_cutters.size());
    for (auto& cutter : m_cutters)
        threads.emplace_back(run, cutter.get());
    for (std::thread& t : threads)
        t.join();
}
