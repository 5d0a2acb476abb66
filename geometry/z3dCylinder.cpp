/*
 * Stores and loads a cylinder, passes its triangles to a view and works out its bounding box.
 * Loading empties the mesh and the cached box, so the next GetBounds computes a new one from the
 * loaded values.
 */
#include "geometry/z3dCylinder.h"

#include "geometry/utSerializeGeometry.h"
#include "platform/Archive.h"

#include <algorithm>

GX_IMPLEMENT_SERIAL(z3dCylinder, z3dDrawable, 1)

namespace {
constexpr int32_t kCylinderVersion = 1;

void SerializeAxis(geVector3& v, Archive& ar) {
    if (ar.IsStoring())
        ar << v.x << v.y << v.z;
    else
        ar >> v.x >> v.y >> v.z;
}
} // namespace

void z3dCylinder::Serialize(Archive& ar) {
    // Carries the colour through the stream as an int32; it is copied back only after loading.
    int32_t colourWord = int32_t(colour);
    if (ar.IsStoring()) {
        ar << kCylinderVersion << axisIndex;
        SerializeAxis(axis, ar);
        ar << colourWord << opacity << wireframe;
    } else {
        ar.ReadVersion(kCylinderVersion, "z3dCylinder::Serialize");
        ar >> axisIndex;
        SerializeAxis(axis, ar);
        ar >> colourWord >> opacity >> wireframe;
    }
    // These calls pick their own direction, so they stand between the two branches; moving them
    // would change the stored order.
    utSerializePoint3(start, ar);
    utSerializePoint3(end, ar);
    if (ar.IsStoring()) {
        ar << radius << spareValue << startOffset << length << spareCount << spareFlag;
        return;
    }
    ar >> radius >> spareValue >> startOffset >> length >> spareCount >> spareFlag;
    colour = z3dColour(colourWord);
    vertices.clear();
    normals.clear();
    InvalidateBounds();
}

bool z3dCylinder::Draw(z3dGraphicsView* view) {
    // Answers true because false would end the whole drawing pass.
    if (!view)
        return true;
    z3dFaces triangles;
    triangles.vertices = vertices.data();
    triangles.normals = normals.data();
    // The smaller count keeps the view inside both arrays: 7 vertices and 3 normals make 2 faces.
    triangles.faceCount = int(std::min(vertices.size() / 3, normals.size()));
    triangles.colour = colour;
    triangles.alpha = z3dAlphaOf(opacity);
    triangles.lit = !wireframe;
    triangles.wireframe = wireframe;
    view->DrawFaces(triangles);
    return true;
}

bool z3dCylinder::CalculateBounds() {
    geBox3 box;
    box.Merge(start);
    box.Merge(end);
    // Widen across the axis: axis 0 along Y and Z, 1 along X and Z, 2 along X and Y.
    const geVector3 across[3][2] = {{{0, 1, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 1, 0}}};
    // An index outside 0..2, which an archive can supply, is treated as X so the table is not read
    // out of range.
    const int a = axisIndex < 0 || axisIndex > 2 ? 0 : axisIndex;
    for (const gePoint3& p : {start, end})
        for (const geVector3& d : across[a]) {
            // With the default values the box spans 0 to 100 in X and -50 to 50 in Y and Z.
            box.Merge(p + d * radius);
            box.Merge(p - d * radius);
        }
    m_bounds = box;
    return true;
}
