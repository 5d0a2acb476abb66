/*
 * Lets Lua scripts look up a post-processor's variables and write lines to its output. The
 * post-processor sits as a bare pointer in the state's Lua registry, and each script call fetches
 * it from there again, so the script object carries no state and a call made after the pointer is
 * cleared finds nothing. Look-ups hand back plain pointers to variables, or nil with a reported
 * message. Variables that are printed or joined go through one reading helper, so both count as
 * reads. luaSetPostProcessor has to run before a script can reach anything.
 */
#include "machining/lua/luaPostProcessor.h"

#include "machining/mcConfigPostProcessor.h"
#include "machining/mcPP_MasterNumericVariable.h"
#include "machining/mcPP_MasterStringVariable.h"
#include "machining/mcPP_PostVariables.h"
#include "script/luaBindingRegistry.h"
#include "script/luaScriptState.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <luabind/luabind.hpp>
#include <luabind/operator.hpp>

#include <ostream>
#include <stdexcept>
#include <string>

// A variable prints as its text (read, as GetString reads it).
std::ostream& operator<<(std::ostream& out, const mcPP_Variable& variable);

namespace {
// The registry key of the post-processor a state writes for: this variable's address.
const char kPostProcessorKey = 0;

// If nothing was ever set, the registry yields nil, for which lua_touserdata answers null, the
// same result as a stored null pointer. The pop keeps the Lua stack as the caller had it.
mcConfigPostProcessor* PostOf(lua_State* L) {
    if (!L)
        return nullptr;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kPostProcessorKey);
    auto* post = static_cast<mcConfigPostProcessor*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return post;
}

// The name is passed on twice, as the report's own argument and filled into %1 of the text. It is
// read as UTF-8, while the fixed text is Latin-1.
void ReportLookup(lua_State* L, const char* id, const char* text, const std::string& name) {
    const QString argument = QString::fromUtf8(name.c_str());
    luaScriptState::DiagnosticsOf(L).Report({id, {argument}, QString::fromLatin1(text).arg(argument), MB_OK});
}

mcPP_MasterVariable* FindByLabel(lua_State* L, const std::string& name) {
    mcConfigPostProcessor* post = PostOf(L);
    return post ? post->Variables().Registry().FindByShortName(name) : nullptr;
}

// GetString demands a changed flag, which is of no use here and is dropped.
std::string ReadText(mcPP_Variable& variable) {
    bool changed = false;
    return variable.GetString(changed, 0);
}

// Holds nothing: every call goes to the post-processor that is writing.
class luaPostProcessor {
public:
    bool Exists(lua_State* L) const { return PostOf(L) != nullptr; }

    // luabind supplies the lua_State itself, so a script passes only the name. The kind is checked
    // before the static_cast, which would otherwise treat a text variable as a numeric one.
    mcPP_MasterNumericVariable* GetNumericVariable(lua_State* L, const std::string& name) const {
        mcPP_MasterVariable* found = FindByLabel(L, name);
        if (!found) {
            ReportLookup(L, kLuaUnknownVariableId, kLuaUnknownVariableText, name);
            return nullptr;
        }
        if (!found->IsNumeric()) {
            ReportLookup(L, kLuaStringAsNumericId, kLuaStringAsNumericText, name);
            return nullptr;
        }
        return static_cast<mcPP_MasterNumericVariable*>(found);
    }

    mcPP_MasterStringVariable* GetStringVariable(lua_State* L, const std::string& name) const {
        mcPP_MasterVariable* found = FindByLabel(L, name);
        if (!found) {
            ReportLookup(L, kLuaUnknownVariableId, kLuaUnknownVariableText, name);
            return nullptr;
        }
        if (found->IsNumeric()) {
            ReportLookup(L, kLuaNumericAsStringId, kLuaNumericAsStringText, name);
            return nullptr;
        }
        return static_cast<mcPP_MasterStringVariable*>(found);
    }

