#include "machining/mcProfileMoveBuilder.h"

#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdLineSpan.h"
#include "machining/mcMoveRecord.h"
#include "util/zdProgress.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// A chord straying less than this share of the tolerance from its arc counts as on it.
constexpr double kChordStrayShare = 0.01;

double DistXY(const gePoint3& a, const gePoint3& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

double PointSegmentDistance(const gePoint2& p, const gePoint2& a, const gePoint2& b) {
    const geVector2 ab = b - a;
    const double lenSq = ab.LengthSq();
    const double t =
        lenSq > 0.0 ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / lenSq, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * ab.x), p.y - (a.y + t * ab.y));
}

double SegmentDistance(const gePoint2& a, const gePoint2& b, const gePoint2& c, const gePoint2& d) {
    auto cross = [](const geVector2& u, const geVector2& v) { return u.x * v.y - u.y * v.x; };
    const double d1 = cross(b - a, c - a), d2 = cross(b - a, d - a);
    const double d3 = cross(d - c, a - c), d4 = cross(d - c, b - c);
    if (((d1 > 0.0 && d2 < 0.0) || (d1 < 0.0 && d2 > 0.0)) &&
        ((d3 > 0.0 && d4 < 0.0) || (d3 < 0.0 && d4 > 0.0)))
        return 0.0;
    return std::min({PointSegmentDistance(a, c, d), PointSegmentDistance(b, c, d),
                     PointSegmentDistance(c, a, b), PointSegmentDistance(d, a, b)});
}

bool IsTabsOnly(const zdContour& c) {
    for (zdSpanPosition pos = c.GetHeadPosition(); pos;) {
        const zdSpan* span = c.GetNext(pos);
        if (span && !span->IsTabType() && !span->IsLeadInType() && !span->IsLeadOutType())
            return false;
    }
    return !c.IsEmpty();
}

// Whether `at` is where the contour's leading lead-in spans join the contour itself.
bool IsAtLeadInJoin(const zdContour& c, const gePoint2& at, double tolerance) {
    const zdSpan* last = nullptr;
    for (zdSpanPosition pos = c.GetHeadPosition(); pos;) {
        const zdSpan* span = c.GetNext(pos);
        if (!span || !span->IsLeadInType())
            break;
        last = span;
    }
    return last && at.IsCoincident(last->EndPoint3D().XY(), tolerance);
}

} // namespace

mcProfileMoveBuilder::mcProfileMoveBuilder(mcMoveBuilder& out, const mcProfilePassPlan& plan,
                                           const mcRampingData& ramp)
    : m_out(out), m_plan(plan), m_ramp(ramp) {}

bool mcProfileMoveBuilder::Build(zdContourGroup& group) {
    if (!(m_plan.tolerance > 0.0)) {
        m_out.Fail(QStringLiteral("No tolerance to divide arcs with"));
        return false;
    }
    m_out.SetCurrent(m_out.Frame().home);
    m_out.Marker(kMoveStart);
    m_lastEnd = gePoint2(m_out.Frame().home.x, m_out.Frame().home.y);
    CollectTabs(group);
    if (!m_plan.levels.empty()) {
        const double count = std::max(group.Count(), 1);
        int done = 0;
        for (zdContour* c : group.Contours()) {
            if (m_out.Failed())
                break;
            if (!zdProgress::ReportPercent(static_cast<int>(100.0 * done++ / count))) {
                m_out.Fail(QStringLiteral("Cancelled"));
                break;
            }
            // A contour of no length (an offset that vanished) has nothing to cut round.
            if (c && !c->IsEmpty() && !c->IsSinglePoint() && PathLength(*c) > m_out.Frame().moveTolerance)
                CutContour(*c);
        }
    }
    m_out.SetCurrent(m_out.Frame().home);
    m_out.Marker(kMoveEnd);
    return !m_out.Failed();
}

