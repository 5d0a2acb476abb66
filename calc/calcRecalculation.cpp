/*
 * Rebuilds stored toolpaths from the parameters they carry. CalculateToolpath resolves a
 * toolpath's form name, finds the driver registered under it and calls it with the stored group;
 * the driver reads its record, fetches the vectors through calcRecalcVectors and runs the matching
 * calculation. PutInPlace then swaps the results into the manager. The two halves are kept apart
 * so that a run over all toolpaths can finish calculating before the list changes. Drivers have to
 * be registered before any recalculation looks them up.
 */
#include "calc/calcRecalculation.h"

#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "cad/gxGeometryFilter.h"
#include "cad/zeEntityGroup.h"
#include "calc/calcDefaultPosData.h"
#include "calc/calcDrilling.h"
#include "calc/calcEditingForms.h"
#include "calc/calcPocket.h"
#include "calc/calcRequestBuilder.h"
#include "geometry/mcSequencingData.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcDrillParameterData.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/utDiagnostics.h"
#include "util/utToolpathTolerances.h"
#include "util/utUiHooks.h"

#include <algorithm>

namespace {

const QString kToolpathTypeKey = QStringLiteral("ToolpathType");
const QString kAreaClearType = QStringLiteral("AreaClearToolpath");

void ReportRecalcMessage(utDiagnosticSink* sink, const char* id, const char* text, const QString& argument) {
    utDiagnostic d;
    d.messageId = id;
    d.arguments << argument;
    d.text = QString::fromUtf8(text);
    d.style = MB_OK | MB_ICONEXCLAMATION;
    utSinkOrLog(sink).Report(d);
}

// The contours of the filter's objects, at the job's 2D toolpath tolerance.
std::unique_ptr<zdContourGroup> FilteredVectors(const gxGeometryFilter& filter,
                                                const calcRecalcRequest& request) {
    // Hidden layers are reported even if the filter then yields no group.
    const gxGeometryFilterResult chosen = filter.CreateEntityGroup(request.layers);
    gxGeometryFilter::ReportHiddenLayers(chosen, request.diagnostics);
    if (!chosen.group)
        return nullptr;
    auto group = std::make_unique<zdContourGroup>(true);
    const double tolerance = request.job.DefaultToolpathTolerance(kTolerance2d);
    for (int i = 0; i < chosen.group->GetCount(); ++i) {
        // An object that is no longer in the drawing is skipped, so the group can come back with
        // fewer contours or none.
        if (gxCadObject* object = request.layers->FindObjectById(chosen.group->GetUuid(i)))
            object->AddContourCopy(*group, tolerance, nullptr);
    }
    return group;
}

bool IsAreaClear(const mcToolpath& toolpath) {
    // A read that adds nothing: the list has no const getter.
    auto& parameters = const_cast<utParameterList&>(toolpath.m_parameters);
    return parameters.GetString(kToolpathTypeKey, QString(), false) == kAreaClearType;
}

// The member of the stored group made by the second (area-clearance) tool, or null.
const mcToolpath* AreaClearMember(const calcRecalcRequest& request) {
    // The first match in list order wins, as the group was gathered in that order.
    for (const mcToolpath* member : request.group) {
        if (member && IsAreaClear(*member))
            return member;
    }
    return nullptr;
}

// The pocket toolpath of the group (the stored one unless that is the area-clearance member).
const mcToolpath& PocketMember(const mcToolpath& stored, const calcRecalcRequest& request) {
    // The stored toolpath may be either member of a pocket pair, since a run over all toolpaths
    // starts from whichever comes first in the list. If no other member qualifies, the stored one
    // is used after all.
    if (!IsAreaClear(stored))
        return stored;
    for (const mcToolpath* member : request.group) {
        if (member && !IsAreaClear(*member))
            return *member;
    }
    return stored;
}

calcRecalcResult RecalculatePocket(mcToolpath& stored, const calcRecalcRequest& request) {
    calcRecalcResult result;
    mcPocketParameterData record(request.job);
    const mcToolpath& pocketMember = PocketMember(stored, request);
    // The settings come from the stored toolpath, whichever member it is, but the tool must be the
    // pocket member's: the clearance member carries the larger job's other cutter.
    if (!record.ReadParameters(&stored) || !pocketMember.GetTool()) {
        result.messageId = "RecalcNoPocketRecord";
        return result;
    }
    mcSequencingData sequencing;
    const bool hasSequencing = sequencing.ReadParameters(&stored, request.job);
    // The rebuilt pocket takes over the pocket member's id, which is not always the stored
    // toolpath's.
    record.ToolpathId = pocketMember.GetId();
    record.GroupId = stored.GetGroupId();
    std::unique_ptr<zdContourGroup> vectors = calcRecalcVectors(stored, request);
    if (!vectors) {
        result.messageId = kCalcNoVectorsId;
        return result;
    }
    calcPocketRequest pocket = calcRequestFromRecalc<calcPocketRequest>(request);
    pocket.cutter = calcResolveCutter(pocketMember.GetTool(), request.job);
    // The clearance tool is looked up only when the record asks for one; otherwise a null tool is
    // resolved, even if the group still has such a member.
    const mcToolpath* clear = record.UseAreaClearTool ? AreaClearMember(request) : nullptr;
    pocket.clearanceCutter = calcResolveCutter(clear ? clear->GetTool() : nullptr, request.job);
    pocket.record = &record;
    // Null tells the calculation that no sequencing was stored, instead of passing an unread
    // default as if it had been chosen.
    pocket.sequencing = hasSequencing ? &sequencing : nullptr;
    calcPocketResult made = CalculatePocketToolpath(*vectors, pocket);
    // The pocket has to go in first, because PutInPlace treats the front toolpath as the
    // replacement. If it fails, the clearance toolpath is not handed on either.
    if (!calcPlaceRecalcToolpath(std::move(made.toolpath), made.messageId, pocketMember.GetId(),
                                 stored.GetGroupId(), result))
        return result;
    if (made.clearanceToolpath) {
        // Reuses the old clearance member's id where there was one; a clearance toolpath that is
        // new to the group keeps the id it was made with.
        if (clear)
            made.clearanceToolpath->SetId(clear->GetId());
        made.clearanceToolpath->SetGroupId(stored.GetGroupId());
        result.toolpaths.push_back(std::move(made.clearanceToolpath));
    }
    return result;
}

calcRecalcResult RecalculateDrilling(mcToolpath& stored, const calcRecalcRequest& request) {
    calcRecalcResult result;
    mcDrillParameterData record(request.job);
    if (!record.ReadParameters(&stored) || !stored.GetTool()) {
        result.messageId = "RecalcNoDrillingRecord";
        return result;
    }
    mcSequencingData sequencing;
    const bool hasSequencing = sequencing.ReadParameters(&stored, request.job);
    // Drilling has a single toolpath, so the stored one supplies the record, the tool and the id
    // alike.
    record.ToolpathId = stored.GetId();
    std::unique_ptr<zdContourGroup> vectors = calcRecalcVectors(stored, request);
    if (!vectors) {
        result.messageId = kCalcNoVectorsId;
        return result;
    }
    calcDrillingRequest drilling = calcRequestFromRecalc<calcDrillingRequest>(request);
    drilling.cutter = calcResolveCutter(stored.GetTool(), request.job);
    drilling.record = &record;
    drilling.sequencing = hasSequencing ? &sequencing : nullptr;
    calcDrillingResult made = CalculateDrillingToolpath(*vectors, drilling);
    calcPlaceRecalcToolpath(std::move(made.toolpath), made.messageId, stored.GetId(), stored.GetGroupId(),
                            result);
    return result;
}

// The members in list order, or just the toolpath itself when it has no group. The pointers belong
// to the manager and hold only while its list is unchanged.
std::vector<const mcToolpath*> StoredGroup(const mcToolpathManager& manager, const mcToolpath& toolpath) {
    std::vector<const mcToolpath*> members;
    if (!toolpath.HasGroupId())
        return {&toolpath};
    for (int i = 0; i < manager.GetCount(); ++i) {
        const mcToolpath* t = manager.GetToolpath(i);
        if (t && t->IsInGroup(toolpath.GetGroupId()))
            members.push_back(t);
    }
    return members;
}

// The new toolpaths take the old group's place: the first replaces the stored toolpath (or,
// with a new id, goes before its group), the old members go, the rest follow the first.
bool PutInPlace(mcToolpathManager& manager, const mcToolpath& stored,
                std::vector<std::unique_ptr<mcToolpath>> made) {
    // Group id and flag are copied now, because the replacement below may destroy the toolpath
    // that stored refers to. The list made must not be empty, and its front must not be null.
    const GUID oldGroup = stored.GetGroupId();
    const bool hadGroup = stored.HasGroupId();
    mcToolpath* first = made.front().get();
    if (!manager.AddOrReplaceToolpath(std::move(made.front()), false))
        return false;
    if (hadGroup) {
        // Runs backwards so that a deletion does not shift the indices still to be visited. The
        // new first toolpath may carry the old group id too, hence the test that spares it.
        for (int i = manager.GetCount() - 1; i >= 0; --i) {
            const mcToolpath* t = manager.GetToolpath(i);
            if (t != first && t->IsInGroup(oldGroup))
                manager.DeleteToolpathAt(i);
        }
    }
    int after = manager.GetToolpathIndex(first);
    for (size_t i = 1; i < made.size(); ++i) {
        // Taken before the insert, which may empty the owning pointer.
        mcToolpath* next = made[i].get();
        if (!manager.InsertToolpath(made[i], after))
            return false;
        // Each toolpath goes behind the one before it, which keeps the driver's order: with the
        // first at index 2, the next two land at 3 and 4.
        after = manager.GetToolpathIndex(next);
    }
    manager.SetCurrentToolpath(first);
    return true;
}

} // namespace

