// The "luaToolpathManager" and "luaExternalToolpath" binding modules: ToolpathManager creates a
// toolpath from the document's selection as the toolpath forms do (through the same calculation
// drivers) or adds one the script built; ExternalToolpath follows a script's contour group at one
// depth.  Creators answer the new toolpath's UUID or nil and show nothing unless interactive.
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneCalcSelection.h"
#include "app/document/TolvaneProjectionModel.h"
#include "cad/zeEntityGroup.h"
#include "calc/calcCutter.h"
#include "calc/calcDrilling.h"
#include "calc/calcFromSelection.h"
#include "calc/calcGravix.h"
#include "calc/calcPocket.h"
#include "calc/calcPrism.h"
#include "calc/calcProfile.h"
#include "geometry/mcSequencingData.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcBevelCarveParameterData.h"
#include "machining/mcCompositeToolpath.h"
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcCutter.h"
#include "machining/mcDrillParameterData.h"
#include "machining/mcDrillingToolpath.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcLeadInOutData.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcRampingData.h"
#include "machining/mcTabFormData.h"
#include "machining/mcToolpathManager.h"
#include "script/bindings/luaUUID.h"
#include "script/document/luaDocumentSeam.h"
#include "script/document/luaToolpathInputs.h"
#include "script/luaBindingRegistry.h"
#include "script/luaScriptState.h"
#include "util/utDiagnostics.h"
#include "util/utTextConvert.h"
#include "util/utUiHooks.h"

#include <algorithm>
#include <cmath>
#include <luabind/luabind.hpp>
#include <memory>

