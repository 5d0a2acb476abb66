#pragma once
// What each single-tool strategy form names once: its settings section, default-tool file, new
// toolpath name and the tool types it offers.
#include "forms/toolpath/uiStrategyForm.h"

extern const uiStrategyFormTraits kDrillFormTraits;
extern const uiStrategyFormTraits kBevelCarveFormTraits;
extern const uiStrategyFormTraits kFlutingFormTraits;
extern const uiStrategyFormTraits kTextureFormTraits;
