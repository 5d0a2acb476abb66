/*
 * Offsets a group of contours by a tool's radius plus an allowance, outside or inside, and returns
 * the new contours with the signed distance. It builds a Voronoi diagram from a copy of the
 * contours and takes the offset from that. The outside case follows the same inward path once a
 * frame is added around the copy, and the frame's own contour is taken out at the end.
 */
#include "forms/calc/calcToolOffset.h"

#include "geometry/geBox2.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourTree.h"
#include "machining/mcTool.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "offset/zdOffsetCreator.h"
#include "offset/zdVoronoiDiagram.h"
#include "util/zdProgress.h"

#include <algorithm>
#include <cmath>

namespace {

using Offsetting = zdContourGroupOffsetting;

// The offset's error bound: the group offset's, in the job's units.
double OffsetTolerance(const utJobContext& job) {
    return job.ByUnits(kZdGroupOffsetToleranceMM, kZdGroupOffsetToleranceInch);
}

// An outward offset is the inward offset of the region between the contours and a frame well
// beyond the reach; the frame's own offset is the largest contour of the result.
void AddFrame(zdContourGroup& group, double reach, double tolerance) {
    const geBox2 box = group.BoundingBox2D();
    // The frame's offset moves in by the reach while the contours' offsets move out by it, so the
    // margin factor must stay above 2 for them not to meet.
    const double grow = Offsetting::kFrameMargin * reach;
    const double x0 = box.min.x - grow, y0 = box.min.y - grow;
    const double x1 = box.max.x + grow, y1 = box.max.y + grow;
    auto frame = std::make_unique<zdContour>(Offsetting::kFrameTag, tolerance);
    frame->AppendPoint(x0, y0);
    frame->LineTo(x1, y0);
    frame->LineTo(x1, y1);
    frame->LineTo(x0, y1);
    frame->LineTo(x0, y0);
    group.AddHead(std::move(frame));
}

} // namespace

calcToolOffsetResult calcOffsetByToolRadius(const mcTool& tool, const zdContourGroup& contours,
                                            const calcToolOffsetRequest& request) {
    calcToolOffsetResult result;
    const utJobContext& job = request.job;
    // A radius of 3 and an allowance of 0.5 give a distance of 3.5 outside and -3.5 inside. An
    // allowance of -3 makes the reach 0, and the result then carries the distance but no offsets.
    const double reach = double(tool.GetRadius(job.InMM())) + request.allowance;
    result.distance = request.side == calcOffsetSide::Outside ? reach : -reach;
    if (contours.IsEmpty() || !(reach > 0.0))
        return result;
    // The frame goes into this copy, so the caller's contours stay unchanged. The diagram is given
    // a bare pointer to the copy, which must therefore be declared first to outlive it.
    std::unique_ptr<zdContourGroup> work = contours.Clone();
    if (!work || work->IsEmpty())
        return result;
    const double tolerance = OffsetTolerance(job);
    const bool outward = result.distance > 0.0;
    if (outward) {
        if (work->BoundingBox2D().IsInvalid())
            return result;
        AddFrame(*work, reach, contours.GetHead()->Tolerance());
    }
    zdVoronoiDiagram diagram(work.get(), {.job = job,
                                          .orient = true,
                                          .keepArcs = request.keepArcs,
                                          .filterAfterCompute = true,
                                          .leftSide = true,
                                          .bothSides = false,
                                          .progress = request.progress,
                                          .timeLimit = request.timeLimit,
                                          .diagnostics = request.diagnostics});
    if (diagram.IsFailed()) {
        result.diagramFailed = true;
        return result;
    }
    zdOffsetCreator creator(job.InMM(), tolerance);
    // The reach is passed as a positive number for both sides, because the frame has already
    // turned the outside case into an inward one.
    std::unique_ptr<zdContourGroup> offsets = creator.CreateOffset(reach, false, &diagram);
    if (offsets && outward && !offsets->IsEmpty()) {
        Offsetting::RemoveLargestContour(*offsets);
        if (!offsets->IsEmpty())
            zdContourTree(offsets.get(), false, true, true, tolerance, request.progress);
    }
    if (!offsets || offsets->IsEmpty())
        return result;
    offsets->SetZHeight(0.0);
    result.offsets = std::move(offsets);
    return result;
}