namespace {
// A script text that is no empty name; empty otherwise.
QString NameOf(const luabind::object& name) {
    // Only a real string counts: a number, which Lua itself would turn into text, gives the empty
    // name too. The creators treat an empty name as a reason to answer nil, and object_cast is not
    // reached with a type it cannot convert.
    if (luabind::type(name) != LUA_TSTRING)
        return QString();
    return utChar_LPCTSTR(luabind::object_cast<std::string>(name).c_str());
}

luabind::object UuidOrNil(lua_State* L, const mcToolpath* toolpath) {
    return toolpath ? luabind::object(L, luaUUID(toolpath->GetId())) : luabind::object();
}

class luaExternalToolpathOptions {
public:
    double StartDepth = 0.0; // job units, below the surface
    bool CreatePreview = false;
};

// The group as the program may use it: a copy with the script's arcs of more than half a turn
// split in two (zdArcSpan::SetWideBulge), or null when the group has none.
std::unique_ptr<zdContourGroup> SplitWideArcsOf(const zdContourGroup& group) {
    bool wide = false;
    for (const zdContour* contour : group.Contours())
        contour->ForEachSpan([&](const zdSpan& span) {
            // A span's bulge is the tangent of a quarter of its sweep, so half a turn gives 1 and
            // a 270-degree arc about 2.41; the sign carries only the direction. An arc of exactly
            // half a turn is therefore not wide. The type test comes before the cast, which is
            // valid for arcs only.
            wide = wide || (span.IsArcType() && std::fabs(static_cast<const zdArcSpan&>(span).Bulge()) > 1.0);
        });
    if (!wide)
        return nullptr;
    std::unique_ptr<zdContourGroup> copy = group.Clone();
    if (copy)
        for (zdContour* contour : copy->Contours())
            contour->SplitWideArcs();
    return copy;
}

// Builds the toolpath in its constructor. An input that will not do leaves m_toolpath null, which
// Error() reports to the script. AddExternalToolpath takes the finished toolpath out once; until
// then this object owns it, and one that is never added goes with it.
class luaExternalToolpath {
public:
    luaExternalToolpath(lua_State* L, const luabind::object& name, luaTool* tool,
                        const luaToolpathPosData* posData, const luaExternalToolpathOptions* options,
                        const zdContourGroup* group) {
        const QString text = NameOf(name);
        // EnsureCutter stands last because it may build a cutter and so change the tool; it runs
        // only when the other inputs are there, and after the null test of `tool`.
        if (text.isEmpty() || !group || group->IsEmpty() || !tool || !posData || !options ||
            !tool->EnsureCutter())
            return;
        luaDocumentSeam* seam = luaDocumentSeam::Of(L);
        const utJobContext job = luaScriptJob(L);
        const mcMaterialBlock* jobBlock = seam ? seam->MaterialBlock() : nullptr;
        const mcMaterialBlock fallbackBlock;
        mcToolpathDepths depths;
        // The sign is dropped, so 3 and -3 both mean 3 below the surface. A depth of 0 adds
        // nothing and leaves `depths` empty.
        const double depth = std::abs(options->StartDepth);
        if (depth > 0.0)
            depths.AddDepth(depth);
        const mcRampingData ramping(job);
        // `group` may point into `split` from here on, so `split` has to live until the preview
        // below has cloned the group.
        const std::unique_ptr<zdContourGroup> split = SplitWideArcsOf(*group);
        if (split)
            group = split.get();
        // The toolpath gets a clone of the cutter, asked for in the job's units, so the script's
        // tool keeps its own and can serve further toolpaths.
        auto toolpath = std::make_unique<mcContourGroupToolpath>(
            text, tool->Cutter()->Clone(job.InMM()), depths, false, false, *posData, ramping, group, nullptr,
            jobBlock ? *jobBlock : fallbackBlock);
        if (toolpath->IsEmpty())
            return;
        toolpath->SetString(QStringLiteral("EditingDialog"), QStringLiteral("uiImportedToolpathForm"));
        toolpath->SetString(QStringLiteral("ToolpathType"), QStringLiteral("luaExternalToolpath"));
        toolpath->SetDouble(QStringLiteral("StartDepth"), options->StartDepth);
        toolpath->SetBool(QStringLiteral("InMM"), job.InMM());
        TolvaneCadDoc* document = seam ? seam->OpenDocument() : nullptr;
        if (options->CreatePreview && document) {
            // The cut's width at the start depth, read as the profile form reads its preview's.
            const mcCutter cutter = mcCutter::ForJob(*tool->Cutter(), job);
            TolvanePreviewParameters preview;
            // The preview takes a full width, hence twice the radius. It is measured at the same
            // unsigned depth that went into `depths`.
            preview.toolWidth = 2.0 * cutter.RadiusAtDepth(depth, mcDepthWidth::WidestAbove);
            preview.inMM = job.InMM();
            document->CreateToolpathPreview(group->Clone(), toolpath->GetId(), preview);
        }
        // Set last: the preview above still needs the toolpath's id, and Error() turns false only
        // once everything before has gone through.
        m_toolpath = std::move(toolpath);
    }

    bool Error() const { return !m_toolpath; }
    // Leaves m_toolpath null, so Error() answers true afterwards and a second AddExternalToolpath
    // of the same object is refused.
    std::unique_ptr<mcToolpath> Take() { return std::move(m_toolpath); }

private:
    std::unique_ptr<mcToolpath> m_toolpath;
};

// Holds nothing: every creator works on the open job.
class luaToolpathManager {};

// The document, its toolpaths and the block a creator needs; false when there is no job.
struct CreatorJob {
    TolvaneCadDoc* document = nullptr;
    mcToolpathManager* toolpaths = nullptr;
    const mcMaterialBlock* block = nullptr;