void mcProfileMoveBuilder::CutContour(zdContour& c) {
    const bool closed = c.IsClosed();
    if (closed && IsTabsOnly(c)) {
        // With no stretch cut through, the tabs would hold nothing: the part would stay in the
        // sheet, or (with no heights set) the loop would be cut through with no tab at all.
        m_out.Fail(QStringLiteral("Tabs cover a whole contour: shorten or remove tabs"));
        return;
    }
    if (m_plan.reorderStarts && closed)
        c.ReorderStartPoint(m_lastEnd);
    // Linear ramps move a closed contour's start from pass to pass, splitting spans where they
    // end.  They do that on a copy: the caller's contour keeps its start and its spans, so every
    // run of the build sees the same contours and sizes the same moves.
    std::unique_ptr<zdContour> copy;
    if (m_ramp.DoRamping && closed) {
        copy = c.Clone();
        if (!copy) {
            m_out.Fail(QStringLiteral("A contour could not be copied"));
            return;
        }
    }
    zdContour& work = copy ? *copy : c;
    m_leadInTab = LeadTabHeight(work, true, &c);
    m_leadOutTab = LeadTabHeight(work, false, &c);
    const gePoint3 s = work.StartPoint3D();
    m_out.AppendLink({float(s.x), float(s.y), m_out.Frame().safeZ, 0.0f});
    m_out.Marker(kMoveSegmentStart);
    float previous = m_plan.startLevel;
    for (size_t i = 0; i < m_plan.levels.size() && !m_out.Failed(); ++i) {
        Pass(work, m_plan.levels[i], previous, i + 1 == m_plan.levels.size());
        previous = m_plan.levels[i];
    }
    m_out.AppendRetract();
    m_out.Marker(kMoveSegmentEnd);
    m_lastEnd = c.EndPoint2D();
}

void mcProfileMoveBuilder::Pass(zdContour& c, float level, float previous, bool lastPass) {
    PassState state;
    state.level = level;
    state.previous = previous;

    // The pass starts where the contour starts now: a linear ramp of the pass before moved it to
    // where that ramp ended.
    const gePoint3 s = c.StartPoint3D();
    double z0 = s.z;
    const double firstTab = TabHeightOf(c.GetFirstSpan(), s);
    if (firstTab >= 0.0) {
        const double above = firstTab - (double(level) - m_plan.finalLevel);
        z0 = above > 0.0 ? above : 0.0;
    }
    const float approach = float(std::min(double(m_plan.startLevel), level + z0));
    bool ramped = false;
    if (!m_ramp.DoRamping) {
        m_out.AppendLink({float(s.x), float(s.y), approach, 0.0f});
    } else {
        const mcMovePoint& cur = m_out.Current();
        const mcMovePoint atStart{float(s.x), float(s.y), cur.z, 0.0f};
        if (!(cur.z <= m_plan.startLevel && IsCoincidentXY(cur, atStart, m_out.Frame().moveTolerance))) {
            // The link drops to where the pass before ended; a start on a tab or a raised lead
            // was cut no lower than the tab top.
            float linkZ = std::min(m_plan.startLevel, cur.z);
            if (firstTab >= 0.0)
                linkZ = std::max(linkZ, std::min(m_plan.startLevel, float(m_plan.finalLevel + firstTab)));
            m_out.AppendLink({float(s.x), float(s.y), linkZ, 0.0f});
        }
        // A ramp over the whole contour (a spiral) runs down to the level itself, also from a
        // start on a tab or a raised lead: its walk lifts over them.  Measured to the tab's top
        // instead, the ramp of a pass that ended on that tab had nothing to drop and was left
        // out with the pass it is, and the next pass cut two steps at once.  A ramp that cannot
        // be made plunges only to the tab's top.
        const bool spiral = m_ramp.RampType == RAMP_SPIRAL;
        ramped = Ramp(c, spiral && firstTab < 0.0 ? level : approach,
                      m_ramp.RampsWholeLength() ? level : approach, state);
    }
    if (m_plan.singleRamp || m_out.Failed())
        return;
    // The spiral itself was the pass; where none could be made (a contour shorter than the
    // shortest ramp) the pass is walked at its level after the plunge.
    if (m_ramp.RampsWholeLength() && c.IsClosed() && !lastPass && ramped)
        return;
    PassState walk;
    walk.level = level;
    walk.previous = previous;
    walk.skipLeadIns = state.skipLeadIns;
    Walk(c, walk, m_plan.arcTolerance > 0.0 ? m_plan.arcTolerance : m_plan.tolerance,
         m_plan.arcTolerance > 0.0);
}

