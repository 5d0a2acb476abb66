#pragma once
// Tolerance bands of several curves built from two Voronoi diagrams, so that the bands of different
// curves never overlap.  The first diagram holds every curve's polygon; its offsets at m_dl and m_dr,
// cut apart along the Voronoi edges where the offset regions of different curves meet, give boundary
// pieces tagged with their curves.  The second diagram holds those pieces; for each curve, the edges
// between its upper and its lower pieces are the middle line of its band, which the middle-line walk
// turns into band nodes and boundary lists for the anchored approximation.
//
// One build owns its kernel, flags and lists; nothing is shared between builds.  A fatal error of the
// kernel (for instance its restart limit, or coordinates it cannot take) ends the build as a failure
// with everything released.  Recursive searches visit every edge at most once per entry.
#include "offset/apx/MedialAxisWalk.h"
#include "offset/apx/Vec2.h"
#include "offset/zdVoronoiKernel.h"
#include "offset/zdVoronoiOffsetCurves.h"

#include <list>
#include <string>
#include <utility>
#include <vector>

namespace apx {

class ApxCurve;

// One boundary piece of a side: a line or a clockwise arc, with up to two curve identifiers.
struct VoronoiBandPiece {
    static constexpr int Line = 0;
    static constexpr int Arc = 1;

    Vec2 start;
    Vec2 end;
    int curve1 = -1;
    int curve2 = -1;
    int kind = Line;
    Vec2 centre;      // arcs only
    bool ccw = false; // arcs only; always clear for the arcs made here
};

class VoronoiBand {
public:
    // Kernel epsilon of the two diagrams.
    static constexpr double kFirstEpsilon = 1e-11;
    static constexpr double kSecondEpsilon = 1e-6;
    // Library units.
    static constexpr double kArcChord = 1e-9;       // shorter point offsets become lines
    static constexpr double kOutsideMargin = 1e-10; // nodes this much beyond the offset lie outside it
    static constexpr double kCrossingGap = 1e-12;   // fill crossings this close to the start are dropped
    static constexpr double kMinBandWidth = 4e-6;   // narrower bands are refused

    // curves: the set in order (identifiers count from 1); fill: the run's two-sided setting.
    VoronoiBand(std::vector<ApxCurve*> curves, double dl, double dr, bool fill);

    // The whole build in the run's order; false when a diagram or the pieces fail, when the kernel
    // raises its fatal error or an internal check fails (the reason is in failure()).
    bool build();

    void computeVoronoi();
    bool buildPieces();
    bool piecesAtOffset(double t);
    bool computeMiddleLines();

    const std::list<VoronoiBandPiece>& pieces() const { return m_pieces; }
    // Pieces up to this one (included) belong to the upper side; end() when there are none.
    std::list<VoronoiBandPiece>::const_iterator lastUpperPiece() const { return m_lastUpper; }
    zdVoronoiKernel& kernel() { return m_kernel; }
    const std::string& failure() const { return m_failure; }
    void release();

private:
    void addLine(const Vec2& a, const Vec2& b, int c1, int c2);
    void addEdgePiece(int edge);
    void flagNode(int node);
    bool walkFrom(int n, int e0, int startEdge, bool f, std::vector<char>& visited);
    void numberFrom(int e, int m, std::vector<char>& visited);
    void fillFrom(int e, int n, const Vec2& p);
    int elementEdge(int element) const;
    Vec2 elementStart(int element) const;
    Vec2 nodePos(int n) const;
    double radius(int n) const;
    void addSites(const VoronoiBandPiece& piece, int side);

    std::vector<ApxCurve*> m_curves;
    double m_dl;
    double m_dr;
    bool m_fill;

    zdVoronoiKernel m_kernel;
    zdVoronoiOffsetCurves m_offsets;
    std::vector<const zdOffsetElement*> m_elements; // flat view of the offset curves' elements
    std::vector<int> m_elementCurve;                // offset curve of each element
    std::vector<int> m_elementIndex;                // position within its curve

    double m_t = 0.0;
    std::list<VoronoiBandPiece> m_pieces;
    std::list<VoronoiBandPiece>::const_iterator m_lastUpper;
    std::vector<VoronoiBandPoint> m_upperPoints;
    std::vector<VoronoiBandPoint> m_lowerPoints;
    std::vector<char> m_edgeFlags;
    std::vector<char> m_nodeFlags;
    std::vector<std::pair<int, int>> m_innerNodes;
    std::vector<std::pair<int, int>> m_nodeElements;
    std::vector<int> m_edgeNumbers;
    std::vector<std::pair<int, int>> m_numbered; // (point site, number)
    int m_counter = 0;
    int m_segmentSites = 0;
    int m_pointSites = 0;
    std::string m_failure;
};

} // namespace apx
