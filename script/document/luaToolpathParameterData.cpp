// The toolpath parameter record modules: thin script classes over the program's own records,
// made in the job's units, whose fields a script fills before it creates a toolpath.  The
// calculations read the script's values straight from the program's record.
#include "app/document/TolvaneCalcSelection.h"
#include "calc/calcCutter.h"
#include "calc/calcFromSelection.h"
#include "calc/calcPrism.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcBevelCarveParameterData.h"
#include "machining/mcDrillParameterData.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcLeadInOutData.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcRampingData.h"
#include "machining/mcTabFormData.h"
#include "script/document/luaDocumentSeam.h"
#include "script/document/luaToolpathInputs.h"
#include "script/luaBindingRegistry.h"
#include "script/luaScriptState.h"
#include "util/utDiagnostics.h"
#include "util/utTextConvert.h"
#include "util/utUiHooks.h"

#include <luabind/luabind.hpp>
#include <string>
#include <type_traits>
#include <utility>

namespace {
using luaBevelCarveParameterData = luaRecord<mcBevelCarveParameterData>;
using luaDrillParameterData = luaRecord<mcDrillParameterData>;
using luaPocketParameterData = luaRecord<mcPocketParameterData>;
using luaProfileParameterData = luaRecord<mcProfileParameterData>;
using luaGravixParameterData = luaRecord<mcGravixParameterData>;
using luaRampingData = luaRecord<mcRampingData>;
using luaLeadInOutData = luaRecord<mcLeadInOutData>;
using luaTabFormData = luaRecord<mcTabFormData>;

// A field read and written as its script type: enumerations as integers.
template <class Record, auto Member> struct luaRecordField {
    using Value = std::remove_cvref_t<decltype(std::declval<const Record&>().*Member)>;
    using Script = std::conditional_t<std::is_enum_v<Value>, int, Value>;
    // For an enumeration Script is int, so the cast gives the script a number; for any other type
    // Script is Value itself and this returns a plain copy. The member pointer may name a member
    // of Record or of a base of it, as .* accepts both.
    static Script Get(const Record& record) { return Script(record.*Member); }
    // The reverse cast: an int from the script becomes the enumeration again, and other types are
    // assigned as they are. Each setter writes its own member and nothing else, so setting one
    // field never adjusts a related one.
    static void Set(Record& record, Script value) { record.*Member = Value(value); }
};
// Binds each member under the name at the same place in `names`.  The results are dropped
// before the fold: a scope's operator, would move the class's registrations away.
template <class Record, auto... Members, std::size_t... Index>
void AddFieldsAt(luabind::class_<Record>& scriptClass, const char* const* names,
                 std::index_sequence<Index...>) {
    (static_cast<void>(scriptClass.property(names[Index], &luaRecordField<Record, Members>::Get,
                                            &luaRecordField<Record, Members>::Set)),
     ...);
}
// Give one name for each member, in the same order. The array is sized by the member count: a
// surplus name does not compile, but a missing one leaves a null pointer at the end, and two
// swapped names compile and bind each field under the other's name.
template <class Record, auto... Members>
void AddFields(luabind::class_<Record>& scriptClass, const char* const (&names)[sizeof...(Members)]) {
    // The sequence pairs names with members by place: for StartDepth, CutDepth and CutDirection it
    // is 0, 1, 2, so names[1], "CutDepth", goes with the second member.
    AddFieldsAt<Record, Members...>(scriptClass, names, std::make_index_sequence<sizeof...(Members)>());
}

// Returned by value, so the text the script receives does not depend on the converted temporary or
// on later changes to the record.
template <class Record> std::string RecordNameOf(const Record& record) {
    return utChar_LPCSTR(record.Name).toStdString();
}
// Nil or an empty text keeps the name.
template <class Record> void SetRecordNameOf(Record& record, const char* name) {
    // The null test has to come first, as the second test reads the first character.
    if (name && *name)
        record.Name = utChar_LPCTSTR(name);
}

// A record class with its constructor and, for the toolpath records, the toolpath name.
template <class Record> luabind::class_<Record> RecordClass(const char* name) {
    // Only collects registrations. The caller adds its own fields to the returned object, and
    // nothing reaches Lua until that object is passed to luabind::module(L)[...].
    luabind::class_<Record> scriptClass(name);
    // luabind fills in a lua_State* parameter itself, so a script calls the constructor with no
    // arguments.
    scriptClass.def(luabind::constructor<lua_State*>());
    // Decided at compile time for each record type: one without a Name member simply gets no such
    // property, and the two name functions are never instantiated for it.
    if constexpr (requires(Record record) { record.Name; })
        scriptClass.property("Name", &RecordNameOf<Record>, &SetRecordNameOf<Record>);
    return scriptClass;
}

using luabind::value;

// The depth (job units) at which the tool is as wide as the largest circle inside the selected
// vectors: a fully formed prism.  0 without a usable tool ("Invalid Tool" when asked to show
// errors), a job or a selection ("No vectors selected ..." whatever the flag).  The record is
// neither read nor changed.
double CalculateMinimumBevelDepth(const luaBevelCarveParameterData&, lua_State* L, luaTool* tool,
                                  bool showErrors) {
    // Fetched before the first check because both the tool failure and the selection failure
    // report to it.
    utDiagnosticSink& sink = luaScriptState::DiagnosticsOf(L);
    // The order matters: a nil tool must stop the test before EnsureCutter is called on it, and
    // EnsureCutter must have succeeded before tool->Cutter() is used below. The flag decides only
    // whether the message is shown; the result is 0 either way.
    if (!tool || !tool->EnsureCutter()) {
        if (showErrors)
            sink.Report({"InvalidTool", {}, QStringLiteral("Invalid Tool"), MB_OK});
        return 0.0;
    }
    // Without a seam or an open document the result is 0 and nothing is reported, even when
    // showErrors is true.
    luaDocumentSeam* seam = luaDocumentSeam::Of(L);
    TolvaneCadDoc* document = seam ? seam->OpenDocument() : nullptr;
    if (!document)
        return 0.0;
    // This function owns the group, which is freed on every return path below.
    const std::unique_ptr<zdContourGroup> vectors = TolvaneCalcSelection(*document).SelectedContours();
    // A null group and an empty one are treated alike.
    if (!vectors || vectors->IsEmpty()) {
        sink.Report(
            {kCalcNoVectorsSelectedId, {}, QString::fromUtf8(kCalcNoVectorsSelectedText), MB_USERICON});
        return 0.0;
    }
    // The same job context goes to the cutter and to the depth calculation, so both work on one
    // set of job settings.
    const utJobContext job = luaScriptJob(L);
    // An empty result means the cutter could not be resolved for this job; the function then
    // returns 0 without a message.
    const std::optional<mcCutter> cutter = calcResolveCutter(tool->Cutter(), job);
    // No deeper than the bit's cone, as the prism form sets it.
    return cutter ? CalculateFullPrismDepth(*vectors, *cutter, job).depth : 0.0;
}

// Like the other Register functions here, it returns false for a null state before touching
// luabind, then builds the class, adds its fields and registers it last.
bool RegisterBevelCarve(lua_State* L) {
    if (!L)
        return false;
    using R = luaBevelCarveParameterData;
    // Scripts know this record as PrismCarveParameterData, which differs from the C++ type and
    // from the module name below. Changing this text would break the scripts that construct it.
    auto scriptClass = RecordClass<R>("PrismCarveParameterData");
    // CutDirection has no named constants on this class; the ones for cut directions are
    // registered on ProfileParameterData.
    AddFields<R, &R::StartDepth, &R::CutDepth, &R::CutDirection>(scriptClass,
                                                                 {"StartDepth", "CutDepth", "CutDirection"});
    // A free function bound as a method: the record is its first parameter and luabind supplies L,
    // so a script passes just the tool and the flag.
    scriptClass.def("CalculateMinimumBevelDepth", &CalculateMinimumBevelDepth);
    // With no module name the class goes into Lua's global table. Members must be added before
    // this line, as this is where the collected registrations are carried out.
    luabind::module(L)[scriptClass];
    return true;
}

bool RegisterDrill(lua_State* L) {
    if (!L)
        return false;
    using R = luaDrillParameterData;
    auto scriptClass = RecordClass<R>("DrillParameterData");
    // AddToolpathFields is not used here, since it would bind CutDirection as well.
    AddFields<R, &R::StartDepth, &R::CutDepth, &R::DoPeckDrill, &R::PeckRetractGap, &R::ProjectToolpath>(
        scriptClass, {"StartDepth", "CutDepth", "DoPeckDrill", "PeckRetractGap", "ProjectToolpath"});
    luabind::module(L)[scriptClass];
    return true;
}

// The fields pockets and profiles share, in their order.
template <class R> void AddToolpathFields(luabind::class_<R>& scriptClass) {
    AddFields<R, &R::StartDepth, &R::CutDepth, &R::CutDirection>(scriptClass,
                                                                 {"StartDepth", "CutDepth", "CutDirection"});
}
template <class R> void AddMachiningFields(luabind::class_<R>& scriptClass) {
    // Instantiated for both the pocket and the profile record, so a field added here must exist in
    // both or the build fails. A field of one record belongs in that record's own list.
    AddFields<R, &R::Allowance, &R::Tolerance, &R::PreserveArcs, &R::DoEngraving, &R::EngravingStepover,
              &R::UseNoseCone, &R::NumNoseConePasses, &R::NoseConeDepth>(
        scriptClass, {"Allowance", "Tolerance", "PreserveArcs", "DoEngraving", "EngravingStepover",
                      "UseNoseCone", "NumNoseConePasses", "NoseConeDepth"});
}

bool RegisterPocket(lua_State* L) {
    if (!L)
        return false;
    using R = luaPocketParameterData;
    auto scriptClass = RecordClass<R>("PocketParameterData");
    // Scripts read these through the class, as in PocketParameterData.POCKET_INLAY, and get
    // integers, the form in which enumeration fields are read and written. The inner parentheses
    // let value's own comma operator chain the entries into one list; a bare comma inside a
    // subscript is deprecated in C++20.
    scriptClass.enum_(
        "mcPPD_PocketMode")[(value("POCKET_NORMAL", POCKET_NORMAL), value("POCKET_INLAY", POCKET_INLAY))];
    // These PROFILE_ names belong to the pocket class, so they do not collide with the PROFILE_
    // constants of ProfileParameterData.
    scriptClass.enum_("ProfilePassType")[(value("PROFILE_NONE", mcPocketFields::PROFILE_NONE),
                                          value("PROFILE_FIRST", mcPocketFields::PROFILE_FIRST),
                                          value("PROFILE_LAST", mcPocketFields::PROFILE_LAST))];
    AddToolpathFields(scriptClass);
    AddMachiningFields(scriptClass);
    AddFields<R, &R::PocketMode, &R::DoRasterClearance, &R::RasterAngle, &R::Do2ndRaster, &R::ProfilePassType,
              &R::RasterAllowance, &R::DoRamping, &R::RampDistance, &R::ProjectToolpath,
              &R::UseAreaClearTool>(
        scriptClass, {"PocketMode", "DoRasterClearance", "RasterAngle", "Do2ndRaster", "ProfilePassType",
                      "RasterAllowance", "DoRamping", "RampDistance", "ProjectToolpath", "UseAreaClearTool"});
    luabind::module(L)[scriptClass];
    return true;
}

bool RegisterProfile(lua_State* L) {
    if (!L)
        return false;
    using R = luaProfileParameterData;
    auto scriptClass = RecordClass<R>("ProfileParameterData");
    scriptClass.enum_("mcPPD_ProfileMode")[(value("PROFILE_NORMAL", PROFILE_NORMAL),
                                            value("PROFILE_MALE_INLAY", PROFILE_MALE_INLAY),
                                            value("PROFILE_STEPPED_MALE_INLAY", PROFILE_STEPPED_MALE_INLAY),
                                            value("PROFILE_FEMALE_INLAY", PROFILE_FEMALE_INLAY))];
    scriptClass.enum_(
        "mcProfileSide")[(value("PROFILE_OUTSIDE", PROFILE_OUTSIDE), value("PROFILE_INSIDE", PROFILE_INSIDE),
                          value("PROFILE_ON", PROFILE_ON))];
    // No other class here registers the cut directions, so a script filling a pocket or prism
    // record also takes them from here, as ProfileParameterData.CLIMB_DIRECTION.
    scriptClass.enum_("mcCutDirection")[(value("CLIMB_DIRECTION", CLIMB_DIRECTION),
                                         value("CONVENTIONAL_DIRECTION", CONVENTIONAL_DIRECTION))];
    AddToolpathFields(scriptClass);
    AddFields<R, &R::ProfileSide>(scriptClass, {"ProfileSide"});
    AddMachiningFields(scriptClass);
    // The longest list, matched purely by place: Use3dTabs is eighth in both, index 7. Insert a
    // new field at the same place in the members and the names.
    AddFields<R, &R::ProfileMode, &R::KeepStartPoints, &R::CreateSquareCorners, &R::CornerSharpen,
              &R::UseTabs, &R::TabLength, &R::TabThickness, &R::Use3dTabs, &R::ProjectToolpath, &R::DoFluting,
              &R::InlayStepDepth, &R::InlayStepWidth>(
        scriptClass,
        {"ProfileMode", "KeepStartPoints", "CreateSquareCorners", "CornerSharpen", "UseTabs", "TabLength",
         "TabThickness", "Use3dTabs", "ProjectToolpath", "DoFluting", "InlayStepDepth", "InlayStepWidth"});
    luabind::module(L)[scriptClass];
    return true;
}

bool RegisterGravix(lua_State* L) {
    if (!L)
        return false;
    using R = luaGravixParameterData;
    auto scriptClass = RecordClass<R>("GravixParameterData");
    // This record is bound with FlatDepth and without CutDepth or CutDirection, so neither shared
    // helper fits and the fields are listed in full.
    AddFields<R, &R::StartDepth, &R::DoFlatBottom, &R::FlatDepth, &R::UseAreaClearTool, &R::Tolerance,
              &R::PreserveArcs, &R::ProjectToolpath>(scriptClass, {"StartDepth", "DoFlatBottom", "FlatDepth",
                                                                   "UseAreaClearTool", "Tolerance",
                                                                   "PreserveArcs", "ProjectToolpath"});
    luabind::module(L)[scriptClass];
    return true;
}

bool RegisterRamping(lua_State* L) {
    if (!L)
        return false;
    using R = luaRampingData;
    auto scriptClass = RecordClass<R>("RampingData");
    // A script assigns one of these to the field, for example RampConstraint =
    // RampingData.CONSTRAIN_ANGLE.
    scriptClass.enum_("mcRampConstraint")[(value("CONSTRAIN_DISTANCE", CONSTRAIN_DISTANCE),
                                           value("CONSTRAIN_ANGLE", CONSTRAIN_ANGLE))];
    scriptClass.enum_("mcRampType")[(value("RAMP_LINEAR", RAMP_LINEAR), value("RAMP_ZIG_ZAG", RAMP_ZIG_ZAG),
                                     value("RAMP_SPIRAL", RAMP_SPIRAL))];
    // RampDistance and RampAngle are both readable and writable whichever constraint is set;
    // choosing one does not clear the other.
    AddFields<R, &R::DoRamping, &R::RampType, &R::RampConstraint, &R::RampDistance, &R::RampAngle,
              &R::RampMaxAngleDist, &R::RampOnLeadIn, &R::DoFluting>(
        scriptClass, {"DoRamping", "RampType", "RampConstraint", "RampDistance", "RampAngle",
                      "RampMaxAngleDist", "RampOnLeadIn", "DoFluting"});
    luabind::module(L)[scriptClass];
    return true;
}

bool RegisterLeadInOut(lua_State* L) {
    if (!L)
        return false;
    using R = luaLeadInOutData;
    auto scriptClass = RecordClass<R>("LeadInOutData");
    scriptClass.enum_(
        "mcLeadType")[(value("LINEAR_LEAD", LINEAR_LEAD), value("CIRCULAR_LEAD", CIRCULAR_LEAD))];
    // "CirularLeadRadius" is the scripts' spelling.
    AddFields<R, &R::DoLeadIn, &R::DoLeadOut, &R::LeadType, &R::LeadLength, &R::LinearLeadAngle,
              &R::CircularLeadRadius, &R::OvercutDistance>(
        scriptClass, {"DoLeadIn", "DoLeadOut", "LeadType", "LeadLength", "LinearLeadAngle",
                      "CirularLeadRadius", "OvercutDistance"});
    luabind::module(L)[scriptClass];
    return true;
}

bool RegisterTabForm(lua_State* L) {
    if (!L)
        return false;
    using R = luaTabFormData;
    auto scriptClass = RecordClass<R>("TabFormData");
    // These are stored exactly as given: setting NumTabs does not touch TabDistance or the minimum
    // and maximum.
    AddFields<R, &R::AutoTabTypeIndex, &R::NumTabs, &R::TabDistance, &R::MinNumTabs, &R::MaxNumTabs,
              &R::TabAtStart>(scriptClass, {"AutoTabTypeIndex", "NumTabs", "TabDistance", "MinNumTabs",
                                            "MaxNumTabs", "TabAtStart"});
    luabind::module(L)[scriptClass];
    return true;
}

// Nothing here calls the Register functions directly; each module object holds out its function
// for a call with a Lua state. The text is the module's name, not the class name that scripts use.
const luaBindingModule kBevelCarveModule("luaBevelCarveParameterData", &RegisterBevelCarve);
const luaBindingModule kDrillModule("luaDrillParameterData", &RegisterDrill);
const luaBindingModule kPocketModule("luaPocketParameterData", &RegisterPocket);
const luaBindingModule kProfileModule("luaProfileParameterData", &RegisterProfile);
const luaBindingModule kGravixModule("luaGravixParameterData", &RegisterGravix);
const luaBindingModule kRampingModule("luaRampingData", &RegisterRamping);
const luaBindingModule kLeadInOutModule("luaLeadInOutData", &RegisterLeadInOut);
const luaBindingModule kTabFormModule("luaTabFormData", &RegisterTabForm);
} // namespace
