/*
 * Turns a scene box, a rotation, a pan and a scale into the view's matrices, and maps points
 * between model and window with them. A fit chooses centre, distances and projection;
 * UpdateModelView then reads the arcball and composes the model-view, and UpdateMatrices derives
 * the window transform, the inverses, the view direction and the plane steps. The mappings read
 * those cached results. Resizing, panning, recentring and choosing a standard view change the
 * inputs alone, so a fit or UpdateModelView must follow before the mappings agree with them.
 */
#include "view3d/z3dCamera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDegreesToRadians = std::numbers::pi / 180.0;
// Share of the scene's largest side a re-centred rotation centre may lie outside the scene.
constexpr double kRecentreTolerance = 0.01;

// Maps the box linearly to -1 .. 1 and leaves w at 1. The eye looks down -z: with n = 1 and f = 3,
// z = -1 gives 1 - 2 = -1 and z = -3 gives 3 - 2 = 1. Opposite bounds must differ, or the
// divisions fail.
geMatrix4 Ortho(double l, double r, double b, double t, double n, double f) {
    geMatrix4 m = IdentityMatrix3D();
    m[0][0] = 2.0 / (r - l);
    m[1][1] = 2.0 / (t - b);
    m[2][2] = -2.0 / (f - n);
    m[0][3] = -(r + l) / (r - l);
    m[1][3] = -(t + b) / (t - b);
    m[2][3] = -(f + n) / (f - n);
    return m;
}

// The bounds l, r, b, t hold on the near plane. The last row makes w = -z, so the later division
// by w shrinks what is farther away. With n = 1 and f = 3, z = -3 gives (6 - 3) / 3 = 1, the far
// end.
geMatrix4 Frustum(double l, double r, double b, double t, double n, double f) {
    geMatrix4 m = IdentityMatrix3D();
    m[0][0] = 2.0 * n / (r - l);
    m[0][2] = (r + l) / (r - l);
    m[1][1] = 2.0 * n / (t - b);
    m[1][2] = (t + b) / (t - b);
    m[2][2] = -(f + n) / (f - n);
    m[2][3] = -2.0 * f * n / (f - n);
    m[3][2] = -1.0;
    m[3][3] = 0.0;
    return m;
}

void ToColumnMajor(const geMatrix4& m, double out[16]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[c * 4 + r] = m[r][c];
}

} // namespace

z3dCamera::z3dCamera() : m_arcball(kArcballRadius, bcUnitQuaternion(0.0f, bcVec3(0.0f, 1.0f, 0.0f))) {}

bool z3dCamera::SetWindowSize(int width, int height) {
    if (width < 0 || height < 0)
        return false;
    m_width = width;
    m_height = height;
    m_arcball.SetWindowSize(width, height);
    return true;
}

geMatrix4 z3dCamera::RotationGL() const {
    // OpenGL reads the arcball's row-by-row array column by column: it applies R transposed.
    geMatrix4 transposed;
    m_rotation.Transpose(transposed);
    return transposed;
}

bool z3dCamera::ZoomToFit(const geBox3& scene) {
    geBox3 box = scene;
    if (box.IsInvalid())
        box = geBox3(gePoint3(-kEmptySceneHalfSize, -kEmptySceneHalfSize, -kEmptySceneHalfSize),
                     gePoint3(kEmptySceneHalfSize, kEmptySceneHalfSize, kEmptySceneHalfSize));
    // The pan is reset even when the fit below is then refused for a window without area.
    m_panX = m_panY = 0.0;
    return ZoomToBox(box);
}

