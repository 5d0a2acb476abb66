#pragma once
// The three default toolpath tolerances (kind 0 3D, 1 2D, 2 V-carving), kept in inches in the
// settings section "Toolpaths" and handed out in the job's units.  Every held value lies in
// [kMinToolpathToleranceInch, kMaxToolpathToleranceInch].
enum utToolpathToleranceKind { kTolerance3d = 0, kTolerance2d = 1, kToleranceGravix = 2 };

inline constexpr double kFactoryToolpathToleranceInch = 0.0003937007874; // 0.01 mm
inline constexpr double kMinToolpathToleranceInch = 0.00004;
inline constexpr double kMaxToolpathToleranceInch = 0.02;

// The kind's default, times 25.4 when `inMM`; another kind gives the factory value.  The
// first call reads the settings.
double GetDefaultToolpathTolerance(bool inMM, int kind);
// Clamps, stores and (with `write`) writes the value; false when it had to be clamped or the
// kind is unknown.
bool SetDefaultToolpathTolerance(double value, bool inMM, bool write, int kind);
// Every default back to the factory value, written.
void ResetDefaultToolpathTolerances();
// Reads the three settings with the held values as defaults.
void LoadDefaultToolpathTolerances();
// True when the value differs from the factory value by more than 1 % of it.
bool IsNonStandardToolpathTolerance(double value, bool inMM);

// Back to the state of a fresh process: factory values, settings not yet read (tests).
void UnloadDefaultToolpathTolerances();