    // A thrown error becomes the script's error, with this text.
    int OutputLine(lua_State* L, const luabind::object& text, bool addLineEnding) const {
        mcConfigPostProcessor* post = PostOf(L);
        // This test precedes the type check: without an open file even a nil text gives 0 and no
        // error.
        if (!post || !post->IsOutputOpen())
            return 0;
        // Numbers pass as well as strings, following Lua's own habit of converting them; nil,
        // tables and variable objects are refused.
        if (luabind::type(text) != LUA_TSTRING && luabind::type(text) != LUA_TNUMBER)
            throw std::runtime_error("OutputLine: the line to write is not a text");
        const std::string line = luabind::object_cast<std::string>(text);
        const std::string ending = addLineEnding
                                       ? post->Variables().Text(mcPP_PostVariables::LINE_ENDING).GetValue()
                                       : std::string();
        if (line.empty() && ending.empty())
            return 0;
        // An empty line with its ending is the ending alone.
        const int written = line.empty() ? post->WriteText(ending.c_str(), false)
                                         : post->WriteText(line.c_str(), addLineEnding);
        // The count must cover the ending too: "G0" with a two-byte ending has to report 4, and
        // anything else counts as a failed write.
        if (written != int(line.size() + ending.size()))
            throw std::runtime_error("OutputLine: the line could not be written to the output file");
        return written;
    }
};

std::string GetString(mcPP_Variable& variable) {
    return ReadText(variable);
}

int GetNumLines(const mcPP_Variable& variable) {
    return variable.GetNumLines();
}

double GetValue(mcPP_MasterNumericVariable& variable) {
    return variable.GetValue();
}

// Takes the variable as const, unlike GetValue, so peeking goes through the const interface.
double PeekValue(const mcPP_MasterNumericVariable& variable) {
    return variable.PeekValue();
}

std::string PeekStringValue(const mcPP_MasterNumericVariable& variable) {
    return variable.GetText();
}

// Either operand may be the variable; nil counts as empty.  No fixed buffer: any length joins.
std::string OperandText(const luabind::object& operand) {
    if (luabind::type(operand) == LUA_TNIL)
        return {};
    // The cast that does not throw tests for a variable first; whatever is not one must convert to
    // a string below, or that cast throws.
    if (mcPP_Variable* variable = luabind::object_cast_nothrow<mcPP_Variable*>(operand).get_value_or(nullptr))
        return ReadText(*variable);
    return luabind::object_cast<std::string>(operand);
}

std::string Concat(const luabind::object& left, const luabind::object& right) {
    // The left operand is read in a statement of its own because C++ leaves the order of operands
    // of + open, and reading a variable changes its state.
    const std::string a = OperandText(left);
    return a + OperandText(right);
}

bool RegisterPostProcessor(lua_State* L) {
    if (!L)
        return false;
    using luabind::class_;
    // Base classes are listed before those derived from them, since luabind needs a base
    // registered first. Both master kinds define __concat because Lua takes the handler from
    // either operand, so "X" .. variable works like variable .. "X".
    luabind::module(L)[(class_<luaPostProcessor>("PostProcessor")
                            .def(luabind::constructor<>())
                            .property("Exists", &luaPostProcessor::Exists)
                            .def("GetNumericVariable", &luaPostProcessor::GetNumericVariable)
                            .def("GetStringVariable", &luaPostProcessor::GetStringVariable)
                            .def("OutputLine", &luaPostProcessor::OutputLine),
                        class_<mcPP_Variable>("ppVariable")
                            .def("GetString", &GetString)
                            .def("GetNumLines", &GetNumLines)
                            .def(luabind::tostring(luabind::const_self)),
                        class_<mcPP_MasterVariable, mcPP_Variable>("ppMasterVariable"),
                        class_<mcPP_MasterStringVariable, mcPP_MasterVariable>("ppMasterStringVariable")
                            .def("__concat", &Concat),
                        class_<mcPP_MasterNumericVariable, mcPP_MasterVariable>("ppMasterNumericVariable")
                            .def("__concat", &Concat)
                            .def("GetValue", &GetValue)
                            .property("Value", &GetValue)
                            .def("PeekValue", &PeekValue)
                            .def("PeekStringValue", &PeekStringValue))];
    return true;
}

const luaBindingModule postProcessorModule("luaPostProcessor", &RegisterPostProcessor);

} // namespace

// The state only borrows the pointer: whoever sets it must set null, or another post-processor,
// before the object goes away.
void luaSetPostProcessor(lua_State* L, mcConfigPostProcessor* post) {
    if (!L)
        return;
    lua_pushlightuserdata(L, post);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kPostProcessorKey);
}

// The cast is needed because reading takes a non-const variable, while luabind's tostring passes a
// const one.
std::ostream& operator<<(std::ostream& out, const mcPP_Variable& variable) {
    return out << ReadText(const_cast<mcPP_Variable&>(variable));
}
