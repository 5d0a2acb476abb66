#pragma once
// Length units of the machining records.  Every record carries its own millimetre flag and
// converts through these, so a value taken to inches and back comes home unchanged (the
// reciprocal is exact to the last bit of a double, where a rounded 0.03937007874 drifts).
#include <cmath>

inline constexpr double kMcInchToMM = 25.4;
inline constexpr double kMcMMToInch = 1.0 / kMcInchToMM;

// The factor that takes a length from `fromMM` units into `toMM` units (1 when they agree).
constexpr double mcUnitFactor(bool fromMM, bool toMM) {
    if (fromMM == toMM)
        return 1.0;
    return toMM ? kMcInchToMM : kMcMMToInch;
}

// Division for inches keeps the result correctly rounded, so most lengths come back bit for bit.
constexpr double mcConvertLength(double value, bool fromMM, bool toMM) {
    if (fromMM == toMM)
        return value;
    return toMM ? value * kMcInchToMM : value / kMcInchToMM;
}

// Angles of cutters are kept in degrees.
inline constexpr double kMcRadiansPerDegree = 3.14159265358979323846 / 180.0;
inline constexpr double kMcDegreesPerRadian = 180.0 / 3.14159265358979323846;

// The slope (rise per unit of radius) of a cone-tipped cutter's side from its included angle in
// degrees, as the float the tool records keep.
inline float mcConeSlopeOf(double includedAngleDegrees) {
    return float(std::tan((90.0 - includedAngleDegrees / 2.0) * kMcRadiansPerDegree));
}

// Time and length factors of feed rates.
inline constexpr double kMcSecondsPerMinute = 60.0;
inline constexpr double kMcMMPerMetre = 1000.0;
inline constexpr double kMcInchesPerFoot = 12.0;
