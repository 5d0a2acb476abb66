// A binding module that lives in a static library and is referred to by nothing: the test
// executable finds it registered only when the library's members are all linked.
#include "script/luaBindingRegistry.h"

#include <luabind/luabind.hpp>

namespace {
int ProbeAnswer() {
    return 42;
}

bool RegisterProbe(lua_State* L) {
    if (!L)
        return false;
    luabind::module(L)[(luabind::def("LinkedProbeAnswer", &ProbeAnswer))];
    return true;
}

const luaBindingModule probeModule("luaLinkedProbe", &RegisterProbe);
} // namespace
