#pragma once
// The unit a cutter's feed and plunge rates are given in.  The values are stored with tools.
#include <cstdint>

enum class mcFeedRateUnits : int32_t {
    MM_SEC = 0,
    MM_MIN = 1,
    METRES_MIN = 2,
    INCHES_SEC = 3,
    INCHES_MIN = 4,
    FEET_MIN = 5,
};
