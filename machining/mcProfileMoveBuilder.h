#pragma once
// Turns the offset contours of a profile into moves: each contour at every pass level, with
// linear, zig-zag or spiral ramps into the passes, tabs raised above the final level, lead spans
// and arcs written as arc records.  Runs over an mcMoveBuilder, so the same code sizes and
// writes the buffer.  The contours' start points are moved by reordering and by linear ramps.
#include "geometry/gePoint2.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "machining/mcMoveBuilder.h"
#include "machining/mcRampingData.h"

#include <memory>
#include <vector>

class zdContourGroup;

struct mcProfilePassPlan {
    float startLevel = 0.0f;    // absolute Z above the first pass
    float finalLevel = 0.0f;    // absolute Z of the last pass (tabs stand on it)
    std::vector<float> levels;  // absolute Z of each pass, in cutting order
    double tolerance = 0.0;     // chord tolerance of ramps and flattened arcs (> 0)
    double arcTolerance = 0.0;  // > 0: arcs written as arc records at this tolerance
    bool reorderStarts = false; // closed contours start nearest the previous contour's end
    bool singleRamp = false;    // each contour is one ramp from the start level to the cut depth
    // Arcs divided into facets (not kept as arc records) stray at most the tolerance away from
    // this side, never toward it; None: chords with their ends on the arc (cut on the vector).
    mcPartSide partSide = mcPartSide::None;
    // Job units.  A lead that comes within two radii of a tab (its cutter would reach the tab's
    // slot) rises over it as the pass does.
    double toolRadius = 0.0;
};

// A ramp that ends closer than this many move tolerances to the contour's new start is joined to
// it by a short plunge.
inline constexpr double kRampJoinFactor = 20.0;
// Points closer than this (3D) to the current point are not written by the pass walk.
inline constexpr double kPassSamePoint = 0.00001;

class mcProfileMoveBuilder {
public:
    mcProfileMoveBuilder(mcMoveBuilder& out, const mcProfilePassPlan& plan, const mcRampingData& ramp);

    bool Build(zdContourGroup& group);

private:
    enum class WalkMode { Pass, Ramp, Collect };

    struct PassState {
        float level = 0.0f;
        float previous = 0.0f;
        WalkMode mode = WalkMode::Pass;
        bool skipLeadIns = false;
        double rampLength = 0.0; // ramp and collect modes: where the walk stops
        float rampHeight = 0.0f; // ramp mode: P - L
        double run = 0.0;        // distance walked so far
        gePoint3 last;           // last walk point (own coordinates)
        bool hasLast = false;
        bool stopped = false;
        double walkTolerance = 0.0;           // of the walk under way
        const zdSpan* lastSpan = nullptr;     // the span whose end was reported last
        std::unique_ptr<zdContour> collected; // collect mode
    };

    void CutContour(zdContour& c);
    void Pass(zdContour& c, float level, float previous, bool lastPass);
    // Ramps from the current point down to `depth` (a linear or spiral ramp's walk lifts over
    // tabs on its way); a zig-zag, and the straight plunge that replaces a ramp that cannot be
    // made, stop at `target`, the start's own height.  True when a ramp ran along the contour.
    bool Ramp(zdContour& c, float target, float depth, PassState& state);
    void ZigZag(const zdContour& ramp, int count, float drop, double length);
    void MoveStartToRampEnd(zdContour& c);
    // Walks `c` at `tol` (arcs reported whole when arcsWhole) through the pass writer.
    void Walk(const zdContour& c, PassState& state, double tol, bool arcsWhole);
    bool OnPoint(PassState& state, const gePoint3& p, zdPointPosition position, const zdSpan* span,
                 zdSpanType code);
    void WriteLinePoint(PassState& state, gePoint3 p, const zdSpan* span);
    // Writes the facets of an arc from its start to just before its end p, away from the part.
    bool WriteArcFacets(PassState& state, const gePoint3& p, const zdSpan* span);
    // A ramp along an arc that it leaves no part of: one helical arc ending at `p`.  False (and
    // nothing written) where the ramp ends inside the arc, on tabs and raised leads, and where
    // the arc is too flat: its facets carry the ramp there.
    bool WriteRampArc(PassState& state, const gePoint3& p, const zdArcSpan& arc);
    // The same for the path a zig-zag runs along: the arc (or its part up to the ramp's end)
    // appended to the collected path whole.  False (nothing collected) where WriteRampArc is.
    bool CollectRampArc(PassState& state, const gePoint3& p, const zdArcSpan& arc);
    // The collected path of a zig-zag, starting at p at the pass's heights.
    void StartCollecting(PassState& state, const gePoint3& p) const;
    // Where an arc's pieces keep to: off the part where there is one, else chords on the arc.
    zdFacetSide PieceSideOf(const zdSpan* arc) const;
    double PathLength(const zdContour& c) const;
    // The tab height (above the final level, as tab spans hold it) a lead of `c` must rise to:
    // the highest tab within reach of its lead spans of that kind, its own tabs and those of
    // the group's other contours (`self` is c as the group holds it); negative when none is.
    double LeadTabHeight(const zdContour& c, bool leadIn, const zdContour* self) const;
    // A tab's facet: its ends, its height above the final level, the contour that holds it.
    struct TabFacet {
        gePoint2 a, b;
        double height = 0.0;
        const zdContour* contour = nullptr;
    };
    // The facets of every tab of `group`, at the walk tolerance.
    void CollectTabs(const zdContourGroup& group);
    // The height above the final level `span` must stay at (tab spans and leads near tabs), or
    // negative.
    double TabHeightOf(const zdSpan* span, const gePoint3& p) const;
    // The Z of a pass point: the level, raised by a ramp's lift t or over a tab, never above the
    // pass before.
    double PassZ(const PassState& state, const gePoint3& p, const zdSpan* span, double t) const;
    // A lead span that rises over a tab.
    bool IsRaisedLead(const zdSpan* span) const;
    // Arcs kept: the arc tolerance; else the chord tolerance.
    double WalkTolerance() const;

    mcMoveBuilder& m_out;
    const mcProfilePassPlan& m_plan;
    mcRampingData m_ramp;
    gePoint2 m_lastEnd;        // where the previous contour ended, for reordering
    double m_leadInTab = -1.0; // LeadTabHeight of the contour being cut
    double m_leadOutTab = -1.0;
    // The group's tabs, which a lead of another contour may come near; empty without leads.
    std::vector<TabFacet> m_groupTabs;
};
