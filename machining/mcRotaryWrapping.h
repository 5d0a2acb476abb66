#pragma once
// The job-wide rotary wrapping state: whether flat coordinates are wrapped around a cylinder
// and how.  Mode 1 wraps X (X becomes the angle A, the cylinder's axis runs along Y); mode 2
// wraps Y (Y becomes the angle, plus 90 degrees; the axis runs along X).  The Z offset moves
// the Z zero onto the cylinder's axis, which lies at the bottom of the material: with the
// material's thickness t as the radius the circumference is 2 pi t.  Lengths are in the job's
// units, angles in degrees.
//
// One process-wide record (GUI thread only): the document sets it from its rotary settings,
// the 3D view switches it, toolpath drawing, bounds and the saver read it.
#include "machining/mcMovePoint.h"

#include <cstdint>

class mcMaterialBlock;

enum mcRotaryWrapMode : int32_t {
    kRotaryWrapOff = 0,
    kRotaryWrapX = 1,
    kRotaryWrapY = 2,
};

struct mcRotaryWrapping {
    // Wrapping is on above this circumference (job units).
    static constexpr float kMinCircumference = 0.00001f;

    int32_t mode = kRotaryWrapOff;
    float circumference = 0.0f;
    float zOffset = 0.0f;

    bool IsOn() const { return mode != kRotaryWrapOff && circumference > kMinCircumference; }
};

const mcRotaryWrapping& GetRotaryWrapping();
// Wrapping off: mode, circumference and Z offset 0.
void ResetRotaryWrapping();
// Circumference pi x diameter when the diameter is above 0, else 2 pi x the material's
// thickness; the Z offset puts Z 0 on the axis for the material's Z origin.  Mode 0 switches
// off; an unknown mode switches off and answers false.
bool SetRotaryWrapping(int mode, const mcMaterialBlock& material, double diameter);
// SetRotaryWrapping with the current mode and the diameter derived from the material again.
bool UpdateRotaryWrapping(const mcMaterialBlock& material);
bool IsWrappedDrawingOn();

// To rotary coordinates in place: the wrapped coordinate becomes A (the other stays, the wrapped
// one becomes 0) and Z is measured from the axis.  False for null; unchanged with wrapping off.
bool ToRotaryCoordinates(mcMovePoint* point);
// ToRotaryCoordinates, then placed on the cylinder in 3D (A 0).  False for null.
bool WrapPoint(mcMovePoint* point);
