#pragma once
// Builders of the regular shapes that the shape drawing tools and the shape forms share.  Each
// returns a new object that is in no layer, or null for a shape that cannot be made (size or
// radius not positive, an unset point, fewer than three sides or points, a star whose outer
// radius is not above its inner one).  Contours take the job's default tolerance (0.001 mm,
// 0.00004 in).  Every shape runs anticlockwise.
#include "cad/gxCadContour.h"
#include "cad/gxCadPolyline.h"
#include "util/utJobContext.h"

#include <memory>

// Arms of a Bezier quarter ellipse as a fraction of the full axis (half the circle constant).
inline constexpr double kGxEllipseArmFraction = 0.2761423749154;

// Four quarter arcs, starting at the top.
// The closed circle contour alone (four quarter arcs from the top, anticlockwise, the job's
// default tolerance): null for an unset centre or a diameter not above 0.
std::unique_ptr<zdContour> CreateCircleContour(const gePoint2& centre, double diameter,
                                               const utJobContext& job);
std::unique_ptr<gxCadContour> CreateCircleObject(double diameter, const gePoint2& centre,
                                                 const utJobContext& job);
// Four lines from the lower-left corner; with a corner radius (|radius| at most half of each side;
// negative: concave corners) eight spans starting at (x0, y0 + |radius|).
std::unique_ptr<gxCadPolyline> BuildRectanglePolyline(double width, double height, const gePoint2& corner,
                                                      double signedRadius, const utJobContext& job);
// Four Bezier spans through the top, left, bottom and right points of the box's ellipse,
// starting at the top.
std::unique_ptr<gxCadContour> BuildEllipseContour(double width, double height, const gePoint2& corner,
                                                  const utJobContext& job);
// First vertex at 180/n - 90 degrees: a horizontal bottom edge.
std::unique_ptr<gxCadContour> CreatePolygonObject(const gePoint2& centre, double radius, int sides,
                                                  const utJobContext& job);
// Starts at the inner vertex at 90 - 180/n degrees; the first outer point is straight up.
std::unique_ptr<gxCadContour> CreateStarObject(const gePoint2& centre, double outerRadius, double innerRadius,
                                               int points, const utJobContext& job);
