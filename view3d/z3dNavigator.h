#pragma once
// Mouse navigation of the 3D view, without a window: left drag rotates (arcball), right drag
// zooms in 10 % steps, left + right, Ctrl + a button or the middle button pans, the wheel zooms.
// The view forwards its mouse events (top-left pixels, y down) and redraws when told.
#include "view3d/z3dCamera.h"

enum class z3dDragMode { None, Rotate, Pan, Zoom };

struct z3dMouseState {
    bool left = false;
    bool right = false;
    bool middle = false;
    bool ctrl = false;
};

class z3dNavigator {
public:
    // A right drag zooms once it has moved more than this many pixels...
    static constexpr int kZoomDragPixels = 5;
    // ...or a tenth of the window height; each qualifying move zooms by this step.
    static constexpr double kZoomDragStep = 0.1;
    static constexpr double kWheelStep = 0.2;
    static constexpr double kWheelStepCtrl = 0.4;

    explicit z3dNavigator(z3dCamera& camera) : m_camera(camera) {}

    static z3dDragMode ModeFor(const z3dMouseState& mouse);

    // Each answers true when the scene must be redrawn.
    bool LeftDown(int x, int y);
    bool LeftUp();
    void RightDown(int x, int y);
    bool RightUp(int x, int y);
    // The mode acted on; None (nothing changed) asks the view for the cursor read-out instead.
    // `scene` is the box a pan may move the rotation centre into.
    z3dDragMode Move(const z3dMouseState& mouse, int x, int y, const geBox3& scene);
    // Forward (delta > 0) zooms in.
    // Zooms about the top-left pixel (x, y) under the cursor.
    void Wheel(int delta, bool ctrl, int x, int y);

    bool IsRotating() const { return m_rotating; }
    bool IsRightDown() const { return m_rightDown; }
    bool HasMoved() const { return m_moved; }

private:
    z3dCamera& m_camera;
    bool m_rotating = false;
    bool m_rightDown = false;
    bool m_moved = false;
    int m_lastX = 0;
    int m_lastY = 0;
};
