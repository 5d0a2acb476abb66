#pragma once
// Maps unit-square coordinates (u, v) onto the plane: the interface through which envelope
// distortion bends vectors and components.
#include "geometry/gePoint2.h"
#include "geometry/gePoint3.h"

class SerialObject;

class zdMapper {
public:
    virtual ~zdMapper() = default;
    // x and y of the result map the input's x and y as (u, v); z is copied.
    virtual void MapPoint(gePoint3& out, const gePoint3& in) const = 0;
    virtual void MapUV(gePoint2& out, double u, double v) const = 0;
    virtual bool IsValid() const { return false; }
    // The stored object that does the mapping, or null.
    virtual const SerialObject* GetOwner() const { return nullptr; }
};
