/*
 * Offsets a group by a signed distance built from the request's size and side, then squares the
 * corners if asked. An empty source or result gives null.
 */
#include "calc/calcOffsetVectors.h"

#include "geometry/zdContourGroup.h"
#include "offset/ops/zdContourGroupOffsetting.h"

#include <cmath>

std::unique_ptr<zdContourGroup> calcOffsetVectors(zdContourGroup& source,
                                                  const calcOffsetVectorsRequest& request) {
    // A size of -2 acts as 2, so only outwards picks the side; zero and NaN fail the test below.
    const double distance = std::fabs(request.distance);
    if (!(distance > 0.0) || source.IsEmpty())
        return nullptr;
    zdGroupOffsetOptions options;
    options.distance = request.outwards ? distance : -distance;
    options.inMM = request.inMM;
    options.tolerance = request.inMM ? kZdGroupOffsetToleranceMM : kZdGroupOffsetToleranceInch;
    options.keepArcs = true;
    zdGroupOffsetResult result = zdContourGroupOffsetting(source).OffsetOpenAndClosed(options);
    if (!result.contours || result.contours->IsEmpty())
        return nullptr;
    // Takes the unsigned distance with the side apart; at distance 2 the reach is 10.
    if (request.sharpCorners)
        result.contours->MakeOffsetsSquare(distance, request.outwards, kCalcSharpCornerReach * distance);
    return std::move(result.contours);
}
