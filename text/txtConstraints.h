#pragma once
// How text is fitted into a box: margins and what may be stretched.
//
// Archive form (class "txtConstraints", schema 1), version 1: int32 version, int32 vertical
// constraint, int32 horizontal constraint, int32 justification, int32 margin preset, then the
// left, right, top and bottom margins, each byte version (1), double value, byte absolute.
#include "platform/SerialObject.h"

#include <cstdint>

// A margin: absolute (model units) or a fraction of the box's size.
struct txtConstraintValue {
    double value = 0.0;
    bool absolute = true;
    double Evaluate(double size) const { return absolute ? value : value * size; }
};

// Vertical constraint: what happens when the width limits the scale.
enum txtVerticalConstraint : int32_t {
    kTxtVerticalKeepAspect = 0,
    kTxtVerticalStretchSpacing = 1,
    kTxtVerticalFill = 2
};
// Horizontal constraint: what happens when the height limits the scale.
enum txtHorizontalConstraint : int32_t {
    kTxtHorizontalKeepAspect = 0,
    kTxtHorizontalStretchSpaces = 1,
    kTxtHorizontalLetterSpacing = 2,
    kTxtHorizontalFill = 3
};

class txtConstraints : public SerialObject {
    GX_DECLARE_SERIAL(txtConstraints)
public:
    txtConstraints() = default;
    // preset: 0 no margins, 1 a tenth, 2 a fifth of the box (others keep the margins).
    txtConstraints(int32_t preset, int32_t vertical, int32_t horizontal, int32_t justification);

    void ApplyPreset(int32_t preset);
    void Serialize(Archive& ar) override;

    int32_t vertical = 0;
    int32_t horizontal = 0;
    int32_t justification = 0;
    int32_t marginPreset = -1;
    txtConstraintValue left, right, top, bottom;
};
