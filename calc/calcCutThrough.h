#pragma once
// Whether a toolpath goes deeper than the material: the depth of its lowest point below the
// material's top, for every Z origin (top, centre, table), against the thickness.  The pocket and
// drilling calculations ask it after they have made a toolpath; the answer to the warning comes
// from the caller's diagnostics sink.
class mcMaterialBlock;
class utDiagnosticSink;

// A toolpath may reach this far below the material's bottom (job units) before it cuts through.
inline constexpr double kCalcCutThroughSlack = 0.00099;

// Message id and text of the warning (thickness, depth).
inline constexpr const char* kCalcCutThroughMessageId = "CutThroughMaterial";

// How far below the material's top an absolute Z lies (positive downwards), whatever the Z origin.
double calcDepthBelowTop(const mcMaterialBlock& block, double absoluteZ);

struct calcCutThroughCheck {
    double thickness = 0.0;
    double depth = 0.0; // below the top
    bool cutsThrough = false;
};

// The check for a toolpath whose lowest point lies at absoluteZ.
calcCutThroughCheck calcCheckCutThrough(const mcMaterialBlock& block, double absoluteZ);
// The same check for a depth already known below the top.
calcCutThroughCheck calcCheckCutThroughDepth(const mcMaterialBlock& block, double depthBelowTop);

// Asks through the sink whether to go on with a toolpath that cuts through (OK/Cancel); true to
// go on.
bool calcConfirmCutThrough(const calcCutThroughCheck& check, utDiagnosticSink* diagnostics);
