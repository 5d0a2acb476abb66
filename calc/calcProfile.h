#pragma once
// The profile calculation: vectors already turned into contours, offset by the tool to the
// outside or inside (or cut on the vectors), with allowance, square or V-sharpened corners, the
// three inlay modes, tabs carried over from the vectors, pass depths and the moves.  Headless:
// units from the job context, heights from the material block given, messages and questions go to
// the diagnostics sink.
//
// Depth rules that guard the part:
//   - the offset radius at a depth is the widest the tool gets between its tip and that depth
//     (a V-bit cut deeper than its cone is as wide as the cone's top, not as narrow as its shank);
//   - a V-sharpened profile may not go deeper than the tool's cutting edge;
//   - sharpened contours carry their corner heights relative to the final pass, so the cut depth
//     is applied once, by the pass levels;
//   - tabs that were asked for but cannot be made, and a cut through the material, are asked about
//     when interactive and refused otherwise: no toolpath is ever made silently without them.
//
// Cost: one or two Voronoi diagrams of the contours and their offset walks, one move build.
#include "calc/calcCutter.h"
#include "calc/calcInlayOffsets.h"
#include "geometry/gePoint2.h"
#include "machining/mcCompositeToolpath.h"
#include "machining/mcToolpathPosData.h"
#include "offset/zdVoronoiDiagram.h"
#include "util/utJobContext.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

class mcHeightGrid;
class mcLeadInOutData;
class mcMaterialBlock;
class mcProfileParameterData;
class mcRampingData;
class mcSequencingData;
class mcTabFormData;
class mcCutter;
class mcToolpath;
class utDiagnosticSink;
class zdContourGroup;
class zdProgress;

// Message ids (the texts are in calcProfile.cpp).
inline constexpr const char* kCalcDepthBeyondCuttingEdgeId = "DepthExceedsToolCuttingDepth";
inline constexpr const char* kCalcNoTabsOnVectorsId = "NoTabsOnSelectedVectors";
inline constexpr const char* kCalcInvalidTabSettingsId = "InvalidTabSettings";
inline constexpr const char* kCalcTabsNotTransferredId = "TabsNotTransferred";
inline constexpr const char* kCalcLeadsClippedId = "LeadsClipped";
inline constexpr const char* kCalcFlutingBeyondStepdownId = "FlutingDepthExceedsStepdown";
inline constexpr const char* kCalcNoProfileInputId = "NoProfileInput";
inline constexpr const char* kCalcProfileOffsetFailedId = "ProfileOffsetFailed";
// Cancel was pressed: nothing is made and nothing is told.
inline constexpr const char* kCalcProfileCancelledId = "ProfileCancelled";

// The document's side of tabs: which source vectors carry tabs and how to lay them onto the
// offset contours (the document keeps the tabs with its drawing objects).
class calcTabTransfer {
public:
    virtual ~calcTabTransfer() = default;
    // Whether any source vector carries a tab.
    virtual bool SourceHasTabs() const = 0;
    // Lays the source vectors' tabs onto `paths`, which run `offset` (job units, positive outwards)
    // from them; tabs are looked for within searchWidth of each path.  The tabs come ready to cut
    // (with their Z moves; 3D tabs keep their top where a cutter of cutterRadius crosses their
    // middle).  False when some path contour has no source vector.
    virtual bool TransferTabs(zdContourGroup& paths, double offset, double searchWidth, double thickness,
                              bool tabs3d, double cutterRadius) const = 0;
};

struct calcProfileRequest {
    utJobContext job = utJobContext::Millimetres();
    const mcMaterialBlock* block = nullptr; // the job's material; not owned
    mcToolpathPosData posData{utJobContext::Millimetres()};
    // The cutter in `job`'s units (calcResolveCutter); its tool is not owned, the toolpath gets a copy.
    std::optional<mcCutter> cutter;
    const mcProfileParameterData* record = nullptr;
    const mcTabFormData* tabs = nullptr;          // may be null
    const mcRampingData* ramping = nullptr;       // may be null: no ramps
    const mcLeadInOutData* leads = nullptr;       // may be null: no leads
    const mcSequencingData* sequencing = nullptr; // may be null
    const calcTabTransfer* tabTransfer = nullptr; // null: the vectors carry no tabs
    bool interactive = false;                     // questions are asked; otherwise what would be asked fails
    bool wrappedDrawing = false;                  // rotary jobs skip the cut-through check
    bool createPreview = false;
    zdVoronoiDiagram::TimeLimit timeLimit{};
    // The document's composite model, which "ProjectToolpath" drapes the toolpath over; null: none.
    mcHeightGrid* model = nullptr;
    zdProgress* progress = nullptr;          // not owned
    utDiagnosticSink* diagnostics = nullptr; // null: only logged
};

struct calcProfileResult {
    // An mcProfileToolpath, or for a stepped inlay an mcCompositeToolpath of the two passes.
    std::unique_ptr<mcToolpath> toolpath;
    std::unique_ptr<zdContourGroup> preview; // the contours cut, when asked for
    double previewWidth = 0.0;               // job units: twice the tool's radius at the cut depth
    QString typeText;                        // "Profile Outside", "Profile Inside" or "Profile On"
    bool leadsClipped = false;
    const char* messageId = "";     // why there is no toolpath
    std::vector<std::string> notes; // ids of what was told besides
    // Where a path runs over another tab (or its own farther along) and no crossing could keep the
    // tab's top (a flat tab's stretch), so that the path cuts into it: the tabs' middles on their
    // paths (calcTabCrossings::refused), told with kCalcTabsNotTransferredId.
    std::vector<gePoint2> tabsCutInto;
};

// A tool that the corner sharpening applies to (V-bits and engraving tools, not on the vector,
// with a cut depth).
bool IsVShapedProfileTool(const mcCutter& tool, const mcProfileParameterData& record);

// The deepest cut (job units) a V-sharpened profile may have: where the tool is 99 % of its radius
// wide, on the cutting edge.
double calcSharpenedDepthLimit(const mcCutter& tool);

// Rings that widen a stepped inlay's insert by `width` at steps of about `stepover`: n = width /
// stepover, one more when the rest exceeds 0.2 stepover, at least 1; step = width / n.
struct calcInlayRings {
    int count = 0;
    double step = 0.0;
};
calcInlayRings calcStepInlayRings(double width, double stepover);

calcProfileResult CalculateProfileToolpath(const zdContourGroup& contours, const calcProfileRequest& request);

// Writes the records into the toolpath's parameters with the form's keys.
void StoreProfileParameters(const QString& typeText, mcToolpath& toolpath,
                            const mcProfileParameterData& record, const mcTabFormData* tabs,
                            const mcRampingData* ramping, const mcLeadInOutData* leads,
                            const mcSequencingData* sequencing);
