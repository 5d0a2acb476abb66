#include "machining/mcBandedToolCutter.h"

#include "machining/mcHeightGrid.h"
#include "util/utTaskPool.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

namespace {
// Rows of slack round a move's reach, against the rounding of stamp positions and windows.
constexpr int kReachSlackRows = 2;

// Turns the rows' work, given as differences from the row before, into the work of rows 0..j
// together (never falling: a row's work is not below 0); answers the whole.  Kept out of line:
// inlined into the planner, the compiler kept a sum on the stack, a store and a load in every
// row's step, which made the walk twice as slow on the thread the others wait for.
[[gnu::noinline]] double RunningWork(std::vector<double>& work) {
    double total = 0.0, running = 0.0;
    for (double& w : work) {
        running += w;
        total += std::max(running, 0.0);
        w = total;
    }
    return total;
}
} // namespace

mcBandedToolCutter::mcBandedToolCutter(const mcTool& tool, int threads) {
    threads = utTaskPool::ThreadsFor(threads);
    for (int t = 0; t < threads; ++t)
        m_cutters.push_back(std::make_unique<mcToolCutter>(tool));
}

bool mcBandedToolCutter::PrepareCutting(mcHeightGrid& grid, const utJobContext& job) {
    // One scan of the grid: the other cutters take the first one's state.
    if (!m_cutters[0]->PrepareCutting(grid, nullptr, job.InMM(), 0.0f))
        return false;
    for (size_t t = 1; t < m_cutters.size(); ++t)
        if (!m_cutters[t]->PrepareCuttingLike(*m_cutters[0], nullptr))
            return false;
    m_grid = &grid;
    for (auto& cutter : m_cutters)
        cutter->LeaveRangeInvalidationToCaller();
    return true;
}

bool mcBandedToolCutter::PrepareCuttingLike(const mcToolCutter& prepared, mcHeightGrid& grid) {
    for (auto& cutter : m_cutters) {
        if (!cutter->PrepareCuttingLike(prepared, nullptr))
            return false;
        cutter->LeaveRangeInvalidationToCaller();
    }
    m_grid = &grid;
    return true;
}

bool mcBandedToolCutter::CutMoves(const std::vector<mcCutMove>& moves, float top,
                                  const std::function<bool()>& keepGoing) {
    if (moves.empty() || !m_grid)
        return true;
    m_grid->BeginLowering();
    if (ChooseBandCount(moves, top) > 1)
        return CutBands(moves, top, keepGoing);
    mcToolCutter& whole = *m_cutters.front();
    whole.SetRowBand(0, INT_MAX);
    for (const mcCutMove& m : moves)
        whole.CutMove(m.from, m.to, m.cutStart, top);
    return true;
}

