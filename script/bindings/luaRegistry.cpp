// The "luaRegistry" binding module: settings a script keeps between runs, in a section of the
// program's settings store that the script names.
#include "script/luaBindingRegistry.h"
#include "util/utProfile.h"
#include "util/utTextConvert.h"

#include <luabind/luabind.hpp>
#include <string>

namespace {
// Lets a script read and write settings through a small object tied to one section. Each call
// converts its key to wide text and goes straight to the utProfile functions, so the object caches
// no values, and two objects made with the same section name address the same entries. Getters
// pass the script's default on to the store, which decides between it and a stored value.
class luaRegistry {
public:
    explicit luaRegistry(const std::string& section) : m_section(Wide(section)) {}

    void SetInt(const std::string& key, int value) { utWriteProfileInt(m_section, Wide(key), value); }
    void SetBool(const std::string& key, bool value) { utWriteProfileBool(m_section, Wide(key), value); }
    void SetString(const std::string& key, const std::string& text) {
        utWriteProfileString(m_section, Wide(key), Wide(text));
    }
    void SetDouble(const std::string& key, double value) {
        utWriteProfileDouble(m_section, Wide(key), value);
    }

    int GetInt(const std::string& key, int defaultValue) const {
        return utGetProfileInt(m_section, Wide(key), defaultValue);
    }
    bool GetBool(const std::string& key, bool defaultValue) const {
        return utGetProfileBool(m_section, Wide(key), defaultValue);
    }
    std::string GetString(const std::string& key, const std::string& defaultText) const {
        // The default travels to wide text and back just as stored text does, so either result
        // leaves in the same narrow encoding.
        return utChar_LPCSTR(utGetProfileString(m_section, Wide(key), Wide(defaultText))).toStdString();
    }
    double GetDouble(const std::string& key, double defaultValue) const {
        return utGetProfileDouble(m_section, Wide(key), defaultValue);
    }

    bool IntExists(const std::string& key) const { return utProfileIntExists(m_section, Wide(key)); }
    bool StringExists(const std::string& key) const { return utProfileStringExists(m_section, Wide(key)); }
    bool DoubleExists(const std::string& key) const { return utProfileDoubleExists(m_section, Wide(key)); }

private:
    // Static, so the constructor can call it while m_section is still being initialised.
    static QString Wide(const std::string& text) { return utChar_LPCTSTR(text.c_str()); }

    // Set once by the constructor; a script that needs another section makes another Registry.
    QString m_section;
};

bool RegisterRegistry(lua_State* L) {
    if (!L)
        return false;
    // Lua owns each Registry a script constructs and may collect it once it is unreferenced; no
    // value depends on the object's lifetime, because the setters have already passed theirs on.
    luabind::module(L)[(luabind::class_<luaRegistry>("Registry")
                            .def(luabind::constructor<const std::string&>())
                            .def("SetInt", &luaRegistry::SetInt)
                            .def("SetBool", &luaRegistry::SetBool)
                            .def("SetString", &luaRegistry::SetString)
                            .def("SetDouble", &luaRegistry::SetDouble)
                            .def("GetInt", &luaRegistry::GetInt)
                            .def("GetBool", &luaRegistry::GetBool)
                            .def("GetString", &luaRegistry::GetString)
                            .def("GetDouble", &luaRegistry::GetDouble)
                            .def("IntExists", &luaRegistry::IntExists)
                            .def("BoolExists", &luaRegistry::IntExists)
                            .def("StringExists", &luaRegistry::StringExists)
                            .def("DoubleExists", &luaRegistry::DoubleExists))];
    return true;
}

const luaBindingModule kRegistryModule("luaRegistry", &RegisterRegistry);
} // namespace
