#pragma once
// Cubic Bezier routines on four control points V0..V3.
#include "geometry/gePoint2.h"

// The point at t (clamped to [0, 1]) by de Casteljau's construction.
void utBezierPointAt(gePoint2& out, double t, const gePoint2 v[4]);
// de Casteljau split at t: left = (V0 ... B(t)), right = (B(t) ... V3).  Always true.
bool utBezierSplit(const gePoint2 v[4], double t, gePoint2 left[4], gePoint2 right[4]);
// The point of the curve nearest to p and its parameter (when t is given): the roots of the
// degree-5 polynomial (B(t) - p) . B'(t) found by Bezier subdivision, then the ends.
void utBezierNearestPoint(gePoint2& out, const gePoint2& p, const gePoint2 v[4], double* t);
