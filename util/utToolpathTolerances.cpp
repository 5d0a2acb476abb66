/*
 * Holds the default tolerances in one process-wide object that starts with factory values. The
 * first get reads the settings over them; later gets answer from memory. Setting converts to
 * inches, clamps, and reaches the settings only on request, and a reset goes through the same path
 * for each kind.
 */
#include "util/utToolpathTolerances.h"

#include "util/utProfile.h"

#include <algorithm>
#include <cmath>

namespace {
// 0.01 mm times this gives 0.0003937007874, the factory value in inches.
constexpr double kMMToInch = 0.03937007874;
constexpr double kInchToMM = 25.4;
constexpr double kNonStandardFraction = 0.01;
constexpr int kKindCount = 3;
const char* const kTolerancesSection = "Toolpaths";
// Indexed by kind, so the order must follow utToolpathToleranceKind.
const char* const kKeys[kKindCount] = {"DefaultInchTolerance3d", "DefaultInchTolerance2d",
                                       "DefaultInchToleranceGravix"};

struct Tolerances {
    double inch[kKindCount] = {kFactoryToolpathToleranceInch, kFactoryToolpathToleranceInch,
                               kFactoryToolpathToleranceInch};
    bool loaded = false;
};

Tolerances& HeldTolerances() {
    static Tolerances held;
    return held;
}

double Clamp(double inch) {
    return std::clamp(inch, kMinToolpathToleranceInch, kMaxToolpathToleranceInch);
}

bool IsKnownKind(int kind) {
    return kind >= 0 && kind < kKindCount;
}
} // namespace

void LoadDefaultToolpathTolerances() {
    Tolerances& held = HeldTolerances();
    // A missing or unreadable value keeps the held default as it is.  Going through the
    // settings' own fallback would print it with six decimals and so change it.
    for (int kind = 0; kind < kKindCount; ++kind) {
        const QString text =
            utGetProfileString(QLatin1String(kTolerancesSection), QLatin1String(kKeys[kind]), QString());
        double stored = 0.0;
        // Clamping would let a NaN through and turn an infinity into a limit, so both are dropped
        // first.
        if (!text.isEmpty() && utParseLeadingDouble(text, &stored) && std::isfinite(stored))
            held.inch[kind] = Clamp(stored);
    }
    // Set even when no value was readable, so that gets do not read the settings again.
    held.loaded = true;
}

double GetDefaultToolpathTolerance(bool inMM, int kind) {
    if (!HeldTolerances().loaded)
        LoadDefaultToolpathTolerances();
    const double inch = IsKnownKind(kind) ? HeldTolerances().inch[kind] : kFactoryToolpathToleranceInch;
    return inMM ? inch * kInchToMM : inch;
}

bool SetDefaultToolpathTolerance(double value, bool inMM, bool write, int kind) {
    const double inch = inMM ? value * kMMToInch : value;
    if (!IsKnownKind(kind) || std::isnan(inch))
        return false;
    const double clamped = Clamp(inch);
    // For example, 1 mm is about 0.03937 inch, is held as 0.02 and answers false.
    HeldTolerances().inch[kind] = clamped;
    if (write)
        utWriteProfileDouble(QLatin1String(kTolerancesSection), QLatin1String(kKeys[kind]), clamped);
    return clamped == inch;
}

void ResetDefaultToolpathTolerances() {
    for (int kind = 0; kind < kKindCount; ++kind)
        SetDefaultToolpathTolerance(kFactoryToolpathToleranceInch, false, true, kind);
}

bool IsNonStandardToolpathTolerance(double value, bool inMM) {
    const double inch = inMM ? value * kMMToInch : value;
    // The band is relative: 0.01005 mm is 0.5 % off and standard, 0.0102 mm is 2 % off and not.
    return std::fabs(inch - kFactoryToolpathToleranceInch) >
           kFactoryToolpathToleranceInch * kNonStandardFraction;
}

void UnloadDefaultToolpathTolerances() {
    HeldTolerances() = Tolerances{};
}
