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
#include "offset/ops/zdRegionDiagrams.h"
#include "offset/zdOffsetCreator.h"
#include "offset/zdVoronoiDiagram.h"
#include "util/AppDefaults.h"
#include "util/utTaskPool.h"
#include "util/zdProgress.h"

#include <algorithm>
#include <atomic>
#include <cmath>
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
    zdContourTree(&group, false, true, true, tol, progress);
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
    const zdGroupOffsetSession::Key key{
        &m_group, m_group.Count(),         m_group.BoundingBox2D(), o.inMM, o.keepArcs, o.bothSides,
        grow,     clustered ? reach : 0.0, o.splitRegions};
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
    const bool framed = diagrams->FramesEachRegion();
    auto offsetRegion = [&](size_t i, const std::atomic<bool>&) {
        zdVoronoiDiagram* diagram = diagrams->Diagram(i);
        if (!diagram) {
            regions[i].diagramFailed = true;
            return;
        }
        zdOffsetCreator creator(o.inMM, tol);
        if (s <= 0.0)
            regions[i].contours = creator.CreateOffset(std::fabs(d), o.followAxis, diagram, o.tool);
        else
            regions[i].contours = creator.CreateOffsets(std::fabs(d), s, 0.0, n, 0.0, false, true, diagram);
        if (framed && regions[i].contours) {
            // Each cluster's own frame gives its largest rings.
            for (int k = 0; k < (s > 0.0 ? n : 1); ++k)
                RemoveLargestContour(*regions[i].contours);
        }
        regions[i].aborted = creator.IsAborted();
        regions[i].cutShort = creator.WasCutShort();
        if (!o.session)
            diagrams->Drop(i);
    };
    utTaskPool::Options pool;
    pool.threads = o.threads;
    pool.keepWaiting = [progress = o.progress] {
        return progress ? progress->Step() : zdProgress::ReportUnitOfWork();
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
        if (result && d > 0.0 && !result->IsEmpty()) {
            if (!framed)
                RemoveLargestContour(*result);
            if (!result->IsEmpty() && !o.bothSides)
                Orient(*result, tol, o.progress);
        }
    } else {
        // The outside of the frame gives single points far from any source.
        if (result && o.bothSides)
            result->RemoveSinglePoints();
        if (result && d > 0.0 && !result->IsEmpty()) {
            for (int i = 0; i < n && !framed; ++i)
                RemoveLargestContour(*result);
            if (!result->IsEmpty()) {
                if (n > 0)
                    result->Reverse();
                else
                    Orient(*result, tol, o.progress);
            }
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

bool zdContourGroupOffsetting::TrimOpenOffset(zdContourGroup& band, double x, bool rightSide,
                                              const zdContour* source) {
    if (source == nullptr || source->IsEmpty() || source->IsClosed())
        return false;
    if (x == 0.0)
        return true;
    CutAtEndCaps(band, *source);
    // Whatever runs on past an end (a cap that met the band of the source's other end or of a side
    // nearby) is cut where its side changes.
    SplitAtSideChanges(band, *source);
    // Closed rings left without a cap lie wholly on one side: pockets the polyline closes off.
    std::vector<std::unique_ptr<zdContour>> rings;
    for (zdContourPosition pos = band.GetHeadPosition(); pos;) {
        zdContourPosition at = pos;
        zdContour* c = band.GetNext(pos);
        if (!c->IsClosed())
            continue;
        if (SideOfOpenSource(*source, *c) == (rightSide ? 1 : -1)) {
            band.RemoveAt(at);
            rings.emplace_back(c);
        } else {
            DeleteAt(band, at);
        }
    }
    KeepOffsetSide(band, rightSide, x, *source);
    for (std::unique_ptr<zdContour>& ring : rings)
        band.AddTail(ring.release());
    return true;
}

double zdContourGroupOffsetting::PositionAlong(const zdContour& source, const gePoint2& p) {
    const double tol = source.Tolerance();
    double best = HUGE_VAL, position = 0.0;
    int index = 0;
    for (zdSpanPosition sp = source.GetHeadPosition(); sp; ++index) {
        double param = 0.0;
        gePoint2 closest;
        const double d2 = source.GetNext(sp)->ClosestDistSq(p, &param, &closest, tol);
        if (d2 < best) {
            best = d2;
            position = index + param;
        }
    }
    return position;
}

int zdContourGroupOffsetting::SideAt(const zdContour& source, const gePoint2& p) {
    // The side is the sign of the turn from the nearest span's direction to the point.
    constexpr double kInside = 1e-6; // of a span's parameter
    const double tol = source.Tolerance();
    double best = HUGE_VAL, bestParam = 0.0;
    const zdSpan* nearest = nullptr;
    bool first = true, last = false;
    int index = 0;
    for (zdSpanPosition sp = source.GetHeadPosition(); sp; ++index) {
        const zdSpan* span = source.GetNext(sp);
        double param = 0.0;
        gePoint2 closest;
        const double d2 = span->ClosestDistSq(p, &param, &closest, tol);
        if (d2 < best) {
            best = d2;
            bestParam = param;
            nearest = span;
            first = index == 0;
            last = !sp;
        }
    }
    if (!nearest)
        return 0;
    if ((first && bestParam <= kInside) || (last && bestParam >= 1.0 - kInside))
        return kSideEnd;
    if (bestParam <= kInside || bestParam >= 1.0 - kInside)
        return 0;
    const gePoint2 a = nearest->PointAtParameter(std::max(0.0, bestParam - kInside), tol);
    const gePoint2 b = nearest->PointAtParameter(std::min(1.0, bestParam + kInside), tol);
    const double turn = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    return turn < 0.0 ? 1 : turn > 0.0 ? -1 : 0;
}

int zdContourGroupOffsetting::SideOfOpenSource(const zdContour& source, const zdContour& ring) {
    // Decided at the first span middle of the ring whose nearest point on the source lies inside a
    // span.
    const double tol = source.Tolerance();
    for (zdSpanPosition rp = ring.GetHeadPosition(); rp;) {
        const int side = SideAt(source, ring.GetNext(rp)->PointAtParameter(0.5, tol));
        if (side == 1 || side == -1)
            return side;
    }
    return 0;
}

void zdContourGroupOffsetting::SplitAtSideChanges(zdContourGroup& group, const zdContour& source) {
    const double tol = source.Tolerance();
    std::vector<std::unique_ptr<zdContour>> pieces;
    while (!group.IsEmpty()) {
        std::unique_ptr<zdContour> c(group.RemoveHead());
        while (c && !c->IsEmpty()) {
            int side = 0; // of the run so far
            zdSpan* cut = nullptr;
            bool drop = false;
            for (zdSpanPosition pos = c->GetHeadPosition(); pos && !cut;) {
                zdSpan* span = c->GetNext(pos);
                const int at = SideAt(source, span->PointAtParameter(0.5, tol));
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
    std::vector<std::unique_ptr<zdContour>> kept;
    while (!group.IsEmpty()) {
        std::unique_ptr<zdContour> c(group.RemoveHead());
        if (!c || c->IsClosed() || c->IsSinglePoint())
            continue;
        const gePoint2 a = c->StartPoint2D(), b = c->EndPoint2D();
        // A piece beside a side of the source is kept by that side; one beside vertices and ends
        // only, by where it ends.  (Ends alone took the other side's chain when it started round
        // the cap near the asked side's end point.)
        const int side = SideOfOpenSource(source, *c);
        if (side == (rightSide ? -1 : 1))
            continue;
        if (side == 0 && !(matches(a, expectStart, s0) || matches(b, expectEnd, s1) ||
                           matches(a, expectEnd, s1) || matches(b, expectStart, s0)))
            continue;
        // Each piece runs the source's way.
        if (PositionAlong(source, b) < PositionAlong(source, a))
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
    zdContourTree tree(&both, false, false, false, kLinkToleranceFactor * generated.GetHead()->Tolerance(),
                       progress);
    if (tree.Failed())
        return false;
    zdContourTreeLinker linker(x > 0.0, 1, true);
    tree.Accept(linker, false);
    if (missing)
        *missing = linker.IsMissing();
    return true;
}
