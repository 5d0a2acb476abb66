// Every loader of every interpreter, a gadget's included, refuses precompiled chunks and still
// loads source text: a patched chunk would otherwise bring the program down.
#include "luaTestSupport.h"

#include <lua.hpp>

namespace luaSourceOnlyLoadersTest {

namespace {
// Each expression must be true in an interpreter as gadgets get it.  The folder holds
// Dumped.lua (a precompiled chunk returning 5) and Source.lua (source text returning 6), and
// package.path finds both.
const char* const kLoaderChecks[] = {
    "select(2, load(string.dump(function() return 1 end))):find('binary chunk') ~= nil",
    "select(2, load(string.dump(function() return 1 end), 'x', 'b')):find('binary chunk') ~= nil",
    "select(2, load((string.dump(function() return 1 end):gsub('\\1', '\\255')), 'x', 'bt'))"
    ":find('binary chunk') ~= nil",
    "select(2, loadstring(string.dump(function() return 1 end))):find('binary chunk') ~= nil",
    "select(2, load(coroutine.wrap(function() coroutine.yield(string.dump(function() end)) end)))"
    ":find('binary chunk') ~= nil",
    "select(2, loadfile(folder .. '/Dumped.lua', 'b')):find('binary chunk') ~= nil",
    "select(2, pcall(dofile, folder .. '/Dumped.lua')):find('binary chunk') ~= nil",
    "select(2, pcall(require, 'Dumped')):find('binary chunk') ~= nil",
    "load('return 1')() == 1 and loadstring('return 2')() == 2",
    "load('return x', 'chunk', 't', {x = 3})() == 3",
    "loadfile(folder .. '/Source.lua')() == 6 and dofile(folder .. '/Source.lua') == 6",
    "loadfile(folder .. '/Source.lua', 'bt', {})() == 6",
    "require('Source') == 6",
    "select(2, pcall(require, 'NoSuchModule')):find('no file') ~= nil",
};

class luaSourceOnlyLoaders : public luaScriptTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        luaScriptTest::SetUp();
        lua_State* L = state.GetLuaState();
        ASSERT_EQ(luaL_dostring(L, "return string.dump(function() return 5 end)"), LUA_OK);
        size_t size = 0;
        const char* bytes = lua_tolstring(L, -1, &size);
        WriteScript(QStringLiteral("Dumped.lua"), QByteArray(bytes, qsizetype(size)));
        lua_pop(L, 1);
        WriteScript(QStringLiteral("Source.lua"), "return 6\n");
        const QByteArray setup =
            "folder = '" + folder.path().toUtf8() + "'\npackage.path = folder .. '/?.lua'";
        ASSERT_EQ(state.RunCommand(setup.constData(), false), QString::fromLatin1(kScriptCallSucceeded));
    }
};
} // namespace

TEST_P(luaSourceOnlyLoaders, HoldsTrueInAGadgetsInterpreter) {
    const QByteArray script = QByteArray("function main() return ") + GetParam() + " end";
    EXPECT_EQ(Run(script.constData()), QString::fromLatin1(kScriptCallSucceeded))
        << hooks.Texts().join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(luaSourceOnlyLoaders, luaSourceOnlyLoaders, ::testing::ValuesIn(kLoaderChecks));

} // namespace luaSourceOnlyLoadersTest
