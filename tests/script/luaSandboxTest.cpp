/*
 * Checks what a script can reach once a Lua state's libraries are restricted, and what it keeps
 * when they are not. One group of tests runs small expressions or scripts through the fixture's
 * state and judges them by the returned status, the recorded message boxes and the files left on
 * disk. Other tests call the restriction directly, on a null state and around opening. Restriction
 * belongs to one opened state: it needs an open one, may be repeated, and is gone after the next
 * open.
 */
#include "luaTestSupport.h"

#include "script/luaSandbox.h"

#include <lua.hpp>

namespace luaSandboxTest {

namespace {
// Each expression must be true in a restricted state.
const char* const kRestrictedChecks[] = {
    "os.execute == nil",
    "os.exit == nil",
    "io == nil",
    "package.loadlib == nil",
    "package.searchpath == nil and package.loaded.package.searchpath == nil",
    "dofile == nil",
    "loadfile == nil",
    "package.loaded.os.execute == nil",
    "not pcall(require, 'socket')",
    "not pcall(require, 'string_that_is_no_module')",
    "debug.getinfo == nil and debug.traceback ~= nil",
    "require('debug').upvaluejoin == nil",
    "select(2, load(string.dump(function() end))):find('binary chunk') ~= nil",
    "select(2, loadstring(string.dump(function() end))):find('binary chunk') ~= nil",
    "select(2, load(string.dump(function() end), 'x', 'b')):find('binary chunk') ~= nil",
    "load('return 1')() == 1",
    "loadstring('return 2')() == 2",
    "load('return x', 'chunk', 't', {x = 3})() == 3",
    "setfenv(loadstring('return y'), {y = 4})() == 4",
    "string.upper('a') == 'A' and math.floor(2.5) == 2 and table.concat({1, 2}) == '12'",
    "io == nil and package.loaded.io == nil and not pcall(require, 'io')",
    "os.remove == nil and os.rename == nil and os.tmpname == nil and os.getenv == nil",
    "type(os.time()) == 'number' and type(os.clock()) == 'number' and os.date('%Y') ~= nil",
    "not pcall(require, 'os') or require('os').remove == nil",
    "not pcall(setmetatable, {}, {__gc = function() end}) and getmetatable(setmetatable({}, {})) ~= nil",
};

// The parameter is one expression from the table. GoogleTest builds a new fixture object for each,
// so nothing an expression changes carries over to the next.
class luaSandboxTest : public luaScriptTest, public ::testing::WithParamInterface<const char*> {};
} // namespace

// Wraps the expression as main's return value: "os.execute == nil" becomes "function main() return
// os.execute == nil end". A wrong expression and one that raises an error both miss the success
// status.
TEST_P(luaSandboxTest, RestrictedStateHoldsTrue) {
    ASSERT_TRUE(state.RestrictLibraries());
    EXPECT_TRUE(state.IsRestricted());
    // The script is kept in a named variable because constData() points into it and must stay
    // valid during the run.
    const QByteArray script = QByteArray("function main() return ") + GetParam() + " end";
    EXPECT_EQ(Run(script.constData()), QString::fromLatin1(kScriptCallSucceeded))
        << hooks.Texts().join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(luaSandbox, luaSandboxTest, ::testing::ValuesIn(kRestrictedChecks));

// The command would create the marker file, so its absence shows that nothing ran, independently
// of the reported status.
TEST_F(luaScriptTest, RestrictedScriptCannotRunAProgram) {
    ASSERT_TRUE(state.RestrictLibraries());
    const QString marker = folder.filePath(QStringLiteral("ran"));
    const QByteArray script = "function main() os.execute('touch " + marker.toUtf8() + "') return true end";
    EXPECT_EQ(Run(script.constData()), QString::fromLatin1(kScriptCallFailed));
    EXPECT_FALSE(QFile::exists(marker));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    // The wording is Lua's own for calling a missing field. It shows that the os table is still
    // there and only its execute entry is gone; without the table, Lua would complain about
    // indexing os instead.
    EXPECT_TRUE(hooks.boxes[0].text.endsWith(QStringLiteral("attempt to call field 'execute' (a nil value)")))
        << hooks.boxes[0].text.toStdString();
}

// RestrictLibraries is deliberately absent here: the same kinds of call that fail in the
// restricted tests must succeed.
TEST_F(luaScriptTest, GadgetKeepsTheFullLibraries) {
    const QString file = folder.filePath(QStringLiteral("out.txt"));
    const QByteArray script =
        "function main()\n"
        "  local f = assert(io.open('" +
        file.toUtf8() +
        "', 'w'))\n"
        "  f:write('written') f:close()\n"
        "  local echo = assert(io.popen('echo hello'))\n"
        "  local line = echo:read('*l') echo:close()\n"
        "  return line == 'hello' and type(os.execute) == 'function' and os.getenv('PATH') ~= nil\n"
        "     and type(debug.getinfo) == 'function' and type(dofile) == 'function'\n"
        "end";
    EXPECT_EQ(state.RunScriptFile(WriteScript(QStringLiteral("gadget.lua"), script)),
              QString::fromLatin1(kScriptCallSucceeded))
        << hooks.Texts().join("|").toStdString();
    // Reading the file back from C++ proves that the write reached the disk. The script closes its
    // handle first, which flushes the text.
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("written"));
}

TEST(luaRestrictLibraries, RefusesANullState) {
    EXPECT_FALSE(luaRestrictLibraries(nullptr));
}

// Follows one state through its life: restricting fails before Open, succeeds twice in a row
// afterwards, and the second Open starts again with an unrestricted state.
TEST(luaScriptStateRestriction, NeedsAnOpenState) {
    luaScriptState state;
    EXPECT_FALSE(state.RestrictLibraries());
    ASSERT_TRUE(state.Open());
    EXPECT_TRUE(state.RestrictLibraries());
    EXPECT_TRUE(state.RestrictLibraries());
    ASSERT_TRUE(state.Open());
    EXPECT_FALSE(state.IsRestricted());
}

// Each of these reached the file system from a definition's script.
TEST_F(luaScriptTest, RestrictedScriptReachesNoFile) {
    ASSERT_TRUE(state.RestrictLibraries());
    // The file is written by the test itself, not through Lua, so the restriction does not get in
    // the way.
    const QString victim = WriteScript(QStringLiteral("victim.txt"), "keep me");
    const QByteArray path = victim.toUtf8();
    // Each attempt has to raise an error, not just return nil: main would otherwise go on to its
    // "return true" and the run would count as a success.
    const QByteArray attempts[] = {
        "io.open('" + path + "', 'a'):write('appended')",
        "io.lines('" + path + "')()",
        "os.remove('" + path + "')",
        "os.rename('" + path + "', '" + path + ".moved')",
        "dofile('" + path + "')",
        "loadfile('" + path + "')",
        "require('io').open('" + path + "', 'w')",
        "package.loaded.io.open('" + path + "', 'w')",
        "os.tmpname()",
    };
    for (const QByteArray& attempt : attempts) {
        // Boxes add up across runs, so they are cleared to let the check below count this
        // attempt's message alone.
        hooks.boxes.clear();
        const QByteArray script = "function main()\n  " + attempt + "\n  return true\nend";
        EXPECT_EQ(Run(script.constData()), QString::fromLatin1(kScriptCallFailed)) << attempt.constData();
        EXPECT_EQ(hooks.boxes.size(), 1u) << attempt.constData();
    }
    // A failed status alone would not show that the file was spared, since an attempt could do its
    // damage and then raise. Contents and name are therefore checked after all attempts.
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));
    EXPECT_FALSE(QFile::exists(victim + QStringLiteral(".moved")));
}

