#include "offset/ops/zdContourGroupOffsetting.h"

#include "geometry/geBox2.h"
#include "geometry/gePointFunctions.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourRejoiner.h"
#include "geometry/zdContourTree.h"
#include "geometry/zdContourTreeLinker.h"
#include "geometry/zdSpan.h"
#include "offset/ops/zdGroupOffsetSession.h"
#include "offset/ops/zdPolygonGroupOffset.h"
#include "offset/ops/zdRegionDiagrams.h"
#include "offset/zdOffsetCreator.h"
#include "offset/zdOffsetInputLimit.h"
#include "offset/zdSelfCrossing.h"
#include "offset/zdVoronoiDiagram.h"
#include "util/AppDefaults.h"
#include "util/utDiagnostics.h"
#include "util/utTaskPool.h"
#include "util/utUiHooks.h"
#include "util/zdProgress.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

double Dist(const gePoint2& a, const gePoint2& b) {
    return std::sqrt(DistBetweenPointsSq(a, b));
}

// Unlinks the contour and deletes it when the group owns it.
void DeleteAt(zdContourGroup& group, zdContourPosition pos) {
    zdContour* c = group.RemoveAt(pos);
    if (group.OwnsContours())
        delete c;
}

void Orient(zdContourGroup& group, double tol, zdProgress* progress) {
    zdContourTree(&group, false, zdContourTreeOptions{.orient = true}, tol, progress);
}

} // namespace

const char* zdGroupOffsetReason(zdGroupOffsetStatus status) {
    switch (status) {
    case zdGroupOffsetStatus::Done:
        return "";
    case zdGroupOffsetStatus::Incomplete:
        return "The offset is incomplete: a contour has no offset or the passes stopped early";
    case zdGroupOffsetStatus::ZeroSize:
        return "Nothing is left at this offset distance";
    case zdGroupOffsetStatus::EmptySource:
        return "There is nothing to offset";
    case zdGroupOffsetStatus::BadTolerance:
        return "The offset tolerance must be a positive number";
    case zdGroupOffsetStatus::DiagramFailed:
        return "The shapes could not be offset - please check for duplicate lines, crossings etc";
    case zdGroupOffsetStatus::WalkFailed:
        return "The offset calculation failed or was cancelled";
    case zdGroupOffsetStatus::LinkFailed:
        return "The offsets could not be matched with their shapes";
    }
    return "";
}

zdGroupOffsetResult zdContourGroupOffsetting::OffsetWithOptions(const zdGroupOffsetOptions& o) {
    if (m_group.IsEmpty())
        return {nullptr, zdGroupOffsetStatus::EmptySource};
    if (!(o.tolerance > 0.0) || !std::isfinite(o.tolerance))
        return {nullptr, zdGroupOffsetStatus::BadTolerance};
    if (zdOffsetInputLimit::Refuses(m_group, o.diagnostics))
        return {nullptr, zdGroupOffsetStatus::DiagramFailed};
    // A contour crossing itself has no outer boundary and holes to offset: either reading of it
    // (one lobe by its winding, both by their nesting) would be a guess, so it is refused.
    if (zdSelfCrossing::FirstCrossing(m_group, o.tolerance, o.threads)) {
        utSinkOrLog(o.diagnostics)
            .Report({"ZdSelfCrossingText", {}, QString::fromUtf8(kZdSelfCrossingText), MB_USERICON});
        return {nullptr, zdGroupOffsetStatus::DiagramFailed};
    }
    return OffsetClosed(o);
}

