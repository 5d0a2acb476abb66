#include "machining/mcLeadBuilder.h"

#include "geometry/geMatrix3.h"
#include "geometry/utIntersect.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdLineSpan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The unit normal of a lead at the contour's start (or end): the tangent turned clockwise, or
// anticlockwise with the side flag.
geVector2 LeadNormal(const zdContour& c, bool side, bool atEnd) {
    const geVector2 t = atEnd ? c.GetLastSpan()->EndVector(true) : c.GetFirstSpan()->StartVector(true);
    const geVector2 n = t.NormalTo();
    return side ? -n : n;
}

gePoint2 Rotate(const gePoint2& p, const gePoint2& centre, double degrees) {
    return RotationMatrix2D(centre, degrees) * p;
}

bool IsDegenerateContour(const zdContour& c) {
    const double tol = c.Tolerance() > 0.0 ? c.Tolerance() : kLeadMinTolerance;
    return c.IsSinglePoint() || !(c.Length() > tol);
}

// One lead span as exact geometry: a segment, or an arc about a centre (angles in radians,
// sweep signed, anticlockwise positive).
struct LeadPiece {
    bool isArc = false;
    gePoint2 a, b;         // segment ends, or arc ends
    gePoint2 centre;       // arc
    double radius = 0.0;   // arc
    double startAngle = 0; // arc
    double sweep = 0.0;    // arc

    static LeadPiece Of(const zdSpan& span) {
        LeadPiece p;
        p.a = span.StartPoint2D();
        p.b = span.EndPoint2D();
        if (span.IsArcType()) {
            const auto& arc = static_cast<const zdArcSpan&>(span);
            gePoint3 centre;
            double r = 0.0;
            const double sweep = arc.CalculateArcAngleInRadians(&r, &centre);
            if (r > 0.0 && !centre.IsInvalid()) {
                p.isArc = true;
                p.centre = centre.XY();
                p.radius = r;
                p.startAngle = std::atan2(p.a.y - p.centre.y, p.a.x - p.centre.x);
                p.sweep = arc.Bulge() > 0.0 ? sweep : -sweep;
            }
        }
        return p;
    }
    double Length() const { return isArc ? std::fabs(sweep) * radius : (b - a).Length(); }
    gePoint2 PointAt(double f) const {
        if (!isArc)
            return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
        const double t = startAngle + f * sweep;
        return {centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)};
    }
    // The fraction of the length at x, a point on the circle (arcs) or the line (segments);
    // outside [0, 1] when x lies beyond the ends.
    double FractionOf(const gePoint2& x) const {
        if (!isArc) {
            const geVector2 d = b - a;
            const double lenSq = d.LengthSq();
            return lenSq > 0.0 ? ((x.x - a.x) * d.x + (x.y - a.y) * d.y) / lenSq : 0.0;
        }
        double turn = std::atan2(x.y - centre.y, x.x - centre.x) - startAngle;
        const double twoPi = 2.0 * std::numbers::pi;
        if (sweep > 0.0) {
            while (turn < 0.0)
                turn += twoPi;
        } else {
            while (turn > 0.0)
                turn -= twoPi;
        }
        // A point just before the start counts as before it, not almost a whole turn on.
        const double f = turn / sweep;
        const double back = (twoPi - std::fabs(turn)) / std::fabs(sweep);
        return f > 1.0 && back < f - 1.0 ? -back : f;
    }
    // The span parameter of the point at fraction f (arcs are split at their rational parameter).
    double SpanParameter(const zdSpan& span, double f) const {
        if (!isArc)
            return f;
        double t = f;
        span.ClosestDistSq(PointAt(f), &t, nullptr, 0.0);
        return t;
    }
};

