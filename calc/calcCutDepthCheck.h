#pragma once
// The warning after material changes and when stored toolpaths cut below the material: each
// toolpath's lowest point measured below the material's top (whatever the Z origin) against the
// thickness.  Headless: the material, units and rotary state are given, the message goes to the
// sink.
#include <QString>
#include <QStringList>

class mcMaterialBlock;
class mcToolpathManager;
class utDiagnosticSink;
class utJobContext;

// A toolpath may reach this far below the material's bottom (job units) and not be listed.
inline constexpr double kCalcCutDepthSlack = 0.001;
// Rounding noise of float boxes and of the subtraction, far below any cut (job units).
inline constexpr double kCalcCutDepthNoise = 1e-6;

inline constexpr const char* kCalcMaterialChangedId = "MaterialSetupChanged";
inline constexpr const char* kCalcCutsBelowMaterialId = "ToolpathsCutThroughMaterial";

struct calcCutDepthOptions {
    // Material setup values have just changed: only the "recalculate all" notice is shown.
    bool materialChanged = false;
    // Rotary wrapping is on: depths are not checked.
    bool wrapped = false;
    utDiagnosticSink* diagnostics = nullptr; // null: only logged
};

struct calcCutDepthReport {
    // One entry per toolpath cutting too deep: its name and its depth below the top (3 decimals).
    QStringList names;
    QStringList depths;
    const char* messageId = ""; // what was shown; "" when nothing
};

// The depth below the top as the warning writes it: 3 decimals.
QString calcCutDepthText(double depth);

calcCutDepthReport CheckCutDepthsAgainstMaterial(mcToolpathManager& manager, const mcMaterialBlock& block,
                                                 const utJobContext& job, const calcCutDepthOptions& options);
