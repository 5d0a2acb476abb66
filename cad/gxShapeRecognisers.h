#pragma once
// Which drawn vectors are the regular shapes the shape forms build, so that selecting one lets
// its form edit it: circles (four quarter arcs, or an ellipse of equal axes), ellipses (four
// Bezier quarters as built), and rectangles with square or radiused corners.  Every test works
// within the contour's own tolerance.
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
