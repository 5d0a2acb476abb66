#include "luaTestSupport.h"

#include "script/luaBindingRegistry.h"
#include "script/luaErrorText.h"
#include "util/utAppServices.h"

#include <lua.hpp>
#include <luabind/luabind.hpp>

namespace luaScriptStateTest {

namespace {
// One script file run in a fresh state, with the status and the single message box expected from
// it.
struct FileCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* script;
    const char* status;
    const char* message; // null: no message box; "%P" stands for the script's path
};

// Expected texts carry &lt; and &gt; because error text is escaped for display. Calling error()
// gives "Compiled Script" and "Unknown", since error is a C function without a script line, while
// the position in the message itself still names the script. An error at the top level of the file
// happens before main is called and has no "Script:" heading.
const FileCase kFileCases[] = {
    {"MainReturnsTrue", "function main(folder) return true end", kScriptCallSucceeded, nullptr},
    {"MainReturnsFalse", "function main(folder) return false end", kScriptCallFailed, nullptr},
    {"MainReturnsNothing", "function main(folder) end", kScriptCallFailed, kMainResultNotBoolText},
    {"MainReturnsNumber", "function main(folder) return 1 end", kScriptCallFailed, kMainResultNotBoolText},
    {"NoMain", "x = 1", kScriptCallFailed,
     "Script: Compiled Script\nLine: Unknown attempt to call a nil value"},
    {"SyntaxError", "function main()\n  local a = 1\n  x = = a\nend", kScriptCallFailed,
     "File: %P\n\nLine: 3\n\nError Message: unexpected symbol near '='"},
    {"SyntaxErrorAtEnd", "function main()\n  return true\n", kScriptCallFailed,
     "File: %P\n\nLine: 3\n\nError Message: 'end' expected (to close 'function' at line 1) near &lt;eof&gt;"},
    {"ErrorWhileRunningTheChunk", "local t\nlocal y = t.x\nfunction main() return true end",
     kScriptCallFailed, "%P:2: attempt to index local 't' (a nil value)"},
    {"ErrorInMain", "function main()\n  local t\n  return t.x\nend", kScriptCallFailed,
     "Script: %P\nLine: 3 %P:3: attempt to index local 't' (a nil value)"},
    {"ErrorRaisedByError", "function main()\n  error('boom')\nend", kScriptCallFailed,
     "Script: Compiled Script\nLine: Unknown\n(global error)\n %P:2: boom"},
    {"ErrorInLocalFunction",
     "local function twice(x)\n  return x * 2\nend\nfunction main()\n  local r = twice(nil)\n  return r\nend",
     kScriptCallFailed,
     "Script: %P\nLine: 2\n(upvalue twice)\n %P:2: attempt to perform arithmetic on local 'x' (a nil value)"},
    {"ErrorInMethod",
     "local box = {}\nfunction box:open()\n  return self.lid.x\nend\nfunction main()\n  box:open()\n  return "
     "true\nend",
     kScriptCallFailed,
     "Script: %P\nLine: 3\n(method open)\n %P:3: attempt to index field 'lid' (a nil value)"},
    {"ErrorValueIsATable", "function main()\n  error({})\nend", kScriptCallFailed,
     "Script: Compiled Script\nLine: Unknown\n(global error)\n (error object is a table value)"},
    {"MarkupInTheErrorIsShownLiterally", "function main()\n  error('<b>&', 0)\nend", kScriptCallFailed,
     "Script: Compiled Script\nLine: Unknown\n(global error)\n &lt;b&gt;&amp;"},
    // os.exit ends the script, never the program, and says nothing.
    {"ExitInMainEndsOnlyTheScript", "function main()\n  os.exit(0)\n  return false\nend",
     kScriptCallSucceeded, nullptr},
    {"ExitWithAStatusIsAFailure", "function main()\n  os.exit(3)\nend", kScriptCallFailed, nullptr},
    {"ExitWhileRunningTheChunkSkipsMain", "os.exit(true)\nfunction main() return false end",
     kScriptCallSucceeded, nullptr},
};

// Each case is a test of its own with a new fixture, so globals, an exit or a main left by one
// script cannot reach the next.
class RunScriptFileCases : public luaScriptTest, public ::testing::WithParamInterface<FileCase> {};
} // namespace

