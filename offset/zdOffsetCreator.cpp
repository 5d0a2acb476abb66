#include "offset/zdOffsetCreator.h"

#include "geometry/gePointFunctions.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourRejoiner.h"
#include "geometry/zdSpan.h"
#include "offset/zdCrossedRingEnds.h"
#include "offset/zdVoronoiDiagram.h"
#include "offset/zdVoronoiKernel.h"
#include "offset/zdVoronoiWalkCache.h"
#include "util/CSkinProgress.h"
#include "util/zdProgress.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Restart count that marks a walk cancelled by the user.
constexpr int kCancelledRestartCount = 9999;

bool Near(const gePoint2& a, const gePoint2& b, double tol) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

// Drops zero-length spans.  The contour's own clean-up also flattens arcs whose sagitta lies within
// its tolerance, into a chord or a sharp corner; about a reflex vertex the chord falls on the part's
// side, so here it runs with a sagitta limit far below any offset tolerance.
// A lone span no longer than the tolerance that does not close (the ring of a region that nearly
// vanished, its other spans gone) is a point, like the ring of a region that vanished.
void RemoveDegenerateSpansKeepingArcs(zdContourGroup& group) {
    for (zdContour* c : group.Contours()) {
        const double tolerance = c->Tolerance();
        c->SetTolerance(kZdOffsetFlatArcSagitta);
        c->RemoveDegenerateSpans();
        c->SetTolerance(tolerance);
        if (c->Count() == 1 && !c->IsClosed() &&
            c->StartPoint3D().XY().IsCoincident(c->EndPoint3D().XY(), tolerance)) {
            const gePoint3 mid = MidPoint(c->StartPoint3D(), c->EndPoint3D());
            c->RemoveAll();
            c->AppendPoint(mid);
        }
    }
}

bool IsLoneTempLine(const zdContour& c) {
    if (c.Count() != 1)
        return false;
    const zdSpanType kind = c.GetFirstSpan()->Type();
    return kind == zdSpanType::TempLine2 || kind == zdSpanType::TempLine3;
}

} // namespace

zdOffsetCreator::zdOffsetCreator(bool inMM, double tolerance) : m_inMM(inMM), m_tolerance(tolerance) {}

zdOffsetCreator::~zdOffsetCreator() = default;

gePoint3 zdOffsetCreator::World(const gePoint2& p, double z) const {
    gePoint3 w(p.x, p.y, z);
    m_diagram->KernelToWorld(w);
    return w;
}

double zdOffsetCreator::SamePoint() const {
    if (!(m_tolerance > 0.0))
        return kZdOffsetSamePoint;
    return std::min(kZdOffsetSamePoint, kZdOffsetSamePointOfTolerance * m_tolerance * m_diagram->GetScale());
}

// ---- Visitor ------------------------------------------------------------------------------------

bool zdOffsetCreator::BeginVisit(bool, zdVoronoiDiagram*) {
    m_pathCount = 0;
    m_overlaps.clear();
    m_walkFailed = false;
    switch (m_mode) {
    case Mode::Offset:
        return m_rejoiner != nullptr;
    case Mode::Band:
        if (m_current)
            return false;
        if (!m_rejoiner)
            m_rejoiner = std::make_unique<zdContourRejoiner>();
        return true;
    case Mode::None:
        break;
    }
    return false;
}

bool zdOffsetCreator::BeginPath(zdVoronoiDiagram*) {
    if (m_mode == Mode::None || m_walkFailed)
        return false;
    ++m_pathCount;
    m_largestClearance = 0.0;
    m_deepestPoint = gePoint3();
    m_pathStart = true;
    m_pending = Pending{};
    if (m_mode == Mode::Offset) {
        StartContour();
    } else {
        m_lastOffset = gePoint2();
        m_lastAxis = gePoint2();
    }
    return true;
}

bool zdOffsetCreator::VisitEdge(int edge, bool reversed, bool, zdVoronoiDiagram*) {
    if (m_mode == Mode::None || m_walkFailed)
        return false;
    // Only a path that follows the axis plunges at its deepest point.
    if (m_mode == Mode::Offset && m_followAxis) {
        const zdVoronoiKernel& k = m_diagram->Kernel();
        const VEdge& e = k.Edges()[edge];
        for (int n : {e.start, e.end}) {
            const VNode& node = k.Nodes()[n];
            if (node.clearance > m_largestClearance) {
                m_largestClearance = node.clearance;
                const gePoint2 p(node.x, node.y);
                m_deepestPoint = World(p, m_geometry->TrueClearance(edge, p));
            }
        }
    }
    m_pathStart = false;
    const bool ok = m_mode == Mode::Offset ? OffsetEdgeStep(edge, reversed) : BandEdgeStep(edge, reversed);
    // The diagram goes on with the next piece of the axis after a failed walk: remember it.
    if (!ok)
        m_walkFailed = true;
    return ok;
}

bool zdOffsetCreator::EndPath(zdVoronoiDiagram*) {
    if (m_mode == Mode::None || m_walkFailed)
        return false;
    bool ok = true;
    if (m_mode == Mode::Offset) {
        if (m_current && m_current->IsEmpty() && m_followAxis && m_largestClearance > 0.0 &&
            m_largestClearance < m_d + kZdOffsetPlungeMargin && !m_deepestPoint.IsInvalid()) {
            // A region the path never left: one plunge at its deepest point.
            ok = m_current->StartAt(gePoint3(m_deepestPoint.x, m_deepestPoint.y, -m_deepestPoint.z));
        }
    } else if (!m_lastOffset.IsInvalid() && !Near(m_lastOffset, m_lastAxis, SamePoint())) {
        ok = m_current && m_current->AddLine(World(m_lastOffset, -m_depth), World(m_lastAxis, -m_depth),
                                             zdSpanType::TempLine3);
    }
    ok = ok && FinishCurrent();
    m_current.reset();
    m_pending = Pending{};
    m_lastOffset = gePoint2();
    m_lastAxis = gePoint2();
    m_largestClearance = 0.0;
    m_deepestPoint = gePoint3();
    if (!ok)
        m_walkFailed = true;
    return ok;
}

