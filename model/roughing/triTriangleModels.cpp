/*
 * Holds, walks, draws and stores triangle models that nest from a list of tabs down to vertex
 * arrays. A triangle walk or count passes down the levels to the meshes, and a false from the
 * visitor travels back up and ends the whole walk. Boxes travel the other way: each mesh caches
 * its own, and the models, tabs and list merge or copy the boxes beneath them. Whatever changes
 * the contents here must therefore drop the cached box. Loading checks each count against the
 * bytes left before reading the items.
 */
#include "model/roughing/triTriangleModels.h"

#include "geometry/z3dGraphicsView.h"
#include "platform/Archive.h"

#include <algorithm>

GX_IMPLEMENT_SERIAL(triVertexArray, SerialObject, 1)
GX_IMPLEMENT_SERIAL(triIndexedTriMesh, SerialObject, 1)
GX_IMPLEMENT_SERIAL(triModel, z3dDrawable, 2)
GX_IMPLEMENT_SERIAL(triModelTab, z3dDrawable, 2)
GX_IMPLEMENT_SERIAL(triModelTabList, z3dDrawable, 1)

static_assert(sizeof(triTriangle) == 24, "a stored triangle is three indexes and a normal");

namespace {

// A count of `size`-byte items that the rest of the archive cannot hold is refused before any
// memory is taken for it.
size_t ReadItemCount(Archive& ar, size_t size, const char* outOfMemory) {
    int32_t count = 0;
    ar >> count;
    // Dividing the bytes left, rather than multiplying the count, cannot overflow. With 100 bytes
    // left and 24-byte items, 100 / 24 gives 4, so a count of 5 throws.
    if (count < 0 || size_t(count) > ar.BytesLeft() / size)
        throw ArchiveError(outOfMemory);
    return size_t(count);
}

} // namespace

void triVertexArray::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << int32_t(1) << int32_t(Count());
        ar.Write(coordinates.data(), coordinates.size() * sizeof(float));
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version != 1)
        throw ArchiveError("triVertexArray::Serialize - unsupported version");
    // A vertex is three 4-byte floats: a count of 2 needs 24 bytes left and makes room for 6
    // floats.
    coordinates.resize(3 * ReadItemCount(ar, 12, "triVertexArray::Serialize - out of memory"));
    ar.Read(coordinates.data(), coordinates.size() * sizeof(float));
}

// The merge runs only while the box is invalid. Coordinates changed after that need the box reset,
// which here only Serialize does.
const geBox3& triIndexedTriMesh::GetBounds() {
    if (!triangles.empty() && vertices && m_bounds.IsInvalid())
        for (int i = 0; i < vertices->Count(); ++i)
            m_bounds.Merge(vertices->At(i));
    return m_bounds;
}

bool triIndexedTriMesh::ForEachTriangle(const triTriangleVisitor& visit) const {
    if (!visit)
        return false;
    const int count = vertices ? vertices->Count() : 0;
    for (const triTriangle& t : triangles) {
        // The indexes must be tested first, because At does not check them. With 5 vertices, 0 to
        // 4 pass and 5 ends the walk; without a vertex array the count is 0 and the first triangle
        // ends it. Triangles before the bad one have already been visited.
        if (std::min({t.a, t.b, t.c}) < 0 || std::max({t.a, t.b, t.c}) >= count)
            return false;
        if (!visit(vertices->At(t.a), vertices->At(t.b), vertices->At(t.c)))
            return false;
    }
    return true;
}

void triIndexedTriMesh::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << int32_t(1) << name;
        ar.WriteObject(vertices.get());
        ar << int32_t(triangles.size());
        // The triangles go out as they lie in memory, so the order and size of triTriangle's
        // fields are part of the stored form.
        ar.Write(triangles.data(), triangles.size() * sizeof(triTriangle));
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version != 1)
        throw ArchiveError("triIndexedTriMesh::Serialize - unsupported version");
    ar >> name;
    vertices.reset(ar.ReadObject<triVertexArray>());
    triangles.resize(ReadItemCount(ar, sizeof(triTriangle), "triIndexedTriMesh::Serialize - out of memory"));
    ar.Read(triangles.data(), triangles.size() * sizeof(triTriangle));
    // The old box belongs to the replaced vertices, and GetBounds would keep returning it while it
    // is valid.
    m_bounds.SetInvalid();
}

