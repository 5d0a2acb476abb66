/*
 * Turns a margin preset into four fractional margins and archives them with the stretch settings,
 * each margin carrying its own version byte.
 */
#include "text/txtConstraints.h"

#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(txtConstraints, SerialObject, 1)

namespace {
constexpr int32_t kConstraintsVersion = 1;
constexpr uint8_t kConstraintValueVersion = 1;
constexpr double kTenthMargin = 0.1;
constexpr double kFifthMargin = 0.2;

void SerializeValue(Archive& ar, txtConstraintValue& v) {
    if (ar.IsStoring()) {
        ar << kConstraintValueVersion << v.value << v.absolute;
        return;
    }
    if (ar.Read<uint8_t>() != kConstraintValueVersion)
        ThrowWrongVersion("txtConstraintValue::Serialize");
    v.value = ar.ReadFinite("txtConstraintValue::value");
    ar >> v.absolute;
}
} // namespace

txtConstraints::txtConstraints(int32_t preset, int32_t vertical_, int32_t horizontal_, int32_t justification_)
    : vertical(vertical_), horizontal(horizontal_), justification(justification_) {
    ApplyPreset(preset);
}

void txtConstraints::ApplyPreset(int32_t preset) {
    // Stays negative for an unknown preset, which leaves the four margins as they were.
    double fraction = -1.0;
    if (preset == 0)
        fraction = 0.0;
    else if (preset == 1)
        fraction = kTenthMargin;
    else if (preset == 2)
        fraction = kFifthMargin;
    if (fraction >= 0.0) {
        // The margins become fractions, resolved later by Evaluate: preset 1 on a box 200 wide
        // gives a side margin of 20.
        for (txtConstraintValue* m : {&left, &right, &top, &bottom})
            *m = {fraction, false};
    }
    // Recorded even when the preset is unknown and no margin changed.
    marginPreset = preset;
}

void txtConstraints::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kConstraintsVersion << vertical << horizontal << justification << marginPreset;
    } else {
        if (ar.Read<int32_t>() != kConstraintsVersion)
            ThrowWrongVersion("txtConstraints::Serialize");
        ar >> vertical >> horizontal >> justification >> marginPreset;
    }
    // Storing and loading share this loop, so the margin order cannot differ between them;
    // changing it would break existing archives.
    for (txtConstraintValue* m : {&left, &right, &top, &bottom})
        SerializeValue(ar, *m);
}
