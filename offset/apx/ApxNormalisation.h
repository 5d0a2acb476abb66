#pragma once
// The map between world coordinates and the library's normalised ones:
// library = (world - shift) * scale, world = library / scale + shift.
#include "offset/apx/Vec2.h"

#include <optional>

namespace apx {

class ApxNormalisation {
public:
    // Fits the box [lo, hi] into the unit square by its longer side. A box with no extent at all
    // (every point coincident) or with a non-finite corner has no normalisation: nullopt.
    static std::optional<ApxNormalisation> fromBounds(const Vec2& lo, const Vec2& hi);

    double scale() const { return m_scale; }
    const Vec2& shift() const { return m_shift; }

    Vec2 toLibrary(const Vec2& world) const { return (world - m_shift) * m_scale; }
    Vec2 toWorld(const Vec2& library) const { return library / m_scale + m_shift; }
    double lengthToLibrary(double world) const { return world * m_scale; }
    double lengthToWorld(double library) const { return library / m_scale; }

private:
    ApxNormalisation(double scale, const Vec2& shift) : m_scale(scale), m_shift(shift) {}

    double m_scale = 1.0;
    Vec2 m_shift;
};

} // namespace apx
