#pragma once
// Cuts a list of moves into one height grid on several threads: the grid's rows are split into
// disjoint bands, one cutter (and one thread) per band, and every band replays all the moves,
// cutting only its own rows.  Cutting is a min-update, so the result equals one cutter's cell for
// cell.  Each thread pays for skipping the moves that miss its band (a window test per stamp).
#include "machining/mcCutListener.h"
#include "machining/mcToolCutter.h"
#include "util/utJobContext.h"

#include <memory>
#include <vector>

class mcHeightGrid;
class mcTool;

// One straight move to cut; `cutStart` stamps its start as well.
struct mcCutMove {
    mcCutPoint from;
    mcCutPoint to;
    bool cutStart = true;
};

class mcBandedToolCutter {
public:
    // `bands` at least 1 (0: one per processor this process may run on).  The tool and grid must outlive the
    // cutter.
    mcBandedToolCutter(const mcTool& tool, int bands);

    // `grid` is in the job's units; false when it has no heights.
    bool PrepareCutting(mcHeightGrid& grid, const utJobContext& job);
    // Every band takes the state of `prepared` (same tool kind, prepared for its grid) without
    // scanning the grid again; false when it is not prepared.
    bool PrepareCuttingLike(const mcToolCutter& prepared, mcHeightGrid& grid);
    // Cuts every move (as mcToolCutter::CutMove) with the material top `top`.
    void CutMoves(const std::vector<mcCutMove>& moves, float top);
    int GetBandCount() const { return int(m_cutters.size()); }

    // Jobs sweeping fewer cells than this run on one thread: starting the threads and every
    // band's replay of all the moves would cost more than the split saves.
    static constexpr double kMinSweptCellsForBands = double(1 << 20);
    void SetMinSweptCellsForBands(double cells) { m_minSweptCellsForBands = cells; }
    // The cells `moves` sweep at most (each move's length plus the tool's diameter, times the
    // diameter, in cells); 0 before PrepareCutting.
    double EstimateSweptCells(const std::vector<mcCutMove>& moves) const;
    // The threads CutMoves uses for `moves`: every band, or one for small jobs.
    int ChooseBandCount(const std::vector<mcCutMove>& moves) const;

private:
    void SetBands(int rows);

    std::vector<std::unique_ptr<mcToolCutter>> m_cutters;
    mcHeightGrid* m_grid = nullptr;
    double m_minSweptCellsForBands = kMinSweptCellsForBands;
};
