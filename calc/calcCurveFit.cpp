/*
 * Translates a curve-fitting request into the options of the contour group fitter, runs it and
 * hands over the fitted group. Lengths are passed on in job units without conversion.
 */
#include "calc/calcCurveFit.h"

#include "geometry/zdContourGroup.h"
#include "offset/ops/zdContourGroupFitting.h"

namespace {
// Any kind other than Beziers or lines falls back to arcs.
int FittingKind(int kind) {
    switch (kind) {
    case kCalcFitBeziers:
        return zdContourGroupFitting::kFitBeziers;
    case kCalcFitLines:
        return zdContourGroupFitting::kFitLines;
    default:
        return zdContourGroupFitting::kFitArcs;
    }
}
} // namespace

std::unique_ptr<zdContourGroup> calcFitCurves(zdContourGroup& source, const calcCurveFitRequest& request) {
    zdContourGroupFitting::FitOptions options;
    options.kind = FittingKind(request.kind);
    const double tolerance = request.toleranceJobUnits;
    // A one-sided choice sets just that side's tolerance and leaves the other at the fitter's
    // default.
    switch (request.toleranceSide) {
    case kCalcBothSides:
        options.toleranceLeft = options.toleranceRight = tolerance;
        break;
    case kCalcLeftSide:
        options.toleranceLeft = tolerance;
        break;
    case kCalcRightSide:
        options.toleranceRight = tolerance;
        break;
    default:
        break;
    }
    options.transitions = request.useFillets;
    options.voronoiBand = request.useVoronoiBand;
    options.perContour = true;
    options.cornerAngleDegrees = request.preserveCorners ? request.cornerAngleDegrees : 0.0;
    zdContourGroupFitting fitting(source);
    std::unique_ptr<zdContourGroup> fitted = fitting.Fit(options).group;
    // An empty fit is reported as null, so callers have one failure to test for.
    if (!fitted || fitted->IsEmpty())
        return nullptr;
    return fitted;
}