zdGroupOffsetResult zdContourGroupOffsetting::OffsetClosed(const zdGroupOffsetOptions& o) {
    const double d = o.distance, s = o.stepover, tol = o.tolerance;
    const int n = o.passCount;
    if (d == 0.0) {
        std::unique_ptr<zdContourGroup> clone = m_group.Clone();
        Orient(*clone, tol, o.progress);
        return {std::move(clone), zdGroupOffsetStatus::Done};
    }
    if (std::optional<zdGroupOffsetResult> plain = OffsetByPolygons(o))
        return std::move(*plain);
    double grow = 0.0;
    if (d > 0.0) {
        const geBox2 box = m_group.BoundingBox2D();
        if (box.IsInvalid())
            return {nullptr, zdGroupOffsetStatus::EmptySource};
        grow = kFrameMargin * (d + s * n);
    }
    // Bands and groups with open contours split into clusters of contours within reach of each other;
    // passes until the region is used up have no bound and keep such groups whole.
    const double reach = s > 0.0 && n <= 0 ? 0.0 : std::fabs(d) + (s > 0.0 ? s * n : 0.0) + tol;
    const zdRegionDiagrams::Settings settings{.inMM = o.inMM,
                                              .keepArcs = o.keepArcs,
                                              .bothSides = o.bothSides,
                                              .split = o.splitRegions,
                                              .diagnostics = o.diagnostics,
                                              .timeLimit = o.timeLimit,
                                              .reach = reach,
                                              .frameGrow = grow,
                                              .frameTag = kFrameTag};
    const bool clustered = zdRegionDiagrams::SplitsIntoClusters(m_group, settings);
    // Outwards, the outers' clusters depend on the reach as well as the frame does.
    const zdGroupOffsetSession::Key key{&m_group,
                                        m_group.Count(),
                                        m_group.BoundingBox2D(),
                                        o.inMM,
                                        o.keepArcs,
                                        o.bothSides,
                                        grow,
                                        clustered || grow > 0.0 ? reach : 0.0,
                                        o.splitRegions};
    zdGroupOffsetSession ownSession;
    zdGroupOffsetSession& session = o.session ? *o.session : ownSession;
    zdRegionDiagrams* diagrams = session.Find(key);
    // Kept diagrams leave only the walks, a fraction of a millisecond a region: waking the workers
    // costs about as much, so the calling thread walks too.
    const bool walksOnly = diagrams && diagrams->BuiltCount() == static_cast<int>(diagrams->RegionCount());
    if (!diagrams) {
        std::unique_ptr<zdContourGroup> clone = m_group.Clone();
        if (d > 0.0 && !clustered) {
            const geBox2 box = clone->BoundingBox2D();
            const double x0 = box.min.x - grow, y0 = box.min.y - grow;
            const double x1 = box.max.x + grow, y1 = box.max.y + grow;
            auto frame = std::make_unique<zdContour>(kFrameTag, m_group.GetHead()->Tolerance());
            frame->AppendPoint(x0, y0);
            frame->LineTo(x1, y0);
            frame->LineTo(x1, y1);
            frame->LineTo(x0, y1);
            frame->LineTo(x0, y0);
            clone->AddHead(std::move(frame));
        }
        diagrams = &session.Keep(key, std::make_unique<zdRegionDiagrams>(std::move(clone), settings));
    }

    // Each region's offsets into its own slot; joined below in region order.
    struct RegionOffsets {
        std::unique_ptr<zdContourGroup> contours;
        bool diagramFailed = false;
        bool aborted = false;
        bool cutShort = false;
    };
    std::vector<RegionOffsets> regions(diagrams->RegionCount());
    std::atomic<size_t> regionsDone{0};
    auto offsetRegion = [&](size_t i, const std::atomic<bool>& cancelled) {
        // Cancel is looked at between regions as well as inside each diagram.  On the calling
        // thread (one thread) each region fills its share of the bar.
        const int count = static_cast<int>(regions.size());
        const zdProgress::Stage stage(kRegionStage, static_cast<int>(100 * i / count),
                                      static_cast<int>(100 * (i + 1) / count));
        if (cancelled.load() || stage.Cancelled()) {
            regions[i].aborted = true;
            return;
        }
        zdVoronoiDiagram* diagram = diagrams->Diagram(i);
        if (!diagram) {
            // A diagram stopped by Cancel has not failed.
            (cancelled.load() || zdProgress::CancelPressed() ? regions[i].aborted
                                                             : regions[i].diagramFailed) = true;
            return;
        }
        zdOffsetCreator creator(o.inMM, tol);
        if (s <= 0.0)
            regions[i].contours = creator.CreateOffset(std::fabs(d), o.followAxis, diagram, o.tool);
        else
            regions[i].contours = creator.CreateOffsets(std::fabs(d), s, 0.0, n, 0.0, false, true, diagram);
        if (diagrams->HasFrame(i) && regions[i].contours) {
            // The region's frame gives its largest rings.
            for (int k = 0; k < (s > 0.0 ? n : 1); ++k)
                RemoveLargestContour(*regions[i].contours);
        }
        regions[i].aborted = creator.IsAborted();
        regions[i].cutShort = creator.WasCutShort();
        if (!o.session)
            diagrams->Drop(i);
        ++regionsDone;
    };
    utTaskPool::Options pool;
    pool.threads = o.threads;
    pool.keepWaiting = [&, progress = o.progress] {
        if (progress)
            return progress->Step();
        return zdProgress::ReportPercent(static_cast<int>(100 * regionsDone.load() / regions.size()));
    };
    pool.callerTakesTasks = walksOnly;
    const bool finished = utTaskPool::Run(regions.size(), offsetRegion, pool);

    std::unique_ptr<zdContourGroup> result;
    bool incomplete = false;
    bool failed = false, aborted = !finished;
    for (RegionOffsets& r : regions) {
        failed = failed || r.diagramFailed;
        aborted = aborted || r.aborted;
        incomplete = incomplete || (r.contours && s > 0.0 && r.cutShort);
        if (!r.contours)
            continue;
        if (!result)
            result = std::move(r.contours);
        else
            result->AppendGroup(std::move(r.contours));
    }
    if (failed || aborted) {
        // A failed or cancelled diagram, or a walk that stopped a diagram's kernel: start over next time.
        session.Clear();
        return {nullptr, failed ? zdGroupOffsetStatus::DiagramFailed : zdGroupOffsetStatus::WalkFailed};
    }
    if (s <= 0.0) {
        if (result && o.bothSides)
            result->RemoveSinglePoints();
        if (result && d > 0.0 && !result->IsEmpty() && !o.bothSides)
            Orient(*result, tol, o.progress);
    } else {
        // The outside of the frame gives single points far from any source.
        if (result && o.bothSides)
            result->RemoveSinglePoints();
        if (result && d > 0.0 && !result->IsEmpty()) {
            if (n > 0)
                result->Reverse();
            else
                Orient(*result, tol, o.progress);
        }
    }
    // Offsets of closed contours are closed rings: a piece a ring closed across goes, any other
    // open piece makes the result incomplete.
    if (result && !o.followAxis && !o.bothSides && DropPiecesAlongRings(*result, tol) > 0)
        incomplete = true;
    if (!result || result->IsEmpty())
        return {nullptr, zdGroupOffsetStatus::ZeroSize};
    if (!o.followAxis)
        result->SetZHeight(0.0);
    const auto done = incomplete ? zdGroupOffsetStatus::Incomplete : zdGroupOffsetStatus::Done;
    if (s > 0.0 || !o.linkIdentity)
        return {std::move(result), done};
    bool missing = false;
    if (!LinkGeneratedContours(*result, d, &missing, o.progress))
        return {nullptr, zdGroupOffsetStatus::LinkFailed};
    return {std::move(result), missing ? zdGroupOffsetStatus::Incomplete : done};
}

