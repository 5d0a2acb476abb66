#pragma once
// An infinite construction line the cursor snaps to.  Vertical guides use the x of their point,
// horizontal ones its y; guides at any other angle are kept and stored but neither drawn nor
// snapped to.
//
// Archive form (class "gxGuideLine", schema 1), version 2: int32 version, point (2 doubles),
// direction (2 doubles), angle (double, degrees), int32 kind, then from version 2 byte locked
// and the 16-byte UUID.
#include "geometry/geBox2.h"
#include "geometry/gePoint2.h"
#include "geometry/geVector2.h"
#include "platform/Guid.h"
#include "platform/SerialObject.h"

class gxViewCanvas;

enum gxGuideKind : int32_t { kGxGuideVertical = 1, kGxGuideHorizontal = 2, kGxGuideAngled = 3 };

// A guide within this many degrees of 90 or 270 counts as vertical.
inline constexpr double kGxGuideVerticalToleranceDeg = 0.01;

class gxGuideLine : public SerialObject {
    GX_DECLARE_SERIAL(gxGuideLine)
public:
    static constexpr int32_t kVersion = 2;

    // Run-time creation: an invalid point, angle 0.
    gxGuideLine();
    // A new id; the angle (degrees, anticlockwise from +x) decides the kind.
    gxGuideLine(double x, double y, double angleDeg);

    void Serialize(Archive& ar) override;

    // Angles above 360 become 0; negative ones are brought into [0, 360).  0 and 180 exactly are
    // horizontal, within kGxGuideVerticalToleranceDeg of 90 or 270 vertical, any other angled.
    void SetAngle(double angleDeg);
    void SetPosition(const gePoint2& point) { m_point = point; }

    // The kind code (1 vertical, 2 horizontal) when the point lies within the tolerance
    // (inclusive) across the guide, with the point projected onto it; 0 otherwise and always for
    // angled guides.
    int HitTest(const gePoint2& point, double tolerance, gePoint2* projected) const;

    // A two-pixel line across the visible box with the view's current pen.
    void Draw(gxViewCanvas& view, const geBox2& visibleBox) const;
    // Across the view's visible box.
    void Draw(gxViewCanvas& view) const;

    const UUID& GetId() const { return m_id; }
    void SetId(const UUID& id) { m_id = id; }
    const gePoint2& GetPoint() const { return m_point; }
    const geVector2& GetDirection() const { return m_direction; }
    double GetAngle() const { return m_angleDeg; }
    int GetKind() const { return m_kind; }
    bool IsVertical() const { return m_kind == kGxGuideVertical; }
    bool IsHorizontal() const { return m_kind == kGxGuideHorizontal; }
    bool IsLocked() const { return m_locked; }
    void SetLocked(bool locked) { m_locked = locked; }

private:
    UUID m_id{};
    gePoint2 m_point;
    geVector2 m_direction{1.0, 0.0};
    double m_angleDeg = 0.0;
    int32_t m_kind = kGxGuideHorizontal;
    bool m_locked = false;
};