bool z3dCamera::ZoomToBox(const geBox3& box) {
    if (!HasArea() || box.IsInvalid())
        return false;
    // No rotation makes the box wider than its diagonal, so the first frame is built on it. Model
    // units per pixel stay equal on both axes: for d = 100 in an 800 x 400 window, the height is
    // 105 and the width 105 / 0.5 = 210.
    const double d = (box.max - box.min).Length();
    const double a = double(m_height) / double(m_width);
    m_visibleWidth = m_visibleHeight = kFitMargin * d;
    if (m_width < m_height)
        m_visibleHeight = kFitMargin * d * a;
    else
        m_visibleWidth = kFitMargin * d / a;
    if (!m_orthographic)
        return PerspectiveSetup(box);

    m_scale = 1.0;
    m_centre = box.Centre();
    // The eye distance lies midway between near and far, which keeps the box inside at any
    // rotation: d = 100 gives far 211 and eye distance 106, while the box reaches from 56 to 156
    // at most.
    m_near = 1.0;
    m_far = 2.1 * d + 1.0;
    m_eyeDistance = (m_near + m_far) / 2.0;
    // Tighten the fit to the box's projection, never widen it.  The box is measured under the
    // present rotation (a standard view just chosen, not the view before it), unrounded (whole
    // pixels would make the fit miss by up to two) and along the window's axes (the model's X
    // and Y extents say nothing in a side view).
    SetOrthographicProjection();
    UpdateModelView();
    {
        gePoint3 corners[8];
        box.GetCorners(corners);
        geBox3 window;
        for (const gePoint3& corner : corners)
            window.Merge(m_window * corner);
        const double l = window.XLength() * m_visibleWidth / m_width;
        const double m = window.YLength() * m_visibleHeight / m_height;
        if (l > 0.0 || m > 0.0) { // a flat side divides by 0: the other axis decides
            // Compares pixels per model unit; the smaller number is the tighter axis. In an 800 x
            // 400 window with l = 100 and m = 20, 20 > 8, so the width decides: 105 wide and 52.5
            // high.
            if (double(m_height) / m > double(m_width) / l) {
                if (kFitMargin * l < m_visibleWidth) {
                    m_visibleWidth = kFitMargin * l;
                    m_visibleHeight = kFitMargin * l * a;
                }
            } else if (kFitMargin * m < m_visibleHeight) {
                m_visibleHeight = kFitMargin * m;
                m_visibleWidth = kFitMargin * m / a;
            }
        }
    }
    // The model-view is rebuilt as well, because its pan offset is a share of the visible size
    // just changed.
    SetOrthographicProjection();
    UpdateModelView();
    return true;
}

void z3dCamera::SetOrthographicProjection() {
    m_projection = Ortho(-m_visibleWidth / 2.0, m_visibleWidth / 2.0, -m_visibleHeight / 2.0,
                         m_visibleHeight / 2.0, m_near, m_far);
}

bool z3dCamera::PerspectiveSetup(const geBox3& box) {
    if (m_orthographic || box.IsInvalid())
        return false;
    m_centre = box.Centre();
    // The cap keeps the half angle at 44 degrees or less, where the tangent is about 0.966. At 45
    // degrees 1 - tanH below would be zero.
    const double h = std::min(m_fieldOfView, kMaxFieldOfViewDegrees) / 2.0 * kDegreesToRadians;
    const double tanH = std::tan(h);
    // The arcball's present rotation, not the one of the last model-view: a standard view
    // chosen just before the fit must fit its own extents.
    float rotation[16];
    m_arcball.GetRotationMatrix(rotation);
    m_rotation = geMatrix4(rotation, false);
    geBox3 rotated;
    if (m_rotationSet) {
        gePoint3 corners[8];
        box.GetCorners(corners);
        for (const gePoint3& corner : corners)
            rotated.Merge(m_rotation.TransformPoint(corner));
    } else {
        rotated = box;
    }
    // The near plane is placed so that the frustum is 3 units wide there at any field of view. A
    // solves A = 2 * tanH * (m_near + A / 2): it is the frustum's width at half its own depth
    // behind the near plane. At 30 degrees m_near is about 5.6 and A about 4.1.
    m_near = 1.5 / tanH;
    const double r = double(m_width) / double(m_height);
    const double A = 2.0 * m_near * tanH / (1.0 - tanH);
    double ex = rotated.XLength();
    double ey = rotated.YLength();
    // A flat side would divide by zero in the scale; the negated test catches NaN too.
    if (!(ex > 0.0))
        ex = kMinPerspectiveExtent;
    if (!(ey > 0.0))
        ey = kMinPerspectiveExtent;
    m_scale = kPerspectiveFill * std::min(A / ex, (A / r) / ey);
    // Half the scaled depth is added so that the front of the rotated box, not its centre, lies A
    // behind the near plane.
    m_eyeDistance = m_near + A + 0.5 * rotated.ZLength() * m_scale;
    m_far = m_eyeDistance + A;
    const double halfWidth = m_near * tanH;
    m_projection = Frustum(-halfWidth, halfWidth, -halfWidth / r, halfWidth / r, m_near, 3.0 * m_far);
    m_visibleWidth = 2.0 * m_eyeDistance * tanH / m_scale;
    m_visibleHeight = m_visibleWidth / r;
    m_modelView =
        TranslationMatrix3D(geVector3(m_panX * m_visibleWidth, m_panY * m_visibleHeight, -m_eyeDistance)) *
        ScalingMatrix3D(geVector3(m_scale, m_scale, m_scale)) * RotationGL() *
        TranslationMatrix3D(geVector3(-m_centre.x, -m_centre.y, -m_centre.z));
    UpdateMatrices();
    return true;
}

