#pragma once
// The end of a traced boundary's fitting: each vertex of the adjusted polygon stays a sharp
// corner or becomes a smooth cubic Bezier, runs of curves are joined into fewer Beziers where
// they stay within the pixel tolerance, and the result becomes a closed contour of lines and
// Beziers.  ImgBoundaryToContour runs the whole chain for one boundary.
//
// Coordinates stay pixel corners of the traced image; the caller scales the contour by the pixel
// size and moves it to the picture's place.
#include "import/trace/imgFitPath.h"

#include <memory>

class zdContour;

// How a trace fits; the tracing form keeps them in its settings ("TraceBitmap").
struct imgTraceSettings {
    // A vertex whose sharpness (alpha) exceeds this stays a corner.
    static constexpr double kMinCornerLimit = 0.1, kMaxCornerLimit = 5.0, kDefaultCornerLimit = 1.0;
    // The largest distance in pixels a joined Bezier may keep from the polygon.
    static constexpr double kMinPixelTolerance = 0.01, kMaxPixelTolerance = 3.0, kDefaultPixelTolerance = 0.2;

    double cornerLimit = kDefaultCornerLimit;
    double pixelTolerance = kDefaultPixelTolerance;

    // Clamped into their ranges.
    void SetCornerLimit(double value);
    void SetPixelTolerance(double value);
};

struct imgFitSteps {
    bool fitPolygon = true;
    bool adjustVertices = true;
    bool smooth = true;
    bool optimise = true;
};

// Corners and curves of the adjusted vertices (a hole's vertices reversed first).
void imgFitSmooth(imgFitPath& path, double cornerLimit);
// Joins runs of curve segments into single Beziers within the pixel tolerance.
void imgFitOptimiseCurve(imgFitPath& path, double pixelTolerance, std::vector<imgCurveSegment>& optimised);
// The closed contour (tag -1, tolerance by the job's units) of the best curve the path has.
// `steps` says which steps ran, and so which of the path's records hold a curve.
std::unique_ptr<zdContour> imgFitPathToContour(const imgFitPath& path,
                                               const std::vector<imgCurveSegment>& optimised,
                                               const imgFitSteps& steps, bool inMM);

// The whole chain; null for a boundary of fewer than 3 points or when `stop` abandoned the fit.
std::unique_ptr<zdContour> ImgBoundaryToContour(const imgBoundary& boundary, const imgTraceSettings& settings,
                                                bool inMM, const imgFitSteps& steps = {},
                                                const imgFitStop& stop = {});
