/*
 * Turns the centre of each contour into a hole and builds one drilling toolpath from them. Input
 * and unit checks come first, then the holes at a common bottom, optionally shifted to follow a
 * model, then the toolpath, its order and its stored parameters. The cut-through question comes
 * last, because it needs the lowest point of the finished toolpath. The toolpath stays in a local
 * until then, so each early return hands back a message id and no toolpath.
 */
#include "calc/calcDrilling.h"

#include "calc/calcCutThrough.h"
#include "calc/calcGravix.h"
#include "geometry/mcSequencingData.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcCutter.h"
#include "machining/mcDrillParameterData.h"
#include "machining/mcHeightGrid.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcTPO_ToolpathOrderer.h"
#include "machining/mcTool.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"
#include "util/zdProgress.h"

#include <cmath>

namespace {

// The holes moved by the model's surface under each centre (the cell it falls in) less the
// material top; those off the model are left out.  Unchanged, and false, when none lies on it.
bool DrapeHoles(std::vector<gePoint3>& holes, const mcHeightGrid& model, const mcMaterialBlock& block) {
    const mcHeightGridFrame frame = model.GetFrame();
    const utFloatGrid& heights = model.GetHeightArray();
    // Heights are compared with the top of the block, so a surface 3 below the top moves a hole's
    // bottom from -5 to -8.
    const double top = block.CalcAbsoluteZ(0.0);
    std::vector<gePoint3> draped;
    for (const gePoint3& hole : holes) {
        // Rounds down rather than toward zero: a hole just left of the origin gives -1 and is left
        // out, where a plain cast would put it in column 0. With cells of 0.5, an offset of 1.2
        // falls in column 2.
        const double column = std::floor((hole.x - frame.originX) / frame.cellX);
        const double row = std::floor((hole.y - frame.originY) / frame.cellY);
        if (column < 0.0 || row < 0.0 || column >= heights.GetNX() || row >= heights.GetNY())
            continue;
        const float h = heights.At(int(column), int(row));
        // A cell inside the grid can still have no height; its hole is dropped like one outside.
        if (h != utFloatGrid::kNoHeight)
            draped.push_back(gePoint3(hole.x, hole.y, hole.z + (double(frame.originZ) + h - top)));
    }
    if (draped.empty())
        return false;
    holes = std::move(draped);
    return true;
}

// A cancelled calculation makes nothing and asks nothing more.
calcDrillingResult Cancelled(calcDrillingResult& result) {
    result.toolpath.reset();
    result.messageId = kCalcDrillingCancelledId;
    return std::move(result);
}

} // namespace

mcDrillingHeights calcDrillingHeights(const mcDrillParameterData& record, const mcCutter& tool,
                                      const mcToolpathPosData& posData, const mcMaterialBlock& block) {
    mcDrillingHeights heights;
    heights.topZ = block.CalcAbsoluteZ(-record.StartDepth);
    const double safeZ = posData.GetSafeZ(block);
    heights.retractZ = safeZ;
    heights.peckDepth = kCalcNoPeckDepth;
    if (record.DoPeckDrill) {
        // Pecking retracts just above the start of the cut, but never above the safe Z. With the
        // top at Z 0, start depth 2, gap 0.5 and safe Z 5, the retract level is -1.5 instead of 5.
        heights.retractZ = std::fmin(safeZ, block.CalcAbsoluteZ(-std::fabs(record.StartDepth)) +
                                                std::fabs(record.PeckRetractGap));
        // Each peck goes as deep as the cutter's stepdown, already in job units.
        heights.peckDepth = tool.Stepdown();
    }
    return heights;
}

void StoreDrillingParameters(const QString& typeText, mcToolpath& toolpath,
                             const mcDrillParameterData& record, const mcSequencingData* sequencing,
                             const utJobContext& job) {
    record.WriteParameters(&toolpath);
    // Without sequencing the toolpath carries no ordering parameters.
    if (sequencing)
        sequencing->WriteParameters(&toolpath, job);
    toolpath.SetString(QStringLiteral("EditingDialog"), QStringLiteral("uiDrillForm"));
    toolpath.SetString(QStringLiteral("ToolpathType"), typeText);
}

