/*
 * Compares the setup values at opening with the entered ones, then carries out what was decided.
 * calcDecideMaterialSetup edits only its own copy of the position data; calcApplyMaterialSetup
 * writes the defaults and the block, and needs the same current state the decision was made from.
 */
#include "calc/calcMaterialSetup.h"

#include "calc/calcDefaultPosData.h"
#include "machining/mcMaterialBlock.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <cmath>

namespace {

// Lengths closer than this are the same entry (job units).
constexpr double kSameEntry = 1e-9;

bool Differs(double a, double b) {
    return std::fabs(a - b) > kSameEntry;
}

void ReportSetup(utDiagnosticSink* sink, const char* id, const char* text) {
    utDiagnostic d;
    d.messageId = id;
    d.text = QString::fromUtf8(text);
    d.style = MB_OK | MB_ICONEXCLAMATION;
    utSinkOrLog(sink).Report(d);
}

// The gap counts from the material surface, not from the zero: thickness 20, centre zero and gap 5
// give 5 + 10 = 15.
double SafeZ(const calcMaterialSetupState& state) {
    return state.posData.SafeZGap + calcSurfaceZ(state.thickness, state.zOrigin);
}

} // namespace

double calcSurfaceZ(double thickness, int zOrigin) {
    switch (zOrigin) {
    case Z_CENTRE:
        return 0.5 * thickness;
    case Z_BOTTOM:
        return thickness;
    default:
        return 0.0;
    }
}

calcMaterialSetupDecision calcDecideMaterialSetup(const calcMaterialSetupState& opening,
                                                  const calcMaterialSetupState& current,
                                                  utDiagnosticSink* diagnostics) {
    calcMaterialSetupDecision decision;
    decision.posData = current.posData;
    const bool zeroChanged = current.zOrigin != opening.zOrigin;
    const bool thicknessChanged = Differs(current.thickness, opening.thickness);
    // Compares resulting heights, so a new thickness under a Z_BOTTOM zero counts as a position
    // change even with the same gap.
    decision.positionChanged = Differs(SafeZ(current), SafeZ(opening)) ||
                               Differs(current.posData.HomeX, opening.posData.HomeX) ||
                               Differs(current.posData.HomeY, opening.posData.HomeY) ||
                               Differs(current.posData.HomeZ, opening.posData.HomeZ);
    // With Z_TOP the surface stays at 0 for any thickness; with Z_BOTTOM, going from 20 to 30
    // lifts it by 10.
    decision.zeroMoved = zeroChanged || (current.zOrigin != Z_TOP && thicknessChanged);
    decision.materialChanged = zeroChanged || thicknessChanged;

    // Written as a negation so that NaN is refused too.
    if (!(current.thickness > 0.0)) {
        ReportSetup(diagnostics, kCalcThicknessNotPositiveId, kCalcThicknessNotPositiveText);
        decision.messageId = kCalcThicknessNotPositiveId;
        return decision;
    }
    if (!(current.posData.SafeZGap > 0.0)) {
        ReportSetup(diagnostics, kCalcSafeGapNotPositiveId, kCalcSafeGapNotPositiveText);
        decision.messageId = kCalcSafeGapNotPositiveId;
        return decision;
    }
    const double level = SafeZ(current);
    // Repaired, not refused: at level 15 a home of 10 becomes 15.001. messageId is then set on an
    // accepted decision, so test accepted instead.
    if (decision.posData.HomeZ < level) {
        ReportSetup(diagnostics, kCalcHomeBelowSafeZId, kCalcHomeBelowSafeZText);
        decision.messageId = kCalcHomeBelowSafeZId;
        decision.posData.HomeZ = float(level + kCalcHomeAboveSafeZ);
    }
    decision.accepted = true;
    return decision;
}

void calcApplyMaterialSetup(const calcMaterialSetupDecision& decision, const calcMaterialSetupState& current,
                            mcMaterialBlock& block, const utJobContext& job) {
    if (!decision.accepted)
        return;
    // The save is handed only the job, so the default must be set first.
    SetDefaultToolpathPosData(decision.posData);
    SaveDefaultToolpathPosData(job);
    block.SetThickness(current.thickness);
    block.SetZOrigin(current.zOrigin);
}
