/*
 * Holds one prepared result, either diagrams or a polygon offset, under a single key: storing one
 * kind drops the other, and a lookup with a different key returns null.
 */
#include "offset/ops/zdGroupOffsetSession.h"

#include "offset/ops/zdPolygonGroupOffset.h"
#include "offset/ops/zdRegionDiagrams.h"

bool zdGroupOffsetSession::Key::operator==(const Key& o) const {
    // Doubles are compared exactly, so the slightest change in reach is a miss.
    return source == o.source && contours == o.contours && box.min == o.box.min && box.max == o.box.max &&
           inMM == o.inMM && keepArcs == o.keepArcs && bothSides == o.bothSides && frameGrow == o.frameGrow &&
           reach == o.reach && split == o.split;
}

zdGroupOffsetSession::zdGroupOffsetSession() = default;
// Defined here because the unique_ptr members need complete types to delete.
zdGroupOffsetSession::~zdGroupOffsetSession() = default;

void zdGroupOffsetSession::Clear() {
    // Must precede the reset, which loses the live count: 3 before plus 2 live gives 5, and
    // DiagramsBuilt() stays at 5.
    m_builtBefore += CurrentBuilt();
    m_diagrams.reset();
    m_polygons.reset();
    m_key = Key{};
}

zdRegionDiagrams* zdGroupOffsetSession::Find(const Key& key) const {
    return m_diagrams && key == m_key ? m_diagrams.get() : nullptr;
}

zdRegionDiagrams& zdGroupOffsetSession::Keep(const Key& key, std::unique_ptr<zdRegionDiagrams> diagrams) {
    Clear();
    m_key = key;
    m_diagrams = std::move(diagrams);
    return *m_diagrams;
}

int zdGroupOffsetSession::CurrentBuilt() const {
    return m_diagrams ? m_diagrams->BuiltCount() : 0;
}

zdPolygonGroupOffset* zdGroupOffsetSession::FindPolygons(const Key& key, double tolerance) const {
    return m_polygons && key == m_key && m_polygons->Tolerance() == tolerance ? m_polygons.get() : nullptr;
}

zdPolygonGroupOffset& zdGroupOffsetSession::KeepPolygons(const Key& key,
                                                         std::unique_ptr<zdPolygonGroupOffset> polygons) {
    // Clear() also resets m_key, so the new key is set after it.
    Clear();
    m_key = key;
    m_polygons = std::move(polygons);
    ++m_polygonsPrepared;
    return *m_polygons;
}