calcDrillingResult CalculateDrillingToolpath(const zdContourGroup& contours,
                                             const calcDrillingRequest& request) {
    calcDrillingResult result;
    if (!request.cutter || !request.record || !request.block) {
        result.messageId = "NoDrillingInput";
        return result;
    }
    // Depths and stepdown are combined without conversion later, so a cutter resolved for another
    // job would mix units.
    if (!calcInJobUnits(request.cutter, request.job)) {
        result.messageId = kCalcCutterUnitsId;
        return result;
    }
    const mcDrillParameterData& record = *request.record;
    const mcMaterialBlock& block = *request.block;
    // The cut depth counts from the start depth: start 2 and cut 10 put the bottom 12 below the
    // top.
    const double bottom = block.CalcAbsoluteZ(-std::fabs(record.CutDepth + record.StartDepth));
    const mcDrillingHeights heights = calcDrillingHeights(record, *request.cutter, request.posData, block);

    std::vector<gePoint3> holes;
    for (const zdContour* contour : contours.Contours()) {
        const gePoint2 centre = contour->CentreOfGravity();
        // A contour without a usable centre gives no hole; the others are still drilled.
        if (centre.x == kGeUnset || centre.y == kGeUnset)
            continue;
        holes.push_back(gePoint3(centre, bottom));
    }
    if (holes.empty()) {
        utDiagnostic d;
        d.messageId = kCalcNoDrillPointsId;
        d.text = QString::fromUtf8(kCalcNoDrillPointsText);
        d.style = MB_USERICON;
        utSinkOrLog(request.diagnostics).Report(d);
        result.messageId = kCalcNoDrillPointsId;
        return result;
    }
    if (record.ProjectToolpath && request.model) {
        // The return value isn't needed: when no hole lies on the model, the holes keep their flat
        // bottom and drilling goes on.
        DrapeHoles(holes, *request.model, block);
    } else if (record.ProjectToolpath) {
        // A missing model doesn't stop the calculation. An interactive run also shows the message,
        // while the note is left in the result either way.
        if (request.interactive)
            utSinkOrLog(request.diagnostics)
                .Report(
                    {kCalcNoModelToProjectId, {}, QString::fromUtf8(kCalcNoModelToProjectText), MB_USERICON});
        result.notes.emplace_back(kCalcNoModelToProjectId);
    }
    auto toolpath = std::make_unique<mcDrillingToolpath>(record.Name, calcToolCopy(*request.cutter), holes,
                                                         request.posData, heights, nullptr, *request.block);
    if (toolpath->IsEmpty()) {
        // The toolpath's own reason is preferred; the general id stands in when that is an empty
        // string.
        result.messageId = *toolpath->BuildMessageId() ? toolpath->BuildMessageId() : "NoToolpathGenerated";
        return result;
    }
    if (request.sequencing) {
        // Ordering thousands of holes by the shortest path takes a while: it looks at Cancel.
        const zdProgress::Stage ordering(kCalcDrillingOrderingStage, 0, 100);
        if (ordering.Cancelled())
            return Cancelled(result);
        mcTPO_ToolpathOrderOptions options;
        options.sink = request.diagnostics;
        // Lets the orderer stop part way. The test after ApplyToToolpath then discards the
        // toolpath, whatever order it was left in.
        options.keepGoing = [] { return !zdProgress::CancelPressed(); };
        mcTPO_ToolpathOrderer orderer(toolpath.get(), *request.sequencing, options);
        orderer.ApplyToToolpath(toolpath.get());
        if (zdProgress::CancelPressed())
            return Cancelled(result);
    }
    StoreDrillingParameters(QStringLiteral("Drill"), *toolpath, record, request.sequencing, request.job);
    // An all-zero id in the record means none was given, and the new toolpath keeps its own.
    if (record.ToolpathId != GUID{})
        toolpath->SetId(record.ToolpathId);
    if (!request.wrappedDrawing) {
        // Measured on the finished toolpath, so holes lowered to follow a model count at their
        // real depth.
        const calcCutThroughCheck check = calcCheckCutThrough(block, toolpath->GetBounds().min.z);
        // The question is asked only if the limit is passed; a refusal drops the toolpath, and an
        // acceptance leaves no message id.
        if (check.cutsThrough && !calcConfirmCutThrough(check, request.diagnostics)) {
            result.messageId = kCalcCutThroughMessageId;
            return result;
        }
    }
    result.toolpath = std::move(toolpath);
    return result;
}
