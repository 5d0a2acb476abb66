#pragma once
// The drawing operations of the 3D view that geometry drawables use.  Headless: the OpenGL view
// implements it, tests record through it.  Geometry is Y-up, as the view is.
#include "geometry/gePoint2.h"

#include <vector>

class z3dGraphicsView {
public:
    virtual ~z3dGraphicsView() = default;
    // The colour of the lines drawn next (0x00BBGGRR).
    virtual void SetDrawColour(int colour) = 0;
    // One line strip through the first `count` points (all when count <= 0) at height z in the
    // current colour, fully opaque; nothing for fewer than 2 points.  Always true.
    virtual bool DrawLineStrip(const std::vector<gePoint2>& points, double z, int count) = 0;
};
