#pragma once
// Told by a cutter which parts of a height grid it has just lowered (grid units).  The
// simulation's progress monitor gathers them into the region it redraws.
struct mcCutPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

class mcCutListener {
public:
    virtual ~mcCutListener() = default;
    // The tool cut with horizontal radius `radius` at `position`; false asks to stop.
    virtual bool OnCut(const mcCutPoint& position, float radius) = 0;
    // The tool cut along the straight move `from` -> `to` with half-width `radius`.
    virtual bool OnCutSegment(const mcCutPoint& from, const mcCutPoint& to, float radius) = 0;
};
