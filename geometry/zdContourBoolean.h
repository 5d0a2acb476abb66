#pragma once
// Booleans of regions bounded by contour groups: the groups are flattened into polygons at a
// tolerance, clipped (gpcPolygon.h) and turned back into contours of straight lines.  Everything
// here runs inside a clipping arena (gpcHeap.h); outside one the conversions and Booleans throw
// gpcError("gpcHeap::Malloc - no heap").
//
// Regions are even-odd: only closed contours count, orientation does not, and a contour inside
// another is a hole.  Results are closed polygons of NormalLine spans at z 0 (tag -1, the given
// tolerance), outer boundaries and holes alike, in the clipper's order and orientation; callers
// that need outer boundaries anticlockwise build a containment tree, and callers that want their
// arcs and Beziers back run zdSpanEndIndex::RestoreSpans over the result.  The union of many
// groups is faster through zdContourGroupUnioner, which keeps the whole tree on integer paths.
#include "geometry/gpcPolygon.h"

#include <memory>

class zdContourGroup;

// Kinds of ContourGroupBooleanOp.
enum zdBooleanKind : int {
    kZdBooleanUnion = 0,
    kZdBooleanDifference = 1, // subject minus clip
    kZdBooleanIntersection = 2,
    kZdBooleanExclusiveOr = 3,
};

// Null for a null or empty group; a polygon of no contours when the group holds no closed one.
// Null also when the group's closed contours take more than kZdContourGroupMaxWalkPoints points.
gpcPolygonPtr ContourGroupToGpcPolygon(const zdContourGroup* group, double tol);
// An owning group of one closed contour per polygon contour; null when nothing results.
std::unique_ptr<zdContourGroup> GpcPolygonToContourGroup(const gpc_polygon& polygon, double tol);
// Null for a null or empty group, tol <= 0, a kind outside 0..3 or an empty result.
std::unique_ptr<zdContourGroup> ContourGroupBooleanOp(const zdContourGroup* subject,
                                                      const zdContourGroup* clip, int kind, double tol);
// The Boolean of two polygons already converted; null for a kind outside 0..3 or an empty result.
std::unique_ptr<zdContourGroup> PolygonBooleanOp(const gpc_polygon& subject, const gpc_polygon& clip,
                                                 int kind, double tol);
