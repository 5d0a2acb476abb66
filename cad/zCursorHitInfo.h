#pragma once
// The record of what a cursor hit: filled by the drawing object that was hit and read by the
// selection and node-editing tools.  Drawing objects derive richer records from it.
#include "geometry/gePoint2.h"

class gxCadObject;

// Area: a point inside a picture's opaque pixels, which answers anywhere over it.
enum class zHitKind : int { Node = 1, Span = 2, Area = 3 };

class zCursorHitInfo {
public:
    zCursorHitInfo(zHitKind kind, const gxCadObject* object, const gePoint2& hitPoint, const gePoint2& cursor,
                   double distanceSq)
        : m_kind(kind), m_object(object), m_hitPoint(hitPoint), m_cursor(cursor), m_distanceSq(distanceSq) {}
    virtual ~zCursorHitInfo() = default;

    zHitKind Kind() const { return m_kind; }
    // The object reported as hit (a group replaces its member here), read-only: an edit finds the
    // object through its layer.
    const gxCadObject* Object() const { return m_object; }
    void SetObject(const gxCadObject* object) { m_object = object; }
    const gePoint2& HitPoint() const { return m_hitPoint; }
    const gePoint2& Cursor() const { return m_cursor; }
    double DistanceSq() const { return m_distanceSq; }

protected:
    void ClearObject() { m_object = nullptr; }

private:
    zHitKind m_kind;
    const gxCadObject* m_object;
    gePoint2 m_hitPoint;
    gePoint2 m_cursor;
    double m_distanceSq;
};