std::optional<zdGroupOffsetResult> zdContourGroupOffsetting::OffsetByPolygons(const zdGroupOffsetOptions& o) {
    const double d = o.distance, s = o.stepover;
    const int n = o.passCount;
    const bool passes = s > 0.0;
    // Outward passes until the region is used up never end; the others need the diagrams.
    if (o.followAxis || o.tool || o.bothSides || !o.keepArcs || !o.splitRegions ||
        (passes && d > 0.0 && n <= 0))
        return std::nullopt;
    for (const zdContour* c : m_group.Contours())
        if (!c->IsClosed() || c->IsSinglePoint())
            return std::nullopt;
    const zdGroupOffsetSession::Key key{.source = &m_group,
                                        .contours = m_group.Count(),
                                        .box = m_group.BoundingBox2D(),
                                        .inMM = o.inMM,
                                        .keepArcs = o.keepArcs,
                                        .split = o.splitRegions};
    std::unique_ptr<zdPolygonGroupOffset> own;
    zdPolygonGroupOffset* polygons = o.session ? o.session->FindPolygons(key, o.tolerance) : nullptr;
    if (!polygons) {
        // The polygon offset reads the region on the left of every contour.
        std::unique_ptr<zdContourGroup> oriented = m_group.Clone();
        Orient(*oriented, o.tolerance, o.progress);
        own = std::make_unique<zdPolygonGroupOffset>(*oriented, o.tolerance);
        if (!own->IsReady())
            return std::nullopt;
        polygons = o.session ? &o.session->KeepPolygons(key, std::move(own)) : own.get();
    }
    const double sign = d > 0.0 ? 1.0 : -1.0;
    // Inward passes until the region is used up: no more than the region's width allows.
    const geBox2 box = m_group.BoundingBox2D();
    const int count =
        !passes ? 1
        : n > 0 ? n
                : static_cast<int>(std::min(
                      1e7, std::ceil(std::max(box.max.x - box.min.x, box.max.y - box.min.y) / s) + 1));
    // Clipper's work for the deepest pass stands for every pass; inward ones end by half the
    // box's narrower side.
    double deepest = std::fabs(d) + (count - 1) * s;
    if (passes && d < 0.0)
        deepest = std::min(
            deepest,
            std::fabs(d) + s * std::ceil(0.5 * std::min(box.max.x - box.min.x, box.max.y - box.min.y) / s));
    const int reached = passes ? static_cast<int>(std::lround((deepest - std::fabs(d)) / s)) + 1 : 1;
    if (!polygons->Affords(sign * deepest, reached, o.threads))
        return std::nullopt;
    std::unique_ptr<zdContourGroup> result;
    for (int pass = 0; pass < count; ++pass) {
        if (o.progress && !o.progress->Step())
            return zdGroupOffsetResult{nullptr, zdGroupOffsetStatus::WalkFailed};
        zdPolygonGroupOffset::Result r = polygons->Offset(sign * (std::fabs(d) + pass * s), o.threads);
        // Any pass the polygons cannot take (too costly for Clipper, or a ring not built) sends
        // the whole call to the diagrams, so the passes never stop part way.
        if (r.status == zdPolygonGroupOffset::Status::TooLarge ||
            r.status == zdPolygonGroupOffset::Status::Failed)
            return std::nullopt;
        if (r.status == zdPolygonGroupOffset::Status::Cancelled)
            return zdGroupOffsetResult{nullptr, zdGroupOffsetStatus::WalkFailed};
        if (r.status == zdPolygonGroupOffset::Status::Empty)
            break;
        if (!result)
            result = std::move(r.contours);
        else
            result->AppendGroup(std::move(r.contours));
    }
    if (!result || result->IsEmpty())
        return zdGroupOffsetResult{nullptr, zdGroupOffsetStatus::ZeroSize};
    if (passes && d > 0.0)
        result->Reverse();
    result->SetZHeight(0.0);
    if (passes || !o.linkIdentity)
        return zdGroupOffsetResult{std::move(result), zdGroupOffsetStatus::Done};
    bool missing = false;
    if (!LinkGeneratedContours(*result, d, &missing, o.progress))
        return zdGroupOffsetResult{nullptr, zdGroupOffsetStatus::LinkFailed};
    return zdGroupOffsetResult{std::move(result),
                               missing ? zdGroupOffsetStatus::Incomplete : zdGroupOffsetStatus::Done};
}

