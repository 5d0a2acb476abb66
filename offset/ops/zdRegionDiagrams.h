#pragma once
// The Voronoi diagrams of a prepared contour group, one per independent region: an even-depth
// contour of the containment tree (an outer, or the frame round an outward offset) with the
// contours right inside it (its holes).  The inside of a region is closer to its own contours than
// to any other, since every other contour lies beyond one of them, so each region's offsets come
// from its own diagram; small diagrams are also cheaper than one large one.
//
// Groups with open contours, and both-sides diagrams (bands), have no such regions; given the
// offset's reach they split into clusters instead: contours whose boxes, grown by the reach and the
// feed tolerance, overlap (transitively) share a cluster.  Contours of different clusters lie more
// than twice the reach apart, so no point within the reach of one is within the reach of another
// and each cluster's offsets come from its own diagram.  A contour inside a closed one lies inside
// its box, so nested contours always share a cluster.  With a frame (outward offsets), each cluster
// gets its own frame round its box; the frame is the cluster's first contour.  One-sided offsets
// without a frame have nothing round an open contour outside every closed one (that is the
// outside), so clusters without a closed contour join the first one with a closed contour.
//
// The region of a frame round an outward offset holds every outer contour of the group: one large
// diagram of them all.  Given the offset's reach, that region splits into clusters too, each outer
// cluster inside its own frame (smaller diagrams, and more places between them where Cancel is
// looked at); the holes' regions stay as they are.
//
// Regions and clusters are ordered by the group position of their first contour (a frame's region
// split into clusters keeps its place, first, with its clusters in that order), so the order never
// depends on which diagram is ready first.
//
// Cost of the clustering: a sweep over the boxes' x-ranges with a union-find, O(n log n) plus the
// pairs of boxes whose x-ranges overlap.
//
// Threading: Diagram(i) may run on any thread, concurrently for different i; each diagram owns its
// kernel and reorients only its region's contours.  Everything else runs on the owner's thread.
#include "geometry/geBox2.h"
#include "offset/zdVoronoiDiagram.h"

#include <atomic>
#include <memory>
#include <vector>

class utDiagnosticSink;
class zdContour;
class zdContourGroup;
class zdVoronoiDiagram;

class zdRegionDiagrams {
public:
    struct Settings {
        bool inMM = true;       // the units of the group's coordinates
        bool keepArcs = true;   // feed plain arcs as arcs
        bool bothSides = false; // list both sides of every contour (no split)
        bool split = true;      // one diagram per region, else one for the whole group
        // Where the diagrams report (from the threads they are built on); null: the default sink,
        // which hands messages from worker threads to the GUI thread.  Not owned.
        utDiagnosticSink* diagnostics = nullptr;
        // Seconds 0 or less: the program's setting, read on the owner's thread.
        zdVoronoiDiagram::TimeLimit timeLimit{};
        // Document units: how far the offsets reach from their contours (distance, passes and
        // tolerance), for the clusters; 0 or not finite: such groups stay whole.
        double reach = 0.0;
        // Document units, above 0: a frame this far round each cluster (outward offsets), tagged
        // frameTag.  Regions of closed groups take their frame from the prepared group instead (its
        // head), and its clusters of outers one each of this size.
        double frameGrow = 0.0;
        int frameTag = 0;
    };

    // prepared: the group to offset (the source's copy, with any frame), kept and owned.
    zdRegionDiagrams(std::unique_ptr<zdContourGroup> prepared, const Settings& settings);
    ~zdRegionDiagrams();
    zdRegionDiagrams(const zdRegionDiagrams&) = delete;
    zdRegionDiagrams& operator=(const zdRegionDiagrams&) = delete;

    // Whether a group with these settings splits into clusters (not regions); the frame then comes
    // from Settings::frameGrow, one per cluster.
    static bool SplitsIntoClusters(const zdContourGroup& group, const Settings& settings);

    size_t RegionCount() const { return m_regions.size(); }
    // Region i's contours, a frame first when HasFrame(i).
    const zdContourGroup& Region(size_t region) const { return *m_regions[region]; }
    // Whether region i's first contour is a frame (its own or the prepared group's): the
    // frame's offsets are the largest rings of the region's offsets.
    bool HasFrame(size_t region) const { return m_framed[region] != 0; }
    // Region i's diagram, built on first need; null when it failed (or was cancelled): a failed
    // diagram is kept, so the owner starts over with a new object.
    zdVoronoiDiagram* Diagram(size_t region);
    // Frees region i's diagram once its offsets are made and nobody keeps it: the next region built
    // on this thread reuses the memory instead of touching fresh pages.
    void Drop(size_t region);
    // Diagrams built so far (dropped ones included).
    int BuiltCount() const { return m_built.load(); }

private:
    bool HasFiniteReach() const;
    // How far the clusters' boxes grow: the reach and the kernel's feed tolerance.
    double ClusterGrow() const;
    // Puts a frame Settings::frameGrow round box at the cluster's head.
    void AddFrame(zdContourGroup& cluster, geBox2 box, double tolerance);
    void SplitIntoClusters();
    void SplitTheFramesRegion();

    std::unique_ptr<zdContourGroup> m_prepared;
    Settings m_settings;
    double m_timeoutSeconds = 0.0;                          // read on the owner's thread, not on a worker's
    std::vector<std::unique_ptr<zdContourGroup>> m_regions; // non-owning groups into m_prepared, m_frames
    std::vector<std::unique_ptr<zdContour>> m_frames;       // one per cluster, with Settings::frameGrow
    std::vector<char> m_framed;                             // by region: HasFrame
    std::vector<std::unique_ptr<zdVoronoiDiagram>> m_diagrams;
    std::atomic<int> m_built{0};
};
