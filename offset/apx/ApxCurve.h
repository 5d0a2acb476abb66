#pragma once
// One input curve of the approximation library: its points, its tolerance band (tolerance parts,
// upper and lower boundary pieces, band nodes) and the elements fitted inside the band.
#include "offset/apx/ApxNode.h"
#include "offset/apx/ApxPointList.h"
#include "offset/apx/BandPiece.h"
#include "offset/apx/Vec2.h"

#include <list>
#include <memory>

namespace apx {

class ApxElem;

using ApxElemList = std::list<std::unique_ptr<ApxElem>>;

class ApxCurve {
public:
    explicit ApxCurve(bool closed);
    // From a chain of elements: each element's start becomes a point; closed when asked and the
    // chain gives more than two points.
    ApxCurve(const ApxElemList& elems, bool closed);
    ~ApxCurve();
    ApxCurve(const ApxCurve&) = delete;
    ApxCurve& operator=(const ApxCurve&) = delete;

    // A new curve with other's point positions, band offsets, average segment length and closed flag.
    static std::unique_ptr<ApxCurve> copyOf(const ApxCurve& other);

    // --- input points ---
    void addPoint(const Vec2& p) { m_points.append(p); }
    ApxPointList& points() { return m_points; }
    const ApxPointList& points() const { return m_points; }
    // Neighbours along the curve: a closed curve wraps over its sentinel, an open one stops there.
    ApxPoint* nextOf(ApxPoint* p) const;
    ApxPoint* prevOf(ApxPoint* p) const;
    // Vertex type of q between p and r.
    static int classifyVertex(const Vec2& p, const Vec2& q, const Vec2& r);
    // Deletes degenerate points and reversals while the curve keeps enough points.
    void removeDegeneratePoints();
    // Unit tangents, vertex types and the average segment length.
    void computeDirections();
    // Enough points to carry a band: 3 for a closed curve, 2 for an open one.
    bool hasEnoughPoints() const;

    // --- band from tolerance parts, in the order a run calls them ---
    bool buildToleranceParts();
    void clipAtTriangles();
    void buildBoundaries(bool radialConnectors);
    void buildNodes(bool clamp);
    void smoothNodes();
    void subdivideNodes(int count);
    void polygonizeArcs();
    // Shortest average spacing within the strongly curved runs of the curve, 0 when there is none.
    double denseSamplingLength() const;

    // --- approximation (the approximator's part of the curve) ---
    bool approximate(int strategy, bool twoSided, int kind, int candidates, bool anchored);
    void insertTransitions(bool twoSided);

    // Band width measure for the overlap grid.
    bool bandOnOneSide() const { return m_dl < 0.0 || m_dr > 0.0; }

    // --- data ---
    ApxPointList m_points;
    bool m_closed;
    double m_dl = 0.0;                     // upper band offset, positive left of the direction of travel
    double m_dr = 0.0;                     // lower band offset, m_dr < m_dl
    BandList m_upper;                      // boundary at m_dl
    BandList m_lower;                      // boundary at m_dr
    std::unique_ptr<ApxNodeList> m_anodes; // band nodes; none until built
    std::unique_ptr<ApxElemList> m_elems;  // the fitted result; none until approximated
    bool m_toleranceReduced = false;
    double m_avgSegment = 0.0;
    int m_kind = 0;
    bool m_startFixed = false;
    bool m_endFixed = false;
    bool m_anchored = false;
    double m_fitTolerance = 0.0;
    // Voronoi bookkeeping of the band built from diagrams.
    int m_startEdge = -1;
    bool m_startEdgeOrientation = false;
    int m_lastSiteIdx = -1;
    int m_lastSiteType = 0;
    int m_curveId = 0;
    Vec2 m_upperAnchor;
    Vec2 m_lowerAnchor;

private:
    void freeParts();
    // Which side of the curve a boundary walk follows: left or right of the points, along the
    // outer or inner edge of each turn, with radial connectors where a turn reaches too far.
    struct SideWalk {
        bool leftSide = false;
        bool outerEdge = false;
        bool radialConnectors = false;
    };
    void sideWalk(BandList& list, const SideWalk& side, double offset);
};

} // namespace apx
