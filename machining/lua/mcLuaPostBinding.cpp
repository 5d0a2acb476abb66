#include "machining/lua/mcLuaPostBinding.h"

#include "machining/mcConfigPostProcessor.h"

#include <exception>
#include <luabind/luabind.hpp>
#include <string>

namespace {
// Holds nothing: every call goes to the current post-processor.
class luaPostProcessor {
public:
    bool Exists() const { return mcConfigPostProcessor::Current != nullptr; }

    int OutputLine(const std::string& text, bool addLineEnding) const {
        mcConfigPostProcessor* post = mcConfigPostProcessor::Current;
        return post ? post->WriteText(text.c_str(), addLineEnding) : 0;
    }
};
} // namespace

bool mcRegisterLuaPostBinding(lua_State* L) {
    if (!L)
        return false;
    using luabind::class_;
    try {
        luabind::module(L)[class_<luaPostProcessor>("PostProcessor")
                               .def(luabind::constructor<>())
                               .property("Exists", &luaPostProcessor::Exists)
                               .def("OutputLine", &luaPostProcessor::OutputLine)];
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
