#pragma once
// Shapes and region checks shared by the clipping, span-restoring and raster-fill tests.
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

#include <functional>
#include <initializer_list>
#include <memory>

// A closed anticlockwise rectangle of lines at z 0.
inline std::unique_ptr<zdContour> RectContour(double x0, double y0, double x1, double y1, double tol = 0.01) {
    auto c = std::make_unique<zdContour>(-1, tol);
    c->AppendPoint(x0, y0, 0.0);
    c->LineTo(x1, y0);
    c->LineTo(x1, y1);
    c->LineTo(x0, y1);
    c->LineTo(x0, y0);
    return c;
}

// An owning group of the given contours.
inline std::unique_ptr<zdContourGroup> GroupOf(std::initializer_list<zdContour*> contours) {
    auto g = std::make_unique<zdContourGroup>(true);
    for (zdContour* c : contours)
        g->AddTail(c);
    return g;
}

inline std::unique_ptr<zdContourGroup> RectGroup(double x0, double y0, double x1, double y1) {
    return GroupOf({RectContour(x0, y0, x1, y1).release()});
}

// Even-odd membership of a point in the region of a group's closed contours.
inline bool InsideRegion(const zdContourGroup* group, const gePoint2& p) {
    if (!group)
        return false;
    bool inside = false;
    for (const zdContour* c : group->Contours())
        if (c->IsClosed() && c->IsPointInside(p))
            inside = !inside;
    return inside;
}

// Counts the grid points (step apart, offset by half a step so that no point lies on a whole or
// half coordinate) over the box where the group's membership differs from `expected`.
inline int RegionMismatches(const zdContourGroup* group, const std::function<bool(const gePoint2&)>& expected,
                            double x0, double y0, double x1, double y1, double step) {
    int mismatches = 0;
    for (double x = x0 + step * 0.37; x < x1; x += step)
        for (double y = y0 + step * 0.41; y < y1; y += step)
            if (InsideRegion(group, gePoint2(x, y)) != expected(gePoint2(x, y)))
                ++mismatches;
    return mismatches;
}

inline bool InRect(const gePoint2& p, double x0, double y0, double x1, double y1) {
    return p.x > x0 && p.x < x1 && p.y > y0 && p.y < y1;
}
