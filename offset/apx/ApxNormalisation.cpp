#include "offset/apx/ApxNormalisation.h"

#include <algorithm>

namespace apx {

std::optional<ApxNormalisation> ApxNormalisation::fromBounds(const Vec2& lo, const Vec2& hi) {
    const double w = hi.x - lo.x;
    const double h = hi.y - lo.y;
    if (!std::isfinite(lo.x) || !std::isfinite(lo.y) || !std::isfinite(w) || !std::isfinite(h))
        return std::nullopt;
    // min(1/h, 1/w) with a zero side dropped, so a flat input scales by its one extent.
    const double extent = std::max(w, h);
    if (!(extent > 0.0))
        return std::nullopt;
    const double scale = 1.0 / extent;
    if (!std::isfinite(scale))
        return std::nullopt;
    return ApxNormalisation(scale, lo);
}

} // namespace apx
