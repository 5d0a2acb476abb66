/*
 * Collects the binding modules of the scripting API and runs their registration functions on a Lua
 * state. Static luaBindingModule objects add themselves as they are constructed; RegisterModules
 * later walks the list in an order that puts prerequisites first.
 */
#include "script/luaBindingRegistry.h"

#include <functional>
#include <unordered_set>

luaBindingRegistry& luaBindingRegistry::Modules() {
    // Built on first use, so modules constructed before this file's statics still find it.
    static luaBindingRegistry registry;
    return registry;
}

void luaBindingRegistry::AddModule(const QString& name, luaRegisterFunction registerFunction,
                                   std::initializer_list<const char*> prerequisites) {
    Module module{name, registerFunction, {}};
    for (const char* prerequisite : prerequisites)
        module.prerequisites.push_back(QString::fromUtf8(prerequisite));
    m_modules.push_front(std::move(module));
}

std::vector<const luaBindingRegistry::Module*> luaBindingRegistry::RegistrationOrder() const {
    // The pointers stay valid because forward_list nodes do not move when modules are added.
    std::vector<const Module*> order;
    std::unordered_set<const Module*> placed;
    std::unordered_set<const Module*> visiting; // guards against prerequisite cycles
    // Works depth first. With A ahead of B in the list and A naming B, the order is B, A. A name
    // that matches no module is passed over, and in a cycle the module already being visited is
    // skipped, so the walk ends.
    std::function<void(const Module&)> place = [&](const Module& module) {
        if (placed.count(&module) || !visiting.insert(&module).second)
            return;
        for (const QString& prerequisite : module.prerequisites)
            for (const Module& other : m_modules)
                if (other.name == prerequisite)
                    place(other);
        visiting.erase(&module);
        if (placed.insert(&module).second)
            order.push_back(&module);
    };
    for (const Module& module : m_modules)
        place(module);
    return order;
}

bool luaBindingRegistry::RegisterModules(lua_State* L) const {
    // A null function counts as a failure; modules registered before it stay in the state.
    for (const Module* module : RegistrationOrder())
        if (!module->registerFunction || !module->registerFunction(L))
            return false;
    return true;
}

std::vector<QString> luaBindingRegistry::GetModuleNames() const {
    std::vector<QString> names;
    for (const Module* module : RegistrationOrder())
        names.push_back(module->name);
    return names;
}

luaBindingModule::luaBindingModule(const char* name, luaRegisterFunction registerFunction,
                                   std::initializer_list<const char*> prerequisites) {
    luaBindingRegistry::Modules().AddModule(QString::fromUtf8(name), registerFunction, prerequisites);
}
