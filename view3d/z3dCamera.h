#pragma once
// The camera of the 3D view, in plain C++: the projection (orthographic or perspective), the
// model-view transform built from the arcball rotation, pan and scale, and the mappings between
// model points and window pixels.  The OpenGL view loads the matrices it computes; nothing here
// reads OpenGL state, so the maths is tested without a context.
//
// Pixels: x to the right.  "Top-left" pixel coordinates have y down (mouse, QImage); the window
// transform T maps to bottom-left pixels with y up and the normalised depth -1 (near) .. 1 (far).
// Model units are the job's.  Matrices are row-major and map column vectors; OpenGL wants the
// transpose (see GetProjectionGL).
//
// A window without area makes every transform singular: the camera then keeps its cached
// transforms and refuses fits.
#include "geometry/geBox3.h"
#include "geometry/geMatrix4.h"
#include "geometry/gePoint3.h"
#include "geometry/geVector3.h"
#include "geometry/z3dGraphicsView.h"
#include "view3d/CBallController.h"

enum class z3dStandardView { Plan, Iso, AlongX, AlongY };

class z3dCamera {
public:
    // The scene fills this share of the view after a fit.
    static constexpr double kFitMargin = 1.05;
    // An empty scene fits the cube of this half size (model units) about the origin.
    static constexpr double kEmptySceneHalfSize = 50.0;
    static constexpr double kFieldOfViewDegrees = 30.0;
    static constexpr double kMaxFieldOfViewDegrees = 88.0;
    // Share of the perspective frustum the scene's larger extent fills.
    static constexpr double kPerspectiveFill = 1.2;
    // Extents below this (model units after rotation) count as this in the perspective fit.
    static constexpr double kMinPerspectiveExtent = 0.01;
    // The arcball's ball radius (normalised window units).
    static constexpr float kArcballRadius = 0.8f;
    // Beyond this |component| of the viewing direction the orthographic unproject does not
    // intersect the plane (the view is nearly horizontal).
    static constexpr double kHorizontalViewComponent = 0.999;

    z3dCamera();

    // ---- window and projection kind --------------------------------------------------------------
    // Stores the size and tells the arcball; false (nothing changed) for a negative size.
    bool SetWindowSize(int width, int height);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool HasArea() const { return m_width > 0 && m_height > 0; }
    void SetOrthographic(bool on) { m_orthographic = on; }
    bool IsOrthographic() const { return m_orthographic; }

    // ---- fitting and navigation ------------------------------------------------------------------
    // Pan reset, then ZoomToBox of the scene (the empty-scene cube when `scene` is empty).
    bool ZoomToFit(const geBox3& scene);
    // The projection set-up for a box; false for a window without area or an empty box.
    bool ZoomToBox(const geBox3& box);
    // Scales the visible size: direction < 0 zooms out by (1 + step), else in by (1 - step).
    // Callers follow with UpdateModelView.
    void Zoom(int direction, double step);
    // Zooms one step and pans so that the model point under the top-left pixel (on the plane
    // through the scene centre) stays under it: the mouse wheel's zoom about the cursor.
    void ZoomAboutPixel(int direction, double step, int x, int y);
    // Pans by a mouse step in pixels (y down).
    void PanPixels(int dx, int dy);
    // Makes the window centre's model point on Z = 0 the rotation centre when it lies in `scene`
    // (within 1 % of its largest side); true when it moved.
    bool RecentreOnWindowCentre(const geBox3& scene);
    // Rebuilds the model-view transform from rotation centre, pan, scale and arcball.
    void UpdateModelView();
    // Replaces the arcball rotation by a standard view and resets the pan; the caller fits.
    void SetStandardView(z3dStandardView view);
    static bcUnitQuaternion StandardRotation(z3dStandardView view);

    CBallController& Arcball() { return m_arcball; }
    const CBallController& Arcball() const { return m_arcball; }

