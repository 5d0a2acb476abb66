/*
 * Makes an engraving toolpath by filling in a profile or pocket request and then relabelling the
 * outcome as quick engrave. CalculateQuickEngraveToolpath checks the input, runs one of the two
 * calculations, and only then writes the name, id, record keys and simulation depth onto the
 * toolpath. The selection entry point adds the result to the manager, while the recalculation
 * driver reads the stored keys back and runs the same calculation again. Storing and loading must
 * therefore agree on their keys.
 */
#include "calc/calcQuickEngrave.h"

#include "cad/gxGeometryFilter.h"
#include "calc/calcCutThrough.h"
#include "calc/calcFromSelection.h"
#include "calc/calcPocket.h"
#include "calc/calcProfile.h"
#include "calc/calcRecalculation.h"
#include "calc/calcRequestBuilder.h"
#include "geometry/mcSequencingData.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcDiamondDragTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcTool.h"
#include "machining/mcToolpathManager.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <string_view>

namespace {

// The outline is a profile on the vectors with the engraving record's shared settings.
calcQuickEngraveResult EngraveOutline(const zdContourGroup& contours,
                                      const calcQuickEngraveRequest& request) {
    // The profile record and the sequencing are locals that the request only points to; they live
    // until the calculation returns.
    calcQuickEngraveResult result;
    mcProfileParameterData profile(request.job);
    // Copies just the base part that both record types share. Settings that belong to profiles
    // alone keep what the constructor gave them for this job, apart from the side set next.
    static_cast<mcToolpathFields&>(profile) = static_cast<const mcToolpathFields&>(*request.record);
    profile.ProfileSide = PROFILE_ON;
    const mcSequencingData sequencing;
    calcProfileRequest outline;
    outline.job = request.job;
    outline.block = request.block;
    outline.posData = request.posData;
    outline.cutter = request.cutter;
    outline.record = &profile;
    outline.sequencing = &sequencing;
    outline.interactive = request.interactive;
    outline.wrappedDrawing = request.wrappedDrawing;
    outline.createPreview = true;
    outline.timeLimit = request.timeLimit;
    outline.progress = request.progress;
    outline.diagnostics = request.diagnostics;
    calcProfileResult made = CalculateProfileToolpath(contours, outline);
    result.toolpath = std::move(made.toolpath);
    result.preview = std::move(made.preview);
    result.previewWidth = made.previewWidth;
    result.messageId = made.messageId;
    return result;
}

// The fill is a pocket cut as engraving, ordered by every preset.
calcQuickEngraveResult EngraveFill(const zdContourGroup& contours, const calcQuickEngraveRequest& request) {
    // The preview stays null and its width 0, since only the outline calculation supplies them
    // here.
    calcQuickEngraveResult result;
    mcSequencingData sequencing;
    sequencing.SetPreset(mcSequencingData::kPresetAll);
    calcPocketRequest fill;
    fill.job = request.job;
    fill.block = request.block;
    fill.posData = request.posData;
    fill.cutter = request.cutter;
    fill.record = request.record;
    fill.sequencing = &sequencing;
    fill.interactive = request.interactive;
    fill.wrappedDrawing = request.wrappedDrawing;
    fill.timeLimit = request.timeLimit;
    fill.progress = request.progress;
    fill.diagnostics = request.diagnostics;
    calcPocketResult made = CalculatePocketToolpath(contours, fill);
    result.toolpath = std::move(made.toolpath);
    result.messageId = made.messageId;
    return result;
}

} // namespace

calcQuickEngraveResult CalculateQuickEngraveToolpath(const zdContourGroup& contours,
                                                     const calcQuickEngraveRequest& request) {
    calcQuickEngraveResult result;
    // The later code dereferences cutter, record and block without further tests, so all three
    // must be present here.
    if (contours.IsEmpty() || !request.cutter || !request.record || !request.block) {
        result.messageId = "NoQuickEngraveInput";
        return result;
    }
    // A cutter in other units than the job would be cut at the wrong scale, so it is refused
    // rather than converted.
    if (!calcInJobUnits(request.cutter, request.job)) {
        result.messageId = kCalcCutterUnitsId;
        return result;
    }
    result = request.doOutline ? EngraveOutline(contours, request) : EngraveFill(contours, request);
    if (!result.toolpath)
        return result;
    const mcPocketParameterData& record = *request.record;
    result.toolpath->SetName(record.Name);
    // An unset id leaves the toolpath with the one it was made with; a set id lets the manager
    // replace the earlier toolpath.
    if (record.ToolpathId != GUID{})
        result.toolpath->SetId(record.ToolpathId);
    // Must follow the calculation, because it overwrites the form name stored there; otherwise the
    // toolpath would reopen and recalculate as a profile or pocket.
    StoreQuickEngraveParameters(*result.toolpath, request.doOutline, record, request.filter);
    SetSimulationMinZ(*result.toolpath, *request.cutter, record, *request.block);
    return result;
}

void StoreQuickEngraveParameters(mcToolpath& toolpath, bool doOutline, const mcPocketParameterData& record,
                                 const gxGeometryFilter* filter) {
    record.WriteParameters(&toolpath);
    toolpath.SetString(QStringLiteral("EditingDialog"), QString::fromLatin1(kCalcQuickEngraveEditingDialog));
    toolpath.SetBool(QString::fromLatin1(kCalcQuickEngraveOutlineKey), doOutline);
    if (filter)
        filter->WriteParameters(&toolpath);
}

