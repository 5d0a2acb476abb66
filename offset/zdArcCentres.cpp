/*
 * Tests the centre of each kernel arc against every segment site, in kernel units. One pass over
 * the segments gathers both the distance to the nearest one and an even-odd count of crossings. A
 * centre that passes is converted to world coordinates and stored with its clearance divided by
 * the diagram's scale.
 */
#include "offset/zdArcCentres.h"

#include "offset/zdVoronoiDiagram.h"
#include "offset/zdVoronoiKernel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double PointSegmentDistance(const VPoint& p, const VPoint& a, const VPoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = dx * dx + dy * dy;
    // Clamping to 0..1 measures a point beyond either end to that end; a zero-length segment takes
    // t = 0, so the distance is to a.
    const double t =
        length > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

} // namespace

std::vector<zdArcCentre> zdArcCentresInside(const zdVoronoiDiagram& diagram, double tolerance) {
    const zdVoronoiKernel& kernel = diagram.Kernel();
    const std::vector<VPoint>& points = kernel.Points();
    const std::vector<VSegment>& segments = kernel.Segments();
    const double chordSlack = 2.0 * tolerance * diagram.GetScale();
    std::vector<zdArcCentre> centres;
    for (const VArc& arc : kernel.Arcs()) {
        VPoint centre;
        centre.x = arc.x;
        centre.y = arc.y;
        double nearest = std::numeric_limits<double>::max();
        bool inside = false;
        for (const VSegment& segment : segments) {
            const VPoint& a = points[size_t(segment.start)];
            const VPoint& b = points[size_t(segment.end)];
            nearest = std::min(nearest, PointSegmentDistance(centre, a, b));
            // Even-odd ray towards +x: the half-open y tests count a vertex where the outline
            // crosses the ray once and skip horizontal segments, so the division never sees zero.
            if (!segment.twoSided &&
                ((a.y <= centre.y && centre.y < b.y) || (b.y <= centre.y && centre.y < a.y)) &&
                a.x + (b.x - a.x) * (centre.y - a.y) / (b.y - a.y) > centre.x)
                inside = !inside;
        }
        // The arc's chords lie inside it, within the tolerance: nothing else may come nearer.
        if (!inside || nearest < arc.radius - chordSlack)
            continue;
        gePoint2 at(arc.x, arc.y);
        diagram.KernelToWorld(at);
        if (std::none_of(centres.begin(), centres.end(), [&](const zdArcCentre& c) { return c.at == at; }))
            centres.push_back({at, std::min(nearest, arc.radius) / diagram.GetScale()});
    }
    return centres;
}
