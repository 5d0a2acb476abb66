/*
 * Supplies the defaults an output inherits, no optional features and no text, and converts feed
 * rates to units per minute of the output. The member overload takes the unit from the current
 * record's tool and passes it to the static one.
 */
#include "machining/mcToolpathOutput.h"

#include "machining/mcToolData.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcUnits.h"

GX_IMPLEMENT_DYNAMIC(mcToolpathOutput, SerialObject)

namespace {
// Rounded reciprocal of 25.4, so a rate taken to inches and back may differ in the last digits.
constexpr double kInchesPerMM = 0.03937007874;
} // namespace

bool mcToolpathOutput::SupportsFeature(int32_t) const {
    return false;
}

QString mcToolpathOutput::GetOutputText() const {
    return QString();
}

double mcToolpathOutput::ConvertFeedRate(double rate) const {
    if (!info)
        return rate;
    return ConvertFeedRate(rate, info->tool.RateUnits, outputInMM);
}

double mcToolpathOutput::ConvertFeedRate(double rate, int units, bool outputInMM) {
    switch (units) {
    case MM_SEC:
        // For example, 10 mm/s gives 600 mm/min, or about 23.62 inch/min.
        return outputInMM ? rate * kMcSecondsPerMinute : rate * kInchesPerMM * kMcSecondsPerMinute;
    case MM_MIN:
        return outputInMM ? rate : rate * kInchesPerMM;
    case METRES_MIN:
        return outputInMM ? rate * kMcMMPerMetre : rate * kMcMMPerMetre * kInchesPerMM;
    case INCHES_SEC:
        return outputInMM ? rate * kMcInchToMM * kMcSecondsPerMinute : rate * kMcSecondsPerMinute;
    case INCHES_MIN:
        return outputInMM ? rate * kMcInchToMM : rate;
    case FEET_MIN:
        return outputInMM ? rate * kMcInchesPerFoot * kMcInchToMM : rate * kMcInchesPerFoot;
    }
    // An unlisted unit code leaves the rate as it came.
    return rate;
}
