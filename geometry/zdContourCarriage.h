#pragma once
// A position on a contour, a span index and a parameter 0..1 within that span, that can be moved
// along the contour by a distance.  It does not hold the contour: every operation is given the
// contour it refers to.  Stored inside the tab objects of the drawing (class "zdContourCarriage",
// schema 1: int32 version 1, int32 span index, double parameter).
#include "geometry/gePoint2.h"
#include "platform/SerialObject.h"

#include <cstdint>

class zdContour;

class zdContourCarriage : public SerialObject {
    GX_DECLARE_SERIAL(zdContourCarriage)
public:
    // Invalid: index -1, parameter 0.
    zdContourCarriage() = default;
    zdContourCarriage(const zdContourCarriage&) = default;
    zdContourCarriage& operator=(const zdContourCarriage&) = default;
    // At the contour point nearest `point` (invalid for a null or empty contour).
    zdContourCarriage(const zdContour* contour, const gePoint2& point);
    // Invalid when the index is negative or the parameter lies outside 0..1.
    zdContourCarriage(int spanIndex, double parameter);
    ~zdContourCarriage() override = default;

    void Serialize(Archive& ar) override;

    bool IsInvalid() const { return m_spanIndex < 0; }
    int SpanIndex() const { return m_spanIndex; }
    double SpanParameter() const { return m_parameter; }

    // The point at the carriage (the unset point when there is none).
    gePoint2 Position(const zdContour* contour) const;
    // Moves to the contour point nearest `point` and returns it; the unset point, carriage
    // unchanged, for a null or empty contour or an unset point.
    gePoint2 UpdatePosition(const zdContour* contour, const gePoint2& point);
    // Forward for a positive distance, backward for a negative one.
    bool Move(const zdContour* contour, double distance);
    // Walks `distance` (>= 0) along the contour, around a closed one (at most twice round), to
    // the end of an open one; running off an open end by ten tolerances or more reports false
    // with the carriage left at that end.
    bool MoveForward(const zdContour* contour, double distance);
    bool MoveBackward(const zdContour* contour, double distance);

private:
    // The one walk behind MoveForward and MoveBackward.
    bool Walk(const zdContour* contour, double distance, bool forward);

    int32_t m_spanIndex = -1;
    double m_parameter = 0.0;
};
