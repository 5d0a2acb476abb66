/*
 * Runs the listed strategies one after another on the same segments and keeps the cheapest. Each
 * run starts from a cleared state, merges the segments' boxes, builds one solver, feeds it and
 * solves; the cost and the order are then read from that solver, or from the input list when the
 * strategy needs none. Only one solver exists at a time, so a winner that was not the last one
 * tried is run again. Failures inside a run clear the state, so no half-built order can be read.
 */
#include "geometry/mcTPO_Optimiser.h"

#include "geometry/mcTPO_Grid.h"
#include "geometry/mcTPO_LinKernighan.h"

#include <algorithm>
#include <cmath>

namespace {
// Cost of a trial that has not run yet.
constexpr double kUnrunTrialCost = 9.999e102;
// Up to this many segments one cell holds them all.
constexpr size_t kSingleCellSegmentCount = 3;
const std::vector<int> kDefaultSequenceTypes{kSequenceLeftToRight, kSequenceBottomToTop, kSequenceGrid};

int GridDivisions(double extent, double typical) {
    const double divisions = extent / (mcTPO_Optimiser::kCellsPerTypicalSize * typical) + 0.5;
    if (!(divisions >= 1.0))
        return 1;
    return int(std::min(divisions, double(mcTPO_Optimiser::kMaxGridDivisions)));
}
} // namespace

mcTPO_Optimiser::~mcTPO_Optimiser() = default;

// With 25 values and 0.1 at both ends, two are cut from each side and places 2 to 22 are averaged.
// Below ten values that fraction truncates to 0 and nothing is cut.
double mcTPO_TrimmedMean(std::vector<double> values, double lowFraction, double highFraction) {
    const int n = int(values.size());
    if (n == 0)
        return 0.0;
    std::sort(values.begin(), values.end());
    const int first = std::clamp(int(n * lowFraction), 0, n - 1);
    const int last = std::clamp(n - int(n * highFraction) - 1, first, n - 1);
    double sum = 0.0;
    for (int i = first; i <= last; ++i)
        sum += values[size_t(i)];
    return sum / double(last - first + 1);
}

void mcTPO_Optimiser::Clear() {
    m_segments = nullptr;
    m_box.SetInvalid();
    m_solver.reset();
}

bool mcTPO_Optimiser::Optimise(const std::vector<mcTPO_Segment*>* segments, const mcSequencingData* data,
                               const mcTPO_Point& start) {
    const std::vector<int>& types =
        data && data->GetSequenceTypeCount() > 0 ? data->SequenceTypes() : kDefaultSequenceTypes;
    size_t best = 0;
    double bestCost = kUnrunTrialCost;
    for (size_t trial = 0; trial < types.size(); ++trial) {
        if (m_keepGoing && !m_keepGoing()) {
            Clear();
            return false;
        }
        if (!RunSequenceType(segments, types[trial], start))
            return false;
        const double cost = CalcCost(start);
        // The first trial is accepted whatever its cost, so best always names a strategy that ran;
        // the strict comparison keeps the earlier of equal costs.
        if (trial == 0 || cost < bestCost) {
            best = trial;
            bestCost = cost;
        }
    }
    // The solver of the last trial is still in place, so only an earlier winner needs a second
    // run. With three types, best = 2 returns here and best = 1 runs again.
    if (best + 1 == types.size())
        return true;
    return RunSequenceType(segments, types[best], start);
}

bool mcTPO_Optimiser::RunSequenceType(const std::vector<mcTPO_Segment*>* segments, int type,
                                      const mcTPO_Point& start) {
    Clear();
    if (!segments)
        return false;
    // Keeps a pointer to the caller's array, not a copy, so the array must outlive later calls
    // that read the order or the cost.
    m_segments = segments;
    if (segments->empty())
        return true;
    for (const mcTPO_Segment* segment : *segments) {
        if (!segment) {
            Clear();
            return false;
        }
        m_box.Merge(segment->m_box);
    }
    if (m_box.IsInvalid()) {
        Clear();
        return false;
    }
    switch (type) {
    case kSequenceLeftToRight:
    case kSequenceBottomToTop:
    case kSequenceGrid: {
        int columns = 0;
        int rows = 0;
        if (!CalcGridSize(columns, rows)) {
            Clear();
            return false;
        }
        const mcTPO_Grid::Variant variant =
            type == kSequenceLeftToRight   ? mcTPO_Grid::Variant::ColumnSerpentine
            : type == kSequenceBottomToTop ? mcTPO_Grid::Variant::RowSerpentine
                                           : mcTPO_Grid::Variant::NearestCell;
        m_solver = std::make_unique<mcTPO_Grid>(m_box, columns, rows, variant);
        break;
    }
    case kSequenceShortestPath: {
        mcTPO_TourOptions options;
        options.keepGoing = m_keepGoing;
        m_solver = std::make_unique<mcTPO_LinKernighan>(options);
        break;
    }
    case kSequenceSelectionOrder:
        // Leaves the solver null, which makes CalcCost and GetOrderedSegments fall back to the
        // input list.
        return true;
    default:
        Clear();
        return false;
    }
    bool ok = !m_solver->IsInvalid();
    for (size_t i = 0; ok && i < segments->size(); ++i)
        ok = m_solver->AddSegment((*segments)[i]);
    if (ok)
        ok = m_solver->Solve(start);
    if (!ok) {
        Clear();
        return false;
    }
    return true;
}

double mcTPO_Optimiser::CalcCost(const mcTPO_Point& start) const {
    if (m_solver)
        return m_solver->CalcCost(start);
    if (!m_segments)
        return 0.0;
    return mcTPO_WalkCost(*m_segments, start);
}

bool mcTPO_Optimiser::CalcGridSize(int& columns, int& rows) const {
    if (!m_segments || m_segments->empty())
        return false;
    if (m_segments->size() <= kSingleCellSegmentCount) {
        columns = rows = 1;
        return true;
    }
    double width = 0.0;
    double height = 0.0;
    if (!CalcTypicalSegmentSize(width, height))
        return false;
    // One flat dimension is enough to give up on both, since dividing by a size near zero would
    // say nothing useful about the cell count.
    if (width < kMinTypicalSize || height < kMinTypicalSize) {
        columns = rows = kDegenerateGridDivisions;
        return true;
    }
    columns = GridDivisions(m_box.XLength(), width);
    rows = GridDivisions(m_box.YLength(), height);
    return true;
}

bool mcTPO_Optimiser::CalcTypicalSegmentSize(double& width, double& height) const {
    if (!m_segments || m_segments->empty())
        return false;
    std::vector<double> widths;
    std::vector<double> heights;
    widths.reserve(m_segments->size());
    heights.reserve(m_segments->size());
    for (const mcTPO_Segment* s : *m_segments) {
        widths.push_back(s ? s->m_box.XLength() : 0.0);
        heights.push_back(s ? s->m_box.YLength() : 0.0);
    }
    width = mcTPO_TrimmedMean(std::move(widths), kTrimmedFraction, kTrimmedFraction);
    height = mcTPO_TrimmedMean(std::move(heights), kTrimmedFraction, kTrimmedFraction);
    return true;
}

std::optional<std::vector<mcTPO_Segment*>> mcTPO_Optimiser::GetOrderedSegments() const {
    // No value means no run to report; an empty input instead yields an empty list, because its
    // pointer is kept.
    if (!m_segments)
        return std::nullopt;
    if (!m_solver)
        return *m_segments;
    std::vector<mcTPO_Segment*> ordered;
    ordered.reserve(m_segments->size());
    if (!m_solver->GetOrderedSegments(ordered))
        return std::nullopt;
    return ordered;
}
