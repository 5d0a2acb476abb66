#include "luaTestSupport.h"

#include "script/luaSandbox.h"

namespace {
// Each expression must be true in a restricted state.
const char* const kRestrictedChecks[] = {
    "os.execute == nil",
    "os.exit == nil",
    "io.popen == nil",
    "package.loadlib == nil",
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
    "type(io.open) == 'function' and type(os.time()) == 'number'",
};

class luaSandboxTest : public luaScriptTest, public ::testing::WithParamInterface<const char*> {};
} // namespace

TEST_P(luaSandboxTest, RestrictedStateHoldsTrue) {
    ASSERT_TRUE(state.RestrictLibraries());
    EXPECT_TRUE(state.IsRestricted());
    const QByteArray script = QByteArray("function main() return ") + GetParam() + " end";
    EXPECT_EQ(Run(script.constData()), QString::fromLatin1(kScriptCallSucceeded))
        << hooks.Texts().join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(luaSandbox, luaSandboxTest, ::testing::ValuesIn(kRestrictedChecks));

TEST_F(luaScriptTest, RestrictedScriptCannotRunAProgram) {
    ASSERT_TRUE(state.RestrictLibraries());
    const QString marker = folder.filePath(QStringLiteral("ran"));
    const QByteArray script = "function main() os.execute('touch " + marker.toUtf8() + "') return true end";
    EXPECT_EQ(Run(script.constData()), QString::fromLatin1(kScriptCallFailed));
    EXPECT_FALSE(QFile::exists(marker));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.endsWith(QStringLiteral("attempt to call field 'execute' (a nil value)")))
        << hooks.boxes[0].text.toStdString();
}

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
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("written"));
}

TEST(luaRestrictLibraries, RefusesANullState) {
    EXPECT_FALSE(luaRestrictLibraries(nullptr));
}

TEST(luaScriptStateRestriction, NeedsAnOpenState) {
    luaScriptState state;
    EXPECT_FALSE(state.RestrictLibraries());
    ASSERT_TRUE(state.Open());
    EXPECT_TRUE(state.RestrictLibraries());
    EXPECT_TRUE(state.RestrictLibraries());
    ASSERT_TRUE(state.Open());
    EXPECT_FALSE(state.IsRestricted());
}