// A precompiled chunk is refused by name, the user's own gadget as well as a file beside a
// definition: Lua does not check it, and a broken one brings the program down.
TEST_F(luaScriptTest, NoStateRunsAPrecompiledFile) {
    // The dumped function defines a main that returns true, so the file would run successfully if
    // it were ever loaded. A failure below can then only come from the refusal.
    ASSERT_EQ(state.RunCommand("chunk = string.dump(function() function main() return true end end)", false),
              QString::fromLatin1(kScriptCallSucceeded));
    lua_State* L = state.GetLuaState();
    lua_getglobal(L, "chunk");
    size_t size = 0;
    // Bytecode may contain zero bytes, so the length comes from Lua and not from a terminator. The
    // pointer belongs to the Lua string, which is why the file is written before the pop.
    const char* bytes = lua_tolstring(L, -1, &size);
    const QString path = WriteScript(QStringLiteral("After.lua"), QByteArray(bytes, qsizetype(size)));
    lua_pop(L, 1);

    // The unrestricted pass comes first because the same state is restricted for the second. With
    // the inner loop this gives four cases: run and check, each in both modes.
    for (const bool restricted : {false, true}) {
        if (restricted) {
            ASSERT_TRUE(state.RestrictLibraries());
        }
        for (int check = 0; check < 2; ++check) {
            hooks.boxes.clear();
            const QString status = check == 0 ? state.RunScriptFile(path) : state.CheckScriptFile(path);
            EXPECT_EQ(status, QString::fromLatin1(kScriptCallFailed)) << restricted;
            ASSERT_EQ(hooks.boxes.size(), 1u);
            EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("is a precompiled chunk")))
                << hooks.boxes[0].text.toStdString();
            EXPECT_TRUE(hooks.boxes[0].text.contains(path)) << hooks.boxes[0].text.toStdString();
        }
    }
}

} // namespace luaSandboxTest
