#pragma once
// Reorders the runs of one toolpath's packed moves so that the rapids joining them are short.
// A run is the stretch from a segment start marker to the next segment end marker, both
// included; runs are copied byte for byte and never reversed.  The new block is: the records
// before the first run (the last of them joined to the first run by a rapid), the runs in their
// new order joined by rapids, the records after the last run (the first rapid there leaves from
// the new last end), and an end marker at the block's first point.  It is sized in one run and
// written in a second into a block of exactly that size, which the toolpath checks before it
// takes it.
//
// Depth: runs are compared by the heights of their markers, which sit at safe Z, so the markers
// alone cannot tell that one run cuts deeper than another.  A run that comes within the plan
// margin (XY, job units) of an earlier run with another cutting depth (its lowest Z) therefore
// stays after it: the runs are cut in stages (a stage holds runs no earlier run of another depth
// touches), each stage ordered on its own, from where the one before it ended.
//
// Refused, with the toolpath left as it was: no moves, no runs (rotary toolpaths' markers are not
// runs), unbalanced markers, markers at different heights (the joining rapids would then cut
// through material), too many runs at several depths, a strategy that fails, a block that
// does not come out sound.
// Cost: the walk O(records), staging O(runs^2) when depths differ, plus the solvers'.
#include "geometry/mcSequencingData.h"
#include "geometry/mcTPO_Segment.h"
#include "machining/mcTPO_SegmentMcToolpath.h"
#include "util/utDiagnostics.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class mcToolpath;

struct mcTPO_ToolpathOrderOptions {
    // Runs at other depths closer than this in plan keep their order (job units; negative: the
    // diameter of the toolpath's cutter, 0 without one).
    double planMargin = -1.0;
    // Keeping the depth order compares every pair of runs; past this many runs at more than one
    // depth the ordering is refused instead (the block stays as built, which is safe).
    int maxRunsAtSeveralDepths = 20000;
    // Told when the ordering is refused for markers at different heights; may be null.
    utDiagnosticSink* sink = nullptr;
    // Asked during the ordering (mcTPO_Optimiser); false stops it, the toolpath staying as it
    // was (status OptimiserFailed).  May be empty.
    std::function<bool()> keepGoing;
};

enum class mcTPO_ToolpathOrderStatus {
    Ordered,
    NoMoves,
    NoRuns,
    UnbalancedMarkers,
    MarkersAtDifferentHeights,
    TooManyRunsAtSeveralDepths,
    OptimiserFailed,
    WriteFailed,
    OtherToolpath
};

class mcTPO_ToolpathOrderer {
public:
    // Heights within this of each other (job units) are one level: markers, cutting depths.
    static constexpr double kLevelTolerance = 0.001;
    // Message id of the refusal for markers at different heights.
    static constexpr const char* kDifferentHeightsMessageId = "TpoSegmentsAtDifferentZ";

    // Reads the toolpath's runs and orders them with the options' strategies from its home
    // point.  A null toolpath leaves the orderer empty.
    mcTPO_ToolpathOrderer(const mcToolpath* toolpath, const mcSequencingData& sequencing,
                          const mcTPO_ToolpathOrderOptions& options = {});
    ~mcTPO_ToolpathOrderer();
    mcTPO_ToolpathOrderer(const mcTPO_ToolpathOrderer&) = delete;
    mcTPO_ToolpathOrderer& operator=(const mcTPO_ToolpathOrderer&) = delete;

    // Writes the reordered moves into the toolpath given to the constructor (false for any
    // other) and forgets the runs.  False, the toolpath unchanged, when nothing was ordered.
    bool ApplyToToolpath(mcToolpath* toolpath);

    mcTPO_ToolpathOrderStatus GetStatus() const { return m_status; }
    int GetRunCount() const { return int(m_runs.size()); }
    // Stages the depth rule made (1 when every run could go anywhere).
    int GetStageCount() const { return m_stageCount; }
    // The new order as indices of the runs in the old block.
    const std::vector<int>& GetOrder() const { return m_order; }
    // The text of the refusal for markers at different heights.
    static utDiagnostic DifferentHeightsDiagnostic();

private:
    class ByteWriter;
    bool BuildRuns();
    bool CheckMarkerLevels();
    // False when the runs lie at several depths and are too many to compare.
    bool AssignStages(double planMargin, int maxRuns);
    bool Optimise(const mcSequencingData& sequencing, const mcTPO_Point& home,
                  const std::function<bool()>& keepGoing);
    void Write(ByteWriter& out) const;

    const mcToolpath* m_toolpath = nullptr;
    std::vector<uint8_t> m_bytes; // the old block
    std::vector<std::unique_ptr<mcTPO_SegmentMcToolpath>> m_runs;
    std::vector<int> m_stageOf;
    int m_stageCount = 0;
    std::vector<int> m_order;
    mcTPO_ToolpathOrderStatus m_status = mcTPO_ToolpathOrderStatus::NoMoves;
};