// Read the product from right to left: the rotation centre moves to the origin, is scaled and
// turned there, then shifted by the pan and pushed back from the eye. Pan is a share of the
// visible size, so 0.25 shifts an orthographic view by a quarter of the window.
void z3dCamera::UpdateModelView() {
    float rotation[16];
    m_arcball.GetRotationMatrix(rotation);
    m_rotation = geMatrix4(rotation, false);
    m_rotationSet = true;
    const double s = m_scale;
    const gePoint3 c = m_centre.IsInvalid() ? gePoint3(0.0, 0.0, 0.0) : m_centre;
    m_modelView = TranslationMatrix3D(
                      geVector3(m_panX * m_visibleWidth * s, m_panY * m_visibleHeight * s, -m_eyeDistance)) *
                  RotationGL() * ScalingMatrix3D(geVector3(s, s, s)) *
                  TranslationMatrix3D(geVector3(-c.x, -c.y, -c.z));
    UpdateMatrices();
}

void z3dCamera::Zoom(int direction, double step) {
    // With step 0.1 a visible width of 200 becomes 220 going out and 180 going in. A step must
    // stay below 1, or zooming in gives a zero or negative size.
    const double b = direction < 0 ? 1.0 + step : 1.0 - step;
    m_visibleWidth *= b;
    m_visibleHeight *= b;
    if (m_orthographic) {
        SetOrthographicProjection();
    } else {
        // Visible size times scale stays the same here, so the pan is divided too: the offset
        // grows with the scene, and the point in the middle of the view stays there.
        m_scale /= b;
        m_panX /= b;
        m_panY /= b;
    }
    UpdateMatrices();
}

namespace {
// How close the wheel's zoom keeps its anchor to the cursor (pixels).
constexpr double kZoomAnchorPixels = 0.05;
} // namespace

void z3dCamera::ZoomAboutPixel(int direction, double step, int x, int y) {
    if (!HasArea()) {
        Zoom(direction, step);
        UpdateModelView();
        return;
    }
    // The anchor: where the line of sight through the pixel meets the plane through the scene
    // centre (the middle of the line when it runs along that plane).
    const double planeZ = m_centre.IsInvalid() ? 0.0 : m_centre.z;
    const double wx = x, wy = m_height - 1 - y; // as ProjectToScreen rounds
    // Both points must be taken before Zoom replaces the inverse. Two different depths are enough
    // to define the line.
    const gePoint3 a = Unproject(wx, wy, m_near), b = Unproject(wx, wy, m_far);
    const double dz = b.z - a.z;
    const double t =
        std::fabs(dz) > 1e-12 * (std::fabs(a.z) + std::fabs(b.z) + 1.0) ? (planeZ - a.z) / dz : 0.5;
    const gePoint3 anchor(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + dz * t);
    Zoom(direction, step);
    UpdateModelView();
    if (anchor.IsInvalid() || !std::isfinite(anchor.x) || !std::isfinite(anchor.y) ||
        !std::isfinite(anchor.z))
        return;
    // The pan is linear in window units for the orthographic view; the perspective one needs a
    // further correction or two.
    constexpr int kCorrections = 4;
    // Each round measures the anchor's miss with the rebuilt window transform and adds it to the
    // pan as a share of the window: 40 pixels in a width of 800 add 0.05. Both y values point up,
    // so no sign flips.
    for (int i = 0; i < kCorrections; ++i) {
        const gePoint3 now = m_window * anchor;
        const double dx = wx - now.x, dy = wy - now.y;
        if (std::fabs(dx) < kZoomAnchorPixels && std::fabs(dy) < kZoomAnchorPixels)
            return;
        m_panX += dx / double(m_width);
        m_panY += dy / double(m_height);
        UpdateModelView();
    }
}

