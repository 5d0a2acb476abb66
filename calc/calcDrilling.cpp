#include "calc/calcDrilling.h"

#include "calc/calcCutThrough.h"
#include "geometry/mcSequencingData.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcCutter.h"
#include "machining/mcDrillParameterData.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcTPO_ToolpathOrderer.h"
#include "machining/mcTool.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <cmath>

mcDrillingHeights calcDrillingHeights(const mcDrillParameterData& record, const mcCutter& tool,
                                      const mcToolpathPosData& posData, const mcMaterialBlock& block) {
    mcDrillingHeights heights;
    heights.topZ = block.CalcAbsoluteZ(-record.StartDepth);
    const double safeZ = posData.GetSafeZ(block);
    heights.retractZ = safeZ;
    heights.peckDepth = kCalcNoPeckDepth;
    if (record.DoPeckDrill) {
        heights.retractZ = std::fmin(safeZ, block.CalcAbsoluteZ(-std::fabs(record.StartDepth)) +
                                                std::fabs(record.PeckRetractGap));
        heights.peckDepth = tool.Stepdown();
    }
    return heights;
}

void StoreDrillingParameters(const QString& typeText, mcToolpath& toolpath,
                             const mcDrillParameterData& record, const mcSequencingData* sequencing,
                             const utJobContext& job) {
    record.WriteParameters(&toolpath);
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
    if (!calcInJobUnits(request.cutter, request.job)) {
        result.messageId = kCalcCutterUnitsId;
        return result;
    }
    const mcDrillParameterData& record = *request.record;
    const mcMaterialBlock& block = *request.block;
    const double bottom = block.CalcAbsoluteZ(-std::fabs(record.CutDepth + record.StartDepth));
    const mcDrillingHeights heights = calcDrillingHeights(record, *request.cutter, request.posData, block);

    std::vector<gePoint3> holes;
    for (const zdContour* contour : contours.Contours()) {
        const gePoint2 centre = contour->CentreOfGravity();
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
    auto toolpath = std::make_unique<mcDrillingToolpath>(record.Name, calcToolCopy(*request.cutter), holes,
                                                         request.posData, heights, nullptr, *request.block);
    if (toolpath->IsEmpty()) {
        result.messageId = *toolpath->BuildMessageId() ? toolpath->BuildMessageId() : "NoToolpathGenerated";
        return result;
    }
    if (request.sequencing) {
        mcTPO_ToolpathOrderOptions options;
        options.sink = request.diagnostics;
        mcTPO_ToolpathOrderer orderer(toolpath.get(), *request.sequencing, options);
        orderer.ApplyToToolpath(toolpath.get());
    }
    StoreDrillingParameters(QStringLiteral("Drill"), *toolpath, record, request.sequencing, request.job);
    if (record.ToolpathId != GUID{})
        toolpath->SetId(record.ToolpathId);
    if (!request.wrappedDrawing) {
        const calcCutThroughCheck check = calcCheckCutThrough(block, toolpath->GetBounds().min.z);
        if (check.cutsThrough && !calcConfirmCutThrough(check, request.diagnostics)) {
            result.messageId = kCalcCutThroughMessageId;
            return result;
        }
    }
    result.toolpath = std::move(toolpath);
    return result;
}
