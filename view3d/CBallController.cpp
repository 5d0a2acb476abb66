/*
 * Turns mouse drags into a rotation. BeginDrag stores the normalised start point, each Drag
 * multiplies m_rotation by the step from the last point to the new one, and EndDrag copies the
 * result into m_matrix. Without a window area BeginDrag and Drag return early, so SetWindowSize
 * must come first.
 */
#include "view3d/CBallController.h"

#include <algorithm>

CBallController::CBallController(float radius, const bcUnitQuaternion& initial) {
    Reset();
    m_radius = std::clamp(radius, kMinRadius, kMaxRadius);
    m_rotation = initial;
}

void CBallController::Reset() {
    m_rotation = bcUnitQuaternion();
    m_dragStart = bcUnitQuaternion();
    bcUnitQuaternion().GetRotationMatrix(m_matrix);
    m_width = 0.0f;
    m_height = 0.0f;
    m_radius = kResetRadius;
    m_lastX = m_lastY = 0.0f;
    m_dragging = false;
}

void CBallController::SetWindowSize(int width, int height) {
    m_width = float(std::max(width, 0));
    m_height = float(std::max(height, 0));
}

void CBallController::BeginDrag(int x, int y) {
    if (!HasArea())
        return;
    m_lastX = NormalisedX(x);
    m_lastY = NormalisedY(y);
    m_dragStart = m_rotation;
    m_dragging = true;
}

bcVec3 CBallController::BallPoint(float x, float y) const {
    const float e = x * x + y * y;
    const float d = m_radius * m_radius;
    // The two surfaces meet at e = d / 2: with radius 0.6, d is 0.36 and both give about 0.424 at
    // e = 0.18.
    const float z = e < d / 2.0f ? std::sqrt(d - e) : d / (2.0f * std::sqrt(e));
    return {x, y, z};
}

bcUnitQuaternion CBallController::StepRotation(float fromX, float fromY, float toX, float toY) const {
    const bcVec3 p0 = BallPoint(fromX, fromY);
    const bcVec3 p1 = BallPoint(toX, toY);
    bcVec3 axis = Cross(p1, p0);
    // A step without movement has a zero cross product; the quaternion constructor divides by the
    // axis length, so it gets X with angle 0.
    axis.ReplaceIfZero(bcVec3(1.0f, 0.0f, 0.0f));
    // Half the chord over the radius is the sine of half the angle. Points on the outer sheet can
    // lie further apart than the diameter, where asin has no value, hence the clamp.
    const float t = std::clamp((p0 - p1).Length() / (2.0f * m_radius), -1.0f, 1.0f);
    return bcUnitQuaternion(2.0f * std::asin(t), axis);
}

void CBallController::Drag(int x, int y) {
    if (!m_dragging || !HasArea())
        return;
    const float toX = NormalisedX(x);
    const float toY = NormalisedY(y);
    m_rotation *= StepRotation(m_lastX, m_lastY, toX, toY);
    m_rotation.Renormalize();
    m_lastX = toX;
    m_lastY = toY;
}

void CBallController::EndDrag() {
    m_lastX = m_lastY = 0.0f;
    m_dragging = false;
    m_rotation.GetRotationMatrix(m_matrix);
}

void CBallController::SetRotation(const bcUnitQuaternion& rotation) {
    m_dragStart = bcUnitQuaternion();
    bcUnitQuaternion().GetRotationMatrix(m_matrix);
    m_lastX = m_lastY = 0.0f;
    m_dragging = false;
    m_rotation = rotation;
}