zdGroupOffsetResult zdContourGroupOffsetting::OffsetOpenAndClosed(const zdGroupOffsetOptions& o) {
    zdContourGroup open(false);
    zdContourGroup closed(false);
    for (zdContour* c : m_group.Contours()) {
        if (c->IsSinglePoint())
            continue;
        (c->IsOpen() ? open : closed).AddTail(c);
    }
    if (open.IsEmpty()) {
        if (closed.IsEmpty())
            return {nullptr, zdGroupOffsetStatus::EmptySource};
        return zdContourGroupOffsetting(closed).OffsetWithOptions(o);
    }
    const double d = o.distance;
    // Each open vector as the band round it, cut back to the asked side.
    zdGroupOffsetOptions bandOptions = o;
    bandOptions.distance = std::fabs(d);
    bandOptions.linkIdentity = false;
    bandOptions.followAxis = false;
    bandOptions.bothSides = true;
    bandOptions.tool = nullptr;
    // The bands are independent of each other: each runs on its own thread, in its own slot,
    // joined in the group's order.  A band's own call runs serially on the worker.
    bandOptions.threads = 1;
    bandOptions.session = nullptr;
    bandOptions.progress = nullptr;
    if (!(bandOptions.timeLimit.timeoutSeconds > 0.0)) // the setting is read here, not on a worker
        bandOptions.timeLimit.timeoutSeconds =
            static_cast<double>(AppDefaults::GetToolpathGeometryFixingTimeout());
    std::vector<const zdContour*> sources;
    for (const zdContour* source : open.Contours())
        sources.push_back(source);
    std::vector<std::unique_ptr<zdContourGroup>> bands(sources.size());
    auto bandAt = [&](size_t i, const std::atomic<bool>& cancelled) {
        if (cancelled.load())
            return;
        const zdContour* source = sources[i];
        zdContourGroup single(true);
        single.AddTail(source->Clone());
        zdContourGroupOffsetting one(single);
        std::unique_ptr<zdContourGroup> band = std::move(one.OffsetWithOptions(bandOptions).contours);
        if (!band)
            return;
        TrimOpenOffset(*band, std::fabs(d), d > 0.0, source);
        if (band->Count() == 1 && band->GetHead()->IsOpen()) {
            zdContour* piece = band->GetHead();
            zdSpanPosition pos = piece->GetHeadPosition();
            const zdSpan* firstSpan = piece->GetNext(pos);
            geVector2 dir = firstSpan->EndPoint().XY() - firstSpan->StartPoint().XY();
            const double len = dir.Length();
            if (len > 0.0) {
                const geVector2 normal = dir.NormalTo() * (1.0 / len);
                const gePoint2 expected = source->StartPoint2D() + normal * d;
                if (Dist(piece->EndPoint2D(), expected) < Dist(piece->StartPoint2D(), expected))
                    piece->Reverse();
            }
        }
        bands[i] = std::move(band);
    };
    utTaskPool::Options pool;
    pool.threads = o.threads;
    pool.keepWaiting = [progress = o.progress] {
        return progress ? progress->Step() : zdProgress::ReportUnitOfWork();
    };
    if (!utTaskPool::Run(bands.size(), bandAt, pool))
        return {nullptr, zdGroupOffsetStatus::WalkFailed};
    zdGroupOffsetStatus status = zdGroupOffsetStatus::Done;
    auto result = std::make_unique<zdContourGroup>(true);
    for (std::unique_ptr<zdContourGroup>& band : bands)
        if (band)
            result->AppendGroup(std::move(band));
    if (!closed.IsEmpty()) {
        zdGroupOffsetResult r = zdContourGroupOffsetting(closed).OffsetWithOptions(o);
        if (r.IsIncomplete())
            status = zdGroupOffsetStatus::Incomplete;
        result->AppendGroup(std::move(r.contours));
    }
    if (result->IsEmpty())
        return {nullptr, zdGroupOffsetStatus::ZeroSize};
    return {std::move(result), status};
}