bool zdOffsetCreator::EndVisit(zdVoronoiDiagram*) {
    return (m_mode == Mode::Offset || m_mode == Mode::Band) && !m_walkFailed;
}

// ---- Contours -----------------------------------------------------------------------------------

void zdOffsetCreator::StartContour() {
    m_current = std::make_unique<zdContour>(m_nextTag++, m_tolerance);
    m_arcRun.valid = false;
    m_endOnAxis = false;
    m_endsBeforeSkip.reset();
}

bool zdOffsetCreator::FinishCurrent() {
    m_arcRun.valid = false;
    if (!m_current)
        return true;
    std::unique_ptr<zdContour> contour = std::move(m_current);
    if (contour->IsEmpty())
        return true;
    return FinishContour(std::move(contour));
}

bool zdOffsetCreator::FinishContour(std::unique_ptr<zdContour> contour) {
    zdVoronoiKernel& k = m_diagram->Kernel();
    if (zdProgress::GetCallback() && !zdProgress::ReportUnitOfWork()) {
        k.SetRestartFlag(true);
        k.SetRestartCount(kCancelledRestartCount);
    }
    if (k.GetRestartFlag())
        return false;
    if (contour->IsEmpty() || IsLoneTempLine(*contour))
        return true;
    if (!contour->IsSinglePoint() &&
        !contour->StartPoint3D().IsCoincident(contour->EndPoint3D(), m_tolerance) &&
        BridgesFit(contour->EndPoint3D(), contour->StartPoint3D()) &&
        !contour->AddLine(contour->EndPoint3D(), contour->StartPoint3D()))
        return false;
    if (m_tool) {
        contour = contour->CreateProfiledCopy(m_tool);
        if (!contour)
            return true;
    }
    return m_rejoiner->AddContour(std::move(contour));
}

void zdOffsetCreator::Discard() {
    m_current.reset();
    m_rejoiner.reset();
    m_pending = Pending{};
    m_arcRun.valid = false;
}

// ---- Offset walk (mode 1) -----------------------------------------------------------------------

bool zdOffsetCreator::IsAxisEdge(int edge) const {
    if (m_diagram->IsEdgeSuppressed(edge))
        return false;
    const VEdge& e = m_diagram->Kernel().Edges()[edge];
    const int left = m_geometry->CircleOfSite({e.left, e.leftType});
    return left < 0 || left != m_geometry->CircleOfSite({e.right, e.rightType}) ||
           m_geometry->RunsPastArcEnds(edge);
}

double zdOffsetCreator::AxisZ(int edge, const gePoint2& p, double clearance, bool single) const {
    if (!single)
        return 0.0;
    const VEdge& e = m_diagram->Kernel().Edges()[edge];
    const bool nearArc = m_geometry->ArcOfSite({e.left, e.leftType}) >= 0 ||
                         m_geometry->ArcOfSite({e.right, e.rightType}) >= 0;
    return -(nearArc ? m_geometry->TrueClearance(edge, p) : clearance);
}

bool zdOffsetCreator::OffsetEdgeStep(int edge, bool reversed) {
    const zdVoronoiKernel& k = m_diagram->Kernel();
    const VEdge& e = k.Edges()[edge];
    return OffsetEdgeStep(edge, reversed, k.Nodes()[reversed ? e.end : e.start].clearance,
                          k.Nodes()[reversed ? e.start : e.end].clearance);
}

bool zdOffsetCreator::OffsetEdgeStep(int edge, bool reversed, double r1, double r2) {
    double lo = std::min(r1, r2);
    double hi = std::max(r1, r2);
    const bool single = m_d == m_d2;
    if (m_d2 > hi)
        return EmitPiece(edge, reversed, r1, r2,
                         {.is3D = m_followAxis && IsAxisEdge(edge), .single = single});
    if (m_d < lo)
        return true;
    const bool is3D = (m_followAxis || !single) && IsAxisEdge(edge);
    if (!single)
        lo = std::max(lo, m_d2);
    if (m_d < hi)
        hi = m_d;
    if (r2 > r1) {
        if (!EmitPiece(edge, reversed, lo, hi, {.is3D = is3D, .single = single}))
            return false;
        if (hi == m_d) {
            const zdSiteRef site = m_geometry->TraversalSite(edge, reversed);
            m_pending.point = m_geometry->OffsetPointAt(edge, m_d, site);
            m_pending.raw = m_geometry->PointAt(edge, m_d);
            if (m_pending.point.IsInvalid())
                return false;
            TakeOverlapAt(m_pending.point);
            m_pending.set = true;
            m_pending.site = site;
            m_pending.kind = m_geometry->OffsetKind(edge, site);
        }
        return true;
    }
    if (!EmitPiece(edge, reversed, hi, lo, {.is3D = is3D, .single = single}))
        return false;
    if (!single && r2 != 0.0 && r2 < m_d2 && m_current && !m_current->IsEmpty()) {
        if (!FinishCurrent())
            return false;
        StartContour();
    }
    return true;
}

bool zdOffsetCreator::EmitPiece(int edge, bool reversed, double from, double to, PieceEmit emit) {
    if (m_pending.set) {
        const double z = emit.single ? -m_depth : 0.0;
        if (m_mode == Mode::Offset && !m_followAxis && !ContinuesCurrent(m_pending.point, z)) {
            if (!FinishCurrent())
                return false;
            StartContour();
        }
        if (!ConnectPending(edge, from, z))
            return false;
    }
    return !emit.is3D || EmitAxis(edge, reversed, from, to, emit.single);
}

