// The "luaTool" binding module: Tool, a cutter description a script fills in, from which
// CreateTool builds the program's cutter for the toolpath creators.  A new tool is in the job's
// units, so that a diameter written in a millimetre job means millimetres.
#include "machining/mcTool.h"
#include "script/document/luaDocumentSeam.h"
#include "script/document/luaToolpathInputs.h"
#include "script/luaBindingRegistry.h"
#include "util/utJobContext.h"
#include "util/utTextConvert.h"
#include "util/utUuid.h"

#include <QString>
#include <luabind/adopt_policy.hpp>
#include <luabind/luabind.hpp>
#include <memory>
#include <string>
#include <vector>

namespace {
// The name comes from the built cutter, so for a tool the script made it is nil until CreateTool
// has succeeded, and nil again after a failed rebuild, which drops the old cutter first.
luabind::object CutterNameOf(const luaTool& tool, lua_State* L) {
    if (!tool.Cutter())
        return luabind::object();
    return luabind::object(L, utChar_LPCSTR(tool.Cutter()->GetName()).toStdString());
}
// Takes the value as being in the tool's units and answers it in the units asked for: for an inch
// tool, 2 with inMM true gives 50.8. The tool's own fields are not touched, and setting InMM does
// not convert them either.
double ConvertValueToUnits(const luaTool& tool, double value, bool inMM) {
    if (inMM == tool.InMM)
        return value;
    return inMM ? value * utJobContext::kMMPerInch : value / utJobContext::kMMPerInch;
}

// The tool data's own parameter list; names and texts are script strings.
QString ParameterName(const std::string& name) {
    // The setters and getters below all come through here, so a name given to SetDouble and to
    // GetDouble reaches the tool data in the same form. Passed as a C string, it ends at its first
    // zero byte.
    return utChar_LPCTSTR(name.c_str());
}
void ToolSetDouble(luaTool& tool, const std::string& name, double value) {
    tool.SetDouble(ParameterName(name), value);
}
void ToolSetInt(luaTool& tool, const std::string& name, int value) {
    tool.SetInt(ParameterName(name), value);
}
void ToolSetBool(luaTool& tool, const std::string& name, bool value) {
    tool.SetBool(ParameterName(name), value);
}
void ToolSetString(luaTool& tool, const std::string& name, const std::string& value) {
    tool.SetString(ParameterName(name), utChar_LPCTSTR(value.c_str()));
}
bool ToolParameterExists(const luaTool& tool, const std::string& name, int type) {
    return tool.ParameterExists(ParameterName(name), type);
}
// The tool is not const, unlike in ToolParameterExists, because `addIfMissing` goes on to the tool
// data and a read may then also add.
double ToolGetDouble(luaTool& tool, const std::string& name, double fallback, bool addIfMissing) {
    return tool.GetDouble(ParameterName(name), fallback, addIfMissing);
}
int ToolGetInt(luaTool& tool, const std::string& name, int fallback, bool addIfMissing) {
    return tool.GetInt(ParameterName(name), fallback, addIfMissing);
}
bool ToolGetBool(luaTool& tool, const std::string& name, bool fallback, bool addIfMissing) {
    return tool.GetBool(ParameterName(name), fallback, addIfMissing);
}
std::string ToolGetString(luaTool& tool, const std::string& name, const std::string& fallback,
                          bool addIfMissing) {
    // toStdString copies the text, so the result does not depend on the temporary conversions in
    // this statement.
    return utChar_LPCSTR(tool.GetString(ParameterName(name), utChar_LPCTSTR(fallback.c_str()), addIfMissing))
        .toStdString();
}

bool RegisterTool(lua_State* L) {
    if (!L)
        return false;
    using luabind::value;
    // A script writes Tool(name, type), as luabind supplies the lua_State*. The constants name
    // more types than CreateTool builds: it has cases for BALL_NOSE, END_MILL, VBIT and
    // THROUGH_DRILL and answers false for the rest. The writable fields only describe the tool;
    // once a cutter exists, EnsureCutter keeps it, so a script that changes ToolDia afterwards
    // calls CreateTool again to get a cutter of the new size, under a new id.
    luabind::module(
        L)[(luabind::class_<luaTool>("Tool")
                .def(luabind::constructor<lua_State*, const std::string&, int>())
                .enum_("mcFeedRateUnits")[(value("MM_SEC", MM_SEC), value("MM_MIN", MM_MIN),
                                           value("METRES_MIN", METRES_MIN), value("INCHES_SEC", INCHES_SEC),
                                           value("INCHES_MIN", INCHES_MIN), value("FEET_MIN", FEET_MIN))]
                .enum_("mcToolType")[(
                    value("BALL_NOSE", BALL_NOSE), value("END_MILL", END_MILL),
                    value("RADIUSED_END_MILL", RADIUSED_END_MILL), value("VBIT", VBIT),
                    value("ENGRAVING", ENGRAVING), value("RADIUSED_ENGRAVING", RADIUSED_ENGRAVING),
                    value("THROUGH_DRILL", THROUGH_DRILL), value("BRAD_POINT_DRILL", BRAD_POINT_DRILL),
                    value("FORM_TOOL", FORM_TOOL), value("DIAMOND_DRAG", DIAMOND_DRAG),
                    value("RADIUSED_FLAT_ENGRAVING", RADIUSED_FLAT_ENGRAVING))]
                .def("CreateTool", &luaTool::CreateTool)
                .property("ToolType", &luaTool::Type)
                .property("Name", &CutterNameOf)
                .def_readwrite("InMM", &luaTool::InMM)
                .def_readwrite("ToolDia", &luaTool::ToolDia)
                .def_readwrite("Stepdown", &luaTool::Stepdown)
                .def_readwrite("Stepover", &luaTool::Stepover)
                .def_readwrite("ClearStepover", &luaTool::ClearStepover)
                .def_readwrite("FeedRate", &luaTool::FeedRate)
                .def_readwrite("PlungeRate", &luaTool::PlungeRate)
                .def_readwrite("RateUnits", &luaTool::RateUnits)
                .def_readwrite("SpindleSpeed", &luaTool::SpindleSpeed)
                .def_readwrite("ToolNumber", &luaTool::ToolNumber)
                .property("VBit_Angle", &luaTool::VBitAngleDeg, &luaTool::SetVBitAngleDeg)
                .def("SetDouble", &ToolSetDouble)
                .def("SetInt", &ToolSetInt)
                .def("SetBool", &ToolSetBool)
                .def("SetString", &ToolSetString)
                .def("ParameterExists", &ToolParameterExists)
                .def("GetDouble", &ToolGetDouble)
                .def("GetInt", &ToolGetInt)
                .def("GetBool", &ToolGetBool)
                .def("GetString", &ToolGetString)
                .def("ConvertValueToUnits", &ConvertValueToUnits))];
    return true;
}

// RegisterTool is local to this file and reached only through the pointer given here, so without
// this object the Tool class would not be registered.
const luaBindingModule kToolModule("luaTool", &RegisterTool);

// Holds nothing: SelectTool asks the application.
class luaToolDatabase {};

// The types a script may be given, in the order the dialog offers them.
const std::vector<int> kSelectableToolTypes = {END_MILL,  RADIUSED_END_MILL,  VBIT,     BALL_NOSE,
                                               ENGRAVING, RADIUSED_ENGRAVING, FORM_TOOL};

// The tool the user picked, owned by the script; nil when cancelled.
luaTool* SelectTool(luaToolDatabase&, lua_State* L) {
    luaDocumentSeam* seam = luaDocumentSeam::Of(L);
    // Without a seam there is nobody to ask, and a script sees the same nil as for a cancelled
    // choice.
    std::unique_ptr<mcTool> picked = seam ? seam->SelectTool(kSelectableToolTypes) : nullptr;
    // The tool arrives with its cutter, id and type, so EnsureCutter has nothing to build. The raw
    // pointer is owned by nobody until the adopt policy at the registration hands it to Lua.
    return picked ? new luaTool(std::move(picked)) : nullptr;
}

bool RegisterToolDatabase(lua_State* L) {
    if (!L)
        return false;
    // adopt(result) makes Lua's garbage collector delete the luaTool; without it each picked tool
    // would leak. A null result reaches the script as nil.
    luabind::module(L)[(luabind::class_<luaToolDatabase>("ToolDatabase")
                            .def(luabind::constructor<>())
                            .def("SelectTool", &SelectTool, luabind::adopt(luabind::result)))];
    return true;
}

const luaBindingModule kToolDatabaseModule("luaToolDatabase", &RegisterToolDatabase);
} // namespace