bool LoadQuickEngraveParameters(mcToolpath& toolpath, bool& doOutline, mcPocketParameterData& record,
                                gxGeometryFilter* filter) {
    // The short circuit skips reading a record whose keys are absent. The outline flag and the
    // filter are still loaded in that case, so false does not mean that the outputs are unchanged.
    const bool hasRecord =
        mcPocketParameterData::HasParameters(&toolpath) && record.ReadParameters(&toolpath);
    // The caller's value serves as the default, so it must be initialised before the call. A
    // missing key is added, which changes the toolpath.
    doOutline = toolpath.GetBool(QString::fromLatin1(kCalcQuickEngraveOutlineKey), doOutline, true);
    if (filter && gxGeometryFilter::HasFilterData(&toolpath))
        filter->ReadParameters(&toolpath);
    return hasRecord;
}

std::optional<double> calcEffectiveEngraveDepth(const mcCutter& cutter, const mcPocketParameterData& record) {
    if (cutter.Type() == DIAMOND_DRAG) {
        const auto* drag = dynamic_cast<const mcDiamondDragTool*>(&cutter.Tool());
        const double lineWidth = drag ? drag->GetLineWidth(cutter.JobInMM()) : 0.0;
        const double height = cutter.ProfileHeight(0.5 * lineWidth);
        // The tool has no height at that radius, so the fixed floor is used: 0.1 in a millimetre
        // job, 0.004 in an inch job.
        if (height == double(kToolNoValue))
            return cutter.Job().ByUnits(kCalcDragFloorMM, kCalcDragFloorInch);
        return height;
    }
    if (record.DoEngraving && record.UseNoseCone)
        return record.NoseConeDepth;
    return std::nullopt;
}

void SetSimulationMinZ(mcToolpath& toolpath, const mcCutter& cutter, const mcPocketParameterData& record,
                       const mcMaterialBlock& block) {
    // Without a depth the key is not touched, so one that is already stored stays.
    if (const std::optional<double> depth = calcEffectiveEngraveDepth(cutter, record))
        toolpath.SetDouble(QString::fromLatin1(kCalcSimulationMinZKey), block.CalcAbsoluteZFromDepth(*depth));
}

mcToolpath* CreateQuickEngraveToolpathFromSelection(calcSelectionDocument& document,
                                                    mcToolpathManager& manager,
                                                    const calcQuickEngraveRequest& request) {
    if (!request.cutter || !request.record)
        return nullptr;
    std::unique_ptr<zdContourGroup> contours = document.SelectedContours();
    if (!contours || contours->IsEmpty()) {
        if (request.interactive) {
            utDiagnostic d;
            d.messageId = kCalcNoVectorsSelectedId;
            d.text = QString::fromUtf8(kCalcNoVectorsSelectedText);
            d.style = MB_USERICON;
            utSinkOrLog(request.diagnostics).Report(d);
        }
        return nullptr;
    }
    calcQuickEngraveResult made = CalculateQuickEngraveToolpath(*contours, request);
    if (!made.toolpath)
        return nullptr;
    // The pointer and id are taken before the toolpath is moved into the manager, which owns it
    // from then on. The returned pointer is not the caller's to delete.
    mcToolpath* toolpath = made.toolpath.get();
    const GUID id = toolpath->GetId();
    if (!manager.AddOrReplaceToolpath(std::move(made.toolpath), false))
        return nullptr;
    // Shown only after the manager has accepted the toolpath; a fill has no preview and skips
    // this.
    if (made.preview)
        document.ShowToolpathPreview(id, std::move(made.preview), made.previewWidth);
    return toolpath;
}

namespace {

calcRecalcResult RecalculateQuickEngrave(mcToolpath& stored, const calcRecalcRequest& request) {
    calcRecalcResult result;
    mcPocketParameterData record(request.job);
    // Stays true for a toolpath stored without the outline key.
    bool doOutline = true;
    if (!LoadQuickEngraveParameters(stored, doOutline, record, nullptr) || !stored.GetTool()) {
        result.messageId = "RecalcNoQuickEngraveRecord";
        return result;
    }
    // The toolpath's present name and id override those in the record, so a rename survives and
    // the result keeps its identity.
    record.Name = stored.GetName();
    record.ToolpathId = stored.GetId();
    std::unique_ptr<zdContourGroup> vectors = calcRecalcVectors(stored, request);
    if (!vectors) {
        result.messageId = kCalcNoVectorsId;
        return result;
    }
    gxGeometryFilter filter(request.job);
    // The filter is passed on only if it was really read, so that its keys are written to the new
    // toolpath only when the old one had them.
    const bool hasFilter = gxGeometryFilter::HasFilterData(&stored) && filter.ReadParameters(&stored);
    calcQuickEngraveRequest engrave = calcRequestFromRecalc<calcQuickEngraveRequest>(request);
    engrave.cutter = calcResolveCutter(stored.GetTool(), request.job);
    engrave.record = &record;
    engrave.doOutline = doOutline;
    engrave.filter = hasFilter ? &filter : nullptr;
    calcQuickEngraveResult made = CalculateQuickEngraveToolpath(*vectors, engrave);
    calcPlaceRecalcToolpath(std::move(made.toolpath), made.messageId, stored.GetId(), stored.GetGroupId(),
                            result);
    return result;
}

} // namespace

void calcRegisterQuickEngraveDriver(calcRecalcDriverRegistry& registry) {
    registry.Register(QString::fromLatin1(kCalcQuickEngraveEditingDialog), RecalculateQuickEngrave);
}
