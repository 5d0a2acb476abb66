#pragma once
// Keeps a contour group's Voronoi diagrams between offset calls: several offsets of the same group
// (passes, rings, a form's recalculations) build the diagrams once.  Pass one in
// zdGroupOffsetOptions::session; a call reuses the kept diagrams when the group (the same object
// with the same contour count and box) and the settings that shape the diagrams (units, arcs, both
// sides, the frame round an outward offset, the reach the clusters allow for) are the same as last
// time, and builds new ones otherwise.  Inward offsets of closed contours share one set of diagrams
// whatever their distance; outward ones only at the same reach, since the frame round the group
// grows with it, and so do bands and groups with open contours, whose clusters depend on it.
//
// Plain offsets of closed contours keep the group's polygon offset instead (zdPolygonGroupOffset:
// the facetted region on Clipper's grid), for the same group and tolerance whatever the distance.
//
// The session cannot see edits inside the group's contours: call Clear() after changing the group.
// One session serves one call at a time.
#include "geometry/geBox2.h"

#include <memory>

class zdContourGroup;
class zdPolygonGroupOffset;
class zdRegionDiagrams;

class zdGroupOffsetSession {
public:
    // What the kept diagrams were built from.
    struct Key {
        const zdContourGroup* source = nullptr;
        int contours = 0;
        geBox2 box;
        bool inMM = true;
        bool keepArcs = true;
        bool bothSides = false;
        double frameGrow = 0.0; // document units round the group; 0: no frame
        double reach = 0.0;     // document units the clusters allow for; 0: not clustered
        bool split = true;      // one diagram per region or cluster, else one for the group
        bool operator==(const Key& other) const;
    };

    zdGroupOffsetSession();
    ~zdGroupOffsetSession();
    zdGroupOffsetSession(const zdGroupOffsetSession&) = delete;
    zdGroupOffsetSession& operator=(const zdGroupOffsetSession&) = delete;

    // Drops the kept diagrams and polygon offset.
    void Clear();
    // Diagrams this session has built, over all calls (a reused diagram counts once).
    int DiagramsBuilt() const { return m_builtBefore + CurrentBuilt(); }

    // The kept diagrams for key, or null.
    zdRegionDiagrams* Find(const Key& key) const;
    // Keeps diagrams for key (replacing any kept ones) and returns them.
    zdRegionDiagrams& Keep(const Key& key, std::unique_ptr<zdRegionDiagrams> diagrams);

    // The kept polygon offset for key (its tolerance in document units), or null.
    zdPolygonGroupOffset* FindPolygons(const Key& key, double tolerance) const;
    // Keeps a polygon offset for key (replacing anything kept) and returns it.
    zdPolygonGroupOffset& KeepPolygons(const Key& key, std::unique_ptr<zdPolygonGroupOffset> polygons);
    // Polygon offsets this session has prepared, over all calls.
    int PolygonsPrepared() const { return m_polygonsPrepared; }

private:
    int CurrentBuilt() const;

    Key m_key;
    std::unique_ptr<zdRegionDiagrams> m_diagrams;
    std::unique_ptr<zdPolygonGroupOffset> m_polygons;
    int m_builtBefore = 0;
    int m_polygonsPrepared = 0;
};
