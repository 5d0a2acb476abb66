#pragma once
// Where the array-copy form puts its copies: a rectangular array of rows and columns made in a
// serpentine order, or a circular array about a centre, clockwise for positive angles.  The
// placements leave out the first position, which is the selection itself.  Lengths in job units,
// angles in degrees.
#include "geometry/geBox2.h"
#include "geometry/geMatrix3.h"

#include <vector>

struct calcRectangularArray {
    int rows = 2;
    int columns = 2;
    bool spacingIsGaps = true; // spacings are gaps between the copies' boxes, else pitches
    double xSpacing = 100.0;
    double ySpacing = 100.0;
};

struct calcCircularArray {
    int items = 12;           // the selection counts as one
    bool angleIsTotal = true; // the angle is shared among the items, else between neighbours
    double angle = 360.0;
    bool rotateCopies = true; // copies turn with their place, else only move
    gePoint2 centre;
};

// Whether the array puts at least one copy somewhere other than on the selection.
bool calcCanCopy(const calcRectangularArray& array);
bool calcCanCopy(const calcCircularArray& array);

std::vector<geMatrix3> calcArrayPlacements(const calcRectangularArray& array, const geBox2& selection);
std::vector<geMatrix3> calcArrayPlacements(const calcCircularArray& array, const geBox2& selection);
