#pragma once
// The virtual trackball of the 3D view: mouse positions map onto a ball filling the window (a
// sphere near the centre, a hyperbolic sheet beyond), and each step of a left drag becomes an
// incremental rotation composed onto the current one.  Single precision; radians.
//
// Window pixels have their origin at the top left, y down; normalised window coordinates run
// -1..1 with y up.  Input is ignored while the window has no area (before the first size, or
// minimised): the mapping divides by the size.  The rotation is renormalised after every step so
// that thousands of drags keep it a rotation.
#include "view3d/bcQuaternion.h"

class CBallController {
public:
    static constexpr float kMinRadius = 0.1f;
    static constexpr float kMaxRadius = 1.0f;
    static constexpr float kResetRadius = 0.6f;

    // Radius in normalised window units, clamped to 0.1..1.0.
    CBallController(float radius, const bcUnitQuaternion& initial);
    virtual ~CBallController() = default;

    // Identity rotations and matrix, radius 0.6, no window size, not dragging.
    void Reset();
    // Pixel size of the window; a size without area makes the controller ignore the mouse.
    void SetWindowSize(int width, int height);
    void BeginDrag(int x, int y);
    void Drag(int x, int y);
    void EndDrag();
    // Replaces the rotation and resets the drag state (radius and window size kept).
    void SetRotation(const bcUnitQuaternion& rotation);
    // The current rotation, sixteen floats row by row.
    void GetRotationMatrix(float m[16]) const { m_rotation.GetRotationMatrix(m); }

    const bcUnitQuaternion& GetRotation() const { return m_rotation; }
    float GetRadius() const { return m_radius; }
    bool IsDragging() const { return m_dragging; }
    // The ball point of a position in normalised window coordinates.
    bcVec3 BallPoint(float x, float y) const;
    // The rotation one drag step from `from` to `to` (normalised window coordinates) adds.
    bcUnitQuaternion StepRotation(float fromX, float fromY, float toX, float toY) const;

private:
    bool HasArea() const { return m_width > 0.0f && m_height > 0.0f; }
    float NormalisedX(int x) const { return (2.0f * float(x) - m_width) / m_width; }
    float NormalisedY(int y) const { return (m_height - 2.0f * float(y)) / m_height; }

    bcUnitQuaternion m_rotation;
    bcUnitQuaternion m_dragStart;
    float m_matrix[16] = {};
    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_lastX = 0.0f;
    float m_lastY = 0.0f;
    float m_radius = kResetRadius;
    bool m_dragging = false;
};