bool mcProfileMoveBuilder::Ramp(zdContour& c, float target, float depth, PassState& state) {
    const double drop = double(m_out.Current().z) - depth;
    if (!(drop > 0.0))
        return false;
    double length = 0.0;
    bool zigzag = false, onLeadIn = false;
    int count = 0;
    if (!m_ramp.ComputeRamp(&c, drop, WalkTolerance(), length, zigzag, count, onLeadIn, m_plan.singleRamp,
                            m_out.Frame().job)) {
        const mcMovePoint& cur = m_out.Current();
        if (target < cur.z)
            m_out.AppendLink({cur.x, cur.y, target, 0.0f});
        return false;
    }
    if (zigzag) {
        const double down = double(m_out.Current().z) - target;
        if (!(down > 0.0))
            return false;
        PassState collect;
        collect.level = state.level;
        collect.previous = state.previous;
        collect.mode = WalkMode::Collect;
        collect.rampLength = length;
        // Arcs stay arcs (helices each way) where the output writes arcs.
        const bool arcsWhole = m_plan.arcTolerance > 0.0;
        Walk(c, collect, WalkTolerance(), arcsWhole);
        if (collect.collected && !collect.collected->IsEmpty() && !collect.collected->IsSinglePoint()) {
            mcRampArcs arcs;
            if (arcsWhole) {
                arcs.tolerance = m_plan.arcTolerance;
                arcs.sideOf = [this](const zdArcSpan& arc) { return PieceSideOf(&arc); };
            }
            m_out.ZigZag(*collect.collected, count, down, length, arcs);
            return true;
        }
        const gePoint3 s = c.StartPoint3D();
        m_out.AppendLink({float(s.x), float(s.y), target, 0.0f});
        return false;
    }
    PassState ramp;
    ramp.level = state.level;
    ramp.previous = state.previous;
    ramp.mode = WalkMode::Ramp;
    ramp.rampLength = (m_ramp.RampsWholeLength() && c.IsClosed()) ? PathLength(c) : length;
    ramp.rampHeight = state.previous - state.level;
    // Arcs stay arcs (helices) where the output writes arcs; facets keep the walk's tolerance.
    Walk(c, ramp, WalkTolerance(), m_plan.arcTolerance > 0.0);
    // The pass walks on from the ramp's end: past the lead-in where the ramp ended on its join.
    // A ramp over the whole length ends where the path does, after any lead-out, and the pass
    // then walks the lead-in too.
    const mcMovePoint& end = m_out.Current();
    state.skipLeadIns = onLeadIn && IsAtLeadInJoin(c, gePoint2(end.x, end.y), m_out.Frame().moveTolerance);
    if (c.IsClosed() && !mcStartsWithLeadIn(c))
        MoveStartToRampEnd(c);
    return true;
}

void mcProfileMoveBuilder::MoveStartToRampEnd(zdContour& c) {
    const mcMovePoint cur = m_out.Current();
    const gePoint2 end(cur.x, cur.y);
    const double tol = m_out.Frame().moveTolerance;
    if (end.IsCoincident(c.StartPoint2D(), tol))
        return;
    gePoint2 nearest;
    int index = -1;
    double parameter = 0.0;
    c.FindClosestPoint(nearest, end, &index, &parameter, WalkTolerance());
    const zdSpan* span = c.GetSpanByIndex(index);
    if (nearest.IsInvalid() || !span)
        return;
    // The pass starts at the exact end of the ramp, so that it runs at full depth over the whole
    // ramp; starting at a span end beside it would leave a wedge of the ramp uncut.  A ramp end
    // on a span end needs no split.
    if (nearest.IsCoincident(span->StartPoint2D(), tol))
        parameter = 0.0;
    else if (nearest.IsCoincident(span->EndPoint2D(), tol))
        parameter = 1.0;
    c.ReorderStartPoint(index, parameter);
    const gePoint3 s = c.StartPoint3D();
    // The ramp ends on a chord of the flattened path; the new start lies on the path itself.
    const double gap = std::hypot(s.x - cur.x, s.y - cur.y);
    if (gap > tol && gap < std::max(kRampJoinFactor * tol, 2.0 * WalkTolerance()))
        m_out.Line(kMovePlunge, {float(s.x), float(s.y), cur.z, 0.0f});
}