void z3dCamera::PanPixels(int dx, int dy) {
    if (!HasArea())
        return;
    m_panX += double(dx) / double(m_width);
    // Mouse y runs down and pan y up, hence the minus.
    m_panY -= double(dy) / double(m_height);
}

bool z3dCamera::RecentreOnWindowCentre(const geBox3& scene) {
    if (!HasArea() || scene.IsInvalid())
        return false;
    const gePoint3 p = UnprojectPixel(m_width / 2, m_height / 2, 0.0);
    if (p.IsInvalid() || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return false;
    const double tolerance = kRecentreTolerance * scene.MaxLength();
    if (!scene.IsInsideOrOn(p, tolerance))
        return false;
    // In the orthographic view this point already lies at the window's centre, so dropping the pan
    // along with the move keeps the picture still.
    m_centre = p;
    m_panX = m_panY = 0.0;
    return true;
}

bcUnitQuaternion z3dCamera::StandardRotation(z3dStandardView view) {
    const auto about = [](float degrees, const bcVec3& axis) {
        return bcUnitQuaternion(float(degrees * kDegreesToRadians), axis);
    };
    const bcVec3 x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f), z(0.0f, 0.0f, 1.0f);
    switch (view) {
    case z3dStandardView::Plan:
        return bcUnitQuaternion();
    case z3dStandardView::Iso:
        return about(-15.0f, z) * about(34.0f, x) * about(-10.0f, y);
    case z3dStandardView::AlongX:
        return about(90.0f, x) * about(-90.0f, y);
    case z3dStandardView::AlongY:
        return about(90.0f, x);
    }
    return bcUnitQuaternion();
}

void z3dCamera::SetStandardView(z3dStandardView view) {
    // Only the arcball turns here; m_rotation and the model-view keep the old view until they are
    // rebuilt.
    m_arcball.SetRotation(StandardRotation(view));
    m_panX = m_panY = 0.0;
}

void z3dCamera::UpdateMatrices() {
    if (!HasArea())
        return; // every window transform is singular without area: keep the cached ones
    const geMatrix4 projModel = m_projection * m_modelView;
    if (!projModel.Inverse(m_projModelInverse))
        return;
    // Shifts -1 .. 1 to 0 .. 2, then scales by half the size: in a width of 800, -1 becomes 0 and
    // 1 becomes 800. Depth is left as it is.
    m_window = ScalingMatrix3D(geVector3(m_width / 2.0, m_height / 2.0, 1.0)) *
               TranslationMatrix3D(geVector3(1.0, 1.0, 0.0)) * projModel;
    m_window.Inverse(m_windowInverse);
    m_nearPlane.Set(*this, -1.0);
    m_farPlane.Set(*this, 1.0);
    // The third column of R is the model direction that points at the eye; negated it looks into
    // the scene, (0, 0, -1) for the plan view. It must be set before the UnprojectPixel calls
    // below, which read it.
    m_direction = -geVector3(m_rotation[0][2], m_rotation[1][2], m_rotation[2][2]);
    m_direction.Normalize();
    const gePoint3 p0 = UnprojectPixel(0, 0, 0.0);
    const gePoint3 p2 = UnprojectPixel(m_width - 1, m_height - 1, 0.0);
    const gePoint3 p3 = UnprojectPixel(0, m_height - 1, 0.0);
    m_corner = p3;
    m_stepX = (p2 - p3) / double(m_width);
    m_stepY = (p0 - p3) / double(m_height);
}

void z3dCamera::ProjectToScreen(const gePoint3& point, int& x, int& y) const {
    const gePoint3 p = m_window * point;
    x = int(p.x + 0.5);
    y = m_height - int(p.y + 0.5) - 1;
}