TEST_P(RunScriptFileCases, GivesStatusAndMessage) {
    const FileCase& c = GetParam();
    const QString path = WriteScript(QStringLiteral("case.lua"), c.script);
    // Lua shortens a chunk name that does not fit in LUA_IDSIZE characters, ending zero included.
    // A temporary folder with a long path would then make the expected texts differ for no real
    // reason.
    ASSERT_LT(path.size(), LUA_IDSIZE - 1) << "the path must not be abbreviated in messages";

    EXPECT_EQ(state.RunScriptFile(path), QString::fromLatin1(c.status));

    // A null message means the run must be silent, even when its status is a failure, as with
    // os.exit(3).
    if (!c.message) {
        EXPECT_TRUE(hooks.boxes.empty()) << hooks.Texts().join("|").toStdString();
        return;
    }
    ASSERT_EQ(hooks.boxes.size(), 1u);
    // The path is known only at run time, so it is put in for each "%P" here; some messages name
    // the script twice.
    EXPECT_EQ(hooks.boxes[0].text, QString::fromUtf8(c.message).replace(QStringLiteral("%P"), path));
    EXPECT_EQ(hooks.boxes[0].style, unsigned(MB_USERICON));
    EXPECT_EQ(hooks.boxes[0].caption, GetProductName());
}

// Names the tests after their cases, so a failure shows which script it was instead of an index.
INSTANTIATE_TEST_SUITE_P(luaScriptState, RunScriptFileCases, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(luaScriptTest, MainReceivesTheScriptFolder) {
    // main keeps its argument in a global, which a later command in the same state can compare
    // with the real folder. That command brings its own main, which replaces this one.
    const QString path = WriteScript(QStringLiteral("folder.lua"),
                                     "function main(folder) seenFolder = folder return true end");
    EXPECT_EQ(state.RunScriptFile(path), QString::fromLatin1(kScriptCallSucceeded));
    // The path goes into the Lua text between single quotes, so it must not contain a quote or a
    // backslash.
    const QByteArray check = "function main() return seenFolder == '" + folder.path().toUtf8() + "' end";
    EXPECT_EQ(Run(check.constData()), QString::fromLatin1(kScriptCallSucceeded));
}

TEST(luaScriptStateFolder, IsThePathUpToItsLastSeparator) {
    EXPECT_EQ(luaScriptState::ScriptFolder(QStringLiteral("/home/u/Gadgets/a.lua")),
              QStringLiteral("/home/u/Gadgets"));
    // A backslash counts as a separator on any platform. With no separator, or only a leading one,
    // the folder is empty.
    EXPECT_EQ(luaScriptState::ScriptFolder(QStringLiteral("C:\\Gadgets\\a.lua")),
              QStringLiteral("C:\\Gadgets"));
    EXPECT_EQ(luaScriptState::ScriptFolder(QStringLiteral("a.lua")), QString());
    EXPECT_EQ(luaScriptState::ScriptFolder(QStringLiteral("/a.lua")), QString());
}

TEST_F(luaScriptTest, MissingFileIsReportedAsFailure) {
    const QString path = folder.filePath(QStringLiteral("missing.lua"));
    EXPECT_EQ(state.RunScriptFile(path), QString::fromLatin1(kScriptCallFailed));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.startsWith(QStringLiteral("cannot open ") + path))
        << hooks.boxes[0].text.toStdString();
}

TEST_F(luaScriptTest, CommandCallsMainWithClipboardData) {
    EXPECT_EQ(Run("function main(data) return data == 'CLIPBOARD_DATA' end"),
              QString::fromLatin1(kScriptCallSucceeded));
    // A main that returns something other than a boolean has failed, even if Lua would treat the
    // value as true. The list compared next holds one text, so the first run showed nothing.
    EXPECT_EQ(Run("function main(data) return 7 end"), QString::fromLatin1(kScriptCallFailed));
    EXPECT_EQ(hooks.Texts(), QStringList{QString::fromLatin1(kMainResultNotBoolText)});
}

