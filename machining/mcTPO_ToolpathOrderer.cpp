/*
 * Reorders the runs of a toolpath's move block to suit the optimiser, without changing the bytes
 * inside a run. The constructor does the planning: it copies the block, finds the runs between
 * markers, checks that the markers share one level, groups the runs into stages and optimises each
 * stage in turn. ApplyToToolpath then writes the block in the new order and hands it to the same
 * toolpath, provided the status is Ordered. m_runs keeps the old order throughout, and m_order
 * holds indices into it.
 */
#include "machining/mcTPO_ToolpathOrderer.h"

#include "geometry/mcTPO_Optimiser.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWalker.h"
#include "machining/mcToolpath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Two points are one for the joining rapids: a within this (degrees) ...
constexpr double kSameOrderingAngle = 0.001;
// ... and XYZ closer than this (job units).
constexpr double kSameOrderingDistance = 0.0001;
constexpr double kOrdererMillimetresPerInch = 25.4;

bool IsSameOrderingPoint(const mcTPO_Point& a, const mcTPO_Point& b) {
    // An angle difference exactly at the limit still counts as the same point, while a distance
    // exactly at its limit does not. Comparing squares avoids the root.
    if (std::fabs(double(a.v[3]) - double(b.v[3])) > kSameOrderingAngle)
        return false;
    const double dx = double(a.v[0]) - double(b.v[0]);
    const double dy = double(a.v[1]) - double(b.v[1]);
    const double dz = double(a.v[2]) - double(b.v[2]);
    return dx * dx + dy * dy + dz * dz < kSameOrderingDistance * kSameOrderingDistance;
}

gePoint3 OrderingPointTo3D(const mcTPO_Point& p) {
    return gePoint3(p.v[0], p.v[1], p.v[2]);
}

// Bytes a visited record occupies by itself (an arc piece or a line record).
size_t VisitedRecordSize(const uint8_t* record) {
    return size_t(ReadRecordLength(record));
}

// The gap between two boxes in plan (0 when they overlap).
double PlanGapBetween(const geBox2& a, const geBox2& b) {
    // The 0.0 keeps an overlap from giving a negative gap. Boxes 3 apart in X and 4 apart in Y
    // give 5.
    const double dx = std::max({0.0, a.min.x - b.max.x, b.min.x - a.max.x});
    const double dy = std::max({0.0, a.min.y - b.max.y, b.min.y - a.max.y});
    return std::hypot(dx, dy);
}
} // namespace

// Sizing when it has no buffer, writing otherwise; never past the capacity.
class mcTPO_ToolpathOrderer::ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(size_t capacity) : m_bytes(capacity), m_writing(true) {}

    void Put(const uint8_t* data, size_t size) {
        if (m_writing) {
            // A record that does not fit is dropped whole, and the flag makes IsComplete fail even
            // if smaller records still fit afterwards.
            if (m_offset + size > m_bytes.size()) {
                m_overrun = true;
                return;
            }
            std::memcpy(m_bytes.data() + m_offset, data, size);
        }
        m_offset += size;
    }
    void Rapid(const mcTPO_Point& from, const mcTPO_Point& to) {
        Line(kMoveRapid, OrderingPointTo3D(from), OrderingPointTo3D(to));
    }
    void Line(int32_t kind, const gePoint3& from, const gePoint3& to) {
        uint8_t record[kLineRecordSize];
        WriteLineRecord(kind, from, to, record, 0);
        Put(record, sizeof record);
    }
    size_t Offset() const { return m_offset; }
    // A writer that only sizes is never complete. Ask before Take, which moves the buffer away and
    // with it the size compared here.
    bool IsComplete() const { return m_writing && !m_overrun && m_offset == m_bytes.size(); }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_offset = 0;
    bool m_writing = false;
    bool m_overrun = false;
};

utDiagnostic mcTPO_ToolpathOrderer::DifferentHeightsDiagnostic() {
    utDiagnostic d;
    d.messageId = kDifferentHeightsMessageId;
    d.text =
        QStringLiteral("Internal Error: Attempt to optimize toolpath segments with different z values\n\n"
                       "Optimisation pass ignored\n\nPlease report this problem to Tolvane");
    return d;
}