// After a skipped piece the contour ends at that piece's start, which the fit may have put past the
// walk's crossing of the axis, within the tolerance of where the walk comes back to the distance
// beyond a neck.  The two sides of a neck are different rings: a piece continues the contour only
// from the skipped piece's end (or from its start, where it took that over).
bool zdOffsetCreator::ContinuesCurrent(const gePoint2& start, double z) {
    if (!m_current || !m_current->IsAtEndPoint(World(start, z)))
        return false;
    if (!m_endsBeforeSkip || start == m_endsBeforeSkip->from ||
        World(m_endsBeforeSkip->to, z).IsCoincident(World(start, z), m_tolerance))
        return true;
    // The piece on the axis's other side starts at the skipped piece's end: the contour ends there
    // too, rather than within the tolerance of this piece's start.
    const gePoint2 end = m_endsBeforeSkip->to;
    if (MoveLastEnd(end, z))
        std::erase_if(m_overlaps, [&](const Overlap& o) { return Near(o.to, end, kZdOffsetSamePoint); });
    return false;
}

bool zdOffsetCreator::ConnectPending(int edge, double clearance, double z) {
    if (!m_current)
        StartContour();
    m_endsBeforeSkip.reset();
    const gePoint2 from = m_pending.point;
    const gePoint2 to = m_geometry->OffsetPointAt(edge, clearance, m_pending.site);
    m_pending.set = false;
    if (to.IsInvalid())
        return false;
    const zdVoronoiKernel& k = m_diagram->Kernel();
    // Fitting the ends onto the true offset curves can put a crossing a hair past the next point
    // of the same curve.  The piece then runs backwards, and as an arc it would wrap almost all
    // the way round, though the diagram's own points run forwards: it is a short line instead.
    auto runsBackwards = [&](const gePoint2& rawTo, const gePoint2& centre, int orientation) {
        if (from == to)
            return false;
        // Turning the orientation's way, the piece sweeps at most a half turn: no angle needed.
        const geVector2 u = from - centre, v = to - centre;
        if (orientation * (u.x * v.y - u.y * v.x) > 0.0)
            return false;
        const double fitted = zdVoronoiEdgeGeometry::Sweep(from, to, centre, orientation);
        return fitted > std::numbers::pi &&
               fitted - zdVoronoiEdgeGeometry::Sweep(m_pending.raw, rawTo, centre, orientation) >
                   std::numbers::pi;
    };
    // A piece that runs backwards is not on the offset at all: the curves on either side of it
    // cross before it starts (a corner's circle touching a tiny arc's offset from inside, say), and
    // one of its ends lies nearer than the distance to the outline.  A start too near the next
    // site is moved onto this piece's end, also where that closes the ring.  Else a piece that
    // closes its ring is the far side of a sliver of a region: it runs back the short way round
    // the same circle, which keeps the distance, where a chord would cut across it by its sagitta
    // (millimetres long where the distance lies within the chords' sagitta of a stroke's half
    // width).  Any other lets the next piece start at this piece's start.
    auto skipBackwards = [&](const gePoint2& centre, int orientation) {
        const VEdge& e = k.Edges()[edge];
        const zdSiteRef mine = m_pending.site;
        const zdSiteRef next = (mine.index == e.right && mine.type == e.rightType)
                                   ? zdSiteRef{e.left, e.leftType}
                                   : zdSiteRef{e.right, e.rightType};
        const double tol = 0.5 * m_tolerance * m_diagram->GetScale();
        if (m_geometry->TrueDistance(from, next) < clearance - tol && MoveLastEnd(to, z))
            return true;
        if (m_current && !m_current->IsEmpty() &&
            m_current->StartPoint3D().XY().IsCoincident(World(to, z).XY(), m_tolerance)) {
            if (std::fabs(zdVoronoiEdgeGeometry::Bulge(from, to, centre, -orientation)) <= 1.0)
                return AddOffsetArc(from, to, centre, -orientation, z);
            return AddOffsetLine(from, to, z);
        }
        m_overlaps.push_back({from, to});
        if (m_d == m_d2 && !m_followAxis && m_current && !m_current->IsEmpty() &&
            m_current->IsAtEndPoint(World(from, z)))
            m_endsBeforeSkip = Overlap{from, to};
        return true;
    };
    const zdSiteRef site = m_pending.site;
    const zdOffsetSiteKind kind = m_pending.kind;
    switch (kind) {
    case zdOffsetSiteKind::Segment:
        return AddOffsetLine(from, to, z);
    case zdOffsetSiteKind::Point: {
        if (Near(from, to, SamePoint()))
            return true;
        const VPoint& p = k.Points()[site.index];
        const gePoint2 centre(p.x, p.y);
        const gePoint2 rawTo = m_geometry->PointAt(edge, clearance);
        // The diagram's own ends coincide where the crossing is a node at the distance itself (the
        // deepest point of a region, offset at its clearance): the piece turns nothing, and the
        // fitted ends differ by the fit alone.  Their rounding must not read as a full turn.
        if (Near(m_pending.raw, rawTo, SamePoint()))
            return AddOffsetLine(from, to, z);
        if (runsBackwards(rawTo, centre, -1))
            return skipBackwards(centre, -1);
        // About a corner the diagram turns at most half a turn; fitted ends may take it a hair
        // further, and the contour splits such an arc.
        if (std::fabs(zdVoronoiEdgeGeometry::Bulge(m_pending.raw, rawTo, centre, -1)) >
            kZdOffsetMaxPointBulge)
            return false;
        return AddOffsetArc(from, to, centre, -1, z);
    }
    case zdOffsetSiteKind::ArcInside:
    case zdOffsetSiteKind::ArcOutside: {
        if (Near(from, to, SamePoint()))
            return true;
        const VArc& arc = k.Arcs()[m_geometry->CircleOfSite(site)];
        const gePoint2 centre(arc.x, arc.y);
        const int orientation = kind == zdOffsetSiteKind::ArcInside ? 1 : -1;
        // Offset inwards to (nearly) its centre, the arc keeps no circle to follow: what is left of
        // its offset runs about the arc's end, an end of this chord when it is the arc's last.
        if (kind == zdOffsetSiteKind::ArcInside &&
            m_geometry->IsVanishingOffset(m_geometry->CircleOfSite(site), clearance))
            return AddOffsetAboutChordEnd(from, to, site, clearance, z);
        if (kind == zdOffsetSiteKind::ArcInside) {
            const int endFrom = m_geometry->ArcEndBeyond(site, from);
            const int endTo = m_geometry->ArcEndBeyond(site, to);
            if (endFrom >= 0 || endTo >= 0)
                return AddOffsetPastArcEnd(from, to, endFrom, endTo, centre, arc.radius - clearance, z);
        }
        if (runsBackwards(m_geometry->PointAt(edge, clearance), centre, orientation))
            return skipBackwards(centre, orientation);
        return AddOffsetArc(from, to, centre, orientation, z);
    }
    }
    return false;
}

