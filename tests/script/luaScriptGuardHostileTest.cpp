// Scripts that the instruction count alone did not stop: finalisers, catastrophic patterns, deep
// stacks that make every caught error slow, loops made of calls.  Each is stopped by the limit
// that names itself in the message, with the script's name, and the interpreter goes on.
#include "luaTestSupport.h"

#include "script/luaGadgetList.h"
#include "script/luaScriptGuard.h"
#include "util/utProgressBar.h"

#include <QElapsedTimer>
#include <string_view>

namespace luaScriptGuardHostileTest {

namespace {
// Short limits keep the suite fast, also under the sanitizers; the instruction limit stays the
// default, so that the limits under test stop these scripts first.
constexpr int64_t kTestTimeLimitMs = 300;
// Used by the cases that must meet the pattern or depth limit: 60 seconds leave them ample time to
// get there on a slow machine.
constexpr int64_t kGenerousTimeLimitMs = 60000;
constexpr int64_t kTestPatternStepLimit = 500'000;
constexpr int kTestCallDepthLimit = 2'000;

// These texts repeat the constants above as the message prints them: 300 ms reads "0.3 seconds"
// and 500'000 reads "500000". A changed limit needs its text changed too, or the cases fail.
constexpr const char* kTimeLimit = "time limit of 0.3 seconds";
constexpr const char* kPatternLimit = "pattern work limit of 500000 steps";
constexpr const char* kDepthLimit = "call depth limit of 2000 levels";

// One script and the limit expected to stop it. The name becomes part of the test's name, so it
// must be unique within its table and hold only letters, digits and underscores.
struct HostileCase {
    const char* name;
    const char* script; // defines main
    const char* limit;  // part of the message
};

// The finaliser cases drop their last reference before collectgarbage(), or there would be nothing
// to finalise. The patterns can't match, so they try every split: for 5000 characters, two lazy
// items alone give about 12.5 million. The literal search compares up to 10000 characters at each
// of some 990000 starts. The self-calling main stores its result in a local first, because "return
// main()" would be a tail call, which reuses the frame and never gets deeper.
const HostileCase kHostileCases[] = {
    {"FinalizerOfAScriptClassThatNeverEnds",
     "class 'Leaky'\n"
     "function Leaky:__init() end\n"
     "function Leaky:__finalize() while true do end end\n"
     "function main()\n"
     "  for i = 1, 10 do Leaky() end\n"
     "  collectgarbage()\n"
     "  return true\n"
     "end",
     kTimeLimit},
    {"FinalizerSetOnOneObject",
     "class 'Plain'\n"
     "function Plain:__init() end\n"
     "function main()\n"
     "  local p = Plain()\n"
     "  p.__finalize = function() while true do end end\n"
     "  p = nil\n"
     "  collectgarbage()\n"
     "  return true\n"
     "end",
     kTimeLimit},
    {"FinalizerSetOnAnObjectOfTheProgram",
     "function main()\n"
     "  local p = PostProcessor()\n"
     "  p.__finalize = function() while true do end end\n"
     "  p = nil\n"
     "  collectgarbage()\n"
     "  return true\n"
     "end",
     kTimeLimit},
    {"CatastrophicFind", "function main()\n  return string.find(string.rep('a', 5000), '.-.-.-.-b')\nend",
     kPatternLimit},
    {"CatastrophicMatchAsAMethod", "function main()\n  return (('a'):rep(5000)):match('a*a*a*a*b')\nend",
     kPatternLimit},
    {"CatastrophicGsub", "function main()\n  return (string.rep('x', 5000):gsub('x-x-x-x-y', ''))\nend",
     kPatternLimit},
    {"CatastrophicGmatch",
     "function main()\n  for w in string.rep('a', 5000):gmatch('a-a-a-a-b') do end\n  return true\nend",
     kPatternLimit},
    {"LongLiteralSearch",
     "function main()\n"
     "  return string.find(string.rep('a', 1000000), string.rep('a', 10000) .. 'b', 1, true)\n"
     "end",
     kPatternLimit},
    {"SelfCallingMainAfterACaughtError",
     "local depth = 0\n"
     "function main()\n"
     "  depth = depth + 1\n"
     "  pcall(error, 'caught')\n"
     "  local result = main()\n"
     "  return result\n"
     "end",
     kDepthLimit},
    {"GsubCallbackLoop",
     "function main()\n  while true do string.gsub('xxxxxxxx', 'x', function() end) end\nend", kTimeLimit},
    {"WrappedCoroutineLoop", "function main()\n  while true do coroutine.wrap(function() end)() end\nend",
     kTimeLimit},
    {"PatternsCalledInALoop", "function main()\n  while true do ('abc'):find('b') end\nend", kTimeLimit},
};

class HostileScripts : public luaScriptTest, public ::testing::WithParamInterface<HostileCase> {
protected:
    // The base SetUp has to come first, since RestrictLibraries fails on a state that is not open.
    void SetUp() override {
        luaScriptTest::SetUp();
        // Fields not set below keep their defaults. The time limit is chosen by comparing the text
        // of the case's limit, not its pointer: "time limit of 0.3 seconds" gets 300 ms, the other
        // two get 60000 ms.
        luaScriptLimits limits;
        // Only the cases that test the clock get the short time limit: on a loaded machine
        // (sanitizers, busy CI) the others would otherwise meet it before their own limit.
        limits.maxRunMilliseconds =
            std::string_view(GetParam().limit) == kTimeLimit ? kTestTimeLimitMs : kGenerousTimeLimitMs;
        limits.maxPatternSteps = kTestPatternStepLimit;
        limits.maxCallDepth = kTestCallDepthLimit;
        state.SetLimits(limits);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no hostile script runs
        // in an unrestricted state.
        ASSERT_TRUE(state.RestrictLibraries());
    }
};
} // namespace

TEST_P(HostileScripts, AreStoppedByTheLimitTheyName) {
    const HostileCase& c = GetParam();
    // In a Lua chunk name the leading "=" means that the rest is shown as it stands, which is why
    // the message below says "hostile.lua" without it.
    EXPECT_EQ(state.RunScriptText(c.script, "=hostile.lua", QStringLiteral("arg")),
              QString::fromLatin1(kScriptCallFailed));
    EXPECT_TRUE(state.WasStopped());
    // One stop must give exactly one message, even where the script caught errors or several
    // finalisers were waiting.
    ASSERT_EQ(hooks.boxes.size(), 1u) << hooks.Texts().join("|").toStdString();
    const QString text = hooks.boxes[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("The script\nhostile.lua\nwas stopped at line ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.limit))) << text.toStdString();

    // The interpreter goes on with a fresh budget.
    hooks.boxes.clear();
    // Runs in the same state and uses gsub, so it would fail if the pattern steps, the time or the
    // call depth spent by the hostile script still counted.
    EXPECT_EQ(Run("function main() return ('a,b'):gsub(',', ';') == 'a;b' end"),
              QString::fromLatin1(kScriptCallSucceeded))
        << hooks.Texts().join("|").toStdString();
    // The flag describes the latest run, so a success after a stop has to clear it.
    EXPECT_FALSE(state.WasStopped());
}

// The generator replaces the numeric suffix with the case's name, so a failing test tells which
// script it ran.
INSTANTIATE_TEST_SUITE_P(luaScriptGuard, HostileScripts, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

namespace {
// Cancel, pressed a moment after the run started.
class CancelPressedLater final : public utProgressBar {
public:
    // The clock starts at construction, not at the start of the run, so whatever happens in
    // between counts towards the delay.
    explicit CancelPressedLater(int64_t afterMs) : m_afterMs(afterMs) { m_clock.start(); }
    // A false result means stop, as in Step, so a caller that only reports progress learns of the
    // cancel as well.
    bool SetPercent(int) override { return !IsCancelled(); }
    bool Step() override { return !IsCancelled(); }
    bool SetText(const QString&, bool) override { return true; }
    // Once true it stays true, because the elapsed time only grows: a cancel can't be missed by
    // asking late.
    bool IsCancelled() override { return m_clock.elapsed() >= m_afterMs; }

private:
    int64_t m_afterMs;
    QElapsedTimer m_clock;
};

// Long enough for a script to be well into its endless part before the cancel arrives.
constexpr int64_t kCancelAfterMs = 300;
// The line number follows this text in the message. It is left out because the table does not
// record where each script stops.
constexpr const char* kCancelled = "was cancelled at line ";

// Gadgets run without a deadline: Cancel alone must reach what runs outside the hook.
const HostileCase kGadgetCases[] = {
    {"EndlessFinalizerOfAMetatable",
     "function main()\n"
     "  setmetatable({}, {__gc = function() while true do end end})\n"
     "  collectgarbage()\n"
     "  return true\n"
     "end",
     kCancelled},
    {"EndlessFinalizerSetThroughDebug",
     "function main()\n"
     "  debug.setmetatable({}, {__gc = function() while true do end end})\n"
     "  collectgarbage()\n"
     "  return true\n"
     "end",
     kCancelled},
    {"EndlessFinalizerOfAScriptClass",
     "class 'Leaky'\n"
     "function Leaky:__init() end\n"
     "function Leaky:__finalize() while true do end end\n"
     "function main()\n"
     "  Leaky()\n"
     "  collectgarbage()\n"
     "  return true\n"
     "end",
     kCancelled},
    {"EndlessFinalizerSetOnAnObjectOfTheProgram",
     "function main()\n"
     "  local p = PostProcessor()\n"
     "  p.__finalize = function() while true do end end\n"
     "  p = nil\n"
     "  collectgarbage()\n"
     "  return true\n"
     "end",
     kCancelled},
    {"CatastrophicFind",
     "function main()\n  return string.find(string.rep('a', 40) .. 'b', string.rep('a*', 40) .. 'c')\nend",
     kCancelled},
    {"CatastrophicGsub", "function main()\n  return (string.rep('x', 5000):gsub('x-x-x-x-x-y', ''))\nend",
     kCancelled},
};

// The counterpart of HostileScripts for gadgets: the libraries stay whole, so the cases can use
// debug and set __gc, and the limits come from luaGadgetScriptLimits.
class HostileGadgetScripts : public luaScriptTest, public ::testing::WithParamInterface<HostileCase> {
protected:
    void SetUp() override {
        luaScriptTest::SetUp();
        state.SetLimits(luaGadgetScriptLimits(&cancel));
    }
    // Built together with the fixture, before SetUp, so the 300 ms include opening the state.
    CancelPressedLater cancel{kCancelAfterMs};
};
} // namespace

TEST_P(HostileGadgetScripts, StopOnCancel) {
    const HostileCase& c = GetParam();
    EXPECT_EQ(state.RunScriptText(c.script, "=gadget.lua", QStringLiteral("arg")),
              QString::fromLatin1(kScriptCallFailed));
    // A cancel counts as a stop, just as a limit does.
    EXPECT_TRUE(state.WasStopped());
    ASSERT_EQ(hooks.boxes.size(), 1u) << hooks.Texts().join("|").toStdString();
    // The script's name and the cancel text are matched as one piece, so a message about a limit
    // does not pass.
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("The script\ngadget.lua\n") + c.limit))
        << hooks.boxes[0].text.toStdString();
}

// Shares its prefix with the suite above. The fixture's name keeps cases such as CatastrophicFind,
// which is in both tables, apart.
INSTANTIATE_TEST_SUITE_P(luaScriptGuard, HostileGadgetScripts, ::testing::ValuesIn(kGadgetCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// The hook that stops a gadget on Cancel stays: a script cannot take it away.
TEST_F(luaScriptTest, AGadgetCannotTakeAwayTheHookThatStopsIt) {
    CancelPressedLater cancel(kCancelAfterMs);
    state.SetLimits(luaGadgetScriptLimits(&cancel));
    // Covers both ways to lose the hook: removing it with no arguments and replacing it with one
    // that never fires.
    for (const char* hook : {"debug.sethook()", "debug.sethook(function() end, '', 0)"}) {
        hooks.boxes.clear();
        // The loop is there for the case that sethook succeeds: its 5 seconds outlast the 300 ms
        // of the cancel, so the run would end with another message or with none. As it should be,
        // the first statement raises the error and the loop is never reached.
        const QByteArray script =
            QByteArray("function main()\n  ") + hook +
            "\n  local t = os.clock() while os.clock() - t < 5 do end\n  return true\nend";
        EXPECT_EQ(Run(script.constData()), QString::fromLatin1(kScriptCallFailed)) << hook;
        ASSERT_EQ(hooks.boxes.size(), 1u) << hook;
        EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("debug.sethook is not available")))
            << hooks.boxes[0].text.toStdString();
    }
}

// A finaliser that ends runs as before, after the run, with what it changed kept.
TEST_F(luaScriptTest, FinalizersOfMetatablesStillRunAfterTheRun) {
    // Each pass makes its own table and metatable, so three finalisers add to the global counter.
    EXPECT_EQ(Run("function main()\n"
                  "  for i = 1, 3 do setmetatable({}, {__gc = function() finalized = (finalized or 0) + 1 "
                  "end}) end\n"
                  "  collectgarbage()\n"
                  "  return true\n"
                  "end"),
              QString::fromLatin1(kScriptCallSucceeded))
        << hooks.Texts().join("|").toStdString();
    // The count is read in a second run because the finalisers run only after the first has ended.
    // It also shows that globals outlive a run.
    EXPECT_EQ(Run("function main() return finalized == 3 end"), QString::fromLatin1(kScriptCallSucceeded))
        << hooks.Texts().join("|").toStdString();
}

// A post-processor runs one "<!>" line per move: each within its own time, all of them together
// within the interpreter's.
TEST_F(luaScriptTest, RunsOfOneInterpreterShareATimeLimit) {
    luaScriptLimits limits;
    // Zero takes the limit on a single run out of the test, leaving the 200 ms shared by all runs
    // as the one to meet.
    limits.maxRunMilliseconds = 0;
    limits.maxInterpreterMilliseconds = 200;
    state.SetLimits(limits);
    ASSERT_TRUE(state.RestrictLibraries());
    // A cap that keeps the test finite if the shared limit does not work: 100 runs would take at
    // least 5 seconds, while no more than about four fit into 200 ms.
    constexpr int kMostRuns = 100; // each takes at least 50 ms
    int runs = 0;
    // Counts the runs that succeed and ends at the first that does not, so a single message box is
    // expected afterwards.
    while (runs < kMostRuns &&
           state.RunCommand("local start = os.clock() while os.clock() - start < 0.05 do end", false) ==
               QLatin1String(kScriptCallSucceeded))
        ++runs;
    // Reaching the cap would mean that no run was stopped.
    EXPECT_LT(runs, kMostRuns);
    EXPECT_TRUE(state.WasStopped());
    ASSERT_EQ(hooks.boxes.size(), 1u) << hooks.Texts().join("|").toStdString();
    EXPECT_TRUE(hooks.boxes[0].text.contains(
        QStringLiteral("together ran longer than their time limit of 0.2 seconds")))
        << hooks.boxes[0].text.toStdString();
}

// The same check as for metatables, this time for __finalize in a restricted state. The exact
// count of 3 would show a finaliser that was skipped as well as one that ran twice.
TEST_F(luaScriptTest, FinalizersOfScriptClassesStillRunAfterTheRun) {
    ASSERT_TRUE(state.RestrictLibraries());
    EXPECT_EQ(Run("class 'Counted'\n"
                  "function Counted:__init() end\n"
                  "function Counted:__finalize() finalized = (finalized or 0) + 1 end\n"
                  "function main()\n"
                  "  for i = 1, 3 do Counted() end\n"
                  "  collectgarbage()\n"
                  "  return true\n"
                  "end"),
              QString::fromLatin1(kScriptCallSucceeded))
        << hooks.Texts().join("|").toStdString();
    EXPECT_EQ(Run("function main() return finalized == 3 end"), QString::fromLatin1(kScriptCallSucceeded))
        << hooks.Texts().join("|").toStdString();
}

// Here main itself returns true, so the failed status can only come from the finalisers.
TEST_F(luaScriptTest, FailingFinalizerFailsTheRunWithItsMessage) {
    ASSERT_TRUE(state.RestrictLibraries());
    EXPECT_EQ(Run("class 'Broken'\n"
                  "function Broken:__init() end\n"
                  "function Broken:__finalize() error('finaliser failed') end\n"
                  "function main()\n"
                  "  Broken() Broken()\n"
                  "  collectgarbage()\n"
                  "  return true\n"
                  "end"),
              QString::fromLatin1(kScriptCallFailed));
    // Two objects are dropped and both finalisers raise, yet the user gets one message for the
    // run.
    ASSERT_EQ(hooks.boxes.size(), 1u) << hooks.Texts().join("|").toStdString();
    EXPECT_TRUE(hooks.boxes[0].text.endsWith(QStringLiteral("finaliser failed")))
        << hooks.boxes[0].text.toStdString();
}

// The object is held by a global, so it is still alive when the run ends and only closing the
// state frees it.
TEST_F(luaScriptTest, ObjectsLeftAtTheCloseAreFreedWithoutTheirFinalizer) {
    ASSERT_TRUE(state.RestrictLibraries());
    EXPECT_EQ(Run("class 'Kept'\n"
                  "function Kept:__init() end\n"
                  "function Kept:__finalize() while true do end end\n"
                  "function main() kept = Kept() return true end"),
              QString::fromLatin1(kScriptCallSucceeded));
    state.Close(); // returns: the endless finaliser is not run at the close
    // Also rules out that the finaliser was started at the close and then stopped by a limit,
    // which would leave a message.
    EXPECT_TRUE(hooks.boxes.empty()) << hooks.Texts().join("|").toStdString();
}

// Sets up its own state instead of using the fixture because the order matters: the interface is
// registered after the restriction, and its script classes must still be covered.
TEST(luaScriptGuardHostile, ClassesOfAnInterfaceRegisteredAfterTheRestrictionAreCovered) {
    RecordingHooks hooks;
    // The recording hooks are installed for the whole program, so the previous ones are kept to be
    // put back at the end.
    utUiHooks* const previous = utSetUiHooks(&hooks);
    TolvaneScriptInterface scriptInterface;
    luaScriptState state;
    luaScriptLimits limits;
    limits.maxRunMilliseconds = kTestTimeLimitMs;
    // Set before Open: the limits have to survive the opening for the short time limit to stop the
    // finaliser.
    state.SetLimits(limits);
    ASSERT_TRUE(state.Open());
    ASSERT_TRUE(state.RestrictLibraries());
    ASSERT_TRUE(state.RegisterInterface(&scriptInterface));
    EXPECT_EQ(state.RunCommand("class 'Late'\n"
                               "function Late:__init() end\n"
                               "function Late:__finalize() while true do end end\n"
                               "function main() Late() collectgarbage() return true end",
                               true),
              QString::fromLatin1(kScriptCallFailed));
    EXPECT_TRUE(state.WasStopped());
    // Closed while the recording hooks are still installed, so a message raised by the close would
    // go to them and not to the real user interface.
    state.Close();
    utSetUiHooks(previous);
}

// getmetatable returns the __metatable field in place of the table when there is one. The value
// true therefore means that a script gets no table in which it could reach or replace the
// finaliser, for the object and for its class. The metatable of strings stays readable.
TEST_F(luaScriptTest, RestrictedScriptCannotReachAFinaliserThroughAMetatable) {
    ASSERT_TRUE(state.RestrictLibraries());
    EXPECT_EQ(Run("class 'Hidden'\n"
                  "function Hidden:__init() end\n"
                  "function main()\n"
                  "  return getmetatable(Hidden()) == true and getmetatable(Hidden) == true\n"
                  "     and getmetatable('').__index == string\n"
                  "end"),
              QString::fromLatin1(kScriptCallSucceeded))
        << hooks.Texts().join("|").toStdString();
}

} // namespace luaScriptGuardHostileTest