// Takes ownership either way: a mesh that is not kept is destroyed on return.
void triModel::AddMesh(std::unique_ptr<triIndexedTriMesh> mesh) {
    if (!mesh || mesh->triangles.empty())
        return;
    m_meshes.push_back(std::move(mesh));
    InvalidateBounds();
}

int triModel::GetTriangleCount() const {
    int count = 0;
    for (const auto& mesh : m_meshes)
        count += int(mesh->triangles.size());
    return count;
}

bool triModel::ForEachTriangle(const triTriangleVisitor& visit) const {
    if (!visit)
        return false;
    for (const auto& mesh : m_meshes)
        if (!mesh->ForEachTriangle(visit))
            return false;
    return true;
}

// Two opposite corners are enough to merge an axis-aligned box. Invalid boxes are skipped so that
// their corner values do not get in; with no valid box the result stays invalid, yet the return is
// still true.
bool triModel::CalculateBounds() {
    m_bounds.SetInvalid();
    for (const auto& mesh : m_meshes)
        if (const geBox3& box = mesh->GetBounds(); !box.IsInvalid()) {
            m_bounds.Merge(box.min);
            m_bounds.Merge(box.max);
        }
    return true;
}

bool triModel::Draw(z3dGraphicsView* view) {
    if (!view)
        return false;
    // Three corners but one normal per triangle: 10 triangles give 30 corners and 10 normals, so
    // the face count comes from the normals.
    std::vector<gePoint3> corners;
    std::vector<geVector3> normals;
    corners.reserve(size_t(3 * GetTriangleCount()));
    for (const auto& mesh : m_meshes) {
        size_t next = 0;
        mesh->ForEachTriangle([&](const gePoint3& a, const gePoint3& b, const gePoint3& c) {
            // The visitor gets only corners, so a counter finds the triangle's normal. It matches
            // because the mesh visits its triangles in stored order, and it restarts at 0 for each
            // mesh.
            const float* n = mesh->triangles[next++].normal;
            for (const gePoint3* p : {&a, &b, &c})
                corners.push_back(transform.TransformPoint(*p));
            normals.emplace_back(n[0], n[1], n[2]);
            return true;
        });
    }
    z3dFaces faces;
    faces.vertices = corners.data();
    faces.normals = normals.data();
    faces.faceCount = int(normals.size());
    faces.colour = wireframe ? wireColour : colour;
    faces.lit = !wireframe;
    faces.wireframe = wireframe;
    faces.depthTest = !wireframe;
    if (faces.faceCount > 0)
        view->DrawFaces(faces);
    const geBox3& box = GetBounds();
    if (showAxes && !box.IsInvalid()) {
        // The arrows scale with the shorter XY side: a box 100 by 60 gives s = 30, arrows 30 long
        // with letters of 3, each set 9 outside the box's lower edge.
        const double s = 0.5 * std::min(box.max.x - box.min.x, box.max.y - box.min.y);
        z3dArrowStyle arrow;
        arrow.length = s;
        arrow.letterGap = arrow.letterWidth = arrow.letterHeight = 0.1 * s;
        arrow.colour = 200; // red
        view->DrawArrowX(gePoint3(box.min.x, box.min.y - 0.3 * s, box.min.z), arrow);
        // Green is the second byte of a colour: 150 * 256 = 38400.
        arrow.colour = 38400; // green 150
        view->DrawArrowY(gePoint3(box.min.x - 0.3 * s, box.min.y, box.min.z), arrow);
    }
    return true;
}

