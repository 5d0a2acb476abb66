#pragma once
// Prism carving: with a V-bit, a bevelled shape inside every closed region of the vectors.  The
// final pass runs the bit's tip along the region's own contours at the prism depth, so that its
// flank leaves faces rising from the boundary towards the region's middle; the material above
// those faces is cleared first, level by level from the top, by pocketing at each level the band
// between the boundary and the line where the faces cross that level.  When the prism depth
// reaches the depth at which the bit is as wide as the largest circle the regions hold, the faces
// meet in a ridge; with less the top stays flat (a truncated prism, which the user is asked to
// confirm).  A V-bit cuts only with its cone: a prism deeper than the cone is refused, since the
// final pass would bury the shank and rub it along the faces.  Lengths in the job's units.
#include "calc/calcCutter.h"
#include "machining/mcCompositeToolpath.h"
#include "machining/mcToolpathPosData.h"
#include "util/utJobContext.h"

#include <memory>

class calcRecalcDriverRegistry;
class mcBevelCarveParameterData;
class mcMaterialBlock;
class mcSequencingData;
class utDiagnosticSink;
class zdContourGroup;
class zdProgress;

inline constexpr const char* kCalcPrismEditingDialog = "uiBevelCarveForm";
inline constexpr const char* kCalcPrismTruncatedId = "PrismWillBeTruncated";
// The progress stage (zdProgress::Stage) that puts the regions' toolpaths together and in order.
inline constexpr const char* kCalcPrismAssemblingStage = "Ordering the regions";
// Inside it, each step that joins the next few hundred regions' toolpaths into the carving.
inline constexpr const char* kCalcPrismJoiningStep = "Joining the regions";
// %1: the depth a fully formed prism needs, %2 the unit text.
inline constexpr const char* kCalcPrismTruncatedText =
    "<h2><font color='maroon'>The prism will be truncated with the current settings</font></h2>\n\n"
    "With the current tool you will need a minimum Prism Depth of %1 %2\n"
    "if you want to create a fully formed prism across all the vectors.\n\n"
    "Do you want to continue with the current settings?";
inline constexpr const char* kCalcPrismBeyondConeId = "PrismDeeperThanCone";
// %1: the prism depth asked, %2 the depth of the V-bit's cone, %3 the unit text.
inline constexpr const char* kCalcPrismBeyondConeText =
    "<h2><font color='maroon'>The Prism Depth is deeper than the V-bit can cut</font></h2>\n\n"
    "The Prism Depth of %1 %3 goes below the cone of the current V-bit, which cuts only %2 %3 deep.\n"
    "Below its cone the bit's shank would rub along the faces of the prism.\n\n"
    "Set a Prism Depth of at most %2 %3, or choose a V-bit with a deeper cone.";
inline constexpr const char* kCalcPrismConeLimitsFullDepthId = "FullPrismDeeperThanCone";
// %1: the depth a fully formed prism needs, %2 the depth of the V-bit's cone, %3 the unit text.
inline constexpr const char* kCalcPrismConeLimitsFullDepthText =
    "<h2><font color='maroon'>The prism will be truncated with the current tool</font></h2>\n\n"
    "A fully formed prism across all the vectors needs a Prism Depth of %1 %3,\n"
    "but the current V-bit's cone cuts only %2 %3 deep.\n\n"
    "The Prism Depth is set to %2 %3. Choose a wider V-bit for a fully formed prism.";
inline constexpr const char* kCalcNoPrismStepdownId = "PrismToolHasNoPassDepth";
inline constexpr const char* kCalcNoPrismStepdownText =
    "The tool's pass depth must be greater than 0 to carve a prism in levels.";

struct calcPrismRequest {
    utJobContext job = utJobContext::Millimetres();
    const mcMaterialBlock* block = nullptr; // the job's material; not owned
    mcToolpathPosData posData{utJobContext::Millimetres()};
    // The V-bit in `job`'s units (calcResolveCutter); the toolpath gets a copy of its tool.
    std::optional<mcCutter> cutter;
    const mcBevelCarveParameterData* record = nullptr;
    const mcSequencingData* sequencing = nullptr; // orders regions and members; may be null
    // Asks before carving a truncated prism; recalculation and scripts carve it as set.
    bool interactive = false;
    bool wrappedDrawing = false;
    zdProgress* progress = nullptr;          // not owned; may be null
    utDiagnosticSink* diagnostics = nullptr; // null: only logged
};

struct calcPrismResult {
    std::unique_ptr<mcCompositeToolpath> toolpath;
    const char* messageId = ""; // why there is none
    bool userCancelled = false; // the user declined the truncated prism
};

// The deepest prism the bit can cut: a V-bit's cone height, unlimited for other cutters.
double calcPrismDepthLimit(const mcCutter& cutter);

struct calcFullPrismDepth {
    double needed = 0.0; // where the bit is as wide as the largest circle inside the vectors
    double depth = 0.0;  // the prism depth to use: `needed`, at most the bit's cone
    bool LimitedByCone() const { return needed > depth; }
};

// The depth of a fully formed prism across the closed vectors.  Both 0 when the diagram cannot be
// built or there is nothing closed.
calcFullPrismDepth CalculateFullPrismDepth(const zdContourGroup& closedVectors, const mcCutter& cutter,
                                           const utJobContext& job);

// The vectors' closed contours (numbered in selection order) carved as prisms.
calcPrismResult CalculateBevelCarveToolpath(const zdContourGroup& vectors, const calcPrismRequest& request);

// The record and the order settings into the toolpath's parameters, with its form's name.
void StoreBevelCarveParameters(const QString& typeText, mcToolpath& toolpath,
                               const mcBevelCarveParameterData& record, const mcSequencingData* sequencing,
                               const utJobContext& job);

void calcRegisterPrismDriver(calcRecalcDriverRegistry& registry);