    // ---- mappings --------------------------------------------------------------------------------
    // Top-left pixel of a model point.
    void ProjectToScreen(const gePoint3& point, int& x, int& y) const;
    // The pixel bounding rectangle of the box's corners; with `clip` false when it lies wholly
    // outside the window, else clamped to it.
    bool ProjectBoxToScreen(const geBox3& box, z3dPixelRect& rect, bool clip) const;
    // Bottom-left window point (x, y, normalised depth) to model.
    gePoint3 WindowToModel(double x, double y, double depth) const;
    gePoint3 WindowOriginToModel() const { return WindowToModel(0.0, 0.0, 0.0); }
    // The model point of a top-left pixel on the view plane through the window corner.
    gePoint3 PixelToViewPlane(int x, int y) const;
    // The model point under a top-left pixel: perspective, on the line of sight; orthographic,
    // where that line meets the plane Z = planeZ (unless the view is nearly horizontal).
    // Invalid while the window has no area.
    gePoint3 UnprojectPixel(int x, int y, double planeZ) const;
    // The same for a bottom-left window point (x, y up), not rounded to a pixel.
    gePoint3 UnprojectWindow(double x, double y, double planeZ) const;
    // The line of sight through a top-left pixel's centre: its point on the near plane and the
    // unit direction towards the far plane.  False without area or view direction.
    bool PixelRay(int x, int y, gePoint3& from, geVector3& direction) const;

    // ---- state -----------------------------------------------------------------------------------
    const geMatrix4& GetProjection() const { return m_projection; }
    const geMatrix4& GetModelView() const { return m_modelView; }
    const geMatrix4& GetWindowTransform() const { return m_window; }
    // Column-major copies for glLoadMatrixd.
    void GetProjectionGL(double out[16]) const;
    void GetModelViewGL(double out[16]) const;
    // Unit vector from the eye into the scene (invalid until the matrices were computed).
    const geVector3& GetViewDirection() const { return m_direction; }
    const gePoint3& GetRotationCentre() const { return m_centre; }
    double GetVisibleWidth() const { return m_visibleWidth; }
    double GetVisibleHeight() const { return m_visibleHeight; }
    double GetScale() const { return m_scale; }
    double GetEyeDistance() const { return m_eyeDistance; }
    double GetNear() const { return m_near; }
    double GetFar() const { return m_far; }
    double GetPanX() const { return m_panX; }
    double GetPanY() const { return m_panY; }

private:
    bool PerspectiveSetup(const geBox3& box);
    void SetOrthographicProjection();
    // Recomputes T, its inverse, the viewing direction and the window-corner vectors.
    void UpdateMatrices();
    // gluUnProject with the camera's own matrices: bottom-left window (x, y, depth) to model.
    gePoint3 Unproject(double x, double y, double depth) const;
    geMatrix4 RotationGL() const;

    CBallController m_arcball;
    int m_width = -1;
    int m_height = -1;
    bool m_orthographic = false;
    gePoint3 m_centre;
    double m_panX = 0.0;
    double m_panY = 0.0;
    double m_visibleWidth = 1.0;
    double m_visibleHeight = 1.0;
    double m_near = 1.0;
    double m_far = 100.0;
    double m_fieldOfView = kFieldOfViewDegrees;
    double m_scale = 1.0;
    double m_eyeDistance = 49.5;
    bool m_rotationSet = false;
    geMatrix4 m_rotation = IdentityMatrix3D(); // R, row by row as the arcball gives it
    geMatrix4 m_projection = IdentityMatrix3D();
    geMatrix4 m_modelView = IdentityMatrix3D();
    geMatrix4 m_window = IdentityMatrix3D();
    geMatrix4 m_windowInverse = IdentityMatrix3D();
    geMatrix4 m_projModelInverse = IdentityMatrix3D();
    geVector3 m_direction;
    gePoint3 m_corner;
    geVector3 m_stepX;
    geVector3 m_stepY;
    // The window point (x, y) at a fixed depth is affine in x and y (the projection's w depends
    // on depth alone), so the near and far planes' points are a corner plus steps: a pixel ray
    // costs no matrix product.
    struct WindowPlane {
        gePoint3 corner;
        geVector3 perX, perY;
        void Set(const z3dCamera& camera, double depth);
        gePoint3 At(double x, double y) const { return corner + perX * x + perY * y; }
    };
    WindowPlane m_nearPlane, m_farPlane;
};
