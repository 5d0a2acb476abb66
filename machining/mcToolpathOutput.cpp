#include "machining/mcToolpathOutput.h"

#include "machining/mcToolData.h"
#include "machining/mcToolpathOutputInfo.h"

GX_IMPLEMENT_DYNAMIC(mcToolpathOutput, SerialObject)

namespace {
constexpr double kInchesPerMM = 0.03937007874;
constexpr double kMMPerInch = 25.4;
constexpr double kSecondsPerMinute = 60.0;
constexpr double kMMPerMetre = 1000.0;
constexpr double kInchesPerFoot = 12.0;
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
        return outputInMM ? rate * kSecondsPerMinute : rate * kInchesPerMM * kSecondsPerMinute;
    case MM_MIN:
        return outputInMM ? rate : rate * kInchesPerMM;
    case METRES_MIN:
        return outputInMM ? rate * kMMPerMetre : rate * kMMPerMetre * kInchesPerMM;
    case INCHES_SEC:
        return outputInMM ? rate * kMMPerInch * kSecondsPerMinute : rate * kSecondsPerMinute;
    case INCHES_MIN:
        return outputInMM ? rate * kMMPerInch : rate;
    case FEET_MIN:
        return outputInMM ? rate * kInchesPerFoot * kMMPerInch : rate * kInchesPerFoot;
    }
    return rate;
}
