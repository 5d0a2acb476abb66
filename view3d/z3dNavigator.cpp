/*
 * Turns mouse events into camera changes: a press stores the start point, Move picks a mode from
 * the buttons held and applies the travel since m_lastX and m_lastY, and a release reports whether
 * to redraw. A mode that uses up the travel stores the new position for the next move.
 */
#include "view3d/z3dNavigator.h"

#include <cmath>
#include <cstdlib>

z3dDragMode z3dNavigator::ModeFor(const z3dMouseState& m) {
    // Combinations are tested first; left + right would otherwise match a single-button test below
    // and never pan.
    if ((m.left && m.right) || (m.left && m.ctrl) || (m.right && m.ctrl) || m.middle)
        return z3dDragMode::Pan;
    if (m.right)
        return z3dDragMode::Zoom;
    if (m.left)
        return z3dDragMode::Rotate;
    return z3dDragMode::None;
}

bool z3dNavigator::LeftDown(int x, int y) {
    m_camera.Arcball().BeginDrag(x, y);
    m_lastX = x;
    m_lastY = y;
    m_rotating = true;
    m_camera.UpdateModelView();
    return false;
}

bool z3dNavigator::LeftUp() {
    m_camera.Arcball().EndDrag();
    m_rotating = false;
    m_camera.UpdateModelView();
    const bool redraw = m_moved;
    // While the right button is still held this counts as moved; RightUp clears it.
    m_moved = m_rightDown;
    return redraw;
}

void z3dNavigator::RightDown(int x, int y) {
    m_lastX = x;
    m_lastY = y;
    m_rightDown = true;
}

bool z3dNavigator::RightUp(int x, int y) {
    m_lastX = x;
    m_lastY = y;
    m_rightDown = false;
    // The left button still rotates, so m_moved is left for LeftUp to report.
    if (m_rotating)
        return false;
    m_moved = false;
    return true;
}

z3dDragMode z3dNavigator::Move(const z3dMouseState& mouse, int x, int y, const geBox3& scene) {
    const z3dDragMode mode = ModeFor(mouse);
    switch (mode) {
    case z3dDragMode::None:
        return mode;
    case z3dDragMode::Rotate:
        m_camera.Arcball().Drag(x, y);
        m_lastX = x;
        m_lastY = y;
        break;
    case z3dDragMode::Pan:
        m_camera.PanPixels(x - m_lastX, y - m_lastY);
        m_lastX = x;
        m_lastY = y;
        // Restart the arcball here so that rotating again does not jump.
        m_camera.Arcball().BeginDrag(x, y);
        break;
    case z3dDragMode::Zoom: {
        const int dy = y - m_lastY;
        const int height = m_camera.GetHeight();
        // The tenth matters only in windows up to 50 pixels high: at height 40 a dy of 4 gives 1
        // and zooms, while at 600 the pixel limit decides, from 6 on. Height 0 skips the division.
        const int tenths = height > 0 ? int(10.0 * std::fabs(double(dy) / height)) : 0;
        if (tenths >= 1 || std::abs(dy) > kZoomDragPixels) {
            // Dragging down zooms out.  Small moves add up until they qualify.
            m_camera.Zoom(dy > 0 ? -1 : 1, kZoomDragStep);
            m_lastX = x;
            m_lastY = y;
            m_moved = true;
        }
        break;
    }
    }
    m_camera.UpdateModelView();
    m_moved = true;
    if (mode == z3dDragMode::Pan)
        m_camera.RecentreOnWindowCentre(scene);
    return mode;
}

void z3dNavigator::Wheel(int delta, bool ctrl, int x, int y) {
    m_camera.ZoomAboutPixel(delta, ctrl ? kWheelStepCtrl : kWheelStep, x, y);
}