mcTPO_ToolpathOrderer::mcTPO_ToolpathOrderer(const mcToolpath* toolpath, const mcSequencingData& sequencing,
                                             const mcTPO_ToolpathOrderOptions& options)
    : m_toolpath(toolpath) {
    if (!toolpath || !toolpath->GetMoveData() || toolpath->GetMoveByteCount() <= 0)
        return;
    const uint8_t* data = toolpath->GetMoveData();
    // The plan works on this copy, and the run offsets refer to it. Moves changed in the toolpath
    // between construction and ApplyToToolpath would be overwritten.
    m_bytes.assign(data, data + toolpath->GetMoveByteCount());
    if (!BuildRuns())
        return;
    // The joining rapids go straight from one run's end marker to the next run's start marker, so
    // a common marker level keeps them level whatever the order.
    if (!CheckMarkerLevels()) {
        if (options.sink)
            options.sink->Report(DifferentHeightsDiagnostic());
        return;
    }
    double margin = options.planMargin;
    // A negative margin asks for the tool diameter, converted to the toolpath's unit: a 12.7 mm
    // tool on an inch toolpath gives 0.5. Without a tool the margin is 0, so only boxes that touch
    // or overlap are tied to each other.
    if (margin < 0.0) {
        margin = 0.0;
        if (const mcTool* tool = toolpath->GetTool()) {
            margin = tool->GetData().ToolDia;
            if (tool->GetData().InMM != toolpath->GetPosData().InMM)
                margin = tool->GetData().InMM ? margin / kOrdererMillimetresPerInch
                                              : margin * kOrdererMillimetresPerInch;
        }
    }
    // AssignStages fails only because of the run limit and leaves the status alone, so it is set
    // here; the other steps set their own.
    if (!AssignStages(margin, options.maxRunsAtSeveralDepths)) {
        m_status = mcTPO_ToolpathOrderStatus::TooManyRunsAtSeveralDepths;
        return;
    }
    const mcToolpathPosData& pos = toolpath->GetPosData();
    if (!Optimise(sequencing, mcTPO_Point(pos.HomeX, pos.HomeY, pos.HomeZ, pos.HomeA), options.keepGoing))
        return;
    m_status = mcTPO_ToolpathOrderStatus::Ordered;
}

mcTPO_ToolpathOrderer::~mcTPO_ToolpathOrderer() = default;

// Walks the block once and pairs each start marker with the next end marker. A second start inside
// an open run, an end without a start, or a run still open at the end of the block makes the
// markers unbalanced. On success m_runs is not empty, and the later steps rely on that when they
// take its first element.
bool mcTPO_ToolpathOrderer::BuildRuns() {
    std::unique_ptr<mcTPO_SegmentMcToolpath> open;
    for (mcMoveWalker walk(m_bytes.data(), m_bytes.size()); !walk.AtEnd(); walk.Next()) {
        const uint8_t* record = walk.Current();
        const int32_t kind = ReadRecordKind(record);
        if (kind == kMoveSegmentStart) {
            if (open) {
                m_status = mcTPO_ToolpathOrderStatus::UnbalancedMarkers;
                return false;
            }
            open = std::make_unique<mcTPO_SegmentMcToolpath>();
            open->m_firstByte = walk.Offset();
            open->m_start = mcTPO_Point::FromPoint3(ReadRecordStart(record));
            open->m_box.Merge(gePoint2(open->m_start.v[0], open->m_start.v[1]));
            // Marks that no record has been seen yet; a run with nothing between its markers takes
            // the start marker's Z as its depth.
            open->m_depth = HUGE_VAL;
            continue;
        }
        if (kind == kMoveSegmentEnd) {
            if (!open) {
                m_status = mcTPO_ToolpathOrderStatus::UnbalancedMarkers;
                return false;
            }
            open->m_end = mcTPO_Point::FromPoint3(ReadRecordEnd(record));
            open->m_endByte = walk.Offset() + VisitedRecordSize(record);
            if (open->m_depth == HUGE_VAL)
                open->m_depth = open->m_start.v[2];
            // The index equals the run's place in m_runs, which lets Optimise turn the optimiser's
            // segments back into runs.
            open->m_index = int(m_runs.size());
            m_runs.push_back(std::move(open));
            continue;
        }
        if (open) {
            const gePoint3 s = ReadRecordStart(record);
            const gePoint3 e = ReadRecordEnd(record);
            open->m_box.Merge(gePoint2(s.x, s.y));
            open->m_box.Merge(gePoint2(e.x, e.y));
            open->m_depth = std::min({open->m_depth, s.z, e.z});
        }
    }
    if (open) {
        m_status = mcTPO_ToolpathOrderStatus::UnbalancedMarkers;
        return false;
    }
    if (m_runs.empty()) {
        m_status = mcTPO_ToolpathOrderStatus::NoRuns;
        return false;
    }
    return true;
}