    // Filled anew by each creator call and owning nothing, so the pointers are not carried from
    // one script call to the next. Without a seam all three stay null and Ready() answers false.
    explicit CreatorJob(lua_State* L) {
        if (luaDocumentSeam* seam = luaDocumentSeam::Of(L)) {
            document = seam->OpenDocument();
            toolpaths = seam->ToolpathManager();
            block = seam->MaterialBlock();
        }
    }
    bool Ready() const { return document && toolpaths && block; }
};

// The selected vectors go with the toolpaths made from them (the one made and its group), as with
// the forms' toolpaths: recalculating or editing them finds the vectors again.
mcToolpath* RememberSelection(const CreatorJob& job, mcToolpath* made) {
    if (!made)
        return nullptr;
    // The loop finds toolpaths in the manager's list, so `made` has to be added to the job before
    // this is called.
    for (int i = 0; i < job.toolpaths->GetCount(); ++i) {
        mcToolpath* toolpath = job.toolpaths->GetToolpath(i);
        // Both sides must have a group id, or toolpaths without one could count as a group with
        // each other. A pocket and its clearance toolpath share an id, so both get the vectors.
        const bool member = toolpath == made || (made->HasGroupId() && toolpath->HasGroupId() &&
                                                 toolpath->GetGroupId() == made->GetGroupId());
        // An entity group already there is kept. Each other member gets one of its own, as
        // SetEntityGroup takes ownership.
        if (member && !toolpath->GetEntityGroup())
            toolpath->SetEntityGroup(std::make_unique<zeEntityGroup>(job.document, true));
    }
    return made;
}

// Checks the inputs, fills a request and leaves the rest to CreateProfileToolpathFromSelection,
// which is given the job's toolpath manager and answers a plain pointer. For that reason there is
// no AddToolpath here, and a null answer passes through RememberSelection and UuidOrNil to the
// script as nil.
luabind::object CreateProfilingToolpath(luaToolpathManager&, lua_State* L, const luabind::object& name,
                                        luaTool* tool, luaRecord<mcProfileParameterData>* record,
                                        const luaRecord<mcRampingData>* ramping,
                                        const luaRecord<mcLeadInOutData>* leads,
                                        const luaToolpathPosData* posData, bool createPreview,
                                        bool interactive) {
    const QString text = NameOf(name);
    CreatorJob job(L);
    if (text.isEmpty() || !tool || !record || !ramping || !leads || !posData || !job.Ready() ||
        !tool->EnsureCutter())
        return luabind::object();
    // Written into the script's own record, which keeps this name after the call; another creator
    // call with the same record overwrites it.
    record->Name = text;
    mcSequencingData sequencing;
    sequencing.SetPreset(mcSequencingData::kPresetAll);
    // `tabs` and `sequencing` go into the request by address, so both have to stay in this scope
    // until the calculation has returned.
    const mcTabFormData tabs(luaScriptJob(L));
    TolvaneCalcSelection selection(*job.document);
    calcProfileRequest request;
    request.job = luaScriptJob(L);
    request.block = job.block;
    request.posData = *posData;
    request.cutter = calcResolveCutter(tool->Cutter(), request.job);
    request.record = record;
    request.tabs = &tabs;
    request.ramping = ramping;
    request.leads = leads;
    request.sequencing = &sequencing;
    request.interactive = interactive;
    request.createPreview = createPreview;
    request.model = TolvaneProjectionModel(job.document);
    request.diagnostics = &luaScriptState::DiagnosticsOf(L);
    return UuidOrNil(
        L, RememberSelection(job, CreateProfileToolpathFromSelection(selection, *job.toolpaths, request)));
}

// The selected vectors as contours; null (said only when interactive) when nothing is selected.
std::unique_ptr<zdContourGroup> SelectedContoursOrTell(lua_State* L, TolvaneCadDoc& document,
                                                       bool interactive) {
    // The null result covers both no contours at all and an empty group, so callers need one test
    // only.
    std::unique_ptr<zdContourGroup> contours = TolvaneCalcSelection(document).SelectedContours();
    if (contours && !contours->IsEmpty())
        return contours;
    if (interactive)
        luaScriptState::DiagnosticsOf(L).Report(
            {kCalcNoVectorsSelectedId, {}, QString::fromUtf8(kCalcNoVectorsSelectedText), MB_USERICON});
    return nullptr;
}

// A new toolpath of a group of its own joins the job; its UUID, or nil.
luabind::object Register(lua_State* L, const CreatorJob& job, std::unique_ptr<mcToolpath> toolpath,
                         bool interactive) {
    if (!toolpath) {
        if (interactive)
            luaScriptState::DiagnosticsOf(L).Report(
                {kCalcNoCarvingToolpathId, {}, QStringLiteral("No toolpath generated"), MB_USERICON});
        return luabind::object();
    }
    GUID groupId{};
    utUuidCreate(&groupId);
    toolpath->SetGroupId(groupId);
    // The plain pointer is taken before the move empties `toolpath`. It is used only after
    // AddToolpath has answered true, since a refused toolpath may be gone by then.
    mcToolpath* made = toolpath.get();
    return job.toolpaths->AddToolpath(std::move(toolpath)) ? UuidOrNil(L, RememberSelection(job, made))
                                                           : luabind::object();
}

// A toolpath of the selection by a driver whose request takes the usual fields; nil without a
// name, a usable tool, a record, position data, a job or selected vectors.
template <class Request, class Record, class Calculate>
luabind::object CreateFromSelection(lua_State* L, const luabind::object& name, luaTool* tool, Record* record,
                                    const luaToolpathPosData* posData, bool interactive,
                                    Calculate calculate) {
    // Shared by drilling and prism carving; `calculate` is the driver, called with the contours
    // and the filled request, and its result's `toolpath` goes to Register, null or not.
    const QString text = NameOf(name);
    CreatorJob job(L);
    if (text.isEmpty() || !tool || !record || !posData || !job.Ready() || !tool->EnsureCutter())
        return luabind::object();
    // The name goes into the record before the selection is looked at, so it is set even when the
    // call then answers nil for want of vectors.
    record->Name = text;
    const std::unique_ptr<zdContourGroup> contours = SelectedContoursOrTell(L, *job.document, interactive);
    if (!contours)
        return luabind::object();
    mcSequencingData sequencing;
    sequencing.SetPreset(mcSequencingData::kPresetAll);
    Request request;
    request.job = luaScriptJob(L);
    request.block = job.block;
    request.posData = *posData;
    request.cutter = calcResolveCutter(tool->Cutter(), request.job);
    request.record = record;
    request.sequencing = &sequencing;
    request.diagnostics = &luaScriptState::DiagnosticsOf(L);
    return Register(L, job, calculate(*contours, request).toolpath, interactive);
}

luabind::object CreateDrillingToolpath(luaToolpathManager&, lua_State* L, const luabind::object& name,
                                       luaTool* tool, luaRecord<mcDrillParameterData>* record,
                                       const luaToolpathPosData* posData,
                                       bool /*createPreview: holes have none*/, bool interactive) {
    // Only the request type is spelled out; the record and driver types are deduced from the
    // arguments. The preview flag ends in this function, but it is part of the signature, so a
    // script still has to pass it.
    return CreateFromSelection<calcDrillingRequest>(
        L, name, tool, record, posData, interactive,
        [](const zdContourGroup& contours, const calcDrillingRequest& request) {
            return CalculateDrillingToolpath(contours, request);
        });
}

// Carves a truncated prism as set, without asking.
luabind::object CreatePrismCarvingToolpath(luaToolpathManager&, lua_State* L, const luabind::object& name,
                                           luaTool* tool, luaRecord<mcBevelCarveParameterData>* record,
                                           const luaToolpathPosData* posData, bool /*createPreview*/,
                                           bool interactive) {
    return CreateFromSelection<calcPrismRequest>(
        L, name, tool, record, posData, interactive,
        [](const zdContourGroup& contours, const calcPrismRequest& request) {
            return CalculateBevelCarveToolpath(contours, request);
        });
}

// The pocket of the selection, with the area-clearance tool's toolpath in its group when a second
// tool is given.  The record's UseAreaClearTool follows the second tool, whatever the script set.
luabind::object CreatePocketingToolpath(luaToolpathManager&, lua_State* L, const luabind::object& name,
                                        luaTool* tool, luaTool* areaClearTool,
                                        luaRecord<mcPocketParameterData>* record,
                                        const luaToolpathPosData* posData,
                                        bool /*createPreview: a pocket's cuts are its preview*/,
                                        bool interactive) {
    const QString text = NameOf(name);
    CreatorJob job(L);
    // The second tool is optional, but one that is given has to be usable: if its cutter cannot be
    // built, the whole call answers nil instead of making a pocket with one tool.
    if (text.isEmpty() || !tool || !record || !posData || !job.Ready() || !tool->EnsureCutter() ||
        (areaClearTool && !areaClearTool->EnsureCutter()))
        return luabind::object();
    record->Name = text;
    record->UseAreaClearTool = areaClearTool != nullptr;
    // With a second tool the record gets a new group id on each call; otherwise it keeps the one
    // it had.
    if (areaClearTool)
        utUuidCreate(&record->GroupId);
    utDiagnosticSink& sink = luaScriptState::DiagnosticsOf(L);
    TolvaneCalcSelection selection(*job.document);
    const std::unique_ptr<zdContourGroup> contours = selection.SelectedContours();
    if (!contours || contours->IsEmpty()) {
        if (interactive)
            sink.Report(
                {kCalcNoVectorsSelectedId, {}, QString::fromUtf8(kCalcNoVectorsSelectedText), MB_USERICON});
        return luabind::object();
    }
    mcSequencingData sequencing;
    sequencing.SetPreset(mcSequencingData::kPresetAll);
    calcPocketRequest request;
    request.job = luaScriptJob(L);
    request.block = job.block;
    request.posData = *posData;
    request.cutter = calcResolveCutter(tool->Cutter(), request.job);
    request.clearanceCutter =
        calcResolveCutter(areaClearTool ? areaClearTool->Cutter() : nullptr, request.job);
    request.record = record;
    request.sequencing = &sequencing;
    request.interactive = interactive;
    request.model = TolvaneProjectionModel(job.document);
    request.diagnostics = &sink;
    calcPocketResult made = CalculatePocketToolpath(*contours, request);
    if (!made.toolpath)
        return luabind::object();
    GUID groupId{};
    utUuidCreate(&groupId);
    made.toolpath->SetGroupId(groupId);
    // Taken before the move; later it gives the place for the clearance toolpath and the UUID to
    // answer.
    mcToolpath* pocket = made.toolpath.get();
    // The pocket goes in first, as the clearance toolpath is placed by its index. If the pocket is
    // refused, the clearance toolpath is dropped with `made` and not added alone.
    if (!job.toolpaths->AddToolpath(std::move(made.toolpath)))
        return luabind::object();
    if (made.clearanceToolpath) {
        made.clearanceToolpath->SetGroupId(groupId);
        // Keeps ids unique in the job: a clearance toolpath whose id is already taken there gets a
        // new one before it is inserted.
        if (job.toolpaths->FindToolpath(made.clearanceToolpath->GetId())) {
            GUID fresh{};
            utUuidCreate(&fresh);
            made.clearanceToolpath->SetId(fresh);
        }
        std::unique_ptr<mcToolpath> clearance = std::move(made.clearanceToolpath);
        job.toolpaths->InsertToolpath(clearance, job.toolpaths->GetToolpathIndex(pocket));
    }
    // The script gets the pocket's UUID only; the clearance toolpath is tied to it through the
    // shared group id, by which RememberSelection finds it too.
    return UuidOrNil(L, RememberSelection(job, pocket));
}

// The V-carving of the selection, and with a flat tool its flat-area toolpath linked to it: the
// carving record's group id is new on every call, and the pocket record takes it as its link.
luabind::object CreateGravixingToolpath(luaToolpathManager&, lua_State* L, const luabind::object& name,
                                        luaTool* carveTool, luaTool* flatTool,
                                        luaRecord<mcGravixParameterData>* record,
                                        luaRecord<mcPocketParameterData>* flatArea,
                                        const luaToolpathPosData* posData, bool createPreview,
                                        bool interactive) {
    const QString text = NameOf(name);
    CreatorJob job(L);
    // `flatArea` is required even without a flat tool, as the request points to it in both cases.
    // The flat tool itself may be nil.
    if (text.isEmpty() || !carveTool || !record || !flatArea || !posData || !job.Ready())
        return luabind::object();
    // Made before the tools are tried, so the record has a new id even when a cutter cannot be
    // built and the call answers nil.
    utUuidCreate(&record->GroupId);
    if (!carveTool->EnsureCutter() || (flatTool && !flatTool->EnsureCutter()))
        return luabind::object();
    record->Name = text;
    flatArea->Name = text;
    // Both records carry the same flag, set from the presence of the flat tool whatever the script
    // put there.
    record->UseAreaClearTool = flatTool != nullptr;
    flatArea->UseAreaClearTool = flatTool != nullptr;
    if (flatTool)
        flatArea->GroupId = record->GroupId;
    mcSequencingData sequencing;
    sequencing.SetPreset(mcSequencingData::kPresetAll);
    TolvaneCalcSelection selection(*job.document);
    calcGravixRequest request;
    request.job = luaScriptJob(L);
    request.block = job.block;
    request.posData = *posData;
    request.carveCutter = calcResolveCutter(carveTool->Cutter(), request.job);
    request.flatCutter = calcResolveCutter(flatTool ? flatTool->Cutter() : nullptr, request.job);
    request.record = record;
    request.flatArea = flatArea;
    request.sequencing = &sequencing;
    request.interactive = interactive;
    request.makePreview = createPreview;
    request.model = TolvaneProjectionModel(job.document);
    request.diagnostics = &luaScriptState::DiagnosticsOf(L);
    // The driver gets the toolpath manager, so there is no AddToolpath here. RememberSelection
    // reaches the flat-area toolpath as well when it shares the carving's group id.
    return UuidOrNil(
        L, RememberSelection(job, CreateGravixToolpathFromSelection(selection, *job.toolpaths, request)));
}

// Hands the script's toolpath to the job; false for nil, one that holds none (made badly or
// handed over already) or without a job.
bool AddExternalToolpath(luaToolpathManager&, lua_State* L, luaExternalToolpath* toolpath) {
    luaDocumentSeam* seam = luaDocumentSeam::Of(L);
    mcToolpathManager* toolpaths = seam ? seam->ToolpathManager() : nullptr;
    // All tests come before Take(), so a call without a job leaves the toolpath in the script's
    // object for a later try.
    if (!toolpath || toolpath->Error() || !toolpaths)
        return false;
    // From here the object is empty whatever AddToolpath answers, since Take() has moved the
    // toolpath out. No group id or entity group is set: the contours came from the script, not
    // from the selection.
    return toolpaths->AddToolpath(toolpath->Take());
}

bool RegisterToolpathManager(lua_State* L) {
    if (!L)
        return false;
    // luabind supplies the lua_State*, and the other arguments go by position, so a script passes
    // the preview flag even to creators that ignore it. nil for a pointer argument arrives as
    // null, which is how the second tool is left out and why the creators test their pointers
    // before use.
    luabind::module(L)[(luabind::class_<luaToolpathManager>("ToolpathManager")
                            .def(luabind::constructor<>())
                            .def("CreateProfilingToolpath", &CreateProfilingToolpath)
                            .def("CreatePocketingToolpath", &CreatePocketingToolpath)
                            .def("CreateGravixingToolpath", &CreateGravixingToolpath)
                            .def("CreateDrillingToolpath", &CreateDrillingToolpath)
                            .def("CreatePrismCarvingToolpath", &CreatePrismCarvingToolpath)
                            .def("AddExternalToolpath", &AddExternalToolpath))];
    return true;
}

bool RegisterExternalToolpath(lua_State* L) {
    if (!L)
        return false;
    // A script calls ExternalToolpath(name, tool, posData, options, group) and then asks Error(),
    // as a constructor that found unusable input still gives an object. The options class is
    // registered alongside because the constructor takes one.
    luabind::module(L)[(
        (luabind::class_<luaExternalToolpathOptions>("ExternalToolpathOptions")
             .def(luabind::constructor<>())
             .def_readwrite("StartDepth", &luaExternalToolpathOptions::StartDepth)
             .def_readwrite("CreatePreview", &luaExternalToolpathOptions::CreatePreview)),
        (luabind::class_<luaExternalToolpath>("ExternalToolpath")
             .def(
                 luabind::constructor<lua_State*, const luabind::object&, luaTool*, const luaToolpathPosData*,
                                      const luaExternalToolpathOptions*, const zdContourGroup*>())
             .def("Error", &luaExternalToolpath::Error)))];
    return true;
}

const luaBindingModule kToolpathManagerModule("luaToolpathManager", &RegisterToolpathManager);
const luaBindingModule kExternalToolpathModule("luaExternalToolpath", &RegisterExternalToolpath);
} // namespace