// Where the infinite line (or circle) of `lead` meets the segment or arc `wall`: every proper
// crossing (touching points left out) within both pieces, with its fraction along the lead.
// Walls of other kinds (Bezier) are taken as their facets at a share of the tolerance.
template <class Fn> void ForEachCrossing(const LeadPiece& lead, const zdSpan& wall, double tol, Fn&& report) {
    auto withinLead = [&](double f) { return f >= 0.0 && f <= 1.0; };
    auto meetPieces = [&](const LeadPiece& w) {
        // Candidate points on the lead's line or circle, then kept when they lie on both pieces.
        gePoint2 pts[2];
        int n = 0;
        const LeadPiece* line = !lead.isArc ? &lead : (!w.isArc ? &w : nullptr);
        const LeadPiece* circle = lead.isArc ? &lead : (w.isArc ? &w : nullptr);
        if (line && !circle) {
            const geVector2 r = lead.b - lead.a, s = w.b - w.a;
            const double den = r.x * s.y - r.y * s.x;
            if (den == 0.0)
                return; // parallel: running along a wall is no crossing
            const geVector2 qp = w.a - lead.a;
            const double t = (qp.x * s.y - qp.y * s.x) / den;
            pts[n++] = gePoint2(lead.a.x + t * r.x, lead.a.y + t * r.y);
        } else if (line && circle) {
            const geVector2 d = line->b - line->a;
            const geVector2 f = line->a - circle->centre;
            const double A = d.LengthSq(), B = 2.0 * (f.x * d.x + f.y * d.y),
                         C = f.LengthSq() - circle->radius * circle->radius;
            const double disc = B * B - 4.0 * A * C;
            if (!(A > 0.0) || !(disc > 0.0))
                return; // apart, or touching
            const double root = std::sqrt(disc);
            for (double t : {(-B - root) / (2.0 * A), (-B + root) / (2.0 * A)})
                pts[n++] = gePoint2(line->a.x + t * d.x, line->a.y + t * d.y);
        } else {
            double x1, y1, x2, y2;
            if (!utIntersectCircles(lead.centre.x, lead.centre.y, lead.radius, w.centre.x, w.centre.y,
                                    w.radius, &x1, &y1, &x2, &y2))
                return;
            if (x1 == x2 && y1 == y2)
                return; // touching
            pts[n++] = gePoint2(x1, y1);
            pts[n++] = gePoint2(x2, y2);
        }
        // A crossing at an end of the wall is found on both of the wall spans meeting there, and
        // each counts: the earlier fraction is what matters.
        const double wallSlack = w.Length() > 0.0 ? kLeadStartShare * tol / w.Length() : 0.0;
        for (int i = 0; i < n; ++i) {
            const double fw = w.FractionOf(pts[i]);
            const double fl = lead.FractionOf(pts[i]);
            if (fw >= -wallSlack && fw <= 1.0 + wallSlack && withinLead(fl))
                report(pts[i], fl);
        }
    };
    if (wall.IsArcType() || wall.IsLineType()) {
        const LeadPiece w = LeadPiece::Of(wall);
        if (w.Length() > 0.0)
            meetPieces(w);
        return;
    }
    gePoint2 last;
    bool started = false;
    wall.PolygonizeWith(
        [&](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType) {
            if (started) {
                LeadPiece w;
                w.a = last;
                w.b = p.XY();
                if (w.Length() > 0.0)
                    meetPieces(w);
            }
            last = p.XY();
            started = true;
            return true;
        },
        false, kLeadWallFacetShare * tol);
}

} // namespace

std::unique_ptr<zdContourGroup> mcLeadBuilder::AddLeads(const zdContourGroup& group, bool side,
                                                        bool& changed) const {
    changed = false;
    if (!m_leads.DoLeadIn && !m_leads.DoLeadOut && !(m_leads.OvercutDistance > 0.0))
        return group.Clone();
    auto result = std::make_unique<zdContourGroup>();
    for (const zdContour* c : group.Contours()) {
        // A contour of no length (an offset that vanished to a point) has no direction to lead
        // from and nothing to cut: it is left out, or its lead alone would be cut.
        if (!c || c->IsEmpty() || IsDegenerateContour(*c))
            continue;
        std::unique_ptr<zdContour> with = AddLeadsToContour(*c, group, side, changed);
        if (!with)
            return nullptr;
        result->AddTail(std::move(with));
    }
    return result;
}