// Both markers of every run are compared with the start marker of the first run, not with their
// neighbours, so small steps cannot add up along the block.
bool mcTPO_ToolpathOrderer::CheckMarkerLevels() {
    const double level = m_runs.front()->m_start.v[2];
    for (const auto& run : m_runs) {
        if (std::fabs(run->m_start.v[2] - level) > kLevelTolerance ||
            std::fabs(run->m_end.v[2] - level) > kLevelTolerance) {
            m_status = mcTPO_ToolpathOrderStatus::MarkersAtDifferentHeights;
            return false;
        }
    }
    return true;
}

// Gives each run a stage so that runs lying close together in plan but at different depths keep
// their old order. Overlapping runs at depths -1, -2 and -3 get stages 0, 1 and 2. With depths -1
// and -2 at one place, then the same pair far away, the stages are 0, 1, 0, 1, so both shallow
// runs may be ordered together before the two deep ones.
bool mcTPO_ToolpathOrderer::AssignStages(double planMargin, int maxRuns) {
    const size_t n = m_runs.size();
    m_stageOf.assign(n, 0);
    m_stageCount = 1;
    const auto [lowest, highest] = std::minmax_element(
        m_runs.begin(), m_runs.end(), [](const auto& a, const auto& b) { return a->m_depth < b->m_depth; });
    // With all depths equal within the tolerance, one stage is enough and the run limit does not
    // apply.
    if ((*highest)->m_depth - (*lowest)->m_depth <= kLevelTolerance)
        return true;
    // The loops below compare every pair of runs, so their work grows with the square of the
    // count; a negative limit is treated as 0.
    if (n > size_t(std::max(maxRuns, 0)))
        return false;
    for (size_t later = 1; later < n; ++later) {
        const mcTPO_SegmentMcToolpath& b = *m_runs[later];
        int stage = 0;
        for (size_t earlier = 0; earlier < later; ++earlier) {
            const mcTPO_SegmentMcToolpath& a = *m_runs[earlier];
            // The cheap stage test comes first: an earlier run that could not raise the stage
            // needs no depth or box comparison.
            if (m_stageOf[earlier] + 1 > stage && std::fabs(a.m_depth - b.m_depth) > kLevelTolerance &&
                PlanGapBetween(a.m_box, b.m_box) <= planMargin)
                stage = m_stageOf[earlier] + 1;
        }
        m_stageOf[later] = stage;
        m_stageCount = std::max(m_stageCount, stage + 1);
    }
    return true;
}

// Optimises the stages in ascending order, each starting from the point where the previous one
// ended and the first from home. A failure in any stage clears m_order, so no partial order
// remains.
bool mcTPO_ToolpathOrderer::Optimise(const mcSequencingData& sequencing, const mcTPO_Point& home,
                                     const std::function<bool()>& keepGoing) {
    m_order.clear();
    mcTPO_Point from = home;
    for (int stage = 0; stage < m_stageCount; ++stage) {
        std::vector<mcTPO_Segment*> segments;
        for (size_t i = 0; i < m_runs.size(); ++i)
            if (m_stageOf[i] == stage)
                segments.push_back(m_runs[i].get());
        if (segments.empty())
            continue;
        mcTPO_Optimiser optimiser(keepGoing);
        if (!optimiser.Optimise(&segments, &sequencing, from)) {
            m_status = mcTPO_ToolpathOrderStatus::OptimiserFailed;
            m_order.clear();
            return false;
        }
        const auto ordered = optimiser.GetOrderedSegments();
        // A result of another size would mean runs lost or repeated in the written block, so it is
        // refused.
        if (!ordered || ordered->size() != segments.size()) {
            m_status = mcTPO_ToolpathOrderStatus::OptimiserFailed;
            m_order.clear();
            return false;
        }
        // The cast holds because every segment handed to the optimiser came from m_runs.
        for (const mcTPO_Segment* s : *ordered)
            m_order.push_back(static_cast<const mcTPO_SegmentMcToolpath*>(s)->m_index);
        from = ordered->back()->m_end;
    }
    return m_order.size() == m_runs.size();
}

