/*
 * Finds where on a Voronoi edge the clearance equals r, choosing the formula by the two sites the
 * edge separates. Two points, or a point and a segment it does not end, give two mirrored
 * solutions, and the edge's nodes decide between them. Other pairs are interpolated between the
 * nodes.
 */
#include "offset/zdVoronoiEdgeClearance.h"

#include "offset/zdVoronoiKernel.h"

#include <algorithm>
#include <cmath>

namespace {

// Of two candidates, the one nearer to the chord between the edge's nodes.
gePoint2 NearerToChord(const VNode& a, const VNode& b, const gePoint2& p, const gePoint2& q) {
    auto dist2 = [&](const gePoint2& c) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len2 = dx * dx + dy * dy;
        // With two point sites both candidates lie on the chord's infinite line, so only the clamp
        // to the finite chord tells them apart.
        const double t =
            len2 > 0.0 ? std::clamp(((c.x - a.x) * dx + (c.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
        const double ex = c.x - (a.x + t * dx), ey = c.y - (a.y + t * dy);
        return ex * ex + ey * ey;
    };
    return dist2(p) <= dist2(q) ? p : q;
}

} // namespace

gePoint2 zdVoronoiEdgeClearance::PointAt(const zdVoronoiKernel& kernel, int edge, double r) {
    if (!kernel.InEdgesList(edge))
        return {};
    const VEdge& e = kernel.Edges()[edge];
    const VNode& a = kernel.Nodes()[e.start];
    const VNode& b = kernel.Nodes()[e.end];
    // Positive only when r lies above or below both node clearances; r equal to either one passes.
    if ((a.clearance - r) * (b.clearance - r) > 0.0)
        return {};
    const auto& pts = kernel.Points();
    if (e.leftType == zdSiteType::Point && e.rightType == zdSiteType::Point) {
        const VPoint& p = pts[e.left];
        const VPoint& q = pts[e.right];
        const double dx = q.x - p.x, dy = q.y - p.y;
        const double len = std::hypot(dx, dy);
        if (len == 0.0)
            return {};
        // Right triangle with hypotenuse r: sites 6 apart and r = 5 give h = 4.
        const double h = std::sqrt(std::max(0.0, r * r - len * len / 4.0));
        const gePoint2 m{(p.x + q.x) / 2, (p.y + q.y) / 2};
        const double ux = -dy / len, uy = dx / len;
        return NearerToChord(a, b, {m.x + h * ux, m.y + h * uy}, {m.x - h * ux, m.y - h * uy});
    }
    const bool mixed = e.leftType != e.rightType;
    if (mixed) {
        const int pi = e.leftType == zdSiteType::Point ? e.left : e.right;
        const VSegment& s = kernel.Segments()[e.leftType == zdSiteType::Segment ? e.left : e.right];
        if (pi != s.start && pi != s.end) {
            // Parabola: the circle of radius r around the point meets the segment's line moved by r.
            const VPoint& p = pts[pi];
            const double dp = s.a * p.x + s.b * p.y + s.c;
            const double sign = dp >= 0.0 ? 1.0 : -1.0;
            // For dp = 4 and r = 2.5, h is 1.5 and w is 2; f then lies 2.5 from the line, on the
            // point's side.
            const double h = dp - sign * r;
            const double w = std::sqrt(std::max(0.0, r * r - h * h));
            const gePoint2 f{p.x - h * s.a, p.y - h * s.b};
            return NearerToChord(a, b, {f.x + w * s.b, f.y - w * s.a}, {f.x - w * s.b, f.y + w * s.a});
        }
    }
    // Straight edges whose clearance grows linearly: two segments, or a segment and its own end point.
    const double span = b.clearance - a.clearance;
    // Clearances 2 and 6 with r = 3 give t = 0.25; equal clearances give the start node.
    const double t = span != 0.0 ? std::clamp((r - a.clearance) / span, 0.0, 1.0) : 0.0;
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}
