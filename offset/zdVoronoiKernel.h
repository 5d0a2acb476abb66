#pragma once
// Voronoi diagram of point and segment sites, with winged-edge records and clearance radii, over
// Boost.Polygon's builder.  Arcs are fed as chords tagged with the arc's index.  One instance holds one
// diagram; there is no shared state between instances.
//
// Input is in world coordinates; the diagram is kept in kernel coordinates, kernel = (world - shift) x
// scale, which put the input into the unit box.  Fatal errors (too many repair restarts, no memory, a
// broken diagram, bad coordinates) throw zdVoronoiFatal.
#include "geometry/gePoint2.h"
#include "offset/zdVoronoiRecords.h"

#include <cstdint>
#include <functional>
#include <vector>

class zdVoronoiKernel {
public:
    // Called on every restart of the input repair with the restart count; may throw to stop.
    using TimeLimitHook = std::function<void(int restarts)>;
    // Called for each unit of work; false cancels the computation (it then throws zdVoronoiFatal
    // with IsCancelled set).
    using ProgressHook = std::function<bool()>;

    static constexpr int kMaxRestarts = 500;
    // Clearance above which nodes join edges into one part of the one-side listing.
    static constexpr double kPartClearance = 1e-11;
    // A node whose foot lies within this fraction of a segment's length of its end is beside the end.
    static constexpr double kSegmentEndFraction = 1e-9;

    zdVoronoiKernel();
    ~zdVoronoiKernel();
    zdVoronoiKernel(const zdVoronoiKernel&) = delete;
    zdVoronoiKernel& operator=(const zdVoronoiKernel&) = delete;

    // Drops all sites and results; scale 1, shift 0.
    void ResetInput();
    // Largest chord sagitta, in world units, used to split arcs into chords.
    void SetArcTolerance(double sagitta) { m_arcTolerance = sagitta; }
    double GetArcTolerance() const { return m_arcTolerance; }
    // Input points are rounded to a grid of kGridCellsPerUnit cells across the input's extent.
    // ComputeVD refuses input so large that one cell would exceed `worldUnits` (0: no limit).
    static constexpr double kGridCellsPerUnit = 1073741824.0; // 2^30: the builder takes 32-bit input
    void SetGridCellLimit(double worldUnits) { m_gridCellLimit = worldUnits; }

    // A point site that starts a chain (or stands alone); becomes the last point.  The first is 2.
    int AddPoint(double x, double y);
    // A segment from the last point to a new point, which becomes the last point.
    int AddSegmentTo(double x, double y);
    // An arc from the last point to a new point around a centre; orientation +1 anticlockwise, -1 clockwise.
    int AddArcTo(double x, double y, double cx, double cy, int orientation);
    void AddClosingSegment(int from, int to);
    void AddClosingArc(int from, int to, double cx, double cy, int orientation);

    // Builds the diagram.  False for no input; throws zdVoronoiFatal on a fatal error.
    bool ComputeVD();
    bool IsUpToDate() const { return m_upToDate; }
    void Release();

    void SetTimeLimitHook(TimeLimitHook hook) { m_timeLimitHook = std::move(hook); }
    void SetProgressHook(ProgressHook hook) { m_progressHook = std::move(hook); }
    int GetRestartCount() const { return m_restarts; }
    void SetRestartCount(int count) { m_restarts = count; }
    // The abort state: set by a walk that was cancelled, so that later walks on this diagram fail
    // too.  Every ComputeVD clears it.
    bool GetRestartFlag() const { return m_restartFlag; }
    void SetRestartFlag(bool on) { m_restartFlag = on; }
    // The last ComputeVD was cancelled through the progress hook.
    bool IsCancelled() const { return m_cancelled; }
    // The builder's sweep reports a unit of work every so many new edges (it is where a large
    // input spends its time); how many times the last ComputeVD's sweep did.
    static constexpr int kSweepEdgesBetweenReports = 4096;
    int GetSweepReportCount() const { return m_sweepReports; }

    // Splits point-point and point-segment bisectors at their point nearest the sites; once per
    // diagram.
    void SplitBisectorsAtApex();
    // The undeleted edges on the left (leftSide) or right of the oriented segments, or all with bothSides.
    // bounded: the asked side is the inside of closed contours, so a part of the diagram that runs
    // outside the input's box is no part of it.
    std::vector<int> EdgeList(bool leftSide, bool bothSides, bool bounded) const;

    const std::vector<VNode>& Nodes() const { return m_nodes; }
    const std::vector<VEdge>& Edges() const { return m_edges; }
    const std::vector<VPoint>& Points() const { return m_points; }
    const std::vector<VSegment>& Segments() const { return m_segments; }
    int ArcCount() const { return static_cast<int>(m_inArcs.size()); }
    // The input arcs by index, in kernel coordinates once computed.
    const std::vector<VArc>& Arcs() const { return m_arcs; }

