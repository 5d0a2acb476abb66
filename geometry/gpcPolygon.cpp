/*
 * Computes polygon Booleans by rounding double coordinates to an integer grid, running Clipper on
 * them and mapping the result back. gpc_polygon_clip builds one IntegerGrid for both operands,
 * which picks the scale, records the input vertices beside their integer points and later swaps
 * matching result points for the original doubles. The arrays come from the active gpcHeap arena,
 * and a polygon carries that arena's generation, which is checked before its arrays are grown or
 * freed.
 */
#include "geometry/gpcPolygon.h"

#include <clipper.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
// Integer coordinates stay below this on Clipper's fast path (its limit is 2^30 - 1).
constexpr double kFastRange = 1.0e9;
constexpr double kWideRange = kGpcGridWideRange;
// The integer grid is at least this many times finer than the tolerance.
constexpr double kQuantaPerTolerance = 1000.0;

// Returns raw memory in which no constructor has run, so callers must set every element. The count
// is limited because gpcHeap::Malloc takes an int: with 16-byte vertices, at most 134217727 of
// them.
template <class T> T* AllocateArray(int count) {
    if (count <= 0)
        return nullptr;
    if (size_t(count) > size_t(INT_MAX) / sizeof(T))
        throw gpcError("Heap::Malloc - HeapAlloc failed");
    return static_cast<T*>(gpcHeap::Malloc(int(sizeof(T) * size_t(count))));
}

// Generation 0 means the polygon has no arena yet and adopts the active one; a nonzero stamp must
// match, or one polygon would mix arrays of two arenas.
void CheckArena(gpc_polygon* polygon) {
    gpcHeap* active = gpcHeap::Active();
    if (!active)
        throw gpcError("gpcHeap::Malloc - no heap");
    if (polygon->arena && polygon->arena != active->Generation())
        throw gpcError("gpc_add_contour - the polygon belongs to another clipping arena");
    polygon->arena = active->Generation();
}

// The doubles <-> integers map of one clip call.
class IntegerGrid {
public:
    IntegerGrid(const gpc_polygon* a, const gpc_polygon* b) {
        double maxAbs = 0.0;
        double tolerance = 0.0;
        size_t vertexCount = 0;
        for (const gpc_polygon* p : {a, b}) {
            // The finer of the known tolerances wins and 0 is passed over: 0 and 0.01 give 0.01,
            // and so do 0.02 and 0.01.
            if (p->tolerance > 0.0)
                tolerance = tolerance > 0.0 ? std::min(tolerance, p->tolerance) : p->tolerance;
            for (int c = 0; c < p->num_contours; ++c) {
                vertexCount += size_t(std::max(p->contour[c].num_vertices, 0));
                for (int v = 0; v < p->contour[c].num_vertices; ++v) {
                    const gpc_vertex& q = p->contour[c].vertex[v];
                    if (!std::isfinite(q.x) || !std::isfinite(q.y))
                        throw gpcError("gpc_polygon_clip - a vertex is not a finite number");
                    maxAbs = std::max({maxAbs, std::fabs(q.x), std::fabs(q.y)});
                }
            }
        }
        m_inputs.reserve(vertexCount);
        m_scale = gpcGridScale(maxAbs, tolerance);
        // Negated so that a NaN or infinite product is refused as well.
        if (!(maxAbs * m_scale < kWideRange))
            throw gpcError("gpc_polygon_clip - coordinates too large for the clipping tolerance");
        m_tolerance = tolerance;
        if (!(maxAbs * m_scale < kWideRange))
            throw gpcError("gpc_polygon_clip - coordinates too large for the clipping tolerance");
    }

    // Every input vertex, sorted by its integer point, for ToVertex.
    void IndexInputs() {
        std::sort(m_inputs.begin(), m_inputs.end(),
                  [](const Input& a, const Input& b) { return Less(a.point, b.point); });
    }

