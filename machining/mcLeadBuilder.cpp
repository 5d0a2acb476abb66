#include "machining/mcLeadBuilder.h"

#include "geometry/geMatrix3.h"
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

} // namespace

std::unique_ptr<zdContourGroup> mcLeadBuilder::AddLeads(const zdContourGroup& group, bool side,
                                                        bool& changed) const {
    changed = false;
    if (!m_leads.DoLeadIn && !m_leads.DoLeadOut && !(m_leads.OvercutDistance > 0.0))
        return group.Clone();
    auto result = std::make_unique<zdContourGroup>();
    for (const zdContour* c : group.Contours()) {
        if (!c || c->IsEmpty())
            continue;
        std::unique_ptr<zdContour> with = AddLeadsToContour(*c, group, side, changed);
        if (!with)
            return nullptr;
        result->AddTail(with.release());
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
    const zdSpan* cFirst = c.GetFirstSpan();
    const zdSpan* cLast = c.GetLastSpan();
    const bool cArcEnds = (cFirst && cFirst->IsArcType()) || (cLast && cLast->IsArcType());
    int k = 0;
    for (zdSpanPosition pos = lead->GetHeadPosition(); pos; ++k) {
        const zdSpan* span = lead->GetNext(pos);
        gePoint2 samples[kLeadSamples];
        for (int i = 0; i < kLeadSamples; ++i)
            samples[i] = span->PointAtParameter(double(i) / (kLeadSamples - 1), c.Tolerance());
        double best = 999.0;
        for (const zdContour* other : group.Contours()) {
            if (!other || other->IsEmpty())
                continue;
            bool inside[kLeadSamples];
            for (int i = 0; i < kLeadSamples; ++i)
                inside[i] = other->IsPointInside(samples[i]);
            const bool own = other == &c && k == 0;
            int firstSample = 0;
            if (own)
                firstSample = span->IsArcType() && cArcEnds ? 3 : 1;
            bool crossed = false;
            for (int i = firstSample + 1; i < kLeadSamples; ++i) {
                if (inside[i] != inside[firstSample]) {
                    best = std::min(best, double(i - 1) / kLeadSamples);
                    crossed = true;
                    break;
                }
            }
            if (own && !crossed) {
                const bool refused = c.IsAntiClockwise() != side;
                if (inside[kLeadSamples / 2] == refused) {
                    changed = true;
                    return nullptr;
                }
            }
        }
        if (best < 1.01) {
            changed = true;
            return TruncateAtParameter(*lead, k, best);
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
