// The "luaUUID" binding module.
#include "script/bindings/luaUUID.h"

#include "script/luaBindingRegistry.h"
#include "util/utUuid.h"

#include <cstring>
#include <luabind/luabind.hpp>

namespace {
// Shorter texts are ignored rather than parsed.
constexpr std::size_t kShortestUuidText = 10;
} // namespace

// Wraps one GUID for scripts and leaves creation, comparison and text conversion to the utUuid
// functions. An object a script constructs already holds a unique value, so it takes MakeEmpty to
// get the nil one.
luaUUID::luaUUID() {
    utUuidCreate(&m_uuid);
}

bool luaUUID::IsEmpty() const {
    return utUuidIsNil(&m_uuid);
}

void luaUUID::MakeEmpty() {
    utUuidCreateNil(&m_uuid);
}

void luaUUID::CreateNew() {
    utUuidCreate(&m_uuid);
}

std::string luaUUID::AsString() const {
    return utUuidToString(m_uuid).toStdString();
}

void luaUUID::Set(const char* text) {
    if (!text || std::strlen(text) < kShortestUuidText)
        return;
    // Parsed into a local first, so m_uuid changes only when the parser accepts the text. A
    // 5-character text has already returned above.
    GUID parsed;
    if (utUuidFromString(text, &parsed))
        m_uuid = parsed;
}

bool luaUUID::IsEqual(const luaUUID* other) const {
    return other && utUuidEqual(&m_uuid, &other->m_uuid);
}

namespace {
bool RegisterUuid(lua_State* L) {
    if (!L)
        return false;
    // MakeEmpty answers to two names in Lua, and IsEmpty is a property, read without parentheses.
    luabind::module(L)[(luabind::class_<luaUUID>("luaUUID")
                            .def(luabind::constructor<>())
                            .property("IsEmpty", &luaUUID::IsEmpty)
                            .def("MakeEmpty", &luaUUID::MakeEmpty)
                            .def("MakeNill", &luaUUID::MakeEmpty)
                            .def("CreateNew", &luaUUID::CreateNew)
                            .def("AsString", &luaUUID::AsString)
                            .def("Set", &luaUUID::Set)
                            .def("IsEqual", &luaUUID::IsEqual))];
    return true;
}

const luaBindingModule kUuidModule("luaUUID", &RegisterUuid);
} // namespace
