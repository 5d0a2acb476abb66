/*
 * Expands a contour group and its pass levels into a sequence of moves on a borrowed
 * mcMoveBuilder. Build brackets the work with start and end markers and hands the contours to one
 * of three ordering routines, which decide where links, segment markers and retracts go. All three
 * cut through CutContour, which reports progress, brings the tool to the contour's start by ramp
 * or link, then has CutSpans write the geometry. The builder's current position is the state they
 * share: a contour whose start has already been reached gets no further approach. A failure is
 * recorded in the builder and makes the remaining cuts return early.
 */
#include "machining/mcContourGroupMoveBuilder.h"

#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcMoveRecord.h"
#include "util/zdProgress.h"

#include <algorithm>
#include <cmath>

// The builder and the plan are held by reference and must outlive this object; the ramping data is
// copied.
mcContourGroupMoveBuilder::mcContourGroupMoveBuilder(mcMoveBuilder& out, const mcContourPassPlan& plan,
                                                     const mcRampingData& ramp)
    : m_out(out), m_plan(plan), m_ramp(ramp) {}

bool mcContourGroupMoveBuilder::Build(const zdContourGroup& group) {
    // Written as a negated comparison so that a NaN tolerance is refused along with zero and
    // negative ones.
    if (!(m_plan.tolerance > 0.0)) {
        m_out.Fail(QStringLiteral("No tolerance to divide arcs with"));
        return false;
    }
    std::vector<const zdContour*> contours(group.Contours().begin(), group.Contours().end());
    m_out.SetCurrent(m_out.Frame().home);
    m_out.Marker(kMoveStart);
    m_cutsDone = 0;
    // Kept at 1 or more because ReportCut divides by it. Null and empty contours are counted
    // although they are skipped later, so the percentage can stop short.
    m_cutsTotal = std::max<size_t>(contours.size() * m_plan.levels.size(), 1);
    // Without levels the result is just the two markers, and that still counts as success.
    if (!m_plan.levels.empty()) {
        switch (m_plan.order) {
        case mcPassOrder::ContourFirst:
            BuildContourOrder(contours);
            break;
        case mcPassOrder::LevelFirst:
            BuildLevelOrder(contours);
            break;
        case mcPassOrder::RunFirst:
            BuildRunOrder(contours);
            break;
        }
    }
    m_out.SetCurrent(m_out.Frame().home);
    m_out.Marker(kMoveEnd);
    return !m_out.Failed();
}

// The level is added to the contour's own Z, so a start at Z -2 cut at level -3 gives -5.
mcMovePoint mcContourGroupMoveBuilder::StartAt(const zdContour& c, double level) const {
    const gePoint3& s = c.StartPoint3D();
    return {float(s.x), float(s.y), float(s.z + level), m_out.Current().a};
}

void mcContourGroupMoveBuilder::LinkAbove(const zdContour& c) {
    const gePoint3& s = c.StartPoint3D();
    m_out.AppendLink({float(s.x), float(s.y), m_out.Frame().safeZ, m_out.Frame().home.a});
}

void mcContourGroupMoveBuilder::EndSegment() {
    m_out.AppendRetract();
    m_out.Marker(kMoveSegmentEnd);
}

// Finishes one contour at all levels inside a single segment, with no retract between levels. With
// levels -2 and -4 and a start level of 0, CutContour gets (-2, 0) and then (-4, -2).
void mcContourGroupMoveBuilder::BuildContourOrder(const std::vector<const zdContour*>& contours) {
    const size_t passes = m_plan.levels.size();
    bool mayJoin = false;
    for (const zdContour* c : contours) {
        if (!c || c->IsEmpty())
            continue;
        if (mayJoin) {
            // A join implies a single pass, so the front level is the only one. This feed ends on
            // the contour's start, and CutContour then finds nothing left to approach.
            m_out.Line(kMoveFeed, StartAt(*c, m_plan.levels.front()));
        } else {
            LinkAbove(*c);
            m_out.Marker(kMoveSegmentStart);
        }
        float previous = m_plan.startLevel;
        for (float level : m_plan.levels) {
            CutContour(*c, level, previous);
            previous = level;
        }
        // With several passes the tool finishes at the last level while the next contour begins at
        // the first, so joining is limited to a single pass.
        mayJoin = passes == 1 && c->CanJoinToParent();
        if (!mayJoin)
            EndSegment();
    }
    // The last contour's join flag has no successor to join: its segment still ends here.
    if (mayJoin)
        EndSegment();
}

