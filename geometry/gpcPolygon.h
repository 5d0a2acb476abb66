#pragma once
// The polygon structure of the clipping layer and its three operations, under the names and
// codes the clipping code has always used.  Polygons hold doubles and live in the active
// clipping arena (gpcHeap); the Booleans themselves are computed by Clipper on integer
// coordinates:
//
// - fill rule even-odd for both operands (orientation is ignored, as it always was);
// - one integer scale per call, a power of two, as fine as the operands' extent allows on
//   Clipper's fast path (|coordinate| below 1e9 units) but never coarser than a thousandth of the
//   operands' tolerance (larger coordinates then take Clipper's slower wide path);
// - collinear vertices are kept, and every result vertex that is an input vertex comes back with
//   the input's exact coordinates, so that facets of arcs and Beziers can be recognised and put
//   back after the Boolean;
// - results are closed contours of three or more vertices, outer boundaries and holes alike, in
//   Clipper's order and orientation; the hole flags are filled in but callers ignore them.
//
// Cost: Clipper's sweep, about O((n + k) log n) for n vertices and k crossings.
#include "geometry/gpcHeap.h"

#include <cstdint>
#include <memory>

struct gpc_vertex {
    double x;
    double y;
};

struct gpc_vertex_list {
    int num_vertices = 0;
    gpc_vertex* vertex = nullptr;
};

struct gpc_polygon {
    int num_contours = 0;
    int* hole = nullptr;
    gpc_vertex_list* contour = nullptr;
    // The generation of the arena the arrays were taken from (0 while there are none) and the
    // tolerance the contours were facetted at (0: unknown); both ours, not the clipper's.
    uint64_t arena = 0;
    double tolerance = 0.0;
};

// The clipper's operation codes.
enum gpc_op { GPC_DIFF = 0, GPC_INT = 1, GPC_XOR = 2, GPC_UNION = 3 };

// Appends a copy of the vertex list as a contour.  Throws gpcError outside an arena.
void gpc_add_contour(gpc_polygon* polygon, const gpc_vertex_list* contour, int hole);
// result (expected empty) = subject op clip.  Throws gpcError outside an arena, for non-finite
// coordinates, for coordinates too large for the tolerance, and when the clipper fails.
void gpc_polygon_clip(gpc_op op, const gpc_polygon* subject, const gpc_polygon* clip, gpc_polygon* result);
// Frees the contours and arrays (from the polygon's own arena, which must be the active one).
void gpc_free_polygon(gpc_polygon* polygon);

// The integer scale gpc_polygon_clip uses for operands whose largest |coordinate| is maxAbs and
// whose finest tolerance is tol (0: none); results off the inputs' vertices lie within half its
// inverse of the exact crossing.
double gpcGridScale(double maxAbs, double tol);
// Integer coordinates stay below this on Clipper's wide path (its limit is 2^62 - 1): operands
// whose largest |coordinate| times the scale reaches it are refused.
inline constexpr double kGpcGridWideRange = 4.0e18;

// Owns a polygon record; its arrays are freed only while the arena they came from is still the
// active one (once an arena ends its memory is gone with it).
struct gpcPolygonDeleter {
    void operator()(gpc_polygon* polygon) const;
};
using gpcPolygonPtr = std::unique_ptr<gpc_polygon, gpcPolygonDeleter>;
