/*
 * Turns the document's current selection into toolpaths registered with the manager, one function
 * for profiles and one for V-carvings. Both take contours from the document, run the calculation
 * on a copy of the request with the preview switched on, hand ownership of the result to the
 * manager, and only then pass the preview back to the document. A null return means the manager
 * took no toolpath, and the document's previews are left as they were.
 */
#include "calc/calcFromSelection.h"
#include "calc/calcCutThrough.h"

#include "geometry/zdContourGroup.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcToolpathManager.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"
#include "util/utUuid.h"

namespace {

void Report(bool interactive, utDiagnosticSink* sink, const char* id, const char* text) {
    if (!interactive)
        return;
    utDiagnostic d;
    d.messageId = id;
    d.text = QString::fromUtf8(text);
    d.style = MB_USERICON;
    utSinkOrLog(sink).Report(d);
}

bool IsEmpty(const std::unique_ptr<zdContourGroup>& group) {
    return !group || group->IsEmpty();
}

} // namespace

mcToolpath* CreateProfileToolpathFromSelection(calcSelectionDocument& document, mcToolpathManager& manager,
                                               const calcProfileRequest& request) {
    if (!request.cutter || !request.record)
        return nullptr;
    std::unique_ptr<zdContourGroup> contours = document.SelectedContours();
    if (IsEmpty(contours)) {
        Report(request.interactive, request.diagnostics, kCalcNoVectorsSelectedId,
               kCalcNoVectorsSelectedText);
        return nullptr;
    }
    calcProfileRequest withTabs = request;
    // Tabs set by the caller win; the document is asked only when the request carries none.
    if (!withTabs.tabTransfer)
        withTabs.tabTransfer = document.Tabs();
    withTabs.createPreview = true;
    calcProfileResult made = CalculateProfileToolpath(*contours, withTabs);
    if (!made.toolpath) {
        if (std::string_view(made.messageId) != kCalcCutThroughMessageId)
            Report(request.interactive, request.diagnostics, kCalcNoCarvingToolpathId,
                   "No toolpath generated");
        return nullptr;
    }
    const mcProfileParameterData& record = *request.record;
    // Taking over the edited toolpath's id is what makes the manager replace it; an all-zero id
    // leaves the new toolpath its own.
    if (record.ToolpathId != GUID{})
        made.toolpath->SetId(record.ToolpathId);
    // Pointer and id are taken before the move below, which leaves made.toolpath null.
    mcToolpath* toolpath = made.toolpath.get();
    const GUID id = toolpath->GetId();
    if (!manager.AddOrReplaceToolpath(std::move(made.toolpath), false))
        return nullptr;
    if (made.preview)
        document.ShowToolpathPreview(id, std::move(made.preview), made.previewWidth);
    return toolpath;
}

mcToolpath* CreateGravixToolpathFromSelection(calcSelectionDocument& document, mcToolpathManager& manager,
                                              const calcGravixRequest& request) {
    if (!request.carveCutter || !request.record)
        return nullptr;
    std::vector<std::unique_ptr<zdContourGroup>> regions = document.SelectedCharacters();
    if (regions.empty()) {
        std::unique_ptr<zdContourGroup> shape = document.SelectedContours();
        if (IsEmpty(shape)) {
            Report(request.interactive, request.diagnostics, kCalcNoVectorsSelectedId,
                   kCalcNoVectorsSelectedText);
            return nullptr;
        }
        // The numbers record selection order: the regions keep them through the split, and the
        // calculation sorts regions by their first contour's number.
        shape->NumberContours();
        regions = calcRegionsOfShape(
            *shape, request.job.ByUnits(kCalcRegionTreeToleranceMM, kCalcRegionTreeToleranceInch));
        if (regions.empty())
            return nullptr;
    }
    calcGravixRequest withPreview = request;
    withPreview.makePreview = true;
    calcGravixResult made = CalculateGravixToolpath(std::move(regions), withPreview);
    // No message is added here, since the calculation itself reports an empty carving when
    // interactive.
    if (!made.carving)
        return nullptr;
    // A first calculation starts the group the carving and its flat area share.
    if (made.carving->GetGroupId() == GUID{}) {
        GUID group{};
        utUuidCreate(&group);
        made.carving->SetGroupId(group);
        if (made.flatArea)
            made.flatArea->SetGroupId(group);
    }
    mcToolpath* carving = made.carving.get();
    const GUID id = carving->GetId();
    // The carving takes the edited one's place; the rest of the old group goes, and the flat area
    // comes right before the carving.
    if (!manager.AddOrReplaceToolpath(std::move(made.carving), false))
        return nullptr;
    // This must run before the flat area is inserted: the new flat area carries the same group id
    // and would be deleted with the old members.
    if (carving->GetGroupId() != GUID{})
        manager.DeleteGroupMembers(carving->GetGroupId(), carving, false);
    if (made.flatArea) {
        // Looked up after the deletion, which can shift positions. A carving at 3 gives 2, so the
        // flat area goes in after item 2 and pushes the carving to 4; a carving at 0 needs
        // kAtHead.
        const int at = manager.GetToolpathIndex(carving);
        std::unique_ptr<mcToolpath> flat = std::move(made.flatArea);
        manager.InsertToolpath(flat, at > 0 ? at - 1 : mcToolpathManager::kAtHead);
    }
    if (made.outline)
        document.ShowToolpathPreview(id, std::move(made.outline), 0.0);
    return carving;
}