    // Besides converting, this appends the vertices to m_inputs. Both operands must be converted
    // before IndexInputs sorts, since ToVertex does a binary search and needs the whole list in
    // order.
    ClipperLib::Paths ToPaths(const gpc_polygon* polygon) {
        ClipperLib::Paths paths(size_t(polygon->num_contours));
        for (int c = 0; c < polygon->num_contours; ++c) {
            const gpc_vertex_list& list = polygon->contour[c];
            ClipperLib::Path& path = paths[size_t(c)];
            path.reserve(size_t(list.num_vertices));
            for (int v = 0; v < list.num_vertices; ++v) {
                const gpc_vertex& q = list.vertex[v];
                const ClipperLib::IntPoint ip(ClipperLib::cInt(std::llround(q.x * m_scale)),
                                              ClipperLib::cInt(std::llround(q.y * m_scale)));
                m_inputs.push_back({ip, q});
                path.push_back(ip);
            }
        }
        return paths;
    }

    // A point that matches an input returns that input's doubles unrounded; a new crossing is
    // divided back by the scale. If several inputs rounded to the same point, any one of them may
    // be returned, as the sort does not keep equal entries in order.
    gpc_vertex ToVertex(const ClipperLib::IntPoint& p) const {
        const auto it =
            std::lower_bound(m_inputs.begin(), m_inputs.end(), p,
                             [](const Input& a, const ClipperLib::IntPoint& b) { return Less(a.point, b); });
        if (it != m_inputs.end() && it->point == p)
            return it->vertex;
        return {double(p.X) / m_scale, double(p.Y) / m_scale};
    }

    double Tolerance() const { return m_tolerance; }

private:
    struct Input {
        ClipperLib::IntPoint point;
        gpc_vertex vertex;
    };
    static bool Less(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) {
        return a.X < b.X || (a.X == b.X && a.Y < b.Y);
    }

    double m_scale = 1.0;
    double m_tolerance = 0.0;
    std::vector<Input> m_inputs;
};

} // namespace

// The exponent is rounded down for range and up for tolerance, and the larger wins. For maxAbs
// 1000 the range gives 2^19 = 524288, so coordinates reach 524288000. A tolerance of 0.0001 asks
// for 1000 / 0.0001 = 1e7 steps per unit, rounded up to 2^24; 1000 then becomes 16777216000, which
// needs Clipper's wide path. An extent of 0 counts as 1.
double gpcGridScale(double maxAbs, double tol) {
    if (!(maxAbs > 0.0))
        maxAbs = 1.0;
    int exponent = int(std::floor(std::log2(kFastRange / maxAbs)));
    if (tol > 0.0)
        exponent = std::max(exponent, int(std::ceil(std::log2(kQuantaPerTolerance / tol))));
    return std::ldexp(1.0, exponent);
}

namespace {
ClipperLib::ClipType ClipTypeOf(gpc_op op) {
    switch (op) {
    case GPC_DIFF:
        return ClipperLib::ctDifference;
    case GPC_INT:
        return ClipperLib::ctIntersection;
    case GPC_XOR:
        return ClipperLib::ctXor;
    case GPC_UNION:
        return ClipperLib::ctUnion;
    }
    throw gpcError("gpc_polygon_clip - unknown operation");
}
} // namespace

void gpc_add_contour(gpc_polygon* polygon, const gpc_vertex_list* contour, int hole) {
    if (!polygon || !contour)
        return;
    CheckArena(polygon);
    if (polygon->num_contours == INT_MAX || contour->num_vertices < 0)
        throw gpcError("Heap::Malloc - HeapAlloc failed");
    const int n = polygon->num_contours;
    // All three allocations come before the old arrays are freed, so if one throws the polygon
    // still has its contours.
    int* holes = AllocateArray<int>(n + 1);
    gpc_vertex_list* lists = AllocateArray<gpc_vertex_list>(n + 1);
    gpc_vertex* vertices = AllocateArray<gpc_vertex>(contour->num_vertices);
    for (int i = 0; i < n; ++i) {
        holes[i] = polygon->hole[i];
        // Copies the pointer, not the vertices: the new list takes over the old contours' vertex
        // arrays, which is why the outer arrays alone are freed below.
        lists[i] = polygon->contour[i];
    }
    holes[n] = hole;
    lists[n].num_vertices = contour->num_vertices;
    lists[n].vertex = vertices;
    if (contour->num_vertices > 0)
        std::memcpy(vertices, contour->vertex, sizeof(gpc_vertex) * size_t(contour->num_vertices));
    gpcHeap::Free(polygon->hole);
    gpcHeap::Free(polygon->contour);
    polygon->hole = holes;
    polygon->contour = lists;
    polygon->num_contours = n + 1;
}

