#pragma once
// The exact outside offset of an outline whose corners all turn by right angles, built by hand so
// that profile property tests can check toolpaths against it independently of the offset code.
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdLineSpan.h"

#include <cmath>
#include <memory>
#include <vector>

// poly: anticlockwise, right-angled corners; r > 0.  The edges moved out by r, an arc about each
// convex corner, the two offset edges meeting at concave ones.
inline std::unique_ptr<zdContour> OutsideOffsetOfOrthogonal(const std::vector<gePoint2>& poly, double r) {
    const size_t n = poly.size();
    auto normal = [&](size_t i) {
        const geVector2 d = poly[(i + 1) % n] - poly[i];
        return geVector2(d.y, -d.x) / std::hypot(d.x, d.y);
    };
    std::vector<gePoint2> entry(n), exit(n);
    std::vector<bool> convex(n);
    for (size_t i = 0; i < n; ++i) {
        const geVector2 a = poly[i] - poly[(i + n - 1) % n];
        const geVector2 b = poly[(i + 1) % n] - poly[i];
        convex[i] = a.x * b.y - a.y * b.x > 0.0;
        const geVector2 np = normal((i + n - 1) % n), nn = normal(i);
        if (convex[i]) {
            entry[i] = poly[i] + r * np;
            exit[i] = poly[i] + r * nn;
        } else {
            entry[i] = exit[i] = poly[i] + r * (np + nn);
        }
    }
    auto c = std::make_unique<zdContour>(0, 0.001);
    for (size_t i = 0; i < n; ++i) {
        if (convex[i])
            c->AppendSpan(std::make_unique<zdArcSpan>(gePoint3(entry[i], 0), gePoint3(exit[i], 0),
                                                      kZdQuarterCircleBulge));
        c->AppendSpan(std::make_unique<zdLineSpan>(gePoint3(exit[i], 0), gePoint3(entry[(i + 1) % n], 0)));
    }
    return c;
}
