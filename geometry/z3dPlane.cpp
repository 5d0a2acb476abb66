/*
 * Stores, loads and draws a flat rectangle spanned from origin by u * width and v * height. Draw
 * takes the quad or outline from GetCorners and the optional grid from GridLines, and both are
 * computed afresh from the public fields on each call. The bounds are kept in m_bounds, so loading
 * new values has to invalidate them.
 */
#include "geometry/z3dPlane.h"

#include "geometry/utSerializeGeometry.h"
#include "platform/Archive.h"

#include <cmath>

GX_IMPLEMENT_SERIAL(z3dPlane, z3dDrawable, 1)

namespace {
// Written at the head of the record. A new field needs a higher number and a version test when
// loading, as outlineOnly has.
constexpr int32_t kPlaneVersion = 2;
// The box's depth along the normal, so that a flat plane still bounds something.
constexpr double kPlaneBoundsLift = 0.0001;
// A grid line grows past the plane's edge once the rest beyond the last full cell exceeds this
// share of the spacing.
constexpr double kGridOverhangShare = 0.05;
// Grid lines float this share of the spacing above the filled quad.
constexpr double kGridLift = 0.01;

void SerializeVector(geVector3& v, Archive& ar) {
    if (ar.IsStoring())
        ar << v.x << v.y << v.z;
    else
        ar >> v.x >> v.y >> v.z;
}
} // namespace

void z3dPlane::Serialize(Archive& ar) {
    int32_t version = kPlaneVersion;
    if (ar.IsStoring())
        ar << version;
    else
        version = ar.ReadVersion(kPlaneVersion, "z3dPlane::Serialize");
    // Colours travel as signed 32-bit words: filled from the fields here for storing, overwritten
    // by the archive when loading and converted back at the end.
    int32_t colourWord = int32_t(colour);
    int32_t gridColourWord = int32_t(gridColour);
    if (ar.IsStoring()) {
        ar << orientation;
        SerializeVector(normal, ar);
        ar << front << colourWord << opacity << showGrid << gridSpacing << exactGrid << gridColourWord;
    } else {
        ar >> orientation;
        SerializeVector(normal, ar);
        ar >> front >> colourWord >> opacity >> showGrid >> gridSpacing >> exactGrid >> gridColourWord;
    }
    // The order of reads and writes from here on is the archive format; moving one side without
    // the other makes stored planes unreadable.
    utSerializePoint3(origin, ar);
    SerializeVector(u, ar);
    if (ar.IsStoring())
        ar << width;
    else
        ar >> width;
    SerializeVector(v, ar);
    if (ar.IsStoring()) {
        ar << height << outlineOnly;
        return;
    }
    ar >> height;
    // Version 1 records carry no flag, so the value is reset first and an object loaded over keeps
    // no old setting.
    outlineOnly = false;
    if (version >= 2)
        ar >> outlineOnly;
    colour = z3dColour(colourWord);
    gridColour = z3dColour(gridColourWord);
    InvalidateBounds();
}

bool z3dPlane::GetCorners(std::array<gePoint3, 5>& c) const {
    if (orientation < 0 || orientation > 2)
        return false;
    // The front face takes width first for orientations 0 and 2, height first for 1; the back
    // face the other order.
    const bool widthFirst = (orientation != 1) == front;
    const geVector3 first = widthFirst ? u * width : v * height;
    const geVector3 second = widthFirst ? v * height : u * width;
    c[0] = origin;
    c[1] = c[0] + first;
    c[2] = c[1] + second;
    c[3] = c[2] - first;
    // Repeats the start so the outline closes as a five-point strip; the filled quad uses the
    // first four corners.
    c[4] = origin;
    return true;
}

std::vector<gePoint3> z3dPlane::GridLines() const {
    std::vector<gePoint3> lines;
    const double s = gridSpacing;
    // Written as a negation so that NaN is refused along with zero and negative spacing.
    if (!(s > 0.0))
        return lines;
    int nu = int(width / s);
    int nv = int(height / s);
    double eu = width;
    double ev = height;
    // With spacing 3, a width of 10 leaves 1 beyond three cells, more than 0.15, so a fourth cell
    // is added and the grid reaches 12. A width of 9.1 leaves 0.1 and the grid stops at 9. An
    // exact grid keeps three cells, with its cross lines running the full 10.
    if (!exactGrid) {
        if (width - nu * s > kGridOverhangShare * s)
            ++nu;
        if (height - nv * s > kGridOverhangShare * s)
            ++nv;
        eu = nu * s;
        ev = nv * s;
    }
    // In outline mode there is no filled quad to rise above, so the lines stay in the plane.
    const geVector3 lift = outlineOnly ? geVector3(0.0, 0.0, 0.0) : normal * (kGridLift * s);
    const gePoint3 base = origin + lift;
    lines.reserve(size_t(nu + nv + 2) * 2);
    for (int i = 0; i <= nu; ++i) {
        const gePoint3 from = base + u * (i * s);
        lines.push_back(from);
        lines.push_back(from + v * ev);
    }
    for (int j = 0; j <= nv; ++j) {
        const gePoint3 from = base + v * (j * s);
        lines.push_back(from);
        lines.push_back(from + u * eu);
    }
    return lines;
}

bool z3dPlane::Draw(z3dGraphicsView* view) {
    std::array<gePoint3, 5> c;
    // Answers true even with nothing to draw, because false would end the list's whole paint pass.
    if (!view || !GetCorners(c))
        return true;
    if (outlineOnly) {
        view->SetDepthTest(false);
        view->SetDrawColour(colour);
        view->DrawPolyline(c.data(), 5);
    } else {
        // The normal is flipped for the back face, in step with the reversed corner order.
        const geVector3 faceNormal = front ? normal : normal * -1.0;
        z3dFaces quad;
        quad.kind = z3dFaces::Kind::Quads;
        quad.vertices = c.data();
        quad.normals = &faceNormal;
        quad.faceCount = 1;
        quad.colour = colour;
        quad.alpha = z3dAlphaOf(opacity);
        view->DrawFaces(quad);
    }
    if (showGrid) {
        const std::vector<gePoint3> lines = GridLines();
        view->SetDrawColour(gridColour);
        // The points come in pairs, one line each; drawing them as a single strip would join
        // separate grid lines.
        for (size_t i = 0; i + 1 < lines.size(); i += 2)
            view->DrawPolyline(&lines[i], 2);
    }
    return true;
}

// Does not ask GetCorners, so a plane whose orientation draws nothing still has bounds.
bool z3dPlane::CalculateBounds() {
    geBox3 box;
    box.Merge(origin);
    box.Merge(origin + u * width);
    box.Merge(origin + v * height);
    box.Merge(origin + normal * kPlaneBoundsLift);
    m_bounds = box;
    return true;
}