void zdOffsetCreator::TakeOverlapAt(gePoint2& start) {
    const auto o = std::find_if(m_overlaps.begin(), m_overlaps.end(),
                                [&](const Overlap& x) { return Near(start, x.to, kZdOffsetSamePoint); });
    if (o == m_overlaps.end())
        return;
    start = o->from;
    m_overlaps.erase(o);
}

bool zdOffsetCreator::AddOffsetAboutChordEnd(const gePoint2& from, const gePoint2& to, const zdSiteRef& site,
                                             double clearance, double z) {
    const zdVoronoiKernel& k = m_diagram->Kernel();
    if (site.type == zdSiteType::Segment) {
        const VSegment& chord = k.Segments()[site.index];
        const double tol = m_tolerance * m_diagram->GetScale();
        for (int end : {chord.start, chord.end}) {
            const gePoint2 q(k.Points()[end].x, k.Points()[end].y);
            if (std::fabs((from - q).Length() - clearance) <= tol &&
                std::fabs((to - q).Length() - clearance) <= tol &&
                std::fabs(zdVoronoiEdgeGeometry::Bulge(from, to, q, -1)) <= kZdOffsetMaxPointBulge)
                return AddOffsetArc(from, to, q, -1, z);
        }
    }
    return AddOffsetLine(from, to, z);
}

bool zdOffsetCreator::AddOffsetPastArcEnd(const gePoint2& from, const gePoint2& to, int endFrom, int endTo,
                                          const gePoint2& centre, double radius, double z) {
    const std::vector<VPoint>& points = m_diagram->Kernel().Points();
    auto pointOf = [&](int end) { return gePoint2(points[end].x, points[end].y); };
    // An arc about `about` where its sweep stays below a half turn, else the short way straight.
    auto piece = [&](const gePoint2& a, const gePoint2& b, const gePoint2& about, int orientation) {
        if (Near(a, b, SamePoint()))
            return true;
        if (std::fabs(zdVoronoiEdgeGeometry::Bulge(a, b, about, orientation)) <= 1.0)
            return AddOffsetArc(a, b, about, orientation, z);
        return AddOffsetLine(a, b, z);
    };
    if (endFrom == endTo)
        return piece(from, to, pointOf(endFrom), -1);
    // The arc's offset circle and an end's circle touch on the end's radius.
    auto touch = [&](int end) {
        const geVector2 u = pointOf(end) - centre;
        const double len = u.Length();
        return len > 0.0 ? centre + geVector2(u.x * radius / len, u.y * radius / len) : centre;
    };
    if (!(radius > 0.0))
        return AddOffsetLine(from, to, z);
    gePoint2 start = from;
    if (endFrom >= 0) {
        const gePoint2 t = touch(endFrom);
        if (!piece(from, t, pointOf(endFrom), -1))
            return false;
        start = t;
    }
    if (endTo < 0)
        return piece(start, to, centre, 1);
    const gePoint2 t = touch(endTo);
    return piece(start, t, centre, 1) && piece(t, to, pointOf(endTo), -1);
}

bool zdOffsetCreator::MoveLastEnd(const gePoint2& to, double z) {
    if (!m_current || m_current->IsEmpty())
        return false;
    const zdSpan* last = m_current->GetLastSpan();
    const gePoint3 start = last->StartPoint3D();
    const gePoint3 end = World(to, z);
    m_arcRun.valid = false;
    if (const auto* arc = dynamic_cast<const zdArcSpan*>(last)) {
        // The same circle's centre, the sweep to the new end.
        gePoint3 centre;
        arc->RadiusAndCentre(&centre);
        const int orientation = arc->Bulge() > 0.0 ? 1 : -1;
        const double bulge = zdVoronoiEdgeGeometry::Bulge(start.XY(), end.XY(), centre.XY(), orientation);
        if (std::fabs(bulge) > 1.0 || !m_current->DeleteLastSpan())
            return false;
        return m_current->AddArc(start, end, bulge, std::hypot(end.x - centre.x, end.y - centre.y));
    }
    return m_current->DeleteLastSpan() && m_current->AddLine(start, end);
}

// A contour joins a piece that starts off its end at the mid point of the two.  Across more than
// the tolerance that join is a cut where the walk never went: where the distance lies within the
// chords' sagitta of an axis's clearance, the diagram crosses it at spurious points whose fitted
// ends lie apart by millimetres, and a straight join at the full depth would cut into the wall.
// Such a piece starts a path of its own.
bool zdOffsetCreator::BreakAtGap(const gePoint3& from) {
    if (!m_current || m_current->IsEmpty() || m_current->IsAtEndPoint(from))
        return true;
    if (BridgesFit(m_current->EndPoint3D(), from)) {
        m_arcRun.valid = false;
        return m_current->AddLine(m_current->EndPoint3D(), from);
    }
    if (!FinishCurrent())
        return false;
    StartContour();
    return true;
}

// An axis piece ends at the diagram's own point at the distance, the offset beside it at the point
// fitted onto the true curves; where two offset circles cross nearly tangent, the fit moves along
// the axis by more than the tolerance.  Both points keep the distance at about the same depth, so
// the straight line between them comes nearer the outline by at most its length squared over eight
// times the distance: a gap that keeps that within half the tolerance (and is no more than a few
// tolerances) is bridged.
bool zdOffsetCreator::BridgesFit(const gePoint3& end, const gePoint3& next) const {
    if (m_mode != Mode::Offset || !m_followAxis || !(m_tolerance > 0.0) ||
        std::fabs(next.z - end.z) > m_tolerance)
        return false;
    const double gap = (next.XY() - end.XY()).Length();
    const double d = m_diagram->Kernel().RadiusToWorld(m_d);
    return gap <= kZdOffsetFitBridgeTolerances * m_tolerance && gap * gap <= 4.0 * d * m_tolerance;
}

