#include "offset/zdVoronoiOffsetCurves.h"

#include "offset/zdVoronoiEdgeGeometry.h"
#include "offset/zdVoronoiFatal.h"
#include "offset/zdVoronoiKernel.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// One crossing of the offset with an edge, as seen from one of the edge's sites.
struct Crossing {
    double order = 0.0; // position in the clockwise walk around the site's cell
    int side = 0;       // for a segment site: 1 on its left, -1 on its right
    bool starts = false;
    int edge = -1;
    double x = 0.0;
    double y = 0.0;
};

using SiteKey = std::pair<int, int>; // type, index

} // namespace

void zdVoronoiOffsetCurves::Compute(zdVoronoiKernel& kernel, double distance, bool leftSide) {
    m_curves.clear();
    if (!kernel.IsUpToDate())
        throw zdVoronoiFatal("offsetting without an up-to-date diagram");
    if (!(distance > 0.0) || !std::isfinite(distance))
        return;
    kernel.SplitBisectorsAtApex();

    const std::vector<VNode>& nodes = kernel.Nodes();
    const std::vector<VEdge>& edges = kernel.Edges();
    const std::vector<VPoint>& points = kernel.Points();
    const std::vector<VSegment>& segments = kernel.Segments();

    zdVoronoiEdgeGeometry geometry(kernel);
    // Crossings per site; a crossing starts the element of one site and ends the element of the other.
    std::map<SiteKey, std::vector<Crossing>> cells;
    for (int i : kernel.EdgeList(leftSide, false, false)) {
        const VEdge& e = edges[i];
        const bool nearStart = nodes[e.start].clearance < distance;
        const bool nearEnd = nodes[e.end].clearance < distance;
        if (nearStart == nearEnd)
            continue;
        const gePoint2 at = geometry.PointAt(i, distance);
        if (at.IsInvalid())
            continue;
        // Walking a cell clockwise (the cell on the right) runs along the edge from start to end for the
        // right site and backwards for the left site; leaving the near region starts an element.
        const struct {
            int site;
            zdSiteType type;
            bool starts;
        } views[2] = {{e.right, e.rightType, nearStart}, {e.left, e.leftType, nearEnd}};
        for (const auto& v : views) {
            Crossing c;
            c.starts = v.starts;
            c.edge = i;
            c.x = at.x;
            c.y = at.y;
            if (v.type == zdSiteType::Point) {
                const VPoint& p = points[v.site];
                c.order = -std::atan2(at.y - p.y, at.x - p.x);
            } else if (v.type == zdSiteType::Segment) {
                const VSegment& s = segments[v.site];
                c.side = s.a * at.x + s.b * at.y + s.c > 0.0 ? 1 : -1;
                // Along the segment's direction (b, -a) on its left, against it on its right.
                c.order = c.side * (at.x * s.b - at.y * s.a);
            } else {
                continue;
            }
            cells[{static_cast<int>(v.type), v.site}].push_back(c);
        }
    }

    struct Element {
        zdOffsetElement element;
        int endEdge = -1;
    };
    std::vector<Element> elements;
    std::map<int, int> startingOn; // edge -> element
    for (auto& [key, crossings] : cells) {
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) {
            return a.side != b.side ? a.side < b.side : a.order < b.order;
        });
        const bool ring = key.first == static_cast<int>(zdSiteType::Point);
        const size_t n = crossings.size();
        for (size_t k = 0; k < n; ++k) {
            const Crossing& c = crossings[k];
            if (!c.starts)
                continue;
            size_t next = k + 1;
            if (next == n) {
                if (!ring)
                    continue;
                next = 0;
            }
            const Crossing& d = crossings[next];
            if (d.starts || d.side != c.side || next == k)
                continue;
            Element el;
            el.element = {c.x, c.y, c.edge, key.second, static_cast<zdSiteType>(key.first)};
            el.endEdge = d.edge;
            startingOn[c.edge] = static_cast<int>(elements.size());
            elements.push_back(el);
        }
    }

    // Chain the elements into closed curves; a chain that breaks or runs into another is dropped.
    std::vector<char> used(elements.size(), 0);
    for (size_t first = 0; first < elements.size(); ++first) {
        if (used[first])
            continue;
        Curve curve;
        std::vector<size_t> taken;
        size_t at = first;
        bool closed = false;
        while (true) {
            if (used[at])
                break;
            used[at] = 1;
            taken.push_back(at);
            curve.push_back(elements[at].element);
            auto it = startingOn.find(elements[at].endEdge);
            if (it == startingOn.end())
                break;
            if (static_cast<size_t>(it->second) == first) {
                closed = true;
                break;
            }
            at = static_cast<size_t>(it->second);
        }
        if (closed)
            m_curves.push_back(std::move(curve));
    }
}