double mcProfileMoveBuilder::PassZ(const PassState& state, const gePoint3& p, const zdSpan* span,
                                   double t) const {
    const double tabHeight = TabHeightOf(span, p);
    const bool tab = tabHeight >= 0.0;
    double lift = t;
    const double aboveFinal = double(state.level) - m_plan.finalLevel;
    if (tab && tabHeight > aboveFinal + t)
        lift = tabHeight - aboveFinal;
    // A pass never rises above the one before it.  Over a tab the one before stood on the tab
    // top (or above it), not on its own level: capping at that level would cut the tab down by
    // one step each pass.
    double ceiling = state.previous;
    if (tab)
        ceiling = std::max(ceiling, std::min(m_plan.finalLevel + tabHeight, double(m_plan.startLevel)));
    return std::min(double(state.level) + lift, ceiling);
}

bool mcProfileMoveBuilder::IsRaisedLead(const zdSpan* span) const {
    return span &&
           ((span->IsLeadInType() && m_leadInTab >= 0.0) || (span->IsLeadOutType() && m_leadOutTab >= 0.0));
}

double mcProfileMoveBuilder::TabHeightOf(const zdSpan* span, const gePoint3& p) const {
    if (!span)
        return -1.0;
    if (span->IsTabType())
        return p.z;
    if (span->IsLeadInType())
        return m_leadInTab;
    if (span->IsLeadOutType())
        return m_leadOutTab;
    return -1.0;
}

void mcProfileMoveBuilder::CollectTabs(const zdContourGroup& group) {
    m_groupTabs.clear();
    bool leads = false;
    for (const zdContour* c : group.Contours()) {
        if (!c)
            continue;
        for (zdSpanPosition pos = c->GetHeadPosition(); pos && !leads;) {
            const zdSpan* span = c->GetNext(pos);
            leads = span->IsLeadInType() || span->IsLeadOutType();
        }
    }
    if (!leads)
        return;
    for (const zdContour* c : group.Contours()) {
        if (!c || c->IsEmpty())
            continue;
        gePoint3 last;
        c->PolygonizeWith(
            [&](const gePoint3& p, zdPointPosition position, const zdSpan* span, zdSpanType) {
                if (position != zdPointPosition::First && span->IsTabType())
                    m_groupTabs.push_back({last.XY(), p.XY(), std::max(last.z, p.z), c});
                last = p;
                return true;
            },
            false, WalkTolerance());
    }
}

double mcProfileMoveBuilder::LeadTabHeight(const zdContour& c, bool leadIn, const zdContour* self) const {
    std::vector<std::pair<gePoint2, gePoint2>> leads;
    std::vector<std::pair<gePoint2, gePoint2>> tabs;
    std::vector<double> heights;
    const double tol = WalkTolerance();
    gePoint3 last;
    c.PolygonizeWith(
        [&](const gePoint3& p, zdPointPosition position, const zdSpan* span, zdSpanType) {
            if (position != zdPointPosition::First) {
                if (span->IsTabType()) {
                    tabs.emplace_back(last.XY(), p.XY());
                    heights.push_back(std::max(last.z, p.z));
                } else if (leadIn ? span->IsLeadInType() : span->IsLeadOutType()) {
                    leads.emplace_back(last.XY(), p.XY());
                }
            }
            last = p;
            return true;
        },
        false, tol);
    double height = -1.0;
    // The cutter on the lead reaches the tab's slot when the two come within two radii; the
    // lead's facets may lie the tolerance off it.
    const double reach = 2.0 * m_plan.toolRadius + 2.0 * tol;
    for (const auto& lead : leads)
        for (size_t i = 0; i < tabs.size(); ++i)
            if (heights[i] > height &&
                SegmentDistance(lead.first, lead.second, tabs[i].first, tabs[i].second) < reach)
                height = heights[i];
    // A lead may run up to another contour's path: there its cutter reaches into that path's
    // slot, and would cut through a tab of it at the pass's depth.
    for (const auto& lead : leads)
        for (const TabFacet& tab : m_groupTabs)
            if (tab.contour != self && tab.height > height &&
                SegmentDistance(lead.first, lead.second, tab.a, tab.b) < reach)
                height = tab.height;
    return height;
}

