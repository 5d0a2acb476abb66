#pragma once
// Cuts a list of moves into one height grid on several threads: the grid's rows are split into
// disjoint bands, several per thread, which the task pool's threads take in turn, the largest
// estimated work first and ever smaller ones after (so that a thread slowed by other processes or
// a band heavier than estimated does not hold the rest up at the end).  A band replays only the
// moves whose reach meets its rows, cutting only its own rows.  Cutting is a min-update, so the
// result equals one cutter's cell for cell.
#include "machining/mcCutListener.h"
#include "machining/mcToolCutter.h"
#include "util/utJobContext.h"

#include <functional>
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
    // The rows first..last (inclusive) of one band.
    struct RowBand {
        int firstRow = 0;
        int lastRow = -1;
    };

    // `threads` at least 1 (0: one per processor this process may run on).  The tool and grid must
    // outlive the cutter.
    mcBandedToolCutter(const mcTool& tool, int threads);

    // `grid` is in the job's units; false when it has no heights.
    bool PrepareCutting(mcHeightGrid& grid, const utJobContext& job);
    // Every thread's cutter takes the state of `prepared` (same tool kind, prepared for its grid) without
    // scanning the grid again; false when it is not prepared.
    bool PrepareCuttingLike(const mcToolCutter& prepared, mcHeightGrid& grid);
    // Cuts every move (as mcToolCutter::CutMove) with the material top `top`.  A split job polls
    // `keepGoing` on the calling thread while the bands are cut (empty: inside a background run,
    // that run's Cancel) and its bands stop between moves once it answers false.  False when
    // cancelled: the grid is then cut in part.
    bool CutMoves(const std::vector<mcCutMove>& moves, float top,
                  const std::function<bool()>& keepGoing = {});
    // The threads the cut is split over.
    int GetBandCount() const { return int(m_cutters.size()); }

    // Bands per thread of a split job.
    static constexpr int kBandsPerThread = 4;
    // The bands CutMoves splits `moves` (cut below `top`) into on every thread, in the order the
    // threads take them: consecutive, together every row of the grid, each at least the minimum
    // band height (the widest of the moves' cuts across, in rows, unless set) where the grid has
    // the rows, band b of n taking about (n - b) / (1 + 2 + ... + n) of the estimated swept cells.
    // Empty before PrepareCutting.
    std::vector<RowBand> PlanRowBands(const std::vector<mcCutMove>& moves, float top) const;
    void SetMinBandRows(int rows) { m_minBandRows = rows; }

    // Jobs sweeping fewer cells than this run on one thread: waking the threads and planning the
    // bands would cost more than the split saves.
    static constexpr double kMinSweptCellsForBands = double(1 << 20);
    void SetMinSweptCellsForBands(double cells) { m_minSweptCellsForBands = cells; }
    // The cells `moves` sweep at most below `top` (each move's length plus its cut's width, times
    // that width, in cells; the width is the tool's cut across at the move's deepest point, as
    // mcToolCutter::GetCutReach gives it); 0 before PrepareCutting.
    double EstimateSweptCells(const std::vector<mcCutMove>& moves, float top) const;
    // The threads CutMoves uses for `moves` cut below `top`: every one, or one for small jobs.
    int ChooseBandCount(const std::vector<mcCutMove>& moves, float top) const;

private:
    // How far from its line the cut of `move` below `top` reaches (grid units): a V-bit or ball
    // nose part-way down cuts narrower than the tool, and a band plan spread over the whole tool
    // would misplace the work and replay moves in bands they never reach.
    float CutReach(const mcCutMove& move, float top) const;
    // The rows the cut of `move` can change, widened by a margin; first > last when it lies
    // beyond the grid.
    RowBand ReachedRows(const mcCutMove& move, float top) const;
    // PlanRowBands with every move's ReachedRows in `reaches`.
    std::vector<RowBand> PlanRowBands(const std::vector<mcCutMove>& moves, float top,
                                      const std::vector<RowBand>& reaches) const;
    // The cells `move` sweeps at most with its cut reaching `cutReach` (grid units) either side.
    double SweptCells(const mcCutMove& move, float cutReach) const;
    bool CutBands(const std::vector<mcCutMove>& moves, float top, const std::function<bool()>& keepGoing);

    std::vector<std::unique_ptr<mcToolCutter>> m_cutters; // one per thread
    mcHeightGrid* m_grid = nullptr;
    double m_minSweptCellsForBands = kMinSweptCellsForBands;
    int m_minBandRows = 0; // 0: the tool's reach across
};
