#pragma once
// Leads and overcut of profile passes: a lead-in that brings the cutter onto each closed contour
// along a short line or arc, an overcut that repeats the contour's first part after it closes,
// and a lead-out that takes the cutter away.  They become extra spans of the lead kinds, so that
// the move builders treat them like any other span.  Leads that would cross another vector are
// cut back before the crossing (found exactly, never from samples); a lead on the wrong side of
// its own contour is dropped.  A contour of no length gets no leads and is left out.
//
// The side flag: clear, leads lie right of the direction of travel at the contour's start or end;
// set, on the left.
#include "machining/mcLeadInOutData.h"

#include <memory>

class zdContour;
class zdContourGroup;

// Crossings of a lead with the offset contours are found exactly, line and arc against line and
// arc.  A crossing within this share of the contour's tolerance of the lead's start is its own
// contour where it starts; a lead is cut back this tolerance before its first crossing.
inline constexpr double kLeadStartShare = 1.0;
// A point of a lead this share of the tolerance from its contour lies on it: the lead runs along
// its contour and is dropped.
inline constexpr double kLeadWallShare = 2.0;
// Curved walls other than arcs are met as their facets, at this share of the tolerance.
inline constexpr double kLeadWallFacetShare = 0.1;
// The tolerance taken when a contour has none (job units).
inline constexpr double kLeadMinTolerance = 1e-6;
// The overcut ends at the last whole span when less than this many contour tolerances remain.
inline constexpr double kOvercutRemainderFactor = 10.0;
// A circular lead never sweeps more than this share of its circle.
inline constexpr double kMaxCircularLeadShare = 0.25;

class mcLeadBuilder {
public:
    explicit mcLeadBuilder(const mcLeadInOutData& leads) : m_leads(leads) {}

    // A new group with the leads, or a plain clone when no lead or overcut is asked; null when a
    // contour cannot be rebuilt.  `changed` tells whether a lead was shortened or dropped.
    std::unique_ptr<zdContourGroup> AddLeads(const zdContourGroup& group, bool side, bool& changed) const;
    std::unique_ptr<zdContour> AddLeadsToContour(const zdContour& c, const zdContourGroup& group, bool side,
                                                 bool& changed) const;
    std::unique_ptr<zdContour> MakeLeadIn(const zdContour& c, const zdContourGroup& group, bool side,
                                          bool& changed) const;
    std::unique_ptr<zdContour> MakeLeadOut(const zdContour& c, const zdContour* overcut,
                                           const zdContourGroup& group, bool side, bool& changed) const;
    std::unique_ptr<zdContour> MakeOvercut(const zdContour& c) const;
    std::unique_ptr<zdContour> MakeLinearLeadIn(const zdContour& c, bool side) const;
    std::unique_ptr<zdContour> MakeCircularLeadIn(const zdContour& c, bool side) const;
    std::unique_ptr<zdContour> MakeLinearLeadOut(const zdContour& c, bool side) const;
    std::unique_ptr<zdContour> MakeCircularLeadOut(const zdContour& c, bool side) const;
    // The lead, a shortened copy, or null (dropped).
    static std::unique_ptr<zdContour> ValidateLead(std::unique_ptr<zdContour> lead, const zdContour& c,
                                                   const zdContourGroup& group, bool side, bool& changed);
    // Spans 0..k-1 and the part of span k up to parameter t; null when nothing is left.
    static std::unique_ptr<zdContour> TruncateAtParameter(const zdContour& c, int k, double t);

private:
    std::unique_ptr<zdContour> MakeLinearLead(const zdContour& c, bool side, bool leadOut) const;
    std::unique_ptr<zdContour> MakeCircularLead(const zdContour& c, bool side, bool leadOut) const;

    const mcLeadInOutData& m_leads;
};
