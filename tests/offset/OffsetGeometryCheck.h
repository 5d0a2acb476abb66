#pragma once
// Independent geometry for offset tests: exact distances from a point to an outline's line and arc
// sides (computed here from the spans' ends and bulges, not through the contour's own closest-point
// search), and sampling of a result's spans.
#include "geometry/gePoint2.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace offsettest {

// A side of an outline: a segment, or an arc about a centre from a to b.
struct Side {
    gePoint2 a, b;
    bool arc = false;
    gePoint2 centre;
    double radius = 0.0;
    double sweep = 0.0; // radians, signed: positive anticlockwise
};

inline Side SideOf(const gePoint2& a, const gePoint2& b, double bulge) {
    Side s;
    s.a = a;
    s.b = b;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double chord = std::hypot(dx, dy);
    if (bulge == 0.0 || chord == 0.0)
        return s;
    // The centre lies left of a -> b for an anticlockwise arc, at (1 - bulge^2) / (4 bulge) chords
    // from the chord's mid point.
    const double off = (1.0 - bulge * bulge) / (4.0 * bulge);
    s.arc = true;
    s.centre = gePoint2((a.x + b.x) / 2 - dy * off, (a.y + b.y) / 2 + dx * off);
    s.radius = std::hypot(a.x - s.centre.x, a.y - s.centre.y);
    s.sweep = 4.0 * std::atan(bulge);
    return s;
}

inline double SegmentDistance(const gePoint2& a, const gePoint2& b, const gePoint2& p) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Whether the direction from the centre to p lies within the arc's sweep.
inline bool WithinSweep(const Side& s, const gePoint2& p) {
    const double start = std::atan2(s.a.y - s.centre.y, s.a.x - s.centre.x);
    double angle = std::atan2(p.y - s.centre.y, p.x - s.centre.x) - start;
    const double turn = 2.0 * std::numbers::pi;
    if (s.sweep >= 0.0) {
        angle = std::fmod(std::fmod(angle, turn) + turn, turn);
        return angle <= s.sweep;
    }
    angle = std::fmod(std::fmod(-angle, turn) + turn, turn);
    return angle <= -s.sweep;
}

inline double SideDistance(const Side& s, const gePoint2& p) {
    if (!s.arc)
        return SegmentDistance(s.a, s.b, p);
    const double ends = std::min(std::hypot(p.x - s.a.x, p.y - s.a.y), std::hypot(p.x - s.b.x, p.y - s.b.y));
    if (p.x == s.centre.x && p.y == s.centre.y)
        return s.radius;
    return WithinSweep(s, p)
               ? std::min(ends, std::fabs(std::hypot(p.x - s.centre.x, p.y - s.centre.y) - s.radius))
               : ends;
}

inline void AppendSides(const zdContour& c, std::vector<Side>& sides) {
    c.ForEachSpan([&](const zdSpan& span) {
        const gePoint2 a = span.StartPoint2D(), b = span.EndPoint2D();
        const auto* arc = dynamic_cast<const zdArcSpan*>(&span);
        sides.push_back(SideOf(a, b, arc ? arc->Bulge() : 0.0));
    });
}

inline std::vector<Side> SidesOf(const zdContourGroup& g) {
    std::vector<Side> sides;
    for (const zdContour* c : g.Contours())
        AppendSides(*c, sides);
    return sides;
}

inline double DistanceToSides(const std::vector<Side>& sides, const gePoint2& p) {
    double best = HUGE_VAL;
    for (const Side& s : sides)
        best = std::min(best, SideDistance(s, p));
    return best;
}

// Whether p lies inside the outline by the even-odd rule (inside an outer contour and outside its
// islands); the arcs are walked in pieces of at most 1/16 of their sweep, so p must lie clear of
// the outline by more than their sagitta.
inline bool IsInside(const std::vector<Side>& sides, const gePoint2& p) {
    bool inside = false;
    auto cross = [&](const gePoint2& a, const gePoint2& b) {
        if ((a.y > p.y) != (b.y > p.y) && a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y) > p.x)
            inside = !inside;
    };
    for (const Side& s : sides) {
        if (!s.arc) {
            cross(s.a, s.b);
            continue;
        }
        const double a0 = std::atan2(s.a.y - s.centre.y, s.a.x - s.centre.x);
        gePoint2 prev = s.a;
        for (int i = 1; i <= 16; ++i) {
            const double ang = a0 + s.sweep * i / 16;
            const gePoint2 q = i == 16 ? s.b
                                       : gePoint2(s.centre.x + s.radius * std::cos(ang),
                                                  s.centre.y + s.radius * std::sin(ang));
            cross(prev, q);
            prev = q;
        }
    }
    return inside;
}

// A point of a result with the depth its span carries there.
struct Sample {
    gePoint2 p;
    double z;
};

// Points along every span of g: the ends and `perSpan` - 1 points between, evenly by angle on arcs.
inline std::vector<Sample> SamplesOf(const zdContourGroup& g, int perSpan) {
    std::vector<Sample> out;
    for (const zdContour* c : g.Contours())
        c->ForEachSpan([&](const zdSpan& span) {
            const gePoint3 a3 = span.StartPoint3D(), b3 = span.EndPoint3D();
            const auto* arc = dynamic_cast<const zdArcSpan*>(&span);
            const Side s = SideOf(a3.XY(), b3.XY(), arc ? arc->Bulge() : 0.0);
            for (int i = 0; i <= perSpan; ++i) {
                const double t = double(i) / perSpan;
                const double z = a3.z + t * (b3.z - a3.z);
                if (!s.arc) {
                    out.push_back({gePoint2(s.a.x + t * (s.b.x - s.a.x), s.a.y + t * (s.b.y - s.a.y)), z});
                    continue;
                }
                const double angle = std::atan2(s.a.y - s.centre.y, s.a.x - s.centre.x) + t * s.sweep;
                out.push_back({gePoint2(s.centre.x + s.radius * std::cos(angle),
                                        s.centre.y + s.radius * std::sin(angle)),
                               z});
            }
        });
    return out;
}

// The worst departures of a result's points from `distance` to the outline: how much nearer
// (positive: into the part) and how much further.
struct Departure {
    double nearer = 0.0;
    double further = 0.0;
    gePoint2 worstNear;
};

inline Departure DepartureOf(const std::vector<Side>& outline, const zdContourGroup& result, double distance,
                             int perSpan = 8) {
    Departure d;
    for (const Sample& s : SamplesOf(result, perSpan)) {
        const double r = DistanceToSides(outline, s.p);
        if (distance - r > d.nearer) {
            d.nearer = distance - r;
            d.worstNear = s.p;
        }
        d.further = std::max(d.further, r - distance);
    }
    return d;
}

} // namespace offsettest