TEST_F(luaScriptTest, CommandWithoutMainCallOnlyRunsTheText) {
    // Clearing main makes a mistaken call visible: calling nil would fail and show a box, but with
    // false as the second argument main is not looked for.
    EXPECT_EQ(state.RunCommand("main = nil\nx = 1", false), QString::fromLatin1(kScriptCallSucceeded));
    EXPECT_TRUE(hooks.boxes.empty());
}

TEST_F(luaScriptTest, CommandSyntaxErrorNamesTheAbbreviatedText) {
    EXPECT_EQ(state.RunCommand("x = = 1", false), QString::fromLatin1(kScriptCallFailed));
    EXPECT_EQ(state.RunCommand("x = 1\ny = = 2", false), QString::fromLatin1(kScriptCallFailed));
    EXPECT_EQ(hooks.Texts(),
              (QStringList{
                  QStringLiteral(
                      "File: [string \"x = = 1\"]\n\nLine: 1\n\nError Message: unexpected symbol near '='"),
                  QStringLiteral(
                      "File: [string \"x = 1...\"]\n\nLine: 2\n\nError Message: unexpected symbol near '='"),
              }));
}

// A failed run keeps what it did before failing. The count goes to 1, then to 2 before error()
// stops the command; the syntax error never runs and adds nothing; the file's top level makes it 3
// before its main fails; the last command makes it 4. The three failures give three boxes.
TEST_F(luaScriptTest, GlobalsSurviveAcrossCommandsAndFailures) {
    EXPECT_EQ(state.RunCommand("count = 1", false), QString::fromLatin1(kScriptCallSucceeded));
    EXPECT_EQ(state.RunCommand("count = count + 1\nerror('stop')", false),
              QString::fromLatin1(kScriptCallFailed));
    EXPECT_EQ(state.RunCommand("count = count + 1 +", false), QString::fromLatin1(kScriptCallFailed));
    const QString path =
        WriteScript(QStringLiteral("bad.lua"), "count = count + 1\nfunction main() return nil + 1 end");
    EXPECT_EQ(state.RunScriptFile(path), QString::fromLatin1(kScriptCallFailed));
    EXPECT_EQ(state.RunCommand("count = count + 1", false), QString::fromLatin1(kScriptCallSucceeded));
    EXPECT_EQ(Run("function main() return count == 4 end"), QString::fromLatin1(kScriptCallSucceeded));
    EXPECT_EQ(hooks.boxes.size(), 3u);
}

TEST_F(luaScriptTest, AfterAnExitTheStateRunsAndReportsAsBefore) {
    // os.exit(false) gives the failed status without a box, and ScriptExited tells it from an
    // ordinary error. The next run resets that flag, and the global set before the exit is still
    // there.
    EXPECT_EQ(state.RunCommand("kept = 5\nos.exit(false)", false), QString::fromLatin1(kScriptCallFailed));
    EXPECT_TRUE(state.ScriptExited());
    EXPECT_EQ(Run("function main() return kept == 5 end"), QString::fromLatin1(kScriptCallSucceeded));
    EXPECT_FALSE(state.ScriptExited());
    EXPECT_TRUE(hooks.boxes.empty());
    // An exit is silent, so this makes sure the silence ends with it and does not swallow the next
    // real error.
    EXPECT_EQ(state.RunCommand("error('after')", false), QString::fromLatin1(kScriptCallFailed));
    EXPECT_EQ(hooks.boxes.size(), 1u) << "errors after an exit are reported again";
}

TEST_F(luaScriptTest, FailingGlobalLookupOfMainIsReportedNotRaised) {
    // The text defines no main, so looking it up calls the __index function, which raises "no
    // main". That happens outside the script's own code, so the lookup has to be protected too; an
    // unprotected Lua error would end in Lua's panic handler.
    EXPECT_EQ(Run("setmetatable(_G, {__index = function(t, k) error('no ' .. k, 0) end})"),
              QString::fromLatin1(kScriptCallFailed));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.endsWith(QStringLiteral(" no main")))
        << hooks.boxes[0].text.toStdString();
}