// Where an offset piece meets a piece of the axis, the offset's end is fitted onto the true curves
// and the axis's is the diagram's own point, apart by up to the tolerance (beside an arc's chords,
// a share of their sagitta).  A contour joins its spans half way between their ends: an offset arc
// whose end moved would keep its bulge about another centre and leave its circle, where the next
// ring a hair under the tool's width away overlaps it by less.  The joint is the offset's end.
bool zdOffsetCreator::JoinOffsetAt(const gePoint2& from, double z) {
    const gePoint3 start = World(from, z);
    if (!BreakAtGap(start))
        return false;
    const bool moveAxis = m_endOnAxis && !m_current->IsEmpty() && m_current->EndPoint3D() != start;
    m_endOnAxis = false;
    return !moveAxis || MoveLastEnd(from, z);
}

bool zdOffsetCreator::AddAxisLine(gePoint3 from, const gePoint3& to) {
    m_arcRun.valid = false;
    if (!BreakAtGap(from))
        return false;
    if (!m_endOnAxis && !m_current->IsEmpty() && m_current->IsAtEndPoint(from))
        from = m_current->EndPoint3D();
    m_endOnAxis = true;
    return m_current->AddLine(from, to);
}

bool zdOffsetCreator::AddOffsetLine(const gePoint2& from, const gePoint2& to, double z) {
    m_arcRun.valid = false;
    return JoinOffsetAt(from, z) && m_current->AddLine(World(from, z), World(to, z));
}

bool zdOffsetCreator::AddOffsetArc(const gePoint2& from, const gePoint2& to, const gePoint2& centre,
                                   int orientation, double z) {
    const double radius = (to - centre).Length();
    if (m_arcRun.valid && m_arcRun.centre == centre && m_arcRun.orientation == orientation &&
        m_arcRun.z == z && !m_current->IsEmpty() && m_current->GetLastSpan()->Type() == zdSpanType::Arc &&
        m_current->EndPoint3D().IsCoincident(World(from, z), m_tolerance)) {
        // One arc for the run of pieces about the same circle, up to a half turn.
        const double merged = zdVoronoiEdgeGeometry::Bulge(m_arcRun.start, to, centre, orientation);
        if (std::fabs(merged) <= 1.0 && m_current->DeleteLastSpan())
            return m_current->AddArc(World(m_arcRun.start, z), World(to, z), merged,
                                     radius / m_diagram->GetScale());
    }
    if (!JoinOffsetAt(from, z))
        return false;
    const double bulge = zdVoronoiEdgeGeometry::Bulge(from, to, centre, orientation);
    // A piece of more than a half turn is split by the contour: it cannot start a run.
    m_arcRun = {std::fabs(bulge) <= 1.0, from, centre, orientation, z};
    return m_current->AddArc(World(from, z), World(to, z), bulge, radius / m_diagram->GetScale());
}

bool zdOffsetCreator::EmitAxis(int edge, bool reversed, double from, double to, bool single) {
    const zdVoronoiKernel& k = m_diagram->Kernel();
    const VEdge& e = k.Edges()[edge];
    switch (m_geometry->Bisector(edge).kind) {
    case zdBisectorKind::SegmentSegment: {
        const VNode& s = k.Nodes()[reversed ? e.end : e.start];
        const VNode& t = k.Nodes()[reversed ? e.start : e.end];
        // Beside an arc the clearance is the distance to the true arc, not linear along the
        // chord's bisector: the depth is halved like a curve's.
        const bool nearArc = m_geometry->ArcOfSite({e.left, e.leftType}) >= 0 ||
                             m_geometry->ArcOfSite({e.right, e.rightType}) >= 0;
        if (single && nearArc && s.clearance != t.clearance)
            return EmitCurve(edge, from, to, single);
        gePoint2 a, b;
        if (s.clearance == t.clearance) {
            a = {s.x, s.y};
            b = {t.x, t.y};
        } else {
            a = m_geometry->PointAt(edge, from);
            b = m_geometry->PointAt(edge, to);
        }
        const double za = AxisZ(edge, a, from, single);
        const double zb = AxisZ(edge, b, to, single);
        if (Near(a, b, kZdOffsetSameAxisPoint) && std::fabs(za - zb) <= kZdOffsetSameAxisPoint)
            return true;
        return AddAxisLine(World(a, za), World(b, zb));
    }
    case zdBisectorKind::PointSegment:
    case zdBisectorKind::PointPoint:
        return EmitCurve(edge, from, to, single);
    case zdBisectorKind::SegmentEnd: {
        const gePoint2 a = m_geometry->PointAt(edge, from);
        const gePoint2 b = m_geometry->PointAt(edge, to);
        return EmitAxisLine(a, AxisZ(edge, a, from, single), b, AxisZ(edge, b, to, single));
    }
    case zdBisectorKind::None:
        break;
    }
    return true;
}

// Halves the clearance interval until the mid point lies within the tolerance of its chord, in
// plan and, when the path follows the axis down, in depth too: the clearance along a curved or
// point-point bisector is not linear in the distance travelled, and a depth taken straight
// between the ends would cut below the clearance, into the walls.
bool zdOffsetCreator::EmitCurve(int edge, double from, double to, bool single) {
    return EmitCurvePiece(edge, AxisPointAt(edge, from, single), AxisPointAt(edge, to, single), single, 0);
}

zdOffsetCreator::AxisPoint zdOffsetCreator::AxisPointAt(int edge, double clearance, bool single) const {
    const gePoint2 p = m_geometry->PointAt(edge, clearance);
    return {clearance, p, AxisZ(edge, p, clearance, single)};
}