namespace {

// The spans of an open source in a sparse grid of cells at least `reach` wide, for the nearest span
// to points within reach of the source (the band's points): each lookup visits a few cells instead
// of every span.
class OpenSourceLookup {
    // A box round the span: its ends and control points, an arc's widened by its sagitta.
    static geBox2 BoxAround(const zdSpan& span) {
        geBox2 box;
        box.Merge(span.StartPoint().XY());
        box.Merge(span.EndPoint().XY());
        for (int i = 0; i < span.NumberOfControlPoints(); ++i)
            box.Merge(span.GetControlPointPosition(i));
        if (const auto* arc = dynamic_cast<const zdArcSpan*>(&span)) {
            const double chord = (span.EndPoint().XY() - span.StartPoint().XY()).Length();
            box.Expand(std::fabs(arc->Bulge()) * chord);
        }
        return box;
    }

public:
    OpenSourceLookup(const zdContour& source, double reach) : m_tol(source.Tolerance()) {
        geBox2 all;
        double longest = 0.0;
        source.ForEachSpan([&](const zdSpan& span) {
            const geBox2 box = BoxAround(span);
            m_spans.push_back(&span);
            m_boxes.push_back(box);
            all.Merge(box);
            longest = std::max(longest, std::max(box.max.x - box.min.x, box.max.y - box.min.y));
        });
        m_origin = all.min;
        // Wide enough that a long span covers few cells, and that a point's reach spans 3 x 3.
        m_cell = std::max({reach, longest / kCellsPerLongestSpan, 1e-300});
        for (size_t i = 0; i < m_spans.size(); ++i)
            for (int64_t cy = Cell(m_boxes[i].min.y, m_origin.y); cy <= Cell(m_boxes[i].max.y, m_origin.y);
                 ++cy)
                for (int64_t cx = Cell(m_boxes[i].min.x, m_origin.x);
                     cx <= Cell(m_boxes[i].max.x, m_origin.x); ++cx)
                    m_cells[Key(cx, cy)].push_back(int(i));
    }