std::unique_ptr<zdContour> mcLeadBuilder::AddLeadsToContour(const zdContour& c, const zdContourGroup& group,
                                                            bool side, bool& changed) const {
    if (!c.IsClosed())
        return c.Clone(); // open vectors get no leads and no overcut
    std::unique_ptr<zdContour> leadIn, overcut, leadOut;
    if (m_leads.DoLeadIn) {
        leadIn = MakeLeadIn(c, group, side, changed);
        if (m_leads.OvercutDistance > 0.0)
            overcut = MakeOvercut(c);
        if (m_leads.DoLeadOut)
            leadOut = MakeLeadOut(c, overcut.get(), group, side, changed);
    }
    std::unique_ptr<zdContour> result = c.Clone();
    if (!result)
        return nullptr;
    if (leadIn && !leadIn->IsEmpty()) {
        if (!leadIn->AppendContour(std::move(result)))
            return nullptr;
        result = std::move(leadIn);
    }
    if (overcut && !overcut->IsEmpty() && !result->AppendContour(std::move(overcut)))
        return nullptr;
    if (leadOut && !leadOut->IsEmpty() && !result->AppendContour(std::move(leadOut)))
        return nullptr;
    return result;
}

std::unique_ptr<zdContour> mcLeadBuilder::MakeLeadIn(const zdContour& c, const zdContourGroup& group,
                                                     bool side, bool& changed) const {
    if (!m_leads.DoLeadIn || !(m_leads.LeadLength > 0.0) || c.IsEmpty())
        return nullptr;
    std::unique_ptr<zdContour> lead;
    if (m_leads.LeadType == LINEAR_LEAD)
        lead = MakeLinearLeadIn(c, side);
    else if (m_leads.LeadType == CIRCULAR_LEAD)
        lead = MakeCircularLeadIn(c, side);
    lead = ValidateLead(std::move(lead), c, group, side, changed);
    if (lead && !lead->IsEmpty())
        lead->Reverse(); // from its free end into the contour's start
    return lead;
}

std::unique_ptr<zdContour> mcLeadBuilder::MakeLeadOut(const zdContour& c, const zdContour* overcut,
                                                      const zdContourGroup& group, bool side,
                                                      bool& changed) const {
    const zdContour& from = overcut && !overcut->IsEmpty() ? *overcut : c;
    if (from.IsEmpty())
        return nullptr;
    std::unique_ptr<zdContour> lead;
    if (m_leads.LeadType == LINEAR_LEAD)
        lead = MakeLinearLeadOut(from, side);
    else if (m_leads.LeadType == CIRCULAR_LEAD)
        lead = MakeCircularLeadOut(from, side);
    return ValidateLead(std::move(lead), c, group, side, changed);
}

std::unique_ptr<zdContour> mcLeadBuilder::MakeLinearLeadIn(const zdContour& c, bool side) const {
    return MakeLinearLead(c, side, false);
}

std::unique_ptr<zdContour> mcLeadBuilder::MakeLinearLeadOut(const zdContour& c, bool side) const {
    return MakeLinearLead(c, side, true);
}

std::unique_ptr<zdContour> mcLeadBuilder::MakeCircularLeadIn(const zdContour& c, bool side) const {
    return MakeCircularLead(c, side, false);
}

std::unique_ptr<zdContour> mcLeadBuilder::MakeCircularLeadOut(const zdContour& c, bool side) const {
    return MakeCircularLead(c, side, true);
}