calcRecalcRequest calcMakeRecalcRequest(const utJobContext& job, const mcMaterialBlock& block,
                                        utDiagnosticSink* diagnostics) {
    // Runs before the position data is fetched below, so that the request gets defaults already
    // checked against this block.
    ValidateDefaultToolpathPosData(block, job, diagnostics);
    calcRecalcRequest request;
    request.job = job;
    // Only the address is kept, so the block must outlive the request. Layers and the vectors
    // callback are left to the caller; with neither, calcRecalcVectors answers null.
    request.block = &block;
    request.posData = GetDefaultToolpathPosData(job);
    request.diagnostics = diagnostics;
    return request;
}

std::unique_ptr<zdContourGroup> calcRecalcVectors(mcToolpath& stored, const calcRecalcRequest& request) {
    std::unique_ptr<zdContourGroup> group;
    gxGeometryFilter filter(request.job);
    // An active filter takes precedence over the callback, and there is no falling back: if it
    // finds nothing, the result is null even when the callback could supply vectors.
    if (request.layers && filter.ReadParameters(&stored) && filter.FilterUsed && filter.IsActive())
        group = FilteredVectors(filter, request);
    else if (request.vectors)
        group = request.vectors(stored);
    // Empty becomes null, so drivers need to test for null only.
    if (group && group->IsEmpty())
        return nullptr;
    return group;
}