    struct Nearest {
        const zdSpan* span = nullptr;
        int index = -1;
        double param = 0.0;
    };
    Nearest Find(const gePoint2& p) const {
        Nearest best;
        double bestSq = HUGE_VAL;
        auto test = [&](int i) {
            double param = 0.0;
            gePoint2 closest;
            const double d2 = m_spans[size_t(i)]->ClosestDistSq(p, &param, &closest, m_tol);
            if (d2 < bestSq || (d2 == bestSq && i < best.index)) {
                bestSq = d2;
                best = {m_spans[size_t(i)], i, param};
            }
        };
        const int64_t cx = Cell(p.x, m_origin.x), cy = Cell(p.y, m_origin.y);
        for (int64_t y = cy - 1; y <= cy + 1; ++y)
            for (int64_t x = cx - 1; x <= cx + 1; ++x)
                if (const auto it = m_cells.find(Key(x, y)); it != m_cells.end())
                    for (int i : it->second)
                        test(i);
        // Nothing within a cell's width: every span.
        if (!(bestSq <= m_cell * m_cell))
            for (int i = 0; i < int(m_spans.size()); ++i)
                test(i);
        return best;
    }
    int Count() const { return int(m_spans.size()); }
    double Tolerance() const { return m_tol; }

private:
    static constexpr double kCellsPerLongestSpan = 8.0;
    int64_t Cell(double v, double origin) const { return int64_t(std::floor((v - origin) / m_cell)); }
    static uint64_t Key(int64_t x, int64_t y) { return uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y); }

    double m_tol;
    double m_cell = 1.0;
    gePoint2 m_origin;
    std::vector<const zdSpan*> m_spans;
    std::vector<geBox2> m_boxes;
    std::unordered_map<uint64_t, std::vector<int>> m_cells;
};

constexpr int kSideEnd = 2;

// The side of the open source p lies on where its nearest point is inside a span: 1 right, -1 left;
// kSideEnd where the nearest point is an end of the source, 0 an inner vertex.  The side is the sign
// of the turn from the nearest span's direction to the point.
int SideAt(const OpenSourceLookup& lookup, const gePoint2& p) {
    constexpr double kInside = 1e-6; // of a span's parameter
    const OpenSourceLookup::Nearest n = lookup.Find(p);
    if (!n.span)
        return 0;
    if ((n.index == 0 && n.param <= kInside) || (n.index == lookup.Count() - 1 && n.param >= 1.0 - kInside))
        return kSideEnd;
    if (n.param <= kInside || n.param >= 1.0 - kInside)
        return 0;
    const gePoint2 a = n.span->PointAtParameter(std::max(0.0, n.param - kInside), lookup.Tolerance());
    const gePoint2 b = n.span->PointAtParameter(std::min(1.0, n.param + kInside), lookup.Tolerance());
    const double turn = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    return turn < 0.0 ? 1 : turn > 0.0 ? -1 : 0;
}

// The side of the open source a piece or closed ring lies on, decided at the first span middle whose
// nearest point on the source is inside a span: 1 right, -1 left, 0 undecided.
int SideOfPiece(const OpenSourceLookup& lookup, const zdContour& piece) {
    for (zdSpanPosition pos = piece.GetHeadPosition(); pos;) {
        const int side = SideAt(lookup, piece.GetNext(pos)->PointAtParameter(0.5, lookup.Tolerance()));
        if (side == 1 || side == -1)
            return side;
    }
    return 0;
}

// Where along the source p lies nearest: the span's index plus its parameter there.
double PositionAlong(const OpenSourceLookup& lookup, const gePoint2& p) {
    const OpenSourceLookup::Nearest n = lookup.Find(p);
    return n.index + n.param;
}

// Cuts the pieces of a band round the open source where they pass from one side to the other,
// dropping the spans round the source's ends.
void SplitAtSideChanges(zdContourGroup& group, const OpenSourceLookup& lookup) {
    std::vector<std::unique_ptr<zdContour>> pieces;
    while (!group.IsEmpty()) {
        std::unique_ptr<zdContour> c(group.RemoveHead());
        while (c && !c->IsEmpty()) {
            int side = 0; // of the run so far
            zdSpan* cut = nullptr;
            bool drop = false;
            for (zdSpanPosition pos = c->GetHeadPosition(); pos && !cut;) {
                zdSpan* span = c->GetNext(pos);
                const int at = SideAt(lookup, span->PointAtParameter(0.5, lookup.Tolerance()));
                if (at == kSideEnd) {
                    cut = span; // round an end of the source: on neither side
                    drop = true;
                } else if (at != 0 && side != 0 && at != side) {
                    cut = span;
                } else if (at != 0) {
                    side = at;
                }
            }
            if (cut == nullptr) {
                pieces.push_back(std::move(c));
                break;
            }
            std::unique_ptr<zdContour> rest = c->BreakAtSpan(cut, drop);
            if (!c->IsEmpty())
                pieces.push_back(std::move(c));
            c = std::move(rest);
        }
    }
    for (auto& p : pieces)
        group.AddTail(std::move(p));
}

} // namespace