bool mcBandedToolCutter::CutBands(const std::vector<mcCutMove>& moves, float top,
                                  const std::function<bool()>& keepGoing) {
    // Every move's rows, found once for the plan and the bands' lists.
    std::vector<RowBand> reaches(moves.size());
    for (size_t m = 0; m < moves.size(); ++m)
        reaches[m] = ReachedRows(moves[m], top);
    const std::vector<RowBand> bands = PlanRowBands(moves, top, reaches);
    // Each band's moves, in their order: band b's are bandMoves[bandStart[b] .. bandStart[b + 1]).
    struct BandSpan {
        int first = 0;
        int last = -1;
    };
    std::vector<BandSpan> bandsOfMove(moves.size());
    std::vector<int> bandStart(bands.size() + 1, 0);
    for (size_t m = 0; m < moves.size(); ++m) {
        const RowBand reach = reaches[m];
        const auto firstBand =
            std::lower_bound(bands.begin(), bands.end(), reach.firstRow,
                             [](const RowBand& band, int row) { return band.lastRow < row; });
        int b = int(firstBand - bands.begin());
        bandsOfMove[m] = {b, b - 1};
        for (; b < int(bands.size()) && bands[size_t(b)].firstRow <= reach.lastRow; ++b) {
            ++bandStart[size_t(b) + 1];
            bandsOfMove[m].last = b;
        }
    }
    for (size_t b = 0; b < bands.size(); ++b)
        bandStart[b + 1] += bandStart[b];
    std::vector<int> bandMoves(size_t(bandStart.back()));
    {
        std::vector<int> filled(bandStart.begin(), bandStart.end() - 1);
        for (size_t m = 0; m < moves.size(); ++m)
            for (int b = bandsOfMove[m].first; b <= bandsOfMove[m].last; ++b)
                bandMoves[size_t(filled[size_t(b)]++)] = int(m);
    }
    // A thread taking a band borrows a free cutter for it.
    std::mutex freeMutex;
    std::vector<mcToolCutter*> free;
    for (auto& cutter : m_cutters)
        free.push_back(cutter.get());
    auto cutBand = [&](size_t b, const std::atomic<bool>& cancelled) {
        if (bandStart[b] == bandStart[b + 1])
            return;
        mcToolCutter* cutter = nullptr;
        {
            const std::lock_guard<std::mutex> lock(freeMutex);
            cutter = free.back();
            free.pop_back();
        }
        cutter->SetRowBand(bands[b].firstRow, bands[b].lastRow);
        // A band of a long batch can take seconds: Cancel stops it between moves (and the calling
        // thread, which takes bands too, asks for Cancel between them).
        for (int k = bandStart[b]; k < bandStart[b + 1]; ++k) {
            if (!utTaskPool::KeepGoing(cancelled))
                break;
            const mcCutMove& m = moves[size_t(bandMoves[size_t(k)])];
            cutter->CutMove(m.from, m.to, m.cutStart, top);
        }
        const std::lock_guard<std::mutex> lock(freeMutex);
        free.push_back(cutter);
    };
    utTaskPool::Options options;
    options.threads = int(m_cutters.size());
    options.keepWaiting = keepGoing;
    // The calling thread cuts bands as well: one thread fewer to wake, none to wake at the end, and
    // the cut under way at once when a worker's core is taken by another process.
    options.callerTakesTasks = true;
    return utTaskPool::Run(bands.size(), cutBand, options);
}

float mcBandedToolCutter::CutReach(const mcCutMove& move, float top) const {
    const mcToolCutter& cutter = *m_cutters.front();
    if (std::isnan(move.from.z) || std::isnan(move.to.z))
        return cutter.GetToolRadius();
    // Every stamp of the move stands at or above its lower end.
    return cutter.GetCutReach(std::min(move.from.z, move.to.z), top);
}

mcBandedToolCutter::RowBand mcBandedToolCutter::ReachedRows(const mcCutMove& move, float top) const {
    const int rows = m_grid->GetHeightArray().GetNY();
    const mcHeightGridFrame frame = m_grid->GetFrame();
    if (!std::isfinite(move.from.y) || !std::isfinite(move.to.y))
        return {0, rows - 1}; // every band decides for itself
    const double low = std::min(move.from.y, move.to.y), high = std::max(move.from.y, move.to.y);
    // A stamp's window reaches its radius in cells of the average size either way: at most the
    // radius over the smaller cell side, rounded up.
    const double reach = double(CutReach(move, top)) / std::min(frame.cellX, frame.cellY);
    const double margin = std::ceil(reach) + kReachSlackRows;
    const double first = std::floor((low - frame.originY) / frame.cellY) - margin;
    const double last = std::floor((high - frame.originY) / frame.cellY) + margin;
    if (!(last >= 0.0) || !(first <= double(rows - 1)))
        return {0, -1};
    return {int(std::max(first, 0.0)), int(std::min(last, double(rows - 1)))};
}

std::vector<mcBandedToolCutter::RowBand> mcBandedToolCutter::PlanRowBands(const std::vector<mcCutMove>& moves,
                                                                          float top) const {
    if (!m_grid)
        return {};
    std::vector<RowBand> reaches(moves.size());
    for (size_t m = 0; m < moves.size(); ++m)
        reaches[m] = ReachedRows(moves[m], top);
    return PlanRowBands(moves, top, reaches);
}

