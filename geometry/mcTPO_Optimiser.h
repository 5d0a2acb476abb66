#pragma once
// Orders pieces of machining so that the rapid moves between them are short.  Each strategy
// that the ordering options list is tried from the start point, with a solver of its own
// ("Left to Right", "Bottom to Top" and "Grid": mcTPO_Grid; "Shortest Path":
// mcTPO_LinKernighan; "Vector Selection Order" keeps the input); the cheapest result (total
// rapid distance, including the return to the start) is kept, the earlier of equal ones.  The
// winner's solver stays alive until Clear or the next run, and its order is what
// GetOrderedSegments and CalcCost report.
//
// Distances in the job's units; the grid's cell size follows the typical piece size.
#include "geometry/mcSequencingData.h"
#include "geometry/mcTPO_Base.h"
#include "geometry/mcTPO_Segment.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class mcTPO_Optimiser {
public:
    // Grid columns and rows are each kept within [1, kMaxGridDivisions].
    static constexpr int kMaxGridDivisions = 200;
    // Divisions used when the typical piece has no width or no height.
    static constexpr int kDegenerateGridDivisions = 20;
    // A typical size below this (job units) counts as none.
    static constexpr double kMinTypicalSize = 1e-8;
    // A cell spans this many typical pieces.
    static constexpr double kCellsPerTypicalSize = 1.5;
    // Fraction of the sizes left out at each end of the trimmed mean.
    static constexpr double kTrimmedFraction = 0.1;

    mcTPO_Optimiser() = default;
    // keepGoing: asked between strategies and during the shortest-path search (see
    // mcTPO_TourOptions::keepGoing); false stops the run, which then fails.
    explicit mcTPO_Optimiser(std::function<bool()> keepGoing) : m_keepGoing(std::move(keepGoing)) {}
    ~mcTPO_Optimiser();

    // Null options try LeftToRight, BottomToTop and Grid, as an empty list does.  False as soon
    // as one strategy fails (a null array, an unknown type, no segment with a box, a null
    // element) or keepGoing stops the run; the order is then not to be used.
    bool Optimise(const std::vector<mcTPO_Segment*>* segments, const mcSequencingData* data,
                  const mcTPO_Point& start);
    // The same elements in the chosen order (input order when no solver reordered them);
    // none when nothing was optimised or the solver cannot deliver.
    std::optional<std::vector<mcTPO_Segment*>> GetOrderedSegments() const;
    // Deletes the solver, forgets the segments and the box; the elements stay the caller's.
    void Clear();

    bool RunSequenceType(const std::vector<mcTPO_Segment*>* segments, int type, const mcTPO_Point& start);
    // The sum of the distances from each end point (the start point first) to the next start
    // point, plus the way back from the last end point to the start point.
    double CalcCost(const mcTPO_Point& start) const;
    // Grid divisions from the typical piece size; false when there is no segment.
    bool CalcGridSize(int& columns, int& rows) const;
    // Trimmed means of the pieces' box widths and heights (0 for an empty box).
    bool CalcTypicalSegmentSize(double& width, double& height) const;

private:
    const std::vector<mcTPO_Segment*>* m_segments = nullptr;
    geBox2 m_box;
    std::unique_ptr<mcTPO_Base> m_solver;
    std::function<bool()> m_keepGoing;
};

// Mean of the values left after cutting (int)(n * low) of the smallest and (int)(n * high) of
// the largest (at least one value stays); 0 for no values.
double mcTPO_TrimmedMean(std::vector<double> values, double lowFraction, double highFraction);