void gpc_polygon_clip(gpc_op op, const gpc_polygon* subject, const gpc_polygon* clip, gpc_polygon* result) {
    if (!subject || !clip || !result)
        throw gpcError("gpc_polygon_clip - missing polygon");
    CheckArena(result);
    if (result->num_contours != 0)
        throw gpcError("gpc_polygon_clip - the result polygon is not empty");
    IntegerGrid grid(subject, clip);
    ClipperLib::Paths solution;
    try {
        ClipperLib::Clipper clipper;
        clipper.PreserveCollinear(true);
        clipper.AddPaths(grid.ToPaths(subject), ClipperLib::ptSubject, true);
        clipper.AddPaths(grid.ToPaths(clip), ClipperLib::ptClip, true);
        grid.IndexInputs();
        if (!clipper.Execute(ClipTypeOf(op), solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd))
            throw gpcError("gpc_polygon_clip - the clipper failed");
    } catch (const ClipperLib::clipperException& e) {
        throw gpcError(std::string("gpc_polygon_clip - ") + e.what());
    }
    result->tolerance = grid.Tolerance();
    // The result's arrays are made once: adding contour by contour would copy them every time.
    int kept = 0;
    for (const ClipperLib::Path& path : solution) {
        if (path.size() > size_t(INT_MAX))
            throw gpcError("Heap::Malloc - HeapAlloc failed");
        // This test must match the one in the filling loop, as kept sizes the arrays that loop
        // writes to.
        if (path.size() >= 3)
            ++kept;
    }
    if (kept == 0)
        return;
    result->hole = AllocateArray<int>(kept);
    result->contour = AllocateArray<gpc_vertex_list>(kept);
    for (const ClipperLib::Path& path : solution) {
        if (path.size() < 3)
            continue;
        const int c = result->num_contours;
        gpc_vertex_list& list = result->contour[c];
        list.num_vertices = 0;
        list.vertex = AllocateArray<gpc_vertex>(int(path.size()));
        for (const ClipperLib::IntPoint& p : path)
            list.vertex[list.num_vertices++] = grid.ToVertex(p);
        // Clipper winds outer boundaries so that Orientation is true, and holes the other way.
        result->hole[c] = ClipperLib::Orientation(path) ? 0 : 1;
        // Counted once the contour is complete, so that after a failed allocation gpc_free_polygon
        // walks finished contours alone.
        result->num_contours = c + 1;
    }
}

void gpc_free_polygon(gpc_polygon* polygon) {
    if (!polygon)
        return;
    if (polygon->arena) {
        const gpcHeap* active = gpcHeap::Active();
        if (!active)
            throw gpcError("gpcHeap::Free - no heap");
        if (polygon->arena != active->Generation())
            throw gpcError("gpc_free_polygon - the polygon belongs to another clipping arena");
    }
    // The vertex arrays go first, because their pointers are stored in the contour array.
    for (int c = 0; c < polygon->num_contours; ++c)
        gpcHeap::Free(polygon->contour[c].vertex);
    gpcHeap::Free(polygon->contour);
    gpcHeap::Free(polygon->hole);
    polygon->num_contours = 0;
    polygon->contour = nullptr;
    polygon->hole = nullptr;
    polygon->arena = 0;
}

// Tests beforehand what gpc_free_polygon would throw on, since a unique_ptr's destructor must not
// throw. The record is deleted in every case and so must come from new.
void gpcPolygonDeleter::operator()(gpc_polygon* polygon) const {
    const gpcHeap* active = gpcHeap::Active();
    if (polygon && polygon->arena && active && polygon->arena == active->Generation())
        gpc_free_polygon(polygon);
    delete polygon;
}