void triModel::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << int32_t(2) << name << uint32_t(colour);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                ar << transform[r][c];
        ar << showAxes << int32_t(m_meshes.size());
        for (const auto& mesh : m_meshes)
            ar.WriteObject(mesh.get());
        ar << uint32_t(wireColour) << wireframe;
        return;
    }
    const int32_t version = ar.ReadVersion(2, "triModel::Serialize");
    uint32_t stored = 0;
    ar >> name >> stored;
    colour = stored;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            ar >> transform[r][c];
    int32_t count = 0;
    ar >> showAxes >> count;
    if (count < 0 || size_t(count) > ar.BytesLeft())
        throw ArchiveError("triModel::Serialize - bad mesh count");
    // AddMesh drops null and empty meshes, so fewer may be kept than the stored count.
    for (int32_t i = 0; i < count; ++i)
        AddMesh(std::unique_ptr<triIndexedTriMesh>(ar.ReadObject<triIndexedTriMesh>()));
    // Version 1 data leaves both wire settings as they were before reading.
    if (version >= 2) {
        ar >> stored >> wireframe;
        wireColour = stored;
    }
}

triModelTab::triModelTab() {
    storedPoints[0].SetInvalid();
    storedPoints[1].SetInvalid();
}

bool triModelTab::Draw(z3dGraphicsView* view) {
    if (!model || !view)
        return false;
    const z3dColour shade = selected ? kSelectedColour : kUnselectedColour;
    if (drawAsBox) {
        view->SetDrawColour(shade);
        view->DrawBox(model->GetBounds());
        return true;
    }
    // This overwrites the model's own colour, and triModel::Serialize stores the colour set last.
    model->colour = shade;
    return model->Draw(view);
}

bool triModelTab::CalculateBounds() {
    m_bounds.SetInvalid();
    if (model)
        m_bounds = model->GetBounds();
    return true;
}

void triModelTab::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << int32_t(2);
        ar.WriteObject(model.get());
        for (const gePoint3& p : storedPoints)
            ar << p.x << p.y << p.z;
        ar << storedValues[0] << storedValues[1] << drawAsBox << storedMode;
        return;
    }
    const int32_t version = ar.ReadVersion(2, "triModelTab::Serialize");
    model.reset(ar.ReadObject<triModel>());
    for (gePoint3& p : storedPoints)
        ar >> p.x >> p.y >> p.z;
    ar >> storedValues[0] >> storedValues[1];
    if (version >= 2)
        ar >> drawAsBox >> storedMode;
    // The selection is not in the archive, so a tab that is read again starts unselected.
    selected = false;
    InvalidateBounds();
}

int triModelTabList::GetTriangleCount() const {
    int count = 0;
    for (const auto& tab : tabs)
        count += tab->GetTriangleCount();
    return count;
}

// A tab without a model counts as fully walked, so it does not stop the tabs after it.
bool triModelTabList::ForEachTriangle(const triTriangleVisitor& visit) const {
    if (!visit)
        return false;
    for (const auto& tab : tabs)
        if (!tab->ForEachTriangle(visit))
            return false;
    return true;
}

bool triModelTabList::Draw(z3dGraphicsView* view) {
    for (const auto& tab : tabs)
        if (!tab->Draw(view))
            return false;
    return true;
}

bool triModelTabList::CalculateBounds() {
    m_bounds.SetInvalid();
    for (const auto& tab : tabs)
        if (const geBox3& box = tab->GetBounds(); !box.IsInvalid()) {
            m_bounds.Merge(box.min);
            m_bounds.Merge(box.max);
        }
    return true;
}

void triModelTabList::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << int32_t(1) << int32_t(tabs.size());
        for (const auto& tab : tabs)
            ar.WriteObject(tab.get());
        return;
    }
    int32_t version = 0, count = 0;
    ar >> version;
    if (version != 1)
        ThrowWrongVersion("triModelTabList::Serialize");
    ar >> count;
    // The count is held to one per byte left, which bounds the loop below for a damaged count.
    if (count < 0 || size_t(count) > ar.BytesLeft())
        throw ArchiveError("triModelTabList::Serialize - bad tab count");
    // Null tabs are left out because the other methods use each tab without testing it.
    for (int32_t i = 0; i < count; ++i)
        if (std::unique_ptr<triModelTab> tab(ar.ReadObject<triModelTab>()); tab)
            tabs.push_back(std::move(tab));
    InvalidateBounds();
}