double mcProfileMoveBuilder::WalkTolerance() const {
    return m_plan.arcTolerance > 0.0 ? m_plan.arcTolerance : m_plan.tolerance;
}

double mcProfileMoveBuilder::PathLength(const zdContour& c) const {
    double length = 0.0;
    gePoint3 last;
    bool started = false;
    const double tol = WalkTolerance();
    auto add = [&](const gePoint3& p) {
        if (started)
            length += DistXY(last, p);
        last = p;
        started = true;
    };
    c.PolygonizeWith(
        [&](const gePoint3& p, zdPointPosition position, const zdSpan* span, zdSpanType) {
            // Measured along the facets the walk writes.
            if (span->IsArcType() && m_plan.partSide != mcPartSide::None &&
                position != zdPointPosition::First) {
                if (position != zdPointPosition::Last)
                    return true;
                for (const gePoint2& q :
                     static_cast<const zdArcSpan*>(span)->FacetPoints(tol, PieceSideOf(span)))
                    add(gePoint3(q, p.z));
            }
            add(p);
            return true;
        },
        false, tol);
    return length;
}

void mcProfileMoveBuilder::Walk(const zdContour& c, PassState& state, double tol, bool arcsWhole) {
    state.walkTolerance = tol;
    const bool walked =
        c.PolygonizeWith([&](const gePoint3& p, zdPointPosition position, const zdSpan* span,
                             zdSpanType code) { return OnPoint(state, p, position, span, code); },
                         arcsWhole, tol);
    if (!walked && !state.stopped && !m_out.Failed())
        m_out.Fail(QStringLiteral("A contour could not be divided at tolerance %1").arg(tol));
}

bool mcProfileMoveBuilder::OnPoint(PassState& state, const gePoint3& p, zdPointPosition position,
                                   const zdSpan* span, zdSpanType code) {
    if (state.stopped || m_out.Failed())
        return false;
    if (state.skipLeadIns && span->IsLeadInType()) {
        // The ramp walked the lead-in; a raised one left the tool at the tab's top where it
        // joins the contour, which the pass then drops from in place as after a lead walked.
        state.last = p;
        state.hasLast = true;
        if (position == zdPointPosition::Last)
            state.lastSpan = span;
        return true;
    }
    if (!state.hasLast) {
        state.last = p;
        state.hasLast = true;
    }
    if (position == zdPointPosition::First) {
        // A lead raised over a tab rises where it leaves the contour and drops where it joins
        // it, in place, as the pass does at a tab's ends: a slope would carry the full depth
        // toward the tab.
        if (IsRaisedLead(state.lastSpan) != IsRaisedLead(span))
            WriteLinePoint(state, p, span);
    } else if (position == zdPointPosition::Last) {
        state.lastSpan = span;
    }
    if (!zdIsArcType(code) && span->IsArcType() && m_plan.partSide != mcPartSide::None &&
        position != zdPointPosition::First) {
        // The arc's own facets, chords on the arc, would stray toward the part where the part
        // lies on the centre's side: the walk writes facets of its own at the arc's end.
        if (position != zdPointPosition::Last)
            return true;
        if (!WriteArcFacets(state, p, span))
            return false;
    } else if (zdIsArcType(code)) {
        // Only reported when arcs are kept: both ends arrive, the arc is written at its end.
        if (position == zdPointPosition::First && state.mode == WalkMode::Collect && !state.collected)
            StartCollecting(state, p);
        if (position != zdPointPosition::Last)
            return true;
        const auto* arc = static_cast<const zdArcSpan*>(span);
        if (state.mode == WalkMode::Ramp || state.mode == WalkMode::Collect) {
            const bool whole =
                state.mode == WalkMode::Ramp ? WriteRampArc(state, p, *arc) : CollectRampArc(state, p, *arc);
            if (!whole) {
                // Its facets carry the ramp, up to the arc's end.
                if (!WriteArcFacets(state, p, span))
                    return false;
                if (!state.stopped)
                    WriteLinePoint(state, p, span);
            }
            return !state.stopped && !m_out.Failed();
        }
        // A lead arc raised over a tab, and a flat tab's own arc, run at the tab's height.
        const double z =
            IsRaisedLead(span) || span->IsTabType() ? PassZ(state, p, span, 0.0) : state.level + p.z;
        const mcMovePoint end{float(p.x), float(p.y), float(z), 0.0f};
        // Its pieces keep off the part, as the walk's own facets do.
        const zdFacetSide side = PieceSideOf(span);
        const mcArcResult r = m_out.AppendArc(*arc, end, m_plan.arcTolerance, z - p.z, side);
        if (r == mcArcResult::Failed)
            return false;
        if (r == mcArcResult::Written) {
            state.last = p;
            return true;
        }
        // Too flat for an arc: its chord would stray toward a part on the centre's side by the
        // arc's sagitta.
        const double sagitta = 0.5 * DistXY(arc->StartPoint3D(), arc->EndPoint3D()) * std::fabs(arc->Bulge());
        if (m_plan.partSide != mcPartSide::None && sagitta > kChordStrayShare * state.walkTolerance &&
            !WriteArcFacets(state, p, span))
            return false;
    } else if (position == zdPointPosition::First) {
        if (state.mode == WalkMode::Collect && !state.collected)
            StartCollecting(state, p);
        return true;
    }
    WriteLinePoint(state, p, span);
    return !state.stopped && !m_out.Failed();
}

