/*
 * Rebuilds stored profile and V-bit carving toolpaths through handlers registered under their
 * dialogs' names. Each handler reads the records back from the stored toolpath, fetches the
 * vectors, fills a calculation request and returns either toolpaths or a message id. The requests
 * point at records that are locals of the handler, so these have to stay alive until the
 * calculation returns.
 */
#include "calc/calcCarvingDrivers.h"

#include "calc/calcGravix.h"
#include "calc/calcProfile.h"
#include "calc/calcRecalculation.h"
#include "calc/calcRequestBuilder.h"
#include "geometry/mcSequencingData.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcLeadInOutData.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcRampingData.h"
#include "machining/mcTabFormData.h"
#include "machining/mcToolpath.h"

namespace {

QString TypeOf(const mcToolpath& toolpath) {
    // A read that adds nothing.
    return const_cast<mcToolpath&>(toolpath).GetString(QStringLiteral("ToolpathType"), QString(), false);
}

calcRecalcResult RecalculateProfile(mcToolpath& stored, const calcRecalcRequest& request) {
    calcRecalcResult result;
    mcProfileParameterData record(request.job);
    mcTabFormData tabs(request.job);
    mcRampingData ramping(request.job);
    mcLeadInOutData leads(request.job);
    mcSequencingData sequencing;
    bool hasSequencing = false;
    // The tool is tested first, so no record is read from a toolpath that has none.
    if (!stored.GetTool() ||
        !LoadProfileParameters(stored, record, tabs, ramping, leads, sequencing, hasSequencing)) {
        result.messageId = "RecalcNoProfileRecord";
        return result;
    }
    std::unique_ptr<zdContourGroup> vectors = calcRecalcVectors(stored, request);
    if (!vectors) {
        result.messageId = kCalcNoVectorsId;
        return result;
    }
    calcProfileRequest profile = calcRequestFromRecalc<calcProfileRequest>(request);
    profile.cutter = calcResolveCutter(stored.GetTool(), request.job);
    profile.record = &record;
    profile.tabs = &tabs;
    profile.ramping = &ramping;
    profile.leads = &leads;
    // Null tells the calculation that no order was stored; passing the default record would look
    // like a stored one.
    profile.sequencing = hasSequencing ? &sequencing : nullptr;
    // The tab callback is optional, so it is tested before it is called.
    profile.tabTransfer = request.tabs ? request.tabs(stored) : nullptr;
    calcProfileResult made = CalculateProfileToolpath(*vectors, profile);
    // The old id and group go along with the outcome, so that the new toolpath can stand in for
    // the stored one.
    calcPlaceRecalcToolpath(std::move(made.toolpath), made.messageId, stored.GetId(), stored.GetGroupId(),
                            result);
    return result;
}

// Works on the group rather than on the stored toolpath alone, since a carving and its flat-area
// clearance are made by one calculation. The records come from the carving member, whichever
// member was passed as stored; that one supplies the vectors and the group id.
calcRecalcResult RecalculateGravix(mcToolpath& stored, const calcRecalcRequest& request) {
    calcRecalcResult result;
    const mcToolpath* carving = nullptr;
    const mcToolpath* flat = nullptr;
    // Null members are passed over, and if two members share a type the later one is used.
    for (const mcToolpath* member : request.group) {
        if (!member)
            continue;
        const QString type = TypeOf(*member);
        if (type == QStringLiteral("GravixToolpath"))
            carving = member;
        else if (type == QStringLiteral("AreaClearToolpath"))
            flat = member;
    }
    // The carving is required because it holds the records and the main tool; a group without a
    // flat-area member can still be recalculated.
    if (!carving || !carving->GetTool()) {
        result.messageId = "RecalcNoCarvingRecord";
        return result;
    }
    mcGravixParameterData record(request.job);
    mcPocketParameterData flatArea(request.job);
    auto& carvingHolder = const_cast<mcToolpath&>(*carving);
    if (!record.ReadParameters(&carvingHolder)) {
        result.messageId = "RecalcNoCarvingRecord";
        return result;
    }
    // Without pocket keys the flat-area record keeps the defaults it was constructed with for this
    // job.
    if (mcPocketParameterData::HasParameters(&carvingHolder))
        flatArea.ReadParameters(&carvingHolder);
    mcSequencingData sequencing;
    const bool hasSequencing = sequencing.ReadParameters(&carvingHolder, request.job);
    // The carving's old id is handed over here through the record, whereas the flat-area toolpath
    // gets its id set directly on the result.
    record.ToolpathId = carving->GetId();
    record.GroupId = stored.GetGroupId();
    std::unique_ptr<zdContourGroup> vectors = calcRecalcVectors(stored, request);
    if (!vectors) {
        result.messageId = kCalcNoVectorsId;
        return result;
    }
    // The vectors are split into separate regions, with the tolerance chosen by the job's units,
    // and ownership of the regions passes to the calculation.
    std::vector<std::unique_ptr<zdContourGroup>> regions = calcRegionsOfShape(
        *vectors, request.job.ByUnits(kCalcRegionTreeToleranceMM, kCalcRegionTreeToleranceInch));
    calcGravixRequest carve = calcRequestFromRecalc<calcGravixRequest>(request);
    carve.carveCutter = calcResolveCutter(carving->GetTool(), request.job);
    carve.flatCutter = calcResolveCutter(flat ? flat->GetTool() : nullptr, request.job);
    carve.record = &record;
    carve.flatArea = &flatArea;
    carve.sequencing = hasSequencing ? &sequencing : nullptr;
    calcGravixResult made = CalculateGravixToolpath(std::move(regions), carve);
    // A missing carving fails the whole recalculation, and any flat-area toolpath made with it is
    // dropped.
    if (!made.carving) {
        result.messageId = made.messageId;
        return result;
    }
    // The flat-area toolpath comes before the carving.
    if (made.flatArea) {
        // With no earlier flat-area member there is no id to take over, so the new toolpath keeps
        // the one it was made with.
        if (flat)
            made.flatArea->SetId(flat->GetId());
        result.toolpaths.push_back(std::move(made.flatArea));
    }
    result.toolpaths.push_back(std::move(made.carving));
    for (auto& t : result.toolpaths)
        t->SetGroupId(stored.GetGroupId());
    return result;
}

} // namespace

bool LoadProfileParameters(mcToolpath& toolpath, mcProfileParameterData& record, mcTabFormData& tabs,
                           mcRampingData& ramping, mcLeadInOutData& leads, mcSequencingData& sequencing,
                           bool& hasSequencing) {
    // The profile record is the only required one; when it fails, the other records are left as
    // the caller set them up.
    if (!mcProfileParameterData::HasParameters(&toolpath) || !record.ReadParameters(&toolpath))
        return false;
    // The job is taken from the profile record after it has been read, and the other records are
    // read against it, so this order matters.
    const utJobContext& job = record.Job();
    tabs.ReadParameters(&toolpath, job);
    if (mcRampingData::HasParameters(&toolpath))
        ramping.ReadParameters(&toolpath, job);
    if (mcLeadInOutData::HasParameters(&toolpath))
        leads.ReadParameters(&toolpath, job);
    hasSequencing = sequencing.ReadParameters(&toolpath, job);
    return true;
}

void calcRegisterProfileDriver(calcRecalcDriverRegistry& registry) {
    registry.Register(QStringLiteral("uiProfileMachineForm"), RecalculateProfile);
}

void calcRegisterGravixDriver(calcRecalcDriverRegistry& registry) {
    registry.Register(QStringLiteral("GravixFlatToolpathDialog"), RecalculateGravix);
}