std::unique_ptr<zdContour> mcLeadBuilder::MakeLinearLead(const zdContour& c, bool side, bool leadOut) const {
    if (!(m_leads.LeadLength > 0.0) || c.IsEmpty())
        return nullptr;
    const gePoint3 p3 = leadOut ? c.EndPoint3D() : c.StartPoint3D();
    const gePoint2 p = p3.XY();
    gePoint2 q = p + m_leads.LeadLength * LeadNormal(c, side, leadOut);
    const double angle = m_leads.LinearLeadAngle;
    if (angle >= 0.0 && angle < 90.0) {
        // Turn from the normal toward the backward tangent (lead-in) or the forward one (lead-out).
        const double turn = 90.0 - angle;
        const bool anticlockwise = side != leadOut;
        q = Rotate(q, p, anticlockwise ? turn : 360.0 - turn);
    }
    auto lead = std::make_unique<zdContour>(c.Tag(), c.Tolerance());
    lead->AppendSpan(std::make_unique<zdLineSpan>(
        p3, gePoint3(q, p3.z), leadOut ? zdSpanType::LeadOutLine : zdSpanType::LeadInLine));
    return lead;
}

std::unique_ptr<zdContour> mcLeadBuilder::MakeCircularLead(const zdContour& c, bool side,
                                                           bool leadOut) const {
    const double radius = m_leads.CircularLeadRadius;
    if (!(m_leads.LeadLength > 0.0) || !(radius > 0.0) || c.IsEmpty())
        return nullptr;
    const gePoint3 p3 = leadOut ? c.EndPoint3D() : c.StartPoint3D();
    const gePoint2 p = p3.XY();
    const gePoint2 centre = p + radius * LeadNormal(c, side, leadOut);
    const double share =
        std::min(m_leads.LeadLength / (2.0 * std::numbers::pi * radius), kMaxCircularLeadShare);
    double sweep = share * 360.0;
    if (side)
        sweep = -sweep;
    if (leadOut)
        sweep = -sweep; // curls forward
    const gePoint2 mid = Rotate(p, centre, sweep * 0.5);
    const gePoint2 q = Rotate(mid, centre, sweep * 0.5);
    const gePoint3 q3(q, p3.z);
    const double bulge = ArcBulgeFromMidPoint(p3, q3, gePoint3(mid, p3.z));
    auto lead = std::make_unique<zdContour>(c.Tag(), c.Tolerance());
    lead->AppendSpan(
        std::make_unique<zdArcSpan>(p3, q3, bulge, leadOut ? zdSpanType::LeadOutArc : zdSpanType::LeadInArc));
    return lead;
}

std::unique_ptr<zdContour> mcLeadBuilder::MakeOvercut(const zdContour& c) const {
    const double distance = m_leads.OvercutDistance;
    if (!c.IsClosed() || !(distance > 0.0) || c.IsEmpty())
        return nullptr;
    if (c.Length() < distance)
        return c.Clone();
    const double tol = c.Tolerance();
    auto overcut = std::make_unique<zdContour>(c.Tag(), tol);
    double copied = 0.0;
    int spans = 0;
    zdSpanPosition pos = c.GetHeadPosition();
    while (pos) {
        const zdSpan* span = c.GetAt(pos);
        const double length = span->GetLength(tol);
        if (!(copied + length < distance))
            break;
        std::unique_ptr<zdSpan> clone = span->Clone();
        if (!clone || !overcut->AppendSpan(std::move(clone)))
            return nullptr;
        copied += length;
        ++spans;
        pos = c.NextPosition(pos);
    }
    const double remainder = distance - copied;
    if ((spans > 0 && remainder < kOvercutRemainderFactor * tol) || !pos)
        return overcut;
    const zdSpan* next = c.GetAt(pos);
    const double length = next->GetLength(tol);
    const double t = std::clamp(length > 0.0 ? remainder / length : 1.0, 0.0, 1.0);
    std::unique_ptr<zdSpan> first, second;
    if (t >= 1.0) {
        first = next->Clone();
    } else if (!next->SplitAtParameter(t, first, second)) {
        return spans > 0 ? std::move(overcut) : nullptr;
    }
    if (first)
        first->SetKindWord(next->KindWord()); // a split line comes back as a plain line
    if (!first || !overcut->AppendSpan(std::move(first)))
        return nullptr;
    return overcut;
}