bool mcProfileMoveBuilder::WriteArcFacets(PassState& state, const gePoint3& p, const zdSpan* span) {
    const auto* arc = static_cast<const zdArcSpan*>(span);
    for (const gePoint2& q : arc->FacetPoints(state.walkTolerance, PieceSideOf(span))) {
        WriteLinePoint(state, gePoint3(q, p.z), span);
        if (state.stopped || m_out.Failed())
            return false;
    }
    return true;
}

bool mcProfileMoveBuilder::WriteRampArc(PassState& state, const gePoint3& p, const zdArcSpan& arc) {
    if (arc.IsTabType() || IsRaisedLead(&arc) || TabHeightOf(&arc, p) >= 0.0)
        return false;
    const double length = arc.GetLength(state.walkTolerance);
    double run = state.run + length;
    const zdArcSpan* along = &arc;
    gePoint3 end = p;
    std::unique_ptr<zdSpan> first, rest;
    if (!(run < state.rampLength - m_out.Frame().moveTolerance)) {
        // The ramp ends inside the arc: a helix along the arc's first part, to the ramp's end.
        const double remainder = state.rampLength - state.run;
        if (remainder < m_out.Frame().moveTolerance || !(length > 0.0))
            return false;
        if (!arc.SplitAtParameter(arc.ParameterAtLengthShare(remainder / length), first, rest) || !first ||
            !first->IsArcType())
            return false;
        along = static_cast<const zdArcSpan*>(first.get());
        end = gePoint3(along->EndPoint2D(), p.z);
        run = state.rampLength;
    }
    const double fraction = state.rampLength > 0.0 ? std::min(run / state.rampLength, 1.0) : 1.0;
    const float z = float(PassZ(state, end, &arc, (1.0 - fraction) * state.rampHeight));
    if (z > m_out.Current().z)
        return false;
    // Its pieces keep off the part, as the walk's own facets do.
    const zdFacetSide side = PieceSideOf(along);
    const mcArcResult written =
        m_out.AppendHelicalArc(*along, {float(end.x), float(end.y), z, 0.0f}, m_plan.arcTolerance, side);
    if (written == mcArcResult::Straight)
        return false;
    state.run = run;
    state.last = end;
    state.stopped = run >= state.rampLength;
    return true;
}

void mcProfileMoveBuilder::StartCollecting(PassState& state, const gePoint3& p) const {
    state.collected = std::make_unique<zdContour>(-1, m_plan.tolerance);
    state.collected->AppendPoint(gePoint3(p.x, p.y, m_plan.finalLevel + p.z));
}

zdFacetSide mcProfileMoveBuilder::PieceSideOf(const zdSpan* arc) const {
    return mcPieceSideOf(*static_cast<const zdArcSpan*>(arc), m_plan.partSide);
}

