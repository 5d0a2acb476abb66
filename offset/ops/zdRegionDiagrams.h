#pragma once
// The Voronoi diagrams of a prepared contour group, one per independent region: an even-depth
// contour of the containment tree (an outer, or the frame round an outward offset) with the
// contours right inside it (its holes).  The inside of a region is closer to its own contours than
// to any other, since every other contour lies beyond one of them, so each region's offsets come
// from its own diagram; small diagrams are also cheaper than one large one.
//
// Groups with open contours, and both-sides diagrams (bands round open contours), stay one region.
// Regions are ordered by the group position of their outer contour, so the order never depends on
// which diagram is ready first.
//
// Threading: Diagram(i) may run on any thread, concurrently for different i; each diagram owns its
// kernel and reorients only its region's contours.  Everything else runs on the owner's thread.
#include "offset/zdVoronoiDiagram.h"

#include <atomic>
#include <memory>
#include <vector>

class utDiagnosticSink;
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
    };

    // prepared: the group to offset (the source's copy, with any frame), kept and owned.
    zdRegionDiagrams(std::unique_ptr<zdContourGroup> prepared, const Settings& settings);
    ~zdRegionDiagrams();
    zdRegionDiagrams(const zdRegionDiagrams&) = delete;
    zdRegionDiagrams& operator=(const zdRegionDiagrams&) = delete;

    size_t RegionCount() const { return m_regions.size(); }
    // Region i's diagram, built on first need; null when it failed (or was cancelled): a failed
    // diagram is kept, so the owner starts over with a new object.
    zdVoronoiDiagram* Diagram(size_t region);
    // Frees region i's diagram once its offsets are made and nobody keeps it: the next region built
    // on this thread reuses the memory instead of touching fresh pages.
    void Drop(size_t region);
    // Diagrams built so far (dropped ones included).
    int BuiltCount() const { return m_built.load(); }

private:
    std::unique_ptr<zdContourGroup> m_prepared;
    Settings m_settings;
    double m_timeoutSeconds = 0.0; // read on the owner's thread, not on a worker's
    std::vector<std::unique_ptr<zdContourGroup>> m_regions; // non-owning groups into m_prepared
    std::vector<std::unique_ptr<zdVoronoiDiagram>> m_diagrams;
    std::atomic<int> m_built{0};
};
