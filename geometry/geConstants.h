#pragma once
// Constants shared by the geometry value types.
#include <cfloat>

// A coordinate at the largest finite double marks a value that is not set (compared exactly).
inline constexpr double kGeUnset = DBL_MAX;

// Below this squared length a span's direction vector gives no direction of its own.
inline constexpr double kGeZeroDirectionSq = 1e-19;

inline constexpr double kGePi = 3.14159265358979323846;
inline constexpr double kGeTwoPi = 6.283185307179586;

// Angle unit factors: degrees times kGeRadiansPerDegree gives radians.
inline constexpr double kGeRadiansPerDegree = kGePi / 180.0;
inline constexpr double kGeDegreesPerRadian = 180.0 / kGePi;