// Halving the clearance would leave one long chord at the apex of a curved bisector, where the
// clearance hardly changes over a long stretch: halve the distance along the bisector's tangent.
// The edge lies on one side of its apex, so that distance grows with the clearance.
double zdOffsetCreator::MidClearance(int edge, double from, double to) {
    const zdBisector& b = m_geometry->Bisector(edge);
    const double s = b.spread;
    if (b.kind == zdBisectorKind::PointSegment && s > 0.0) {
        // Along the tangent t at clearance r: r = (t^2 + s^2) / (2 s).
        auto along = [&](double r) { return std::sqrt(std::max(0.0, s * (2.0 * r - s))); };
        const double t = (along(from) + along(to)) / 2;
        return (t * t + s * s) / (2.0 * s);
    }
    if (b.kind == zdBisectorKind::PointPoint) {
        // r = hypot(t, s).
        auto along = [&](double r) { return std::sqrt(std::max(0.0, r * r - s * s)); };
        return std::hypot((along(from) + along(to)) / 2, s);
    }
    return (from + to) / 2;
}

bool zdOffsetCreator::EmitCurvePiece(int edge, const AxisPoint& a, const AxisPoint& b, bool single,
                                     int level) {
    if (level < kZdOffsetMaxHalvings) {
        const AxisPoint m = AxisPointAt(edge, MidClearance(edge, a.clearance, b.clearance), single);
        const geVector2 chord = b.p - a.p;
        const double lenSq = chord.LengthSq();
        double offSq = (m.p - a.p).LengthSq();
        double along = 0.5;
        if (lenSq > 0.0) {
            const double cross = chord.x * (m.p.y - a.p.y) - chord.y * (m.p.x - a.p.x);
            offSq = cross * cross / lenSq;
            along = std::clamp(Dot(m.p - a.p, chord) / lenSq, 0.0, 1.0);
        }
        double depthError = m.z - (a.z + along * (b.z - a.z));
        if (single) {
            // The chord's own mid point, where the straight depth strays most from the clearance.
            const double chordMid = -m_geometry->TrueClearance(edge, MidPoint(a.p, b.p)) - (a.z + b.z) / 2;
            if (std::fabs(chordMid) > std::fabs(depthError))
                depthError = chordMid;
        }
        // The error is measured at the mid points only: half the tolerance leaves room for the
        // rest of the piece.
        const double tol = 0.5 * m_tolerance * m_diagram->GetScale();
        if (offSq > tol * tol || std::fabs(depthError) > tol)
            return EmitCurvePiece(edge, a, m, single, level + 1) &&
                   EmitCurvePiece(edge, m, b, single, level + 1);
    }
    return EmitAxisLine(a.p, a.z, b.p, b.z);
}

bool zdOffsetCreator::EmitAxisLine(const gePoint2& a, double za, const gePoint2& b, double zb) {
    m_arcRun.valid = false;
    if (Near(a, b, kZdOffsetSameAxisPoint))
        return !m_current->IsEmpty() || m_current->StartAt(World(a, za));
    return AddAxisLine(World(a, za), World(b, zb));
}

// ---- Band walk (mode 2) -------------------------------------------------------------------------

bool zdOffsetCreator::IsMedialEdge(int edge) const {
    return m_diagram && IsMedialEdge(m_diagram->Kernel(), edge);
}

bool zdOffsetCreator::IsMedialEdge(const zdVoronoiKernel& k, int edge) {
    const VEdge& e = k.Edges()[edge];
    const bool pointSegment = (e.leftType == zdSiteType::Point && e.rightType == zdSiteType::Segment) ||
                              (e.leftType == zdSiteType::Segment && e.rightType == zdSiteType::Point);
    return !(pointSegment && (k.Nodes()[e.start].clearance == 0.0 || k.Nodes()[e.end].clearance == 0.0));
}