bool zdContourGroupOffsetting::TrimOpenOffset(zdContourGroup& band, double x, bool rightSide,
                                              const zdContour* source) {
    if (source == nullptr || source->IsEmpty() || source->IsClosed())
        return false;
    if (x == 0.0)
        return true;
    CutAtEndCaps(band, *source);
    // Whatever runs on past an end (a cap that met the band of the source's other end or of a side
    // nearby) is cut where its side changes.
    const OpenSourceLookup lookup(*source, x * kLookupReachFactor);
    SplitAtSideChanges(band, lookup);
    // Closed rings left without a cap lie wholly on one side: pockets the polyline closes off.
    std::vector<std::unique_ptr<zdContour>> rings;
    for (zdContourPosition pos = band.GetHeadPosition(); pos;) {
        zdContourPosition at = pos;
        zdContour* c = band.GetNext(pos);
        if (!c->IsClosed())
            continue;
        if (SideOfPiece(lookup, *c) == (rightSide ? 1 : -1)) {
            rings.emplace_back(band.RemoveAt(at));
        } else {
            DeleteAt(band, at);
        }
    }
    KeepOffsetSide(band, rightSide, x, *source);
    for (std::unique_ptr<zdContour>& ring : rings)
        band.AddTail(ring.release());
    return true;
}

namespace {

bool IsEndCap(const zdSpan* span, const zdContour& source) {
    if (!span->IsArcType())
        return false;
    const auto* arc = dynamic_cast<const zdArcSpan*>(span);
    if (arc == nullptr)
        return false;
    gePoint3 centre;
    arc->RadiusAndCentre(&centre);
    const double tol = source.Tolerance();
    return Dist(centre.XY(), source.StartPoint2D()) < tol || Dist(centre.XY(), source.EndPoint2D()) < tol;
}

} // namespace

void zdContourGroupOffsetting::CutAtEndCaps(zdContourGroup& group, const zdContour& source) {
    std::vector<std::unique_ptr<zdContour>> pieces;
    while (!group.IsEmpty()) {
        std::unique_ptr<zdContour> c(group.RemoveHead());
        while (c && !c->IsEmpty()) {
            zdSpanPosition head = c->GetHeadPosition();
            while (!c->IsEmpty() && IsEndCap(c->GetNext(head), source)) {
                c->DeleteFirstSpan();
                head = c->GetHeadPosition();
            }
            if (c->IsEmpty())
                break;
            zdSpanPosition tail = c->GetTailPosition();
            if (IsEndCap(c->GetPrev(tail), source))
                c->DeleteLastSpan();
            // A cap in the middle splits the contour; the rest is cut the same way.
            zdSpan* cap = nullptr;
            for (zdSpanPosition pos = c->GetHeadPosition(); pos;) {
                zdSpan* sp = c->GetNext(pos);
                if (IsEndCap(sp, source)) {
                    cap = sp;
                    break;
                }
            }
            if (cap == nullptr) {
                pieces.push_back(std::move(c));
                break;
            }
            std::unique_ptr<zdContour> rest = c->BreakAtSpan(cap, true);
            if (!c->IsEmpty())
                pieces.push_back(std::move(c));
            c = std::move(rest);
        }
    }
    for (auto& p : pieces)
        group.AddTail(std::move(p));
}

