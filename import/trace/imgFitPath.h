#pragma once
// Polygon fitting of a traced boundary.  A boundary is a staircase of unit steps along pixel
// edges; it is replaced by the polygon with the fewest edges whose edges follow straight stretches
// of the staircase (the fewest-edges polygon of least squared deviation among ties), and each
// corner is then moved off the pixel grid to where the adjacent fitted lines meet, staying within
// half a pixel of its corner.  The curve fitting takes the adjusted polygon from here.
//
// Coordinates are pixel corners of the traced image.  Prefix sums make every segment's cost and
// every line fit constant-time; they are 64-bit, so boundaries thousands of pixels long and far
// from their first point keep exact sums.  Cost: about n times the longest straight run.
#include "import/trace/imgBoundary.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct imgPointD {
    double x = 0.0;
    double y = 0.0;
};

// One segment of the closed curve, belonging to one polygon vertex: it runs from the end of the
// previous segment to c[2].  A corner has its vertex in c[1]; a curve has Bezier controls c[0],
// c[1].
struct imgCurveSegment {
    enum Tag { kCorner = 1, kCurve = 2 };
    int tag = kCorner;
    imgPointD c[3];
    imgPointD vertex; // the adjusted polygon vertex
    double alpha = 0.0, alpha0 = 0.0, beta = 0.0;
};

struct imgFitSums {
    int64_t x = 0, y = 0, xx = 0, xy = 0, yy = 0;
};

struct imgFitPath {
    int n = 0;
    std::vector<imgBoundaryPoint> points;
    char sign = '+'; // '-' for a hole
    int x0 = 0, y0 = 0;
    std::vector<imgFitSums> sums; // n + 1 prefix sums relative to (x0, y0)
    std::vector<int> lon;         // the end of each point's furthest straight run
    std::vector<int> polygon;     // point indices of the polygon, increasing, from 0
    std::vector<imgCurveSegment> curve;
};

// Null for a boundary of fewer than 3 points.
std::unique_ptr<imgFitPath> imgFitCreatePath(const imgBoundary& boundary);
void imgFitCalcSums(imgFitPath& path);
// Asked every few hundred points in the stages whose work grows faster than the path (a
// straight run is scanned from each of its points): true abandons the fit.  May be empty.
using imgFitStop = std::function<bool()>;
// False when `stop` abandoned it.
bool imgFitStraightRuns(imgFitPath& path, const imgFitStop& stop = {});
// The root-mean-square distance of the points i..j from the line through points i and j, times
// the segment's length; j >= n means once round the path.
double imgFitSegmentPenalty(const imgFitPath& path, int i, int j);
// False when `stop` abandoned it.
bool imgFitBestPolygon(imgFitPath& path, const imgFitStop& stop = {});
void imgFitAdjustVertices(imgFitPath& path);

// Gaussian elimination with partial pivoting on a size x size system (row-major matrix, both
// inputs changed): 0 solved; 1 singular but consistent (the free variables set to 0); -1
// inconsistent.
int imgSolveLinear(int size, double* matrix, double* rhs, double* solution);
