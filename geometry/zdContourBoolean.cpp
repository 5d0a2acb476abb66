/*
 * Runs a region Boolean as a pipeline: both groups are flattened to point polygons, the clipper
 * combines them, and the outcome is rebuilt line by line as contours. ContourGroupBooleanOp drives
 * the whole path, while PolygonBooleanOp enters it at the clipping step for polygons already
 * converted. Failure at any stage comes back as null, which callers cannot tell apart from an
 * empty result.
 */
#include "geometry/zdContourBoolean.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

#include <climits>
#include <vector>

namespace {
bool OperationOf(int kind, gpc_op& op) {
    switch (kind) {
    case kZdBooleanUnion:
        op = GPC_UNION;
        return true;
    case kZdBooleanDifference:
        op = GPC_DIFF;
        return true;
    case kZdBooleanIntersection:
        op = GPC_INT;
        return true;
    case kZdBooleanExclusiveOr:
        op = GPC_XOR;
        return true;
    default:
        return false;
    }
}
} // namespace

gpcPolygonPtr ContourGroupToGpcPolygon(const zdContourGroup* group, double tol) {
    if (!group || group->IsEmpty())
        return nullptr;
    gpcPolygonPtr polygon(new gpc_polygon);
    polygon->tolerance = tol;
    std::vector<gePoint2> points;
    std::vector<gpc_vertex> vertices;
    long groupPoints = 0;
    for (const zdContour* contour : group->Contours()) {
        // Open contours bound no region, so they are skipped and do not count towards the point
        // limit.
        if (contour->IsOpen())
            continue;
        const int count = contour->GetPolygon(points, tol);
        if (count == 0)
            continue;
        groupPoints += count;
        // The limit applies to the running total of the group, not to one contour; a total exactly
        // at the limit still passes.
        if (groupPoints > kZdContourGroupMaxWalkPoints)
            return nullptr;
        vertices.resize(size_t(count));
        for (int i = 0; i < count; ++i)
            vertices[size_t(i)] = {points[size_t(i)].x, points[size_t(i)].y};
        // The list borrows the buffer that the next contour overwrites, so it is valid for this
        // call only. Hole flag 0 is passed for inner contours too, as nesting is not worked out
        // here.
        const gpc_vertex_list list{count, vertices.data()};
        gpc_add_contour(polygon.get(), &list, 0);
    }
    return polygon;
}

std::unique_ptr<zdContourGroup> GpcPolygonToContourGroup(const gpc_polygon& polygon, double tol) {
    auto group = std::make_unique<zdContourGroup>(true);
    for (int c = 0; c < polygon.num_contours; ++c) {
        const gpc_vertex_list& list = polygon.contour[c];
        auto contour = std::make_unique<zdContour>(-1, tol);
        if (list.num_vertices > 0) {
            const gePoint3 first(list.vertex[0].x, list.vertex[0].y, 0.0);
            gePoint3 from = first;
            for (int v = 1; v <= list.num_vertices; ++v) {
                const gePoint3 to =
                    v < list.num_vertices ? gePoint3(list.vertex[v].x, list.vertex[v].y, 0.0) : first;
                // One refused line discards the whole result, not just its contour.
                if (!contour->AddLine(from, to, zdSpanType::NormalLine))
                    return nullptr;
                from = to;
            }
        }
        if (!contour->IsEmpty())
            group->AddTail(std::move(contour));
    }
    if (group->IsEmpty())
        return nullptr;
    return group;
}

std::unique_ptr<zdContourGroup> PolygonBooleanOp(const gpc_polygon& subject, const gpc_polygon& clip,
                                                 int kind, double tol) {
    gpc_op op;
    if (!OperationOf(kind, op))
        return nullptr;
    gpcPolygonPtr result(new gpc_polygon);
    gpc_polygon_clip(op, &subject, &clip, result.get());
    if (result->num_contours == 0)
        return nullptr;
    return GpcPolygonToContourGroup(*result, tol);
}

std::unique_ptr<zdContourGroup> ContourGroupBooleanOp(const zdContourGroup* subject,
                                                      const zdContourGroup* clip, int kind, double tol) {
    gpc_op op;
    // Written as a negation so that a NaN tolerance is refused too. The kind is checked here,
    // before the costly flattening; PolygonBooleanOp maps it again for its own use.
    if (!subject || subject->IsEmpty() || !clip || clip->IsEmpty() || !(tol > 0.0) || !OperationOf(kind, op))
        return nullptr;
    const gpcPolygonPtr subjectPolygon = ContourGroupToGpcPolygon(subject, tol);
    const gpcPolygonPtr clipPolygon = ContourGroupToGpcPolygon(clip, tol);
    // A group of open contours alone gives a polygon without contours, not null, and so still
    // reaches the clipper.
    if (!subjectPolygon || !clipPolygon)
        return nullptr;
    return PolygonBooleanOp(*subjectPolygon, *clipPolygon, kind, tol);
}
