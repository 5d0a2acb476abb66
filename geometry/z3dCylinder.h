#pragma once
// A translucent triangulated cylinder in the 3D view.  Made only by reading an archive that holds
// one; its mesh is never filled, so it draws no triangles, but its bounds and stored values
// survive a load and save unchanged.
//
// Archive form (class "z3dCylinder"), version 1: int32 version, int32 axis index, axis direction
// (3 doubles), int32 colour, float opacity, bool wireframe, start point, end point, double
// radius, double spare value, double start offset, double length, int32 spare count, bool spare
// flag.
#include "geometry/gePoint3.h"
#include "geometry/geVector3.h"
#include "geometry/z3dDrawable.h"
#include "geometry/z3dGraphicsView.h"

#include <cstdint>
#include <vector>

class z3dCylinder : public z3dDrawable {
    GX_DECLARE_SERIAL(z3dCylinder)
public:
    z3dCylinder() = default;

    void Serialize(Archive& ar) override;
    // The mesh's triangles, as lines when wireframe; always true.
    bool Draw(z3dGraphicsView* view) override;
    // Start and end widened by the radius along the two world axes across the axis index.
    bool CalculateBounds() override;

    int32_t axisIndex = 0; // 0 X, 1 Y, 2 Z
    geVector3 axis{1.0, 0.0, 0.0};
    z3dColour colour = 0x00C8C8C8;
    float opacity = 0.2f;
    bool wireframe = true;
    gePoint3 start{0.0, 0.0, 0.0};
    gePoint3 end{100.0, 0.0, 0.0};
    double radius = 50.0;
    // Stored values the drawing does not use; kept so a file round-trips.
    double spareValue = 0.0;
    bool spareFlag = false;
    double startOffset = 0.0;
    double length = 100.0;
    int32_t spareCount = 100;

    // Three vertices a triangle, a normal each.
    std::vector<gePoint3> vertices;
    std::vector<geVector3> normals;
};
