#pragma once
// Triangle-mesh models of a 3D roughing: a vertex array, indexed meshes over it, a drawable model
// of meshes (with its own colour and a transform applied only when drawn), and tabs, models that
// stand on the relief, kept in a drawable list.  Each is stored with its version first; reading a
// version it does not know throws (ArchiveError or WrongVersionError) with the class's message.
#include "geometry/geMatrix4.h"
#include "geometry/z3dDrawable.h"
#include "geometry/z3dGraphicsView.h" // z3dColour
#include "platform/SerialObject.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Told each triangle's corners in order; false stops the walk.
using triTriangleVisitor = std::function<bool(const gePoint3& a, const gePoint3& b, const gePoint3& c)>;

class triVertexArray : public SerialObject {
    GX_DECLARE_SERIAL(triVertexArray)
public:
    std::vector<float> coordinates; // x, y, z of each vertex
    int Count() const { return int(coordinates.size() / 3); }
    gePoint3 At(int i) const {
        return gePoint3(coordinates[size_t(3 * i)], coordinates[size_t(3 * i + 1)],
                        coordinates[size_t(3 * i + 2)]);
    }
    // Version 1: the count, then 12 bytes a vertex.
    void Serialize(Archive& ar) override;
};

struct triTriangle {
    int32_t a = 0, b = 0, c = 0; // vertex indexes
    float normal[3] = {0.0f, 0.0f, 1.0f};
};

class triIndexedTriMesh : public SerialObject {
    GX_DECLARE_SERIAL(triIndexedTriMesh)
public:
    QString name;
    std::vector<triTriangle> triangles;
    std::unique_ptr<triVertexArray> vertices;

    // The box of every vertex, cached; invalid without triangles.
    const geBox3& GetBounds();
    // False at the first false, or for a triangle whose indexes leave the vertex array.
    bool ForEachTriangle(const triTriangleVisitor& visit) const;
    // Version 1: the name, the vertex array (an object), the count, then 24 bytes a triangle.
    void Serialize(Archive& ar) override;

private:
    geBox3 m_bounds;
};

class triModel : public z3dDrawable {
    GX_DECLARE_SERIAL(triModel)
public:
    static constexpr z3dColour kDefaultColour = 0x00C8AA3C; // red 60, green 170, blue 200

    QString name;
    z3dColour colour = kDefaultColour;
    geMatrix4 transform = IdentityMatrix3D();
    bool showAxes = false;
    bool wireframe = false;
    z3dColour wireColour = 0;

    // Keeps a mesh that has triangles (the bounds recomputed); drops any other.
    void AddMesh(std::unique_ptr<triIndexedTriMesh> mesh);
    int MeshCount() const { return int(m_meshes.size()); }
    int GetTriangleCount() const;
    bool ForEachTriangle(const triTriangleVisitor& visit) const;

    bool Draw(z3dGraphicsView* view) override;
    bool CalculateBounds() override;
    // Version 2: name, colour, the transform's 16 doubles row by row, showAxes, the meshes (count,
    // objects), wireColour, wireframe.  Version 1 ends after the meshes.
    void Serialize(Archive& ar) override;

private:
    std::vector<std::unique_ptr<triIndexedTriMesh>> m_meshes;
};

class triModelTab : public z3dDrawable {
    GX_DECLARE_SERIAL(triModelTab)
public:
    static constexpr z3dColour kSelectedColour = 0x004646C8;   // red 200, green 70, blue 70
    static constexpr z3dColour kUnselectedColour = 0x00AA6464; // red 100, green 100, blue 170

    bool selected = false; // never stored
    std::unique_ptr<triModel> model;
    // Kept with the tab; nothing reads them.
    gePoint3 storedPoints[2];
    double storedValues[2] = {0.0, 0.0};
    bool drawAsBox = false;
    int32_t storedMode = 0;

    triModelTab();
    int GetTriangleCount() const { return model ? model->GetTriangleCount() : 0; }
    bool ForEachTriangle(const triTriangleVisitor& visit) const {
        return !model || model->ForEachTriangle(visit);
    }

    bool Draw(z3dGraphicsView* view) override;
    bool CalculateBounds() override;
    // Version 2: the model (an object), the two points, the two values, drawAsBox, the mode;
    // version 1 ends after the values.
    void Serialize(Archive& ar) override;
};

class triModelTabList : public z3dDrawable {
    GX_DECLARE_SERIAL(triModelTabList)
public:
    std::vector<std::unique_ptr<triModelTab>> tabs;

    int GetTriangleCount() const;
    bool ForEachTriangle(const triTriangleVisitor& visit) const;
    bool Draw(z3dGraphicsView* view) override;
    bool CalculateBounds() override;
    // Version 1: the count, then the tabs (objects), appended when read.
    void Serialize(Archive& ar) override;
};