bool mcProfileMoveBuilder::CollectRampArc(PassState& state, const gePoint3& p, const zdArcSpan& arc) {
    if (!state.collected || arc.IsTabType() || IsRaisedLead(&arc) || TabHeightOf(&arc, p) >= 0.0)
        return false;
    const double length = arc.GetLength(state.walkTolerance);
    double run = state.run + length;
    std::unique_ptr<zdSpan> piece, rest;
    if (!(run < state.rampLength - m_out.Frame().moveTolerance)) {
        // The zig-zag turns inside the arc: its first part, to the ramp's end.
        const double remainder = state.rampLength - state.run;
        if (remainder < m_out.Frame().moveTolerance || !(length > 0.0) ||
            !arc.SplitAtParameter(arc.ParameterAtLengthShare(remainder / length), piece, rest))
            return false;
        run = state.rampLength;
    } else {
        piece = arc.Clone();
    }
    if (!piece || !piece->IsArcType())
        return false;
    // At the heights the pass keeps to, from where the collected path ends.
    const double z = m_plan.finalLevel + p.z;
    const gePoint3 from = state.collected->EndPoint3D();
    piece->SetStartPoint3D(gePoint3(from.x, from.y, z));
    const gePoint3 end = piece->EndPoint3D();
    piece->SetEndPoint3D(gePoint3(end.x, end.y, z));
    if (state.collected->IsSinglePoint())
        state.collected->RemoveAll();
    if (!state.collected->AppendSpan(std::move(piece)))
        return false;
    state.run = run;
    state.last = gePoint3(end.x, end.y, p.z);
    state.stopped = run >= state.rampLength;
    return true;
}

void mcProfileMoveBuilder::WriteLinePoint(PassState& state, gePoint3 p, const zdSpan* span) {
    int32_t kind = kMoveFeed;
    double t = 0.0;
    if (state.mode != WalkMode::Pass) {
        const double segment = DistXY(state.last, p);
        if (state.run + segment >= state.rampLength) {
            const double remainder = state.rampLength - state.run;
            state.stopped = true;
            if (remainder < m_out.Frame().moveTolerance)
                return; // the walk ends at the point before
            const double f = segment > 0.0 ? remainder / segment : 1.0;
            p = gePoint3(state.last.x + (p.x - state.last.x) * f, state.last.y + (p.y - state.last.y) * f,
                         state.last.z + (p.z - state.last.z) * f);
            state.run = state.rampLength;
        } else {
            state.run += segment;
        }
        state.last = p;
        if (state.mode == WalkMode::Collect) {
            if (state.collected) {
                // The zig-zag keeps at least to these heights: tab tops, and leads near tabs.
                const double tabHeight = TabHeightOf(span, p);
                const gePoint3 q(p.x, p.y, m_plan.finalLevel + (tabHeight >= 0.0 ? tabHeight : p.z));
                if (!q.IsCoincident(state.collected->EndPoint3D(), kPassSamePoint)) {
                    if (state.collected->IsSinglePoint()) {
                        const gePoint3 first = state.collected->StartPoint3D();
                        state.collected->RemoveAll();
                        state.collected->AppendSpan(std::make_unique<zdLineSpan>(first, q));
                    } else {
                        state.collected->AppendSpan(
                            std::make_unique<zdLineSpan>(state.collected->EndPoint3D(), q));
                    }
                }
            }
            return;
        }
        kind = kMovePlunge;
        const double fraction = state.rampLength > 0.0 ? std::min(state.run / state.rampLength, 1.0) : 1.0;
        t = (1.0 - fraction) * state.rampHeight;
    } else {
        state.last = p;
    }
    const bool tab = TabHeightOf(span, p) >= 0.0;
    const float z = float(PassZ(state, p, span, t));
    const mcMovePoint to{float(p.x), float(p.y), z, 0.0f};
    const mcMovePoint& cur = m_out.Current();
    if (tab && to.z < cur.z && IsCoincidentXY(cur, to, m_out.Frame().moveTolerance))
        kind = kMovePlunge;
    if (!IsCoincident3D(cur, to, kPassSamePoint))
        m_out.Line(kind, to);
}
