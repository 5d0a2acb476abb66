// The "luaParameterList" binding module: ParameterList, the view every drawing object gives
// scripts on its attributes (created on the first write), and utParameterList, the program's
// lists the document hands out.  Names and texts are UTF-8 in scripts.
#include "cad/luaParameterList.h"
#include "script/luaBindingRegistry.h"
#include "util/utParameterList.h"
#include "util/utTextConvert.h"

#include <luabind/luabind.hpp>
#include <string>

namespace {
// Gives Lua two ways to reach typed parameters stored under a name. The View functions work
// through a drawing object: setters call GetOrCreateParameterList, while the existence test and
// the delete call GetParameterList and treat null as an empty list. The List functions take a
// utParameterList that already exists, so they need no such step. RegisterParameterLists binds
// each set to its own script class, and the module object at the end pairs that function with the
// module name.
QString Wide(const std::string& text) {
    return utChar_LPCTSTR(text.c_str());
}

// Read without creating the list unless asked to.
utParameterList* ListFor(luaParameterList& owner, bool create) {
    // With create false the result is null when the owner has no list yet, so callers must test it
    // before use.
    return create ? &owner.GetOrCreateParameterList() : owner.GetParameterList();
}

void ViewSetDouble(luaParameterList& owner, const std::string& name, double value) {
    owner.GetOrCreateParameterList().SetDouble(Wide(name), value);
}
void ViewSetInt(luaParameterList& owner, const std::string& name, int value) {
    owner.GetOrCreateParameterList().SetInt(Wide(name), value);
}
void ViewSetBool(luaParameterList& owner, const std::string& name, bool value) {
    owner.GetOrCreateParameterList().SetBool(Wide(name), value);
}
void ViewSetString(luaParameterList& owner, const std::string& name, const std::string& value) {
    // Name and value pass through Wide as C strings, so each ends at its first zero byte, even
    // though a Lua string may hold more after it.
    owner.GetOrCreateParameterList().SetString(Wide(name), Wide(value));
}
bool ViewExists(luaParameterList& owner, const std::string& name, int type) {
    const utParameterList* list = owner.GetParameterList();
    // The null test has to come before the call through the pointer. An empty name answers false
    // whatever the list holds.
    return !name.empty() && list && list->ParameterExists(Wide(name), type);
}
bool ViewDelete(luaParameterList& owner, const std::string& name, int type) {
    // Fetched without creating, so a delete on an object with no list returns false and leaves the
    // object as it was.
    utParameterList* list = owner.GetParameterList();
    return !name.empty() && list && list->DeleteParameter(Wide(name), type);
}
double ViewGetDouble(luaParameterList& owner, const std::string& name, double fallback, bool create) {
    utParameterList* list = ListFor(owner, create);
    return list ? list->GetDouble(Wide(name), fallback, create) : fallback;
}
int ViewGetInt(luaParameterList& owner, const std::string& name, int fallback, bool create) {
    utParameterList* list = ListFor(owner, create);
    return list ? list->GetInt(Wide(name), fallback, create) : fallback;
}
bool ViewGetBool(luaParameterList& owner, const std::string& name, bool fallback, bool create) {
    utParameterList* list = ListFor(owner, create);
    return list ? list->GetBool(Wide(name), fallback, create) : fallback;
}
std::string ViewGetString(luaParameterList& owner, const std::string& name, const std::string& fallback,
                          bool create) {
    utParameterList* list = ListFor(owner, create);
    if (!list)
        return fallback;
    // The fallback goes in as wide text and the result comes back narrow, so both directions are
    // converted; the early return above hands the fallback back untouched.
    return utChar_LPCSTR(list->GetString(Wide(name), Wide(fallback), create)).toStdString();
}

void ListSetDouble(utParameterList& list, const std::string& name, double value) {
    list.SetDouble(name.c_str(), value);
}
void ListSetInt(utParameterList& list, const std::string& name, int value) {
    list.SetInt(name.c_str(), value);
}
void ListSetBool(utParameterList& list, const std::string& name, bool value) {
    list.SetBool(name.c_str(), value);
}
void ListSetString(utParameterList& list, const std::string& name, const std::string& value) {
    list.SetString(name.c_str(), value.c_str());
}
bool ListExists(const utParameterList& list, const std::string& name, int type) {
    // Scripts give the type as a plain number, so it is cast back to the enum here.
    return list.ParameterExists(name.c_str(), utParameterType(type));
}
double ListGetDouble(utParameterList& list, const std::string& name, double fallback) {
    return list.GetDouble(name.c_str(), fallback);
}
int ListGetInt(utParameterList& list, const std::string& name, int fallback) {
    return list.GetInt(name.c_str(), fallback);
}
bool ListGetBool(utParameterList& list, const std::string& name, bool fallback) {
    return list.GetBool(name.c_str(), fallback);
}
std::string ListGetString(utParameterList& list, const std::string& name, const std::string& fallback) {
    return list.GetString(name.c_str(), fallback.c_str()).toStdString();
}

bool RegisterParameterLists(lua_State* L) {
    if (!L)
        return false;
    using luabind::value;
    // Luabind matches calls by argument count, so ParameterList getters need the create flag in
    // each call and utParameterList getters take none. The type constants are bound on both
    // classes because luabind keeps enum values inside a class: scripts write
    // ParameterList.UTP_INT or utParameterList.UTP_INT.
    luabind::module(
        L)[(luabind::class_<luaParameterList>("ParameterList")
                .enum_("utParameterType")[(value("UTP_DOUBLE", UTP_DOUBLE), value("UTP_INT", UTP_INT),
                                           value("UTP_BOOL", UTP_BOOL), value("UTP_STRING", UTP_STRING),
                                           value("UTP_UUID", UTP_UUID))]
                .def("SetDouble", &ViewSetDouble)
                .def("SetInt", &ViewSetInt)
                .def("SetBool", &ViewSetBool)
                .def("SetString", &ViewSetString)
                .def("ParameterExists", &ViewExists)
                .def("DeleteParameter", &ViewDelete)
                .def("GetDouble", &ViewGetDouble)
                .def("GetInt", &ViewGetInt)
                .def("GetBool", &ViewGetBool)
                .def("GetString", &ViewGetString),
            luabind::class_<utParameterList>("utParameterList")
                .enum_("utParameterType")[(value("UTP_DOUBLE", UTP_DOUBLE), value("UTP_INT", UTP_INT),
                                           value("UTP_BOOL", UTP_BOOL), value("UTP_STRING", UTP_STRING),
                                           value("UTP_UUID", UTP_UUID))]
                .def("SetDouble", &ListSetDouble)
                .def("SetInt", &ListSetInt)
                .def("SetBool", &ListSetBool)
                .def("SetString", &ListSetString)
                .def("ParameterExists", &ListExists)
                .def("GetDouble", &ListGetDouble)
                .def("GetInt", &ListGetInt)
                .def("GetBool", &ListGetBool)
                .def("GetString", &ListGetString))];
    return true;
}

const luaBindingModule kParameterListModule("luaParameterList", &RegisterParameterLists);
} // namespace
