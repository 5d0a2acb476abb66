#pragma once
// The position data both roughing strategies give their toolpaths.
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpathPosData.h"
#include "model/roughing/triRoughingStrategies.h"

#include <algorithm>
#include <cmath>

// Gaps of |top Z - material top|; home at the home point (raised to the safe height) or at
// (0, 0, safe height).  `homeAtSafeZ`: the safe height is the position's safe Z, else top Z.
inline mcToolpathPosData triRoughingPosition(const triStrategyInputs& in, double homeA, bool homeAtSafeZ) {
    mcToolpathPosData position(utJobContext::InUnits(in.material->IsInMM()));
    position.SafeZGap = std::fabs(in.topZ - in.material->GetBox().max.z);
    position.StartZGap = position.SafeZGap;
    const double safe = homeAtSafeZ ? position.GetSafeZ(*in.material) : in.topZ;
    if (in.homePoint.IsInvalid()) {
        position.HomeX = 0.0f;
        position.HomeY = 0.0f;
        position.HomeZ = float(safe);
    } else {
        position.HomeX = float(in.homePoint.x);
        position.HomeY = float(in.homePoint.y);
        position.HomeZ = float(std::max(safe, in.homePoint.z));
    }
    position.HomeA = float(homeA);
    return position;
}