// Emits the whole block: head, runs in the new order, tail and end record. It runs once to measure
// and once to write, so its output may depend only on the stored runs, order and bytes. Records
// that lay between two runs are not copied; the rapids made here take their place.
void mcTPO_ToolpathOrderer::Write(ByteWriter& out) const {
    const mcTPO_SegmentMcToolpath& first = *m_runs[size_t(m_order.front())];
    const mcTPO_SegmentMcToolpath& oldFirst = *m_runs.front();
    const mcTPO_SegmentMcToolpath& oldLast = *m_runs.back();
    // Head: the records before the first run; the last of them leads to the new first run.
    const uint8_t* previous = nullptr;
    for (mcMoveWalker walk(m_bytes.data(), oldFirst.m_firstByte); !walk.AtEnd(); walk.Next()) {
        // Writing lags one record behind the walk, so the last head record is still in hand after
        // the loop and can be redirected.
        if (previous)
            out.Put(previous, VisitedRecordSize(previous));
        previous = walk.Current();
    }
    if (previous) {
        const int32_t kind = ReadRecordKind(previous);
        // A rapid that led to the old first run is replaced by one from the same starting point,
        // while any other record is kept and left from its end.
        const mcTPO_Point from =
            mcTPO_Point::FromPoint3(kind == kMoveRapid ? ReadRecordStart(previous) : ReadRecordEnd(previous));
        if (kind == kMoveRapid) {
            if (!IsSameOrderingPoint(from, first.m_start))
                out.Rapid(from, first.m_start);
        } else {
            out.Put(previous, VisitedRecordSize(previous));
            if (kind == kMoveStart && !IsSameOrderingPoint(from, first.m_start))
                out.Rapid(from, first.m_start);
        }
    }
    // The runs, joined by rapids where they do not meet.
    mcTPO_Point current;
    for (int index : m_order) {
        const mcTPO_SegmentMcToolpath& run = *m_runs[size_t(index)];
        // The point is still unset before the first run, whose approach the head has already
        // written.
        if (!current.IsUnset() && !IsSameOrderingPoint(current, run.m_start))
            out.Rapid(current, run.m_start);
        out.Put(m_bytes.data() + run.m_firstByte, run.m_endByte - run.m_firstByte);
        current = run.m_end;
    }
    // Tail: the records after the last run; a rapid leaves from where the moves now are.
    const size_t tailStart = oldLast.m_endByte;
    for (mcMoveWalker walk(m_bytes.data() + tailStart, m_bytes.size() - tailStart); !walk.AtEnd();
         walk.Next()) {
        const uint8_t* record = walk.Current();
        // The old end record is not copied, because a new one is written after the loop.
        if (IsEndMoveKind(ReadRecordKind(record)))
            break;
        const mcTPO_Point end = mcTPO_Point::FromPoint3(ReadRecordEnd(record));
        // If the old order A, B ended with a rapid from B to a clearance point, the order B, A
        // needs that rapid to leave from the end of A. Only its target is kept.
        if (ReadRecordKind(record) == kMoveRapid) {
            if (!IsSameOrderingPoint(current, end))
                out.Rapid(current, end);
        } else {
            out.Put(record, VisitedRecordSize(record));
        }
        current = end;
    }
    // The end record stands at the start point of the block's first record, for both its start and
    // its end.
    const gePoint3 home = ReadRecordStart(m_bytes.data());
    out.Line(kMoveEnd, home, home);
}

bool mcTPO_ToolpathOrderer::ApplyToToolpath(mcToolpath* toolpath) {
    if (m_status != mcTPO_ToolpathOrderStatus::Ordered)
        return false;
    // The stored bytes and offsets belong to the toolpath given at construction, so another one is
    // refused.
    if (!toolpath || toolpath != m_toolpath) {
        m_status = mcTPO_ToolpathOrderStatus::OtherToolpath;
        return false;
    }
    // The first pass only counts bytes, and the second fills a buffer of exactly that size, so any
    // difference between the passes shows up in IsComplete.
    ByteWriter sizing;
    Write(sizing);
    ByteWriter writing(sizing.Offset());
    Write(writing);
    // Write reads m_runs, so the runs can be released only after both passes.
    m_runs.clear();
    // Read before Take empties the writer.
    const bool complete = writing.IsComplete();
    std::vector<uint8_t> bytes = writing.Take();
    // Checked here first: a refused block would leave the toolpath without moves.
    if (!complete || !mcMoveBlock::Validate(bytes.data(), bytes.size()).isEmpty() ||
        !toolpath->SetMoveData(std::move(bytes))) {
        m_status = mcTPO_ToolpathOrderStatus::WriteFailed;
        return false;
    }
    // The joining rapids changed.
    toolpath->ClearStatistics();
    return true;
}
