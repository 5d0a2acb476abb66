#pragma once
// The two questions the contour asks of a cutter when it turns offset distances into depths,
// answered in the contour's units.  The machining library's cutter in a job's units (mcCutter)
// implements it; geometry never sees the tools or their units.
class zdToolProfile {
public:
    virtual ~zdToolProfile() = default;

    // The height of the cutter's profile at radial distance `radius` from its axis; beyond the
    // cutter's radius its profile limit.
    virtual double DepthAtRadius(double radius) const = 0;
    // The radius of the cutter's flat bottom; 0 for pointed and ball cutters.
    virtual double FlatRadius() const = 0;
};
