#pragma once
// The curve fit form's operation apart from its widgets: the spans of the selected vectors
// replaced by arcs, Bezier curves or lines within a tolerance band, sharp corners kept on
// request.  Lengths in job units.
#include <memory>

class zdContourGroup;

enum calcCurveFitKind : int { kCalcFitArcs = 0, kCalcFitBeziers = 1, kCalcFitLines = 2 };
enum calcToleranceSide : int { kCalcBothSides = 0, kCalcLeftSide = 1, kCalcRightSide = 2 };

struct calcCurveFitRequest {
    int kind = kCalcFitArcs;
    int toleranceSide = kCalcBothSides;
    double toleranceJobUnits = 0.01; // the band's width on each side it covers
    bool preserveCorners = true;
    double cornerAngleDegrees = 60.0; // corners sharper than this stay sharp
    bool useFillets = false;
    bool useVoronoiBand = false;
};

// The fitted contours, or null when nothing came of the fit.
std::unique_ptr<zdContourGroup> calcFitCurves(zdContourGroup& source, const calcCurveFitRequest& request);