std::unique_ptr<zdContour> mcLeadBuilder::ValidateLead(std::unique_ptr<zdContour> lead, const zdContour& c,
                                                       const zdContourGroup& group, bool side,
                                                       bool& changed) {
    if (!lead || lead->IsEmpty())
        return lead;
    const double tol = c.Tolerance() > 0.0 ? c.Tolerance() : kLeadMinTolerance;
    // The offset contours bound the region where the tool clears the part: a lead may run up to
    // them but never across.  Every crossing is found exactly, the first one cuts the lead back.
    const gePoint2 start = lead->StartPoint2D();
    int k = 0;
    for (zdSpanPosition pos = lead->GetHeadPosition(); pos; ++k) {
        const zdSpan* span = lead->GetNext(pos);
        const LeadPiece piece = LeadPiece::Of(*span);
        double first = 2.0; // fraction of the span's length at the first crossing
        for (const zdContour* other : group.Contours()) {
            if (!other || other->IsEmpty())
                continue;
            for (zdSpanPosition at = other->GetHeadPosition(); at;) {
                const zdSpan* wall = other->GetNext(at);
                ForEachCrossing(piece, *wall, tol, [&](const gePoint2& x, double fraction) {
                    // The lead's own start lies on its contour.
                    if (k == 0 && (x - start).Length() <= kLeadStartShare * tol)
                        return;
                    first = std::min(first, fraction);
                });
            }
        }
        // Which side of its contour the lead runs on is told by a point of it before any crossing.
        if (k == 0) {
            const double probe = std::min(first, 1.0) / 2.0;
            const gePoint2 q = piece.PointAt(probe);
            gePoint2 nearest;
            c.FindClosestPoint(nearest, q, nullptr, nullptr, tol);
            // A lead along its own contour would cut it backwards, on neither side: dropped too.
            const bool onWall = !nearest.IsInvalid() && (q - nearest).Length() <= kLeadWallShare * tol;
            const bool expectInside = c.IsAntiClockwise() == side;
            if (onWall || c.IsPointInside(q) != expectInside) {
                changed = true;
                return nullptr;
            }
        }
        if (first <= 1.0) {
            changed = true;
            const double length = piece.Length();
            const double kept = length > 0.0 ? std::max(first - kLeadStartShare * tol / length, 0.0) : 0.0;
            return TruncateAtParameter(*lead, k, piece.SpanParameter(*span, kept));
        }
    }
    return lead;
}

std::unique_ptr<zdContour> mcLeadBuilder::TruncateAtParameter(const zdContour& c, int k, double t) {
    if (c.IsEmpty() || k < 0 || k >= c.Count())
        return nullptr;
    auto result = std::make_unique<zdContour>(c.Tag(), c.Tolerance());
    for (int i = 0; i < k; ++i) {
        std::unique_ptr<zdSpan> clone = c.GetSpanByIndex(i)->Clone();
        if (!clone || !result->AppendSpan(std::move(clone)))
            return nullptr;
    }
    const zdSpan* span = c.GetSpanByIndex(k);
    const double length = span->GetLength(c.Tolerance());
    const double r = length > 0.0 ? c.Tolerance() / length : 1.0;
    if (t <= r)
        return result->IsEmpty() ? nullptr : std::move(result);
    std::unique_ptr<zdSpan> piece;
    if (t >= 1.0 - r) {
        piece = span->Clone();
    } else {
        std::unique_ptr<zdSpan> rest;
        if (!span->SplitAtParameter(t, piece, rest) || !piece)
            return nullptr;
        piece->SetKindWord(span->KindWord()); // a split lead line stays a lead
    }
    if (!piece || !result->AppendSpan(std::move(piece)))
        return nullptr;
    return result;
}