// `previous` moves on only after the whole group is cut, so every contour at a level ramps from
// the same height. Joins do not carry over from one level to the next.
void mcContourGroupMoveBuilder::BuildLevelOrder(const std::vector<const zdContour*>& contours) {
    float previous = m_plan.startLevel;
    for (float level : m_plan.levels) {
        bool mayJoin = false;
        for (const zdContour* c : contours) {
            if (!c || c->IsEmpty())
                continue;
            if (mayJoin) {
                const mcMovePoint to = StartAt(*c, level);
                const mcMovePoint& cur = m_out.Current();
                // A joined start at the same XY but lower, say from Z -3 to -5, is a purely
                // vertical move and goes out as a plunge; with any larger XY offset it is a feed.
                const bool below = IsCoincidentXY(cur, to, kJoinBelowXY) && to.z < cur.z;
                m_out.Line(below ? kMovePlunge : kMoveFeed, to);
            } else {
                LinkAbove(*c);
                m_out.Marker(kMoveSegmentStart);
            }
            CutContour(*c, level, previous);
            mayJoin = c->CanJoinToParent();
            if (!mayJoin)
                EndSegment();
        }
        if (mayJoin)
            EndSegment();
        previous = level;
    }
}

void mcContourGroupMoveBuilder::BuildRunOrder(const std::vector<const zdContour*>& contours) {
    size_t head = 0;
    while (head < contours.size()) {
        // A run: a contour that cannot join is alone; one that can takes the following contours
        // up to and including the first that cannot.
        size_t end = head + 1;
        if (contours[head] && contours[head]->CanJoinToParent()) {
            while (end < contours.size()) {
                // Null and empty contours are swallowed without ending the run. With J joinable
                // and N not, the list J J N N gives the runs {J J N} and {N}.
                const zdContour* c = contours[end++];
                if (c && !c->IsEmpty() && !c->CanJoinToParent())
                    break;
            }
        }
        std::vector<const zdContour*> run;
        for (size_t i = head; i < end; ++i)
            if (contours[i] && !contours[i]->IsEmpty())
                run.push_back(contours[i]);
        // Must advance before the empty-run check, or a run of skipped contours would loop
        // forever.
        head = end;
        if (run.empty())
            continue;
        float previous = m_plan.startLevel;
        bool first = true;
        for (float level : m_plan.levels) {
            // Each level starts again from above the run's first contour, but the segment is
            // opened once and closed after the last level.
            LinkAbove(*run.front());
            if (first)
                m_out.Marker(kMoveSegmentStart);
            first = false;
            for (size_t i = 0; i < run.size(); ++i) {
                if (i > 0)
                    m_out.Line(kMoveFeed, StartAt(*run[i], level));
                CutContour(*run[i], level, previous);
            }
            previous = level;
        }
        EndSegment();
    }
}

// The counter is incremented after use, so 12 cuts report 0% first and 91% last. Cancelling
// becomes a builder failure, which is how it reaches Build's result.
bool mcContourGroupMoveBuilder::ReportCut() {
    if (m_out.Failed())
        return false;
    if (!zdProgress::ReportPercent(static_cast<int>(100.0 * double(m_cutsDone++) / double(m_cutsTotal)))) {
        m_out.Fail(QStringLiteral("Cancelled"));
        return false;
    }
    return true;
}

void mcContourGroupMoveBuilder::CutContour(const zdContour& c, float level, float previous) {
    if (!ReportCut())
        return;
    const mcMovePoint target = StartAt(c, level);
    // Any difference counts, not only one in Z: an open contour cut again at the same level ends
    // away from its start and must not be fed back across at depth.
    if (!IsCoincident3D(m_out.Current(), target, m_out.Frame().moveTolerance)) {
        // The drop is measured to the target's real Z, including the contour's own. With previous
        // and level both -2 and a start at Z -1 the drop is 1, so a ramp is made even though the
        // level did not change.
        if (m_ramp.DoRamping && m_ramp.RampDistance > 0.0 && double(previous) - target.z > kMinRampDrop)
            RampOnto(c, target, level, previous);
        else
            m_out.AppendLink(target);
    }
    CutSpans(c, level);
}