TEST(luaScriptStateRefusals, RunsNeedAnOpenStateWithAnInterface) {
    RecordingHooks hooks;
    // The hooks are set by hand because the fixture would already have opened the state and
    // registered an interface, and this test needs the steps before that.
    utUiHooks* previous = utSetUiHooks(&hooks);
    TolvaneScriptInterface scriptInterface;
    luaScriptState state;
    const QString path = QStringLiteral("/nonexistent/x.lua");
    // Tries the three ways to run something in the state's current condition. Files and texts
    // answer with one message and commands with another. The path need not exist, since the
    // refusal comes before the file is opened.
    const auto expectRefused = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(state.RunScriptFile(path), QString::fromLatin1(kScriptEngineNotInitialised));
        EXPECT_EQ(state.RunCommand("x = 1", true), QString::fromLatin1(kScriptingNotInitialised));
        EXPECT_EQ(state.RunScriptText("x = 1", "=x", QString()),
                  QString::fromLatin1(kScriptEngineNotInitialised));
    };
    expectRefused("never opened");
    // Registering needs an open state, so an attempt before Open is refused.
    EXPECT_FALSE(state.RegisterInterface(&scriptInterface));
    ASSERT_TRUE(state.Open());
    expectRefused("no interface");
    // A null interface is refused without using up the single registration, so the real one on the
    // next line still succeeds.
    EXPECT_FALSE(state.RegisterInterface(nullptr));
    ASSERT_TRUE(state.RegisterInterface(&scriptInterface));
    EXPECT_EQ(state.RunScriptFile(QString()), QString::fromLatin1(kInvalidScriptPath));
    EXPECT_EQ(state.RunScriptFile(QStringLiteral("")), QString::fromLatin1(kInvalidScriptPath));
    EXPECT_EQ(state.RunCommand(nullptr, true), QString::fromLatin1(kInvalidLuaCommand));
    EXPECT_EQ(state.RunCommand("", true), QString::fromLatin1(kInvalidLuaCommand));
    state.Close();
    EXPECT_EQ(state.GetLuaState(), nullptr);
    expectRefused("closed");
    ASSERT_TRUE(state.Open());
    // Closing forgets the interface as well as the Lua state. After opening again, the interface
    // must be registered anew before a run.
    EXPECT_FALSE(state.IsInterfaceRegistered());
    expectRefused("reopened");
    // Refusals are told through the returned status alone, so a caller that wants the user to know
    // must show it.
    EXPECT_TRUE(hooks.boxes.empty());
    utSetUiHooks(previous);
}

namespace {
// Counts how often it is asked to register and leaves the count in the Lua global "registrations",
// so a test can check it from C++ and from a script. The result to return is set in the
// constructor.
class CountingInterface : public luaApplicationInterface {
public:
    explicit CountingInterface(bool result) : result(result) {}
    bool RegisterInterface(lua_State* L) override {
        ++calls;
        lua_pushinteger(L, calls);
        lua_setglobal(L, "registrations");
        return result;
    }
    bool result;
    int calls = 0;
};
} // namespace

TEST(luaScriptStateRegistration, SecondInterfaceIsRefusedAndFirstStays) {
    // Declared before the state, so both interfaces are destroyed after it.
    CountingInterface first(true), second(true);
    luaScriptState state;
    ASSERT_TRUE(state.Open());
    EXPECT_TRUE(state.RegisterInterface(&first));
    // The second interface is turned down before its RegisterInterface is called, as its count of
    // 0 shows. Offering the first one again is refused in the same way and does not register it
    // twice.
    EXPECT_FALSE(state.RegisterInterface(&second));
    EXPECT_FALSE(state.RegisterInterface(&first));
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
    EXPECT_EQ(state.RunCommand("function main() return registrations == 1 end", true),
              QString::fromLatin1(kScriptCallSucceeded));
}

TEST(luaScriptStateRegistration, FailedRegistrationLeavesTheStateRefusingRuns) {
    CountingInterface failing(false);
    luaScriptState state;
    ASSERT_TRUE(state.Open());
    EXPECT_FALSE(state.RegisterInterface(&failing));
    EXPECT_FALSE(state.IsInterfaceRegistered());
    // The state is open, but a failed registration counts as none, so commands are refused as
    // before registering.
    EXPECT_EQ(state.RunCommand("x = 1", false), QString::fromLatin1(kScriptingNotInitialised));
}