std::vector<mcBandedToolCutter::RowBand>
mcBandedToolCutter::PlanRowBands(const std::vector<mcCutMove>& moves, float top,
                                 const std::vector<RowBand>& reaches) const {
    if (!m_grid)
        return {};
    const int rows = m_grid->GetHeightArray().GetNY();
    if (rows <= 0)
        return {};
    const int wanted = int(m_cutters.size()) * kBandsPerThread;
    const mcHeightGridFrame frame = m_grid->GetFrame();
    // Each move's estimated cells spread evenly over the rows it reaches (added as differences).
    std::vector<double> workTo(size_t(rows) + 1, 0.0);
    double widestCut = 0.0; // across, in rows
    for (size_t m = 0; m < moves.size(); ++m) {
        const RowBand reach = reaches[m];
        const float cutReach = CutReach(moves[m], top);
        const double cells = SweptCells(moves[m], cutReach);
        if (reach.firstRow > reach.lastRow || !std::isfinite(cells))
            continue;
        widestCut = std::max(widestCut, 2.0 * double(cutReach) / std::min(frame.cellX, frame.cellY));
        const double share = cells / double(reach.lastRow - reach.firstRow + 1);
        workTo[size_t(reach.firstRow)] += share;
        workTo[size_t(reach.lastRow) + 1] -= share;
    }
    workTo.pop_back();
    // A band narrower than the cuts would replay each move in more bands; one held to the tool's
    // width where the cuts are narrower (a V-bit part-way down) takes more than its share.
    const int minRows =
        std::max(1, m_minBandRows > 0 ? m_minBandRows : int(std::min(widestCut, double(rows))));
    double total = RunningWork(workTo);
    // No estimate: bands of equal height.
    if (!(total > 0.0) || !std::isfinite(total)) {
        for (int j = 0; j < rows; ++j)
            workTo[size_t(j)] = double(j + 1);
        total = double(rows);
    }
    // Band b takes a share proportional to wanted - b: the threads start on the largest bands and
    // end on small ones, so that a band heavier than estimated, or a thread held up by another
    // process, leaves the others little to wait for at the end.  Share of bands 0..b together:
    auto sharesUpTo = [wanted](int b) {
        const double taken = double(b + 1) * (2.0 * wanted - b) / 2.0;
        return taken / (double(wanted) * (wanted + 1) / 2.0);
    };
    // Each band ends at the first row, at least the minimum height on, where the work so far
    // reaches its share (found by bisection: this runs on the calling thread while the others
    // wait), but leaves the minimum height below it: a last share on fewer rows than that ends
    // the band before early, rather than joining the two into a last band larger than either.
    std::vector<RowBand> bands;
    int first = 0;
    while (int(bands.size()) + 1 < wanted) {
        const double end = total * sharesUpTo(int(bands.size()));
        const int reached = int(std::lower_bound(workTo.begin(), workTo.end(), end) - workTo.begin());
        const int last = std::min(std::max(first + minRows - 1, reached), rows - 1 - minRows);
        if (last < first + minRows - 1)
            break;
        bands.push_back({first, last});
        first = last + 1;
    }
    bands.push_back({first, rows - 1});
    return bands;
}

double mcBandedToolCutter::SweptCells(const mcCutMove& m, float cutReach) const {
    const mcToolCutter& cutter = *m_cutters.front();
    const double cell = cutter.GetCellSize();
    const double diameter = 2.0 * double(cutReach);
    const double length = std::hypot(double(m.to.x) - m.from.x, double(m.to.y) - m.from.y);
    return (length + diameter) * diameter / (cell * cell);
}

double mcBandedToolCutter::EstimateSweptCells(const std::vector<mcCutMove>& moves, float top) const {
    const mcToolCutter& cutter = *m_cutters.front();
    if (!m_grid || !(cutter.GetCellSize() > 0.0f))
        return 0.0;
    double cells = 0.0;
    for (const mcCutMove& m : moves)
        cells += SweptCells(m, CutReach(m, top));
    return cells;
}

int mcBandedToolCutter::ChooseBandCount(const std::vector<mcCutMove>& moves, float top) const {
    const int bands = int(m_cutters.size());
    if (bands <= 1)
        return bands;
    // NaN estimates (moves with NaN ends) take the single thread too.
    return EstimateSweptCells(moves, top) >= m_minSweptCellsForBands ? bands : 1;
}