void zdContourGroupOffsetting::KeepOffsetSide(zdContourGroup& group, bool rightSide, double x,
                                              const zdContour& source) {
    zdSpanPosition hp = source.GetHeadPosition();
    const zdSpan* first = source.GetNext(hp);
    zdSpanPosition tp = source.GetTailPosition();
    const zdSpan* last = source.GetPrev(tp);
    if (first == nullptr || last == nullptr)
        return;
    const double sign = rightSide ? 1.0 : -1.0;
    geVector2 t0 = first->StartVector(true);
    geVector2 t1 = last->EndVector(true);
    const gePoint2 s0 = source.StartPoint2D(), s1 = source.EndPoint2D();
    const gePoint2 expectStart = s0 + t0.NormalTo() * (sign * x / std::max(t0.Length(), 1e-300));
    const gePoint2 expectEnd = s1 + t1.NormalTo() * (sign * x / std::max(t1.Length(), 1e-300));
    const double tol = source.Tolerance();
    auto matches = [&](const gePoint2& p, const gePoint2& expected, const gePoint2& sourceEnd) {
        return Dist(p, expected) < x / 2.0 && std::fabs(Dist(p, sourceEnd) - x) < tol;
    };
    const OpenSourceLookup lookup(source, x * kLookupReachFactor);
    std::vector<std::unique_ptr<zdContour>> kept;
    while (!group.IsEmpty()) {
        std::unique_ptr<zdContour> c(group.RemoveHead());
        if (!c || c->IsClosed() || c->IsSinglePoint())
            continue;
        const gePoint2 a = c->StartPoint2D(), b = c->EndPoint2D();
        // A piece beside a side of the source is kept by that side; one beside vertices and ends
        // only, by where it ends.  (Ends alone took the other side's chain when it started round
        // the cap near the asked side's end point.)
        const int side = SideOfPiece(lookup, *c);
        if (side == (rightSide ? -1 : 1))
            continue;
        if (side == 0 && !(matches(a, expectStart, s0) || matches(b, expectEnd, s1) ||
                           matches(a, expectEnd, s1) || matches(b, expectStart, s0)))
            continue;
        // Each piece runs the source's way.
        if (PositionAlong(lookup, b) < PositionAlong(lookup, a))
            c->Reverse();
        kept.push_back(std::move(c));
    }
    if (kept.size() > 1) {
        zdContourRejoiner rejoiner;
        for (auto& c : kept)
            rejoiner.AddContour(std::move(c));
        rejoiner.Rejoin(tol, false, nullptr, false);
        group.AppendGroup(rejoiner.DetachResult());
        return;
    }
    for (auto& c : kept)
        group.AddTail(std::move(c));
}

void zdContourGroupOffsetting::RemoveLargestContour(zdContourGroup& group) {
    zdContourPosition best;
    double bestArea = -1.0;
    for (zdContourPosition pos = group.GetHeadPosition(); pos;) {
        zdContourPosition at = pos;
        const double a = std::fabs(group.GetNext(pos)->Area());
        if (a > bestArea) {
            bestArea = a;
            best = at;
        }
    }
    if (best)
        DeleteAt(group, best);
}

int zdContourGroupOffsetting::DropPiecesAlongRings(zdContourGroup& group, double tolerance) {
    std::vector<const zdContour*> rings;
    for (const zdContour* c : group.Contours())
        if (c->IsClosed() && !c->IsSinglePoint())
            rings.push_back(c);
    auto alongARing = [&](const gePoint2& p) {
        for (const zdContour* ring : rings) {
            gePoint2 q;
            ring->FindClosestPoint(q, p, nullptr, nullptr, tolerance);
            if (!q.IsInvalid() && Dist(p, q) <= tolerance)
                return true;
        }
        return false;
    };
    int left = 0;
    for (zdContourPosition pos = group.GetHeadPosition(); pos;) {
        const zdContourPosition at = pos;
        const zdContour* c = group.GetNext(pos);
        if (c->IsClosed())
            continue;
        std::vector<gePoint2> points;
        const int n = c->GetPolygon(points, tolerance);
        bool covered = n > 0 && !rings.empty();
        for (int i = 0; covered && i < n; ++i)
            covered = alongARing(points[i]);
        if (covered)
            DeleteAt(group, at);
        else
            ++left;
    }
    return left;
}

bool zdContourGroupOffsetting::LinkGeneratedContours(zdContourGroup& generated, double x, bool* missing,
                                                     zdProgress* progress) {
    if (generated.IsEmpty() || x == 0.0) {
        if (missing)
            *missing = true;
        return false;
    }
    if (m_group.Count() == 1) {
        const zdContour* source = m_group.GetHead();
        for (zdContour* c : generated.Contours()) {
            c->SetUuid(source->GetUuid());
            c->SetOrderIndex(source->OrderIndex());
            if (c->IsClosed())
                c->ReorderStartPoint(source->StartPoint2D());
        }
        return true;
    }
    zdContourGroup both(false);
    for (zdContour* c : generated.Contours()) {
        c->SetTag(1);
        both.AddTail(c);
    }
    for (zdContour* c : m_group.Contours()) {
        c->SetTag(2);
        both.AddTail(c);
    }
    zdContourTree tree(&both, false, zdContourTreeOptions{},
                       kLinkToleranceFactor * generated.GetHead()->Tolerance(), progress);
    if (tree.Failed())
        return false;
    zdContourTreeLinker linker(x > 0.0, 1, true);
    tree.Accept(linker, false);
    if (missing)
        *missing = linker.IsMissing();
    return true;
}