void calcRecalcDriverRegistry::Register(const QString& formName, Driver driver) {
    // Registering a name again replaces the earlier driver.
    m_drivers[formName] = std::move(driver);
}

// The pointer leads into the registry and must not outlive it; null means that the name is
// unknown.
const calcRecalcDriverRegistry::Driver* calcRecalcDriverRegistry::Find(const QString& formName) const {
    const auto it = m_drivers.find(formName);
    return it == m_drivers.end() ? nullptr : &it->second;
}

// Created on the first call and shared by all later ones. It starts without drivers; the register
// functions fill it.
calcRecalcDriverRegistry& calcAppRecalcDrivers() {
    static calcRecalcDriverRegistry registry;
    return registry;
}

void calcRegisterPocketDriver(calcRecalcDriverRegistry& registry) {
    // The key must match the form name resolved from the toolpath exactly, or the lookup fails and
    // the toolpath is reported as unknown.
    registry.Register(QStringLiteral("uiPocketMachineForm"), RecalculatePocket);
}

void calcRegisterDrillingDriver(calcRecalcDriverRegistry& registry) {
    registry.Register(QStringLiteral("uiDrillForm"), RecalculateDrilling);
}

namespace {
// The driver's toolpaths for the stored one, not yet in the list; empty when it cannot be rebuilt.
std::vector<std::unique_ptr<mcToolpath>> CalculateToolpath(const mcToolpathManager& manager,
                                                           mcToolpath& toolpath,
                                                           const calcRecalcDriverRegistry& drivers,
                                                           calcRecalcRequest request) {
    const QString name = calcResolveEditingForm(toolpath);
    // Tested before the lookup, so that an imported toolpath gets its own message rather than the
    // one for an unknown form.
    if (name == QLatin1String(kCalcImportedToolpathForm)) {
        ReportRecalcMessage(request.diagnostics, kCalcImportedRecalcId, kCalcImportedRecalcText,
                            toolpath.GetName());
        return {};
    }
    const calcRecalcDriverRegistry::Driver* driver = drivers.Find(name);
    // Covers both a missing entry and a registered but empty function, which would throw when
    // called.
    if (!driver || !*driver) {
        ReportRecalcMessage(request.diagnostics, kCalcUnknownRecalcId, kCalcUnknownRecalcText, name);
        return {};
    }
    // The request is a by-value copy, so setting the group here does not leak into the next
    // toolpath's calculation.
    request.group = StoredGroup(manager, toolpath);
    calcRecalcResult result = (*driver)(toolpath, request);
    if (result.toolpaths.empty() || !result.toolpaths.front())
        return {};
    // The rebuilt toolpaths are made from the same drawing objects: the next recalculation, an
    // edit or a template must find them again.
    if (const zeEntityGroup* source = toolpath.GetEntityGroup()) {
        // A group the driver set itself is kept; the others each get their own clone.
        for (const auto& made : result.toolpaths) {
            if (made && !made->GetEntityGroup())
                made->SetEntityGroup(source->Clone());
        }
    }
    return std::move(result.toolpaths);
}
} // namespace