void mcContourGroupMoveBuilder::RampOnto(const zdContour& c, const mcMovePoint& target, float level,
                                         float previous) {
    const double drop = double(previous) - target.z;
    // With a ramp distance of 20, a contour shorter than 2 is entered by a plain link.
    if (drop < kMinRampDrop || !m_ramp.DoRamping || !(m_ramp.RampDistance > 0.0) ||
        c.Length() < kMinRampContourShare * m_ramp.RampDistance) {
        m_out.AppendLink(target);
        return;
    }
    mcMovePoint top = StartAt(c, previous);
    // Here the usual top would equal the target: level -2 with a start at Z -1 gives -3 for both.
    // Starting at the previous level itself leaves the ramp a height to descend.
    if (level == previous && c.StartPoint3D().z < 0.0)
        top.z = previous;
    m_out.AppendLink(top);

    // Arcs stay arcs: the ramp follows them as helices, as the cut writes them as arc records.
    std::unique_ptr<zdContour> portion =
        c.CreateLeadingCopy(m_ramp.RampDistance, m_plan.tolerance, {.wrap = true, .keepArcs = true});
    if (!portion || portion->IsEmpty()) {
        m_out.AppendLink(target);
        return;
    }
    portion->SetZHeight(target.z);
    double length = 0.0;
    bool zigzag = false, onLeadIn = false;
    int count = 0;
    // A length of zero or NaN counts as no ramp. `count` then picks the shape: 0 for a single
    // descent, otherwise a zigzag.
    if (!m_ramp.ComputeRamp(portion.get(), drop, m_plan.tolerance, length, zigzag, count, onLeadIn, false,
                            m_out.Frame().job) ||
        !(length > 0.0)) {
        m_out.AppendLink(target);
        return;
    }
    mcRampArcs arcs{m_plan.tolerance, nullptr};
    // Gives the ramp's arcs the same side rule that CutArc applies to the cut.
    if (m_plan.partSide != mcPartSide::None)
        arcs.sideOf = [this](const zdArcSpan& arc) { return mcPieceSideOf(arc, m_plan.partSide); };
    if (count == 0) {
        // A linear or spiral ramp: descend along the portion over the ramp length, then come back
        // to the start at the level when the portion does not end there.  Leaving the descent to
        // the contour's first span would plunge the whole drop over that span alone.
        m_out.RampAlong(*portion, true, m_out.Current().z, float(drop), length, arcs);
        if (!IsCoincidentXY(m_out.Current(), target, m_out.Frame().moveTolerance))
            m_out.RampAlong(*portion, false, target.z, 0.0f, length, arcs);
        return;
    }
    m_out.ZigZag(*portion, count, drop, length, arcs);
}

// With a plan tolerance of 0.01, a wall tolerance of 0.002 applies to wall contours, while 0.02 is
// ignored as coarser. `isWall` is tested before the call because calling an empty std::function
// throws.
double mcContourGroupMoveBuilder::ArcTolerance(const zdContour& c) const {
    if (m_plan.wallTolerance > 0.0 && m_plan.wallTolerance < m_plan.tolerance && m_plan.isWall &&
        m_plan.isWall(c))
        return m_plan.wallTolerance;
    return m_plan.tolerance;
}

void mcContourGroupMoveBuilder::CutSpans(const zdContour& c, float level) {
    auto endOf = [&](const gePoint3& p) {
        return mcMovePoint{float(p.x), float(p.y), float(p.z + level), m_out.Current().a};
    };
    const double arcTolerance = ArcTolerance(c);
    // GetNext advances `pos`, so the loop has no step of its own, and a builder failure ends it
    // between spans.
    for (zdSpanPosition pos = c.GetHeadPosition(); pos && !m_out.Failed();) {
        const zdSpan* span = c.GetNext(pos);
        if (span->IsArcType()) {
            CutArc(*static_cast<const zdArcSpan*>(span), endOf(span->EndPoint3D()), level, arcTolerance);
        } else if (span->IsPointType()) {
            continue;
        } else if (span->Type() == zdSpanType::PlungeLine) {
            m_out.Line(kMovePlunge, endOf(span->EndPoint3D()));
        } else if (span->IsBezierType()) {
            // A Bezier fed straight to its end would cut its chord.
            std::vector<gePoint3> points;
            if (!span->GetPolygonPoints(points, m_plan.tolerance, false) || points.empty()) {
                m_out.Fail(
                    QStringLiteral("A curve could not be divided at tolerance %1").arg(m_plan.tolerance));
                return;
            }
            for (const gePoint3& p : points)
                m_out.Line(kMoveFeed, endOf(p));
        } else {
            m_out.Line(kMoveFeed, endOf(span->EndPoint3D()));
        }
    }
}

// With no part side the builder handles the whole arc. Otherwise AppendArc reports what it did,
// and only a Straight result leaves the moves to be written here.
void mcContourGroupMoveBuilder::CutArc(const zdArcSpan& arc, const mcMovePoint& end, float level,
                                       double tolerance) {
    if (m_plan.partSide == mcPartSide::None) {
        m_out.AppendArcSpan(arc, end, tolerance);
        return;
    }
    const zdFacetSide side = mcPieceSideOf(arc, m_plan.partSide);
    const mcArcResult written = m_out.AppendArc(arc, end, tolerance, level, side);
    if (written != mcArcResult::Straight)
        return;
    // Too flat for an arc record: its chord would stray toward a part about its centre by the
    // arc's sagitta, its tangents' corners stay off it.
    if (side == zdFacetSide::Outside)
        for (const gePoint2& q : arc.FacetPoints(tolerance, side))
            m_out.Line(kMoveFeed, mcMovePoint{float(q.x), float(q.y), end.z, end.a});
    m_out.Line(kMoveFeed, end);
}