bool zdOffsetCreator::BandEdgeStep(int edge, bool reversed) {
    const zdVoronoiKernel& k = m_diagram->Kernel();
    if (!IsMedialEdge(k, edge))
        return true;
    const VEdge& e = k.Edges()[edge];
    const VNode& s = k.Nodes()[reversed ? e.end : e.start];
    const VNode& t = k.Nodes()[reversed ? e.start : e.end];
    if (std::max(s.clearance, t.clearance) < m_bandMin || std::min(s.clearance, t.clearance) > m_bandMax)
        return true;
    const double c1 = std::clamp(s.clearance, m_bandMin, m_bandMax);
    const double c2 = std::clamp(t.clearance, m_bandMin, m_bandMax);
    const gePoint2 p = c1 == s.clearance ? gePoint2(s.x, s.y) : m_geometry->PointAt(edge, c1);
    const gePoint2 q = c2 == t.clearance ? gePoint2(t.x, t.y) : m_geometry->PointAt(edge, c2);
    if (p.IsInvalid() || q.IsInvalid())
        return false;

    // The projections of p and q onto the site's offset at d, and the piece between them.
    const zdSiteRef site = m_geometry->TraversalSite(edge, reversed);
    const int arcIndex = m_geometry->CircleOfSite(site);
    gePoint2 pp, qq, centre;
    int orientation = 0; // 0: a line
    zdSpanType lineKind = zdSpanType::NormalLine;
    auto radial = [](const gePoint2& c, const gePoint2& x, double radius) {
        geVector2 u = x - c;
        const double len = u.Length();
        if (!(len > 0.0))
            return c;
        return c + geVector2(u.x * radius / len, u.y * radius / len);
    };
    if (arcIndex >= 0) {
        const VArc& arc = k.Arcs()[arcIndex];
        const bool inside = m_geometry->OffsetKind(edge, site) == zdOffsetSiteKind::ArcInside;
        centre = {arc.x, arc.y};
        const double radius = std::max(0.0, inside ? arc.radius - m_d : arc.radius + m_d);
        pp = radial(centre, p, radius);
        qq = radial(centre, q, radius);
        orientation = inside ? 1 : -1;
    } else if (site.type == zdSiteType::Point) {
        const VPoint& sp = k.Points()[site.index];
        centre = {sp.x, sp.y};
        pp = radial(centre, p, m_d);
        qq = radial(centre, q, m_d);
        orientation = -1;
        if (std::fabs(zdVoronoiEdgeGeometry::Bulge(pp, qq, centre, -1)) > kZdOffsetBandFullTurnBulge &&
            Near(pp, qq, kZdOffsetBandFullTurnEnds))
            orientation = 0;
    } else if (site.type == zdSiteType::Segment) {
        const VSegment& seg = k.Segments()[site.index];
        const VPoint& a = k.Points()[seg.start];
        const VPoint& b = k.Points()[seg.end];
        auto project = [&](const gePoint2& x) {
            const geVector2 ab(b.x - a.x, b.y - a.y);
            const double len2 = ab.LengthSq();
            const double u =
                len2 > 0.0 ? std::clamp(((x.x - a.x) * ab.x + (x.y - a.y) * ab.y) / len2, 0.0, 1.0) : 0.0;
            const gePoint2 foot(a.x + u * ab.x, a.y + u * ab.y);
            if (Near(foot, x, 0.0)) {
                const double side = (seg.a * t.x + seg.b * t.y + seg.c) < 0.0 ? -1.0 : 1.0;
                return foot + geVector2(side * m_d * seg.a, side * m_d * seg.b);
            }
            return radial(foot, x, m_d);
        };
        pp = project(p);
        qq = project(q);
        if (m_diagram->IsEdgeSuppressed(edge))
            lineKind = zdSpanType::TempLine1;
    } else {
        return false;
    }

    const double z = -m_depth;
    if (m_lastOffset.IsInvalid() || !Near(pp, m_lastOffset, SamePoint())) {
        if (!m_lastOffset.IsInvalid()) {
            if (!m_current)
                return false;
            if (!Near(m_lastOffset, m_lastAxis, SamePoint()) &&
                !m_current->AddLine(World(m_lastOffset, z), World(m_lastAxis, z), zdSpanType::TempLine3))
                return false;
            if (!m_current->IsEmpty() && !FinishCurrent())
                return false;
        }
        if (!m_current)
            StartContour();
        if (!Near(p, pp, SamePoint())) {
            if (!m_current->AddLine(World(p, z), World(pp, z), zdSpanType::TempLine2))
                return false;
            m_lastOffset = p;
            m_lastAxis = p;
        }
    }
    if (!m_current)
        return false;
    const gePoint3 from = World(pp, z);
    const gePoint3 to = World(qq, z);
    if (orientation != 0) {
        if (pp.IsCoincident(qq, kZdOffsetSameArcEnds))
            return true;
        if (!m_current->AddArc(from, to, zdVoronoiEdgeGeometry::Bulge(pp, qq, centre, orientation),
                               std::hypot(qq.x - centre.x, qq.y - centre.y) / m_diagram->GetScale()))
            return false;
    } else {
        if (pp.IsCoincident(qq, kZdOffsetSameLineEnds))
            return true;
        if (!m_current->AddLine(from, to, lineKind))
            return false;
    }
    m_lastOffset = qq;
    m_lastAxis = q;
    return true;
}

// ---- Entry points -------------------------------------------------------------------------------

bool zdOffsetCreator::Prepare(zdVoronoiDiagram* diagram) {
    m_aborted = false;
    m_cutShort = false;
    Discard();
    m_diagram = nullptr;
    m_geometry = nullptr;
    m_ownGeometry.reset();
    m_walkCache = nullptr;
    if (!diagram || diagram->IsFailed() || diagram->IsReleased())
        return false;
    m_diagram = diagram;
    m_walkCache = diagram->WalkCache();
    if (m_walkCache) {
        m_geometry = &m_walkCache->Geometry();
    } else {
        m_ownGeometry = std::make_unique<zdVoronoiEdgeGeometry>(diagram->Kernel());
        m_geometry = m_ownGeometry.get();
    }
    // A cancel of an earlier operation must not fail this one.
    diagram->Kernel().SetRestartFlag(false);
    m_nextTag = 0;
    m_tool = nullptr;
    return true;
}

bool zdOffsetCreator::Walk(Mode mode) {
    m_mode = mode;
    m_walkFailed = false;
    if (!m_rejoiner && mode == Mode::Offset)
        m_rejoiner = std::make_unique<zdContourRejoiner>();
    const bool ok = (m_walkCache ? Replay(*m_walkCache) : m_diagram->Visit(this, true)) && !m_walkFailed;
    m_current.reset();
    if (!ok) {
        m_aborted = true;
        Discard();
    }
    return ok;
}

bool zdOffsetCreator::Replay(const zdVoronoiWalkCache& cache) {
    if (!BeginVisit(m_diagram->IsFiltered(), m_diagram))
        return false;
    const std::vector<zdWalkStep>& steps = cache.Steps();
    const std::vector<size_t>& starts = cache.PathStarts();
    for (int path = 0; path < cache.PathCount(); ++path) {
        if (!BeginPath(m_diagram))
            return false;
        for (size_t i = starts[path]; i < starts[path + 1]; ++i) {
            const zdWalkStep& step = steps[i];
            if (IsIdleStep(step))
                continue;
            // The diagram ends a path at a visitor's false and goes on with the next one.
            if (!VisitStep(step))
                break;
        }
        if (!EndPath(m_diagram))
            return false;
    }
    return EndVisit(m_diagram);
}

bool zdOffsetCreator::VisitStep(const zdWalkStep& step) {
    if (m_mode != Mode::Offset || m_followAxis)
        return VisitEdge(step.edge, step.reversed, false, m_diagram);
    if (m_walkFailed)
        return false;
    m_pathStart = false;
    if (OffsetEdgeStep(step.edge, step.reversed, step.from, step.to))
        return true;
    m_walkFailed = true;
    return false;
}

bool zdOffsetCreator::IsIdleStep(const zdWalkStep& step) const {
    const double lo = std::min(step.from, step.to);
    const double hi = std::max(step.from, step.to);
    switch (m_mode) {
    case Mode::Offset:
        // Wholly beyond the distance, or wholly below it with no crossing waiting to be joined.
        return !m_followAxis && (m_d < lo || (m_d2 > hi && !m_pending.set));
    case Mode::Band:
        return hi < m_bandMin || lo > m_bandMax;
    case Mode::None:
        break;
    }
    return false;
}

