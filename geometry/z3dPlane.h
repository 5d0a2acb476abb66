#pragma once
// A translucent rectangle in the 3D view, optionally with a grid or as its outline only.  Made
// only by reading an archive that holds one; stored back unchanged.
//
// Archive form (class "z3dPlane"), version 2: int32 version, int32 orientation, normal (3
// doubles), bool front, int32 colour, float opacity, bool show grid, double grid spacing, bool
// exact grid, int32 grid colour, origin, u direction, double width, v direction, double height,
// bool outline only.  Version 1 ends before the outline flag.
#include "geometry/gePoint3.h"
#include "geometry/geVector3.h"
#include "geometry/z3dDrawable.h"
#include "geometry/z3dGraphicsView.h"

#include <array>
#include <cstdint>

class z3dPlane : public z3dDrawable {
    GX_DECLARE_SERIAL(z3dPlane)
public:
    z3dPlane() = default;

    void Serialize(Archive& ar) override;
    // The quad (or its outline) and the grid; orientations other than 0, 1 and 2 draw nothing.
    // Always true.
    bool Draw(z3dGraphicsView* view) override;
    // The corners, and the origin lifted a hair along the normal so a plane has depth.
    bool CalculateBounds() override;

    // c0..c4 (c4 = c0) in drawing order; false for an orientation that draws nothing.
    bool GetCorners(std::array<gePoint3, 5>& corners) const;
    // The grid's lines, two points each: those along v first, then those along u.
    std::vector<gePoint3> GridLines() const;

    int32_t orientation = 2;
    geVector3 normal{0.0, 0.0, 1.0};
    bool front = true;
    z3dColour colour = 0x00C8C8C8;
    float opacity = 0.5f;
    bool outlineOnly = false;
    bool showGrid = false;
    double gridSpacing = 1.0;
    bool exactGrid = false;
    z3dColour gridColour = 0x00646464;
    gePoint3 origin{0.0, 0.0, 0.0};
    geVector3 u{1.0, 0.0, 0.0};
    double width = 100.0;
    geVector3 v{0.0, 1.0, 0.0};
    double height = 100.0;
};
