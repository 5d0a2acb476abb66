#pragma once
// Walks a txtBaseCurve by distance, optionally at a fixed distance to the left of it (positive
// offset) or to the right (negative), giving points and normals.  Every character placement
// walks one.  The curve must have a polyline (txtBaseCurve::HasPolyline).
#include "geometry/gePoint2.h"
#include "geometry/geVector2.h"

class txtBaseCurve;

enum class txtCursorStart : int { Start = 0, End = 1, Middle = 2 };

class txtCurveCursor {
public:
    // offset: model units, positive to the left of the curve.
    txtCurveCursor(const txtBaseCurve& curve, double offset, txtCursorStart start);

    // Back to the start, end or middle, then Advance(step) without wrap.
    bool Reset(double step, txtCursorStart start);
    // Moves by step (negative: back); whether the result lies on the curve.  With wrap, a
    // target beyond either end comes round to the other end.
    bool Advance(double step, bool wrap);
    gePoint2 GetPoint() const;
    // Unit normal to the left of the current segment; (0, 1) on a degenerate segment.
    geVector2 GetNormal() const;
    void MoveToEnd();
    void MoveToStart();

    double Distance() const { return m_distance; }
    int Segment() const { return m_segment; }

private:
    const txtBaseCurve* m_curve;
    double m_offset;
    double m_distance = 0.0;
    int m_segment = 0;
    double m_distanceInSegment = 0.0;
};
