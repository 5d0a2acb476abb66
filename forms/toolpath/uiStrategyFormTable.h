#pragma once
// What each strategy form names once: its settings section, default-tool file, new toolpath name,
// the tool types it offers and, where they are not the usual ones, its tool's controls, and its
// second tool.
#include "forms/toolpath/uiStrategyForm.h"

extern const uiStrategyFormTraits kDrillFormTraits;
extern const uiStrategyFormTraits kBevelCarveFormTraits;
extern const uiStrategyFormTraits kFlutingFormTraits;
extern const uiStrategyFormTraits kTextureFormTraits;
extern const uiStrategyFormTraits kRoughMachineFormTraits;
extern const uiStrategyFormTraits kFinishMachineFormTraits;
extern const uiStrategyFormTraits kPocketFormTraits;
extern const uiStrategyFormTraits kPocketInlayFormTraits;
extern const uiStrategyFormTraits kGravixFormTraits;
// By the profile form's mode: profile, male inlay, stepped male inlay, female inlay.
extern const uiStrategyFormTraits kProfileFormTraits[4];
