#pragma once
// A point the drawing tools snap to, with what it is.
#include "geometry/gePoint2.h"

enum zdSnapKind : int {
    zdSnapNode = 1,           // a span's start (added by the contour)
    zdSnapMidPoint = 2,       // a span's mid point
    zdSnapArcCentre = 3,      // an arc's centre
    zdSnapCentreOfGravity = 4 // a contour's centre of gravity (added by the contour)
};

struct zdSnapPoint {
    int kind = 0;
    gePoint2 position;
};
