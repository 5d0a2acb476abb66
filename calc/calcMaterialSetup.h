#pragma once
// What the material setup's OK decides, headless: the checks of the entered values, the repair
// of a home point below the safe height, and which changes the stored toolpaths must hear of.
// The form shows the Z zero as the block has it (surface, centre or table), so a centre Z zero
// is neither shown nor stored as the table; and any change of the Z zero, or of the thickness
// while Z zero is not on the surface, moves every height of the toolpaths ("zero moved").
//
// Lengths in the job's units; heights measured from the Z zero the state names.
#include "machining/mcToolpathPosData.h"

class mcMaterialBlock;
class utDiagnosticSink;

inline constexpr const char* kCalcThicknessNotPositiveId = "MaterialThicknessNotPositive";
inline constexpr const char* kCalcThicknessNotPositiveText =
    "The material thickness must be greater than zero";
// A home point raised to the safe height goes this far above it (job units).
inline constexpr double kCalcHomeAboveSafeZ = 0.001;

struct calcMaterialSetupState {
    double thickness = 0.0;
    int zOrigin = 0; // mcMaterialBlock's Z origin mode: surface, centre, table
    mcToolpathPosData posData{utJobContext::Millimetres()};
};

// Z of the material surface above the Z zero of the state.
double calcSurfaceZ(double thickness, int zOrigin);

struct calcMaterialSetupDecision {
    bool accepted = false;      // false: the message was shown and the form stays
    const char* messageId = ""; // the refusal, or the home repair
    bool positionChanged = false;
    bool zeroMoved = false;
    bool materialChanged = false;
    mcToolpathPosData posData{utJobContext::Millimetres()}; // the entered data, home raised when it had to be
};

calcMaterialSetupDecision calcDecideMaterialSetup(const calcMaterialSetupState& opening,
                                                  const calcMaterialSetupState& current,
                                                  utDiagnosticSink* diagnostics);

// Carries out an accepted decision: the position data becomes the default (and its settings);
// the block takes the thickness and the Z zero.
void calcApplyMaterialSetup(const calcMaterialSetupDecision& decision, const calcMaterialSetupState& current,
                            mcMaterialBlock& block, const utJobContext& job);
