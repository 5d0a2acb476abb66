#include "script/TolvaneScriptInterface.h"

#include "platform/Guid.h"
#include "platform/SerialObject.h"
#include "script/luaBindingRegistry.h"
#include "script/luaPosition.h"
#include "script/luaScriptState.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"
#include "util/utTextConvert.h"

#include <luabind/luabind.hpp>
#include <string>

namespace {
// Schema of classes that are dynamic but not serialisable.
constexpr unsigned short kNoSchema = 0xFFFF;

// The text is the script's own HTML, shown as it is.  Taking std::string (not const char*)
// makes nil and numbers match no overload, as for every text parameter.
// The state is luabind's own argument (it takes no script argument): the message goes to the
// sink of the interpreter's owner.
void ShowScriptMessage(lua_State* L, const std::string& text) {
    if (text.empty())
        return;
    const QString shown = utChar_LPCTSTR(text.c_str());
    luaScriptState::DiagnosticsOf(L).Report({"ScriptMessage", {shown}, shown, MB_USERICON});
}

int IsSerializable(const SerialObject& object) {
    const SerialClass* cls = object.GetRuntimeClass();
    return cls && cls->schema != kNoSchema ? 1 : 0;
}

// Null (nil in scripts) when the class information is missing.
const char* ClassNameText(const SerialObject& object) {
    const SerialClass* cls = object.GetRuntimeClass();
    return cls ? cls->name : nullptr;
}
} // namespace

bool TolvaneScriptInterface::RegisterInterface(lua_State* L) {
    if (!L)
        return false;
    luabind::open(L); // also gives scripts `class` and `property` for classes written in Lua
    using luabind::class_;
    using luabind::def;
    luabind::module(L)[(def("MessageBox", &ShowScriptMessage), def("DisplayMessageBox", &ShowScriptMessage),
                        class_<SerialObject>("Object")
                            .def("IsSerializable", &IsSerializable)
                            .property("ClassName", &ClassNameText),
                        class_<luaPosition>("POSITION"), class_<GUID>("UUID"))];
    return luaBindingRegistry::Modules().RegisterModules(L);
}