namespace {
// Stands for a module whose registration fails with a C++ exception instead of returning false.
class ThrowingInterface : public luaApplicationInterface {
public:
    bool RegisterInterface(lua_State*) override { throw std::runtime_error("broken module"); }
};
} // namespace

TEST(luaScriptStateRegistration, ThrowingRegistrationIsAFailureNotACrash) {
    ThrowingInterface throwing;
    luaScriptState state;
    ASSERT_TRUE(state.Open());
    // The exception must be turned into a false result inside the state. One that came through
    // would fail this test.
    EXPECT_FALSE(state.RegisterInterface(&throwing));
    EXPECT_FALSE(state.IsInterfaceRegistered());
}

TEST(luaScriptStateOnError, DescribesTheErrorOfACallIntoLua) {
    luaScriptState state;
    ASSERT_TRUE(state.Open());
    lua_State* L = state.GetLuaState();
    ASSERT_EQ(luaL_loadstring(L, "function fail(t)\n  return t.x\nend"), LUA_OK);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK);
    // The handler goes below the function, so for a call without arguments it sits at index -2 and
    // the function at -1. lua_pcall runs it at the point of the error, while the failing function
    // is still on the call stack and its line can be read.
    lua_pushcfunction(L, &luaScriptState::OnError);
    lua_getglobal(L, "fail");
    ASSERT_EQ(lua_pcall(L, 0, 0, -2), LUA_ERRRUN);
    // The function's text is the chunk name here, shortened to its first line. The handler's text
    // replaces the original error value on top of the stack.
    EXPECT_STREQ(lua_tostring(L, -1),
                 "Script: [string \"function fail(t)...\"]\nLine: 2 "
                 "[string \"function fail(t)...\"]:2: attempt to index local 't' (a nil value)");
}

namespace {
// The bound function receives only the script text, so it finds the state to use here. It is set
// just for the test below and is null otherwise, which makes RunNested return false.
luaScriptState* g_nestedState = nullptr;

// A program operation that runs another script in the state that called it.
bool RunNested(const std::string& script) {
    return g_nestedState &&
           g_nestedState->RunCommand(script.c_str(), false) == QLatin1String(kScriptCallSucceeded);
}

bool RegisterNested(lua_State* L) {
    if (!L)
        return false;
    // module(L) without a name puts RunNested among the globals, so a script calls it without a
    // prefix.
    luabind::module(L)[(luabind::def("RunNested", &RunNested))];
    return true;
}

// Ties the registering function to a module name when the program starts. The test below then
// finds RunNested in the fixture's state without registering it itself.
const luaBindingModule nestedModule("luaTestNested", &RegisterNested);
} // namespace

TEST_F(luaScriptTest, RunFromInsideACallIntoTheProgramLeavesTheCallerIntact) {
    g_nestedState = &state;
    // One nested run succeeds and the other raises an error, while the outer main is still running
    // in the same state. Afterwards the outer main must still have its locals and its data
    // argument, and must see the global set by the nested run. The nested runs do not call a main.
    EXPECT_EQ(Run("function main(data)\n"
                  "  local good = RunNested('inner = 1')\n"
                  "  local bad = RunNested('error(\"inner failure\")')\n"
                  "  return good and not bad and inner == 1 and data == 'CLIPBOARD_DATA'\n"
                  "end"),
              QString::fromLatin1(kScriptCallSucceeded));
    g_nestedState = nullptr;
    // Only the nested failure is reported, once. It reaches the outer script as a false result,
    // not as an error.
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.endsWith(QStringLiteral("inner failure")));
}

TEST_F(luaScriptTest, CommandTextMustBeSource) {
    // The text starts with the mark of a precompiled Lua chunk. Commands are loaded in mode 't',
    // which accepts source text only, so it is rejected before its content is read.
    EXPECT_EQ(state.RunCommand("\x1bLua\x52", false), QString::fromLatin1(kScriptCallFailed));
    EXPECT_EQ(hooks.Texts(), QStringList{QStringLiteral("attempt to load a binary chunk (mode is 't')")});
}

} // namespace luaScriptStateTest
