#pragma once
// The two questions the contour asks of a cutter when it turns offset distances into depths.
// The cutter classes of the machining library implement it; geometry never sees them.
class zdToolProfile {
public:
    virtual ~zdToolProfile() = default;

    // The height of the cutter's profile at radial distance `radius` from its axis, in the asked
    // units (millimetres when inMM, else inches); beyond the cutter's radius its profile limit.
    virtual float GetDepthAtRadius(float radius, bool inMM) const = 0;
    // The radius of the cutter's flat bottom in the asked units; 0 for pointed and ball cutters.
    virtual float GetFlatRadius(bool inMM) const = 0;
};