bool RecalculateToolpath(mcToolpathManager& manager, mcToolpath* toolpath,
                         const calcRecalcDriverRegistry& drivers, calcRecalcRequest request) {
    if (!toolpath)
        return false;
    std::vector<std::unique_ptr<mcToolpath>> made = CalculateToolpath(manager, *toolpath, drivers, request);
    // The emptiness test must come first, as PutInPlace reads the front element. After a success
    // the caller's toolpath pointer may be dangling.
    return !made.empty() && PutInPlace(manager, *toolpath, std::move(made));
}

calcRecalcAll CalculateAllToolpaths(mcToolpathManager& manager, const calcRecalcDriverRegistry& drivers,
                                    const calcRecalcRequest& request,
                                    const std::function<bool()>& cancelled) {
    // Ids first: the list is reshaped when the results go in.
    std::vector<GUID> groupsSeen;
    calcRecalcAll all;
    for (int i = 0; i < manager.GetCount(); ++i) {
        const mcToolpath* t = manager.GetToolpath(i);
        if (t->HasGroupId()) {
            const GUID group = t->GetGroupId();
            // One entry per group, as its driver rebuilds all members together: a pocket, its
            // clearance and a drilling give two entries.
            if (std::find(groupsSeen.begin(), groupsSeen.end(), group) != groupsSeen.end())
                continue;
            groupsSeen.push_back(group);
        }
        all.rebuilt.push_back({t->GetId(), t->GetName(), {}});
    }
    for (calcRecalcAll::Rebuilt& entry : all.rebuilt) {
        // Once true, the flag sticks and the callback is not asked again. The remaining entries
        // keep no toolpaths, while those already calculated stay.
        if (!all.cancelled && cancelled)
            all.cancelled = cancelled();
        mcToolpath* toolpath = manager.FindToolpath(entry.id);
        if (!all.cancelled && toolpath)
            entry.toolpaths = CalculateToolpath(manager, *toolpath, drivers, request);
    }
    return all;
}

calcRecalcAllResult PutAllInPlace(mcToolpathManager& manager, calcRecalcAll all) {
    calcRecalcAllResult result;
    result.cancelled = all.cancelled;
    for (calcRecalcAll::Rebuilt& entry : all.rebuilt) {
        const mcToolpath* toolpath = manager.FindToolpath(entry.id);
        // A toolpath that has left the list since the calculation is counted neither as done nor
        // as failed.
        if (!toolpath)
            continue;
        // Entries skipped by a cancel arrive here empty and count as failed: cancelled after the
        // first of three, one name goes to okNames and two to failedNames.
        if (entry.toolpaths.empty() || !PutInPlace(manager, *toolpath, std::move(entry.toolpaths))) {
            result.failedNames += entry.name + QLatin1Char('\n');
            result.allSucceeded = false;
        } else {
            result.okNames += entry.name + QLatin1Char('\n');
        }
    }
    return result;
}

calcRecalcAllResult RecalculateAllToolpaths(mcToolpathManager& manager,
                                            const calcRecalcDriverRegistry& drivers,
                                            const calcRecalcRequest& request,
                                            const std::function<bool()>& cancelled) {
    // Everything is calculated before the first result is placed, so the drivers all see the old
    // list.
    return PutAllInPlace(manager, CalculateAllToolpaths(manager, drivers, request, cancelled));
}

std::unique_ptr<zdContourGroup> calcRecalcSourceVectors(const mcToolpath& toolpath,
                                                        const gxCadLayerManager& layers, double tolerance) {
    const zeEntityGroup* source = toolpath.GetEntityGroup();
    if (!source)
        return nullptr;
    auto group = std::make_unique<zdContourGroup>(true);
    for (int i = 0; i < source->GetCount(); ++i) {
        // The source refers to its objects either by integer id or by UUID, one form for the whole
        // group, and each needs its own lookup.
        gxCadObject* object = source->IsIdForm() ? layers.FindObjectByIntId(int32_t(source->GetId(i)))
                                                 : layers.FindObjectById(source->GetUuid(i));
        if (object)
            object->AddContourCopy(*group, tolerance, nullptr);
    }
    // May be empty if none of the objects exist any more; null is kept for a toolpath without a
    // source group.
    return group;
}