bool z3dCamera::ProjectBoxToScreen(const geBox3& box, z3dPixelRect& rect, bool clip) const {
    gePoint3 corners[8];
    box.GetCorners(corners);
    for (int i = 0; i < 8; ++i) {
        int x = 0, y = 0;
        ProjectToScreen(corners[i], x, y);
        if (i == 0) {
            rect = {x, y, x, y};
            continue;
        }
        rect.left = std::min(rect.left, x);
        rect.right = std::max(rect.right, x);
        rect.top = std::min(rect.top, y);
        rect.bottom = std::max(rect.bottom, y);
    }
    if (!clip)
        return true;
    // Tested before clamping, which would turn a box wholly outside into a strip along the
    // window's edge.
    if (rect.right < 0 || rect.left >= m_width || rect.bottom < 0 || rect.top >= m_height)
        return false;
    rect.left = std::clamp(rect.left, 0, m_width - 1);
    rect.right = std::clamp(rect.right, 0, m_width - 1);
    rect.top = std::clamp(rect.top, 0, m_height - 1);
    rect.bottom = std::clamp(rect.bottom, 0, m_height - 1);
    return true;
}

gePoint3 z3dCamera::WindowToModel(double x, double y, double depth) const {
    return m_windowInverse * gePoint3(x, y, depth);
}

void z3dCamera::WindowPlane::Set(const z3dCamera& camera, double depth) {
    corner = camera.WindowToModel(0.0, 0.0, depth);
    perX = (camera.WindowToModel(camera.m_width, 0.0, depth) - corner) / double(camera.m_width);
    perY = (camera.WindowToModel(0.0, camera.m_height, depth) - corner) / double(camera.m_height);
}

bool z3dCamera::PixelRay(int x, int y, gePoint3& from, geVector3& direction) const {
    if (!HasArea() || m_direction.IsInvalid())
        return false;
    // Through the pixel's centre, from the near plane to the far plane.
    const double wx = x + 0.5, wy = m_height - y - 0.5;
    from = m_nearPlane.At(wx, wy);
    direction = m_farPlane.At(wx, wy) - from;
    // Fails for coinciding points and for NaN; from and direction have been written by then, so
    // callers must heed the result.
    if (!(direction.LengthSq() > 0.0))
        return false;
    direction.Normalize();
    return true;
}

gePoint3 z3dCamera::PixelToViewPlane(int x, int y) const {
    return m_corner + m_stepX * double(x) + m_stepY * double(m_height - y - 1);
}

gePoint3 z3dCamera::Unproject(double x, double y, double depth) const {
    // Depth runs from 0 to 1 here, unlike the -1 .. 1 that WindowToModel takes.
    const gePoint3 ndc(2.0 * x / m_width - 1.0, 2.0 * y / m_height - 1.0, 2.0 * depth - 1.0);
    return m_projModelInverse * ndc;
}

gePoint3 z3dCamera::UnprojectPixel(int x, int y, double planeZ) const {
    return UnprojectWindow(x, m_height - y, planeZ);
}

gePoint3 z3dCamera::UnprojectWindow(double wx, double wy, double planeZ) const {
    if (!HasArea())
        return gePoint3();
    // The near and far distances themselves serve as window depths, as the view always has.
    const gePoint3 a = Unproject(wx, wy, m_near);
    if (!m_orthographic)
        return a;
    const geVector3& d = m_direction;
    // Close to the X or Y axis, the line would meet the plane very far away or not at all, so the
    // unprojected point itself is returned.
    if (std::fabs(d.x) > kHorizontalViewComponent || std::fabs(d.y) > kHorizontalViewComponent)
        return a;
    if (d.z != 0.0) {
        const double t = (planeZ - a.z) / d.z;
        return a + d * t;
    }
    // Reached by a level view between the axes, such as (0.7, 0.7, 0): the line never crosses the
    // plane, and its middle stands in.
    const gePoint3 b = Unproject(wx, wy, m_far);
    return {0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z)};
}

void z3dCamera::GetProjectionGL(double out[16]) const {
    ToColumnMajor(m_projection, out);
}
void z3dCamera::GetModelViewGL(double out[16]) const {
    ToColumnMajor(m_modelView, out);
}
