#include "calc/calcCopyAlong.h"

#include "geometry/zdContour.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kWalkToleranceFactor = 10.0;
constexpr double kDegreesPerRadian = 57.29577951308232;

// The path as facets with the length run up to each point.
struct FacetWalk {
    std::vector<gePoint2> points;
    std::vector<double> reach;

    explicit FacetWalk(const zdContour& path) {
        path.GetPolygon(points, kWalkToleranceFactor * path.Tolerance());
        reach.reserve(points.size());
        double run = 0.0;
        for (size_t i = 0; i < points.size(); ++i) {
            if (i > 0)
                run += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
            reach.push_back(run);
        }
    }
    double Length() const { return reach.empty() ? 0.0 : reach.back(); }

    // The point at that distance (clamped to the ends) and the direction of its facet.
    void At(double distance, gePoint2& point, geVector2& direction) const {
        const auto after = std::upper_bound(reach.begin(), reach.end(), distance);
        size_t i = after == reach.begin() ? 1 : size_t(after - reach.begin());
        i = std::clamp<size_t>(i, 1, points.size() - 1);
        const gePoint2 &a = points[i - 1], &b = points[i];
        const double span = reach[i] - reach[i - 1];
        const double share = span > 0.0 ? std::clamp((distance - reach[i - 1]) / span, 0.0, 1.0) : 0.0;
        point = gePoint2(a.x + share * (b.x - a.x), a.y + share * (b.y - a.y));
        direction = geVector2(b.x - a.x, b.y - a.y);
    }
};
} // namespace

std::vector<double> calcCopyAlongPositions(double length, bool closed, const calcCopyAlongSpacing& s) {
    std::vector<double> positions;
    if (!(length >= 0.0))
        return positions;
    int count = 0;
    double step = 0.0;
    if (s.useDistance) {
        if (!(s.distance > 0.0))
            return positions;
        int whole = int(std::floor(length / s.distance));
        step = s.distance;
        if (s.evenSpacing) {
            if (length - whole * s.distance > s.distance / 2.0)
                ++whole;
            if (whole > 0)
                step = length / whole;
        }
        count = whole + 1;
        if (closed && count > 1)
            --count; // the last would fall on the first
    } else {
        count = std::max(1, s.copies);
        if (count > 1)
            step = closed ? length / count : length / (count - 1);
    }
    positions.reserve(size_t(count));
    // The walk stops at the end of the path.
    for (int i = 0; i < count; ++i)
        positions.push_back(std::min(i * step, length));
    return positions;
}

std::vector<geMatrix3> calcCopyAlongPlacements(const zdContour& path, const gePoint2& reference,
                                               const calcCopyAlongSpacing& spacing, bool align) {
    std::vector<geMatrix3> placements;
    if (path.IsEmpty())
        return placements;
    const FacetWalk walk(path);
    if (walk.points.size() < 2)
        return placements;
    for (double distance : calcCopyAlongPositions(walk.Length(), path.IsClosed(), spacing)) {
        gePoint2 at;
        geVector2 direction;
        walk.At(distance, at, direction);
        geMatrix3 placement = TranslationMatrix2D(geVector2(at.x - reference.x, at.y - reference.y));
        if (align) {
            // Turned about the reference point so the copy's +Y runs along the path.
            const double degrees = std::atan2(direction.y, direction.x) * kDegreesPerRadian - 90.0;
            placement = placement * RotationMatrix2D(reference, degrees);
        }
        placements.push_back(placement);
    }
    return placements;
}