std::unique_ptr<zdContourGroup> zdOffsetCreator::TakeResult(bool withPoints) {
    m_rejoiner->Rejoin(m_tolerance, false, nullptr, true);
    std::unique_ptr<zdContourGroup> result = m_rejoiner->DetachResult();
    if (withPoints)
        if (std::unique_ptr<zdContourGroup> points = m_rejoiner->DetachPoints())
            result->AppendGroup(std::move(points));
    m_rejoiner.reset();
    return result;
}

std::unique_ptr<zdContourGroup> zdOffsetCreator::CreateOffset(double distance, bool followAxis,
                                                              zdVoronoiDiagram* diagram,
                                                              const zdToolProfile* tool) {
    if (!Prepare(diagram))
        return nullptr;
    // Within the arcs' chord depth of the largest clearance the offset has closed up onto the middle
    // line (half an annulus's or a slot's width): the kernel's clearances along that line, the
    // chords' rather than the arcs', fall either side of the distance, and walking them gave tiny
    // rings and open pieces there, joined by chords that cut inside.  Nothing is left, as at any
    // larger distance.
    if (!followAxis && !tool && distance > 0.0 &&
        distance >= diagram->GetMaxRadius() - diagram->Kernel().GetArcTolerance())
        return nullptr;
    const double scale = diagram->GetScale();
    m_followAxis = followAxis;
    m_d = m_d2 = m_depth = distance * scale;
    m_rejoiner = std::make_unique<zdContourRejoiner>();
    m_tool = tool;
    const bool ok = Walk(Mode::Offset);
    m_tool = nullptr;
    if (!ok)
        return nullptr;
    std::unique_ptr<zdContourGroup> result = TakeResult(true);
    if (!followAxis)
        zdCloseCrossedRingEnds(*result);
    result->CloseEnds();
    if (distance > 0.0 && followAxis)
        result->LiftZeroHeightSpans(m_inMM ? kZdOffsetLiftMM : kZdOffsetLiftInch);
    RemoveDegenerateSpansKeepingArcs(*result);
    if (result->IsEmpty())
        return nullptr;
    return result;
}

std::unique_ptr<zdContourGroup> zdOffsetCreator::CreateOffsets(double firstDistance, double stepover,
                                                               double depth, int count, double bandWidth,
                                                               bool bandOnFirst, bool band,
                                                               zdVoronoiDiagram* diagram) {
    // Without a step every pass would repeat the first.
    if (!(stepover > 0.0) && count != 1)
        return nullptr;
    if (!Prepare(diagram))
        return nullptr;
    const double scale = diagram->GetScale();
    const double m = kZdOffsetBandStepFraction * stepover;
    double distance = firstDistance;
    auto setDistances = [&](bool bandApplies) {
        m_d = distance * scale;
        m_d2 = (bandApplies && band && bandWidth > 0.0 && bandWidth < m) ? (distance - m + bandWidth) * scale
                                                                         : m_d;
    };
    m_followAxis = false;
    setDistances(bandOnFirst);
    m_depth = depth * scale;

    int passes = count;
    if (count <= 0) {
        // Past the largest clearance a pass finds nothing: that bounds the passes.
        const double bound = std::ceil(diagram->GetMaxRadius() / stepover) + 1.0;
        passes = static_cast<int>(std::clamp(bound, 1.0, 1e7));
    }
    auto result = std::make_unique<zdContourGroup>();
    for (int pass = 0; pass < passes; ++pass) {
        if (zdProgress::CancelPressed()) {
            m_aborted = true;
            Discard();
            return nullptr;
        }
        if (!Walk(Mode::Offset))
            return nullptr;
        m_rejoiner->Rejoin(m_tolerance, false, nullptr, true);
        // Past the largest clearance a pass finds nothing.  Open pieces alone are no end: a banded
        // pass there may still run up the axis where it lies within the band, and a ring through a
        // neck at about the neck's clearance may fail to close by a hair; the rings beyond it are
        // still due.
        if (m_rejoiner->GetClosedCount() == 0 && m_rejoiner->GetPointCount() == 0 &&
            m_rejoiner->GetOpenCount() == 0)
            break;
        if (m_rejoiner->GetOpenCount() > kZdOffsetMaxOpenPieces) {
            m_cutShort = true;
            break;
        }
        std::unique_ptr<zdContourGroup> rings = m_rejoiner->DetachResult();
        if (m_d2 == m_d)
            zdCloseCrossedRingEnds(*rings);
        if (std::unique_ptr<zdContourGroup> points = m_rejoiner->DetachPoints())
            rings->AppendGroup(std::move(points));
        rings->SetZHeight(-depth);
        result->AppendGroup(std::move(rings));
        distance += stepover;
        setDistances(true);
    }
    m_rejoiner.reset();
    if (result->IsEmpty())
        return nullptr;
    result->CloseEnds();
    RemoveDegenerateSpansKeepingArcs(*result);
    return result;
}

std::unique_ptr<zdContourGroup> zdOffsetCreator::CreateBandOffset(double distance, double minRadius,
                                                                  double maxRadius, double depth,
                                                                  zdVoronoiDiagram* diagram) {
    if (!Prepare(diagram))
        return nullptr;
    const double scale = diagram->GetScale();
    m_followAxis = false;
    m_d = m_d2 = distance * scale;
    m_bandMin = minRadius * scale;
    m_bandMax = maxRadius * scale;
    m_depth = depth * scale;
    m_rejoiner = std::make_unique<zdContourRejoiner>();
    if (!Walk(Mode::Band))
        return nullptr;
    std::unique_ptr<zdContourGroup> result = TakeResult(false);
    if (!result->IsEmpty()) {
        result->CloseEnds();
        RemoveDegenerateSpansKeepingArcs(*result);
    }
    return result;
}