    struct InputSegment {
        int from;
        int to;
        int arc; // index of the arc this chord stands for, -1 for none
        zdSiteData data{};
    };
    // The sites as added, in world coordinates (points 0 and 1 are unused stand-ins).
    const std::vector<VPoint>& InputPoints() const { return m_inPoints; }
    const std::vector<InputSegment>& InputSegments() const { return m_inSegments; }

    double GetScale() const { return m_scale; }
    gePoint2 GetShift() const { return m_shift; }
    gePoint2 KernelToWorld(double x, double y) const {
        return {x / m_scale + m_shift.x, y / m_scale + m_shift.y};
    }
    double RadiusToWorld(double r) const { return r / m_scale; }

    // Distance from a kernel point to a site.
    double DistanceToSite(double x, double y, int site, zdSiteType type) const;

    // Sites with data kept alongside (zdVoronoiKernelSites.cpp).  The chain calls stamp the data on the
    // new segments and on the new end point; a repair split passes a segment's data to its pieces.
    int AddPoint(double x, double y, const zdSiteData& data);
    int AddSegmentTo(double x, double y, const zdSiteData& data);
    void AddClosingSegment(int from, int to, const zdSiteData& data);
    // A segment between two new points, outside any chain; returns its end point.
    int AddFreeSegment(double x0, double y0, double x1, double y1, const zdSiteData& data);
    void SetPointData(int point, const zdSiteData& data);
    void SetSegmentData(int segment, const zdSiteData& data);

    // Index tests of the result arrays.
    bool InPointsList(int i) const { return i >= 0 && i < static_cast<int>(m_points.size()); }
    bool InSegmentsList(int i) const { return i >= 0 && i < static_cast<int>(m_segments.size()); }
    bool InArcsList(int) const { return false; } // arcs are kept as chords
    bool InNodesList(int i) const { return i >= 0 && i < static_cast<int>(m_nodes.size()); }
    bool InEdgesList(int i) const { return i >= 0 && i < static_cast<int>(m_edges.size()); }
    // Point indices 0 and 1 are stand-ins and never sites.
    static bool IsBoundingPoint(int i) { return i < 2; }

    // Kept for the caller; the builder's predicates are exact and do not use it.
    void SetEpsilon(double epsilon) { m_epsilon = epsilon; }
    double GetEpsilon() const { return m_epsilon; }
    // Raised by readers that met a site of the wrong kind; the next ComputeVD clears it.  A diagnostic
    // beside the diagram, so readers holding a const kernel may raise it.
    void RaiseErrorFlag() const { m_errorFlag = true; }
    bool HasErrorFlag() const { return m_errorFlag; }
    // Takes a diagram built by hand (tests, tools) as up to date, in kernel = world coordinates.
    void SetRecords(std::vector<VPoint> points, std::vector<VSegment> segments, std::vector<VNode> nodes,
                    std::vector<VEdge> edges);

private:
    void AddChords(int from, int to, double cx, double cy, int orientation);
    void Restart();
    // Reports a unit of work; throws zdVoronoiFatal when the progress hook cancels.
    void ReportProgress();
    int AddNode(double x, double y, double clearance, int point);
    // Grid position -> kernel point, while the records are built.
    class GridPointIndex;
    // Builds nodes and edges from the builder diagram (type hidden to keep its header in one file).
    void BuildRecords(const void* diagram, int pointSiteCount, const GridPointIndex& pointAt);
    void SplitEdge(int edge, double x, double y);
    int SplitEdgeAtNode(int edge, int node);
    void LinkAroundNode(int node, std::vector<int>& ends);
    void AddMissingInputNodes();

    std::vector<VPoint> m_inPoints; // world coordinates
    std::vector<InputSegment> m_inSegments;
    int m_last = -1;
    std::vector<VArc> m_inArcs; // world coordinates
    double m_arcTolerance = 0.001;
    double m_gridCellLimit = 0.0;

    std::vector<VPoint> m_points; // kernel coordinates
    std::vector<VSegment> m_segments;
    std::vector<VArc> m_arcs;
    std::vector<VNode> m_nodes;
    std::vector<VEdge> m_edges;
    std::vector<int> m_lonePointIndex; // builder point site -> kernel point
    double m_scale = 1.0;
    gePoint2 m_shift{0.0, 0.0};
    bool m_upToDate = false;
    bool m_apexSplit = false;
    int m_restarts = 0;
    bool m_restartFlag = false;
    bool m_cancelled = false;
    int m_sweepReports = 0;
    TimeLimitHook m_timeLimitHook;
    ProgressHook m_progressHook;
    double m_epsilon = 1e-11;
    mutable bool m_errorFlag = false;
};
