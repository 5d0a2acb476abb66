#pragma once
// Which drawn vectors are the regular shapes the shape forms build, so that selecting one lets
// its form edit it: circles (four quarter arcs, or an ellipse of equal axes), ellipses (four
// Bezier quarters as built), and rectangles with square or radiused corners.  Every test works
// within the contour's own tolerance.
#include "geometry/gePoint2.h"

class gxCadObject;
class zdContour;

// Four quarter arcs of one circle, or an ellipse whose width and height differ by less than
// `defaultTolerance` (the job's).
bool IsCircleObject(const gxCadObject* object, double defaultTolerance);
bool IsEllipseContour(const zdContour& contour);
// Four straight edges with equal diagonals, a horizontal first or last edge and right angles;
// or a rounded rectangle.  `signedRadius` gets the corner radius, negative for concave corners.
bool IsRectangleContour(const zdContour& contour, double* signedRadius);
// Four equal corner arcs joined by horizontal and vertical edges, opposite edges equal.
bool IsRoundedRectangleContour(const zdContour& contour, double* signedRadius);

// A closed run of more than two equal straight edges with every corner on one circle round the
// centre of gravity: its centre, corner radius and side count.
struct gxRegularPolygonShape {
    gePoint2 centre;
    double radius = 0.0;
    int sides = 0;
};
bool GetRegularPolygon(const gxCadObject* object, gxRegularPolygonShape& shape);
// A closed run of at least six equal straight edges alternating between two radii round the
// centre of gravity: its centre, radii and point count.
struct gxStarShape {
    gePoint2 centre;
    double outerRadius = 0.0, innerRadius = 0.0;
    int points = 0;
};
bool GetStar(const gxCadObject* object, gxStarShape& shape);
