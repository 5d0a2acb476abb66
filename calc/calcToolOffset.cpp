/*
 * Offsets a group of contours by a cutter's radius plus an allowance, in one pass through the
 * group offset. The side becomes the sign of a single distance, and the job context supplies the
 * tolerance and unit flag.
 */
#include "calc/calcToolOffset.h"

#include "geometry/zdContourGroup.h"
#include "machining/mcCutter.h"
#include "offset/ops/zdContourGroupOffsetting.h"

namespace {

// The offset's error bound: the group offset's, in the job's units.
double OffsetTolerance(const utJobContext& job) {
    return job.ByUnits(kZdGroupOffsetToleranceMM, kZdGroupOffsetToleranceInch);
}

} // namespace

calcToolOffsetResult calcOffsetByToolRadius(const mcCutter& cutter, const zdContourGroup& contours,
                                            const calcToolOffsetRequest& request) {
    calcToolOffsetResult result;
    const utJobContext& job = request.job;
    const double reach = cutter.Radius() + request.allowance;
    // Radius 3 with allowance 0.5 gives 3.5 outside and -3.5 inside.
    result.distance = request.side == calcOffsetSide::Outside ? reach : -reach;
    // The negated test also stops a NaN reach. An allowance of -3 on a radius of 3 ends here too,
    // with the distance set but no offsets.
    if (contours.IsEmpty() || !(reach > 0.0))
        return result;
    // The group offset works on a group it may orient; the caller's stays as it is.
    std::unique_ptr<zdContourGroup> work = contours.Clone();
    if (!work || work->IsEmpty())
        return result;
    zdGroupOffsetOptions options;
    options.distance = result.distance;
    options.tolerance = OffsetTolerance(job);
    options.inMM = job.InMM();
    options.keepArcs = request.keepArcs;
    options.progress = request.progress;
    options.timeLimit = request.timeLimit;
    options.diagnostics = request.diagnostics;
    zdGroupOffsetResult offset = zdContourGroupOffsetting(*work).OffsetWithOptions(options);
    // Keeps a failed diagram distinguishable from a shape with nothing left.
    result.diagramFailed = offset.status == zdGroupOffsetStatus::DiagramFailed;
    result.offsets = std::move(offset.contours);
    return result;
}
