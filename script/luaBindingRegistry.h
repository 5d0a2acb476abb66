#pragma once
// The binding modules of the scripting API.  Each module is one registration function that
// defines its script classes and functions in a Lua state; it adds itself to the process-wide
// registry through a static luaBindingModule object, so no list of modules exists anywhere.
//
// Modules live with the objects they bind (the post-processor's in machining/lua), in libraries
// that every program takes whole (gravix_keep_all_members), so that no module is dropped by the
// linker.
//
// Text parameters of bound functions are `const std::string&`: luabind lets nil through to a
// `const char*` parameter, and scripts must get "No matching overload found" for nil or a number
// where text is expected (a parameter that takes nil as a null text stays `const char*`).
// Texts go through utChar_LPCTSTR / utChar_LPCSTR at the binding.
//
// Modules register in the reverse order of their construction (each new one goes to the head).
// Static objects of different source files are constructed in no fixed order, so a module whose
// classes derive from another module's classes names that module as a prerequisite; it is then
// registered after it whatever the construction order was.
#include <QString>
#include <forward_list>
#include <initializer_list>
#include <vector>

struct lua_State;

// Defines a module's classes and functions; false only for a null state.
using luaRegisterFunction = bool (*)(lua_State* L);

class luaBindingRegistry {
public:
    // The registry every script state registers from; filled during static initialisation.
    static luaBindingRegistry& Modules();

    // Puts the module at the head of the list.  `prerequisites` are names of modules that must
    // be registered first.
    void AddModule(const QString& name, luaRegisterFunction registerFunction,
                   std::initializer_list<const char*> prerequisites = {});

    // Calls every module's registration from the head of the list to its tail, a module's
    // prerequisites before it.  Stops with false at the first registration that fails; true
    // when all succeeded (also for an empty list).
    bool RegisterModules(lua_State* L) const;

    // The module names in registration order.
    std::vector<QString> GetModuleNames() const;

private:
    struct Module {
        QString name;
        luaRegisterFunction registerFunction;
        std::vector<QString> prerequisites;
    };
    std::vector<const Module*> RegistrationOrder() const;

    std::forward_list<Module> m_modules;
};

// One per binding module, as a static object in the module's source file.
class luaBindingModule {
public:
    luaBindingModule(const char* name, luaRegisterFunction registerFunction,
                     std::initializer_list<const char*> prerequisites = {});
};
