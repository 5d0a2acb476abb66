/*
 * Keeps the one wrapping record and maps flat toolpath points by it. SetRotaryWrapping derives the
 * circumference and Z offset, so it has to run before points are mapped, and UpdateRotaryWrapping
 * has to run again when the material changes. ToRotaryCoordinates yields angle and radius, and
 * WrapPoint turns these into a 3D position.
 */
#include "machining/mcRotaryWrapping.h"

#include "machining/mcMaterialBlock.h"

#include <cmath>
#include <numbers>

namespace {
mcRotaryWrapping g_wrapping;

constexpr double kDegreesPerTurn = 360.0;
constexpr double kQuarterTurnDegrees = 90.0;
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

double BoxThickness(const mcMaterialBlock& material) {
    return material.IsEmpty() ? 0.0 : material.GetBox().max.z - material.GetBox().min.z;
}
} // namespace

const mcRotaryWrapping& GetRotaryWrapping() {
    return g_wrapping;
}

void ResetRotaryWrapping() {
    g_wrapping = mcRotaryWrapping{};
}

bool SetRotaryWrapping(int mode, const mcMaterialBlock& material, double diameter) {
    if (mode != kRotaryWrapX && mode != kRotaryWrapY) {
        ResetRotaryWrapping();
        return mode == kRotaryWrapOff;
    }
    const double thickness = BoxThickness(material);
    // The mode is kept even when an empty material and no diameter give circumference 0: IsOn is
    // then false until UpdateRotaryWrapping gets a material with thickness.
    g_wrapping.mode = mode;
    g_wrapping.circumference =
        float(diameter > 0.0 ? diameter * std::numbers::pi : 2.0 * thickness * std::numbers::pi);
    switch (material.GetZOrigin()) {
    case Z_TOP:
        g_wrapping.zOffset = float(thickness);
        break;
    case Z_CENTRE:
        g_wrapping.zOffset = float(thickness) / 2.0f;
        break;
    default:
        g_wrapping.zOffset = 0.0f;
        break;
    }
    return true;
}

bool UpdateRotaryWrapping(const mcMaterialBlock& material) {
    return SetRotaryWrapping(g_wrapping.mode, material, 0.0);
}

bool IsWrappedDrawingOn() {
    return g_wrapping.IsOn();
}

bool ToRotaryCoordinates(mcMovePoint* point) {
    if (!point)
        return false;
    if (!g_wrapping.IsOn())
        return true;
    if (g_wrapping.mode == kRotaryWrapX) {
        // With thickness 10 and no diameter the circumference is about 62.83, so X 15.71 becomes A
        // 90.
        point->a = float(point->x / double(g_wrapping.circumference) * kDegreesPerTurn);
        point->x = 0.0f;
    } else {
        point->a = float(point->y / double(g_wrapping.circumference) * kDegreesPerTurn + kQuarterTurnDegrees);
        point->y = 0.0f;
    }
    // With the Z origin on top and thickness 10, a cut at Z -2 gets radius 8.
    point->z += g_wrapping.zOffset;
    return true;
}

bool WrapPoint(mcMovePoint* point) {
    if (!point)
        return false;
    if (!g_wrapping.IsOn())
        return true;
    const int mode = g_wrapping.mode;
    ToRotaryCoordinates(point);
    // Taken before z is overwritten, since both new coordinates need the radius.
    const double r = point->z;
    const double angle = double(point->a) * kRadiansPerDegree;
    if (mode == kRotaryWrapX) {
        point->x = float(r * std::sin(angle));
        point->z = float(r * std::cos(angle));
    } else {
        // The angle already carries the quarter turn.
        point->y = float(-std::cos(angle) * r);
        point->z = float(std::sin(angle) * r);
    }
    point->a = 0.0f;
    return true;
}
