// The limits of a script run: instructions, memory and Cancel stop a script for good, with a
// message naming the script and its line, and leave the interpreter usable.
#include "luaTestSupport.h"

#include "script/luaScriptGuard.h"
#include "script/luaSmallBlocks.h"
#include "util/utProgressBar.h"

#include <cstring>
#include <lua.hpp>
#include <string>

namespace luaScriptGuardTest {

namespace {
// Small limits keep the runaway cases quick; the defaults are far above them.
constexpr int64_t kTestInstructionLimit = 2'000'000;
constexpr size_t kTestMemoryLimitBytes = size_t(16) << 20;

class CancelledProgress : public utProgressBar {
public:
    bool SetPercent(int) override { return true; }
    bool Step() override { return true; }
    bool IsCancelled() override { return true; }
    bool SetText(const QString&, bool) override { return true; }
};

class luaScriptGuardTest : public luaScriptTest {
protected:
    void SetUp() override {
        luaScriptTest::SetUp();
        luaScriptLimits limits;
        limits.maxInstructions = kTestInstructionLimit;
        limits.maxMemoryBytes = kTestMemoryLimitBytes;
        // These cases must meet the limit they name; the clock would win on a loaded machine
        // (recursion through pcall takes seconds to spend its instructions).
        limits.maxRunMilliseconds = 120'000;
        limits.maxInterpreterMilliseconds = 0;
        state.SetLimits(limits);
        ASSERT_TRUE(state.RestrictLibraries());
    }

    // Runs `body` as the script file's main (from its second line) and expects it to be stopped.
    QString RunStopped(const char* body) {
        const QString path = WriteScript(QStringLiteral("runaway.lua"),
                                         QByteArray("function main()\n") + body + "\n  return true\nend\n");
        hooks.boxes.clear();
        EXPECT_EQ(state.RunScriptFile(path), QString::fromLatin1(kScriptCallFailed)) << body;
        EXPECT_TRUE(state.WasStopped()) << body;
        EXPECT_EQ(hooks.boxes.size(), 1u) << body << "\n" << hooks.Texts().join("|").toStdString();
        if (hooks.boxes.empty())
            return QString();
        const QString text = hooks.boxes[0].text;
        EXPECT_TRUE(text.contains(path)) << text.toStdString();
        return text;
    }
};

struct RunawayCase {
    const char* name;
    const char* body;
    const char* reason; // part of the message
    int line;           // the line the script is stopped at
};

const RunawayCase kRunawayCases[] = {
    {"EndlessLoop", "  while true do end", "instructions and may never end", 2},
    {"EndlessLoopOnALaterLine", "  local n = 0\n  while true do\n    n = n + 1\n  end", "instructions", 4},
    {"LoopThatCatchesTheStop", "  while true do pcall(function() while true do end end) end", "instructions",
     2},
    {"LoopInAnErrorHandler", "  while true do xpcall(error, function() while true do end end) end",
     "instructions", 2},
    {"LoopInACoroutine",
     "  while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
     "instructions", 2},
    {"EndlessRecursionThroughPcall", "  local function f() pcall(f) return f() end\n  f()", "instructions",
     2},
    {"OneHugeString", "  local s = string.rep('x', 2^30)", "MB of memory", 2},
    {"DoublingString", "  local s = 'x'\n  while true do s = s .. s end", "MB of memory", 3},
    {"GrowingTable", "  local t = {}\n  for i = 1, 1e9 do t[i] = {i} end", "MB of memory", 3},
    {"MemoryErrorCaught",
     "  local keep = {}\n  while true do pcall(function() keep[#keep + 1] = string.rep('y', 2^20) end) end",
     "MB of memory", 3},
};

class RunawayCases : public luaScriptGuardTest, public ::testing::WithParamInterface<RunawayCase> {};
} // namespace

TEST_P(RunawayCases, AreStoppedWithTheirLine) {
    const RunawayCase& c = GetParam();
    const QString text = RunStopped(c.body);
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.reason))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("line %1:").arg(c.line))) << text.toStdString();

    // The interpreter goes on with a fresh budget.
    hooks.boxes.clear();
    EXPECT_EQ(
        state.RunCommand(
            "function main() local n = 0 for i = 1, 1000 do n = n + i end return n == 500500 end", true),
        QString::fromLatin1(kScriptCallSucceeded))
        << hooks.Texts().join("|").toStdString();
    EXPECT_FALSE(state.WasStopped());
}

INSTANTIATE_TEST_SUITE_P(luaScriptGuard, RunawayCases, ::testing::ValuesIn(kRunawayCases),
                         [](const ::testing::TestParamInfo<RunawayCase>& info) { return info.param.name; });

TEST_F(luaScriptGuardTest, TheInstructionBudgetIsPerRun) {
    // Each run takes well under the budget (two instructions a turn), all of them together more.
    const char* const script = "local n = 0 for i = 1, 400000 do n = n + 1 end";
    for (int run = 0; run < 4; ++run)
        EXPECT_EQ(state.RunCommand(script, false), QString::fromLatin1(kScriptCallSucceeded))
            << hooks.Texts().join("|").toStdString();
}

TEST_F(luaScriptGuardTest, CancelStopsTheScript) {
    CancelledProgress progress;
    luaScriptLimits limits = state.GetLimits();
    limits.progress = &progress;
    limits.maxInstructions = kDefaultScriptInstructionLimit;
    state.SetLimits(limits);
    const QString text = RunStopped("  while true do end");
    EXPECT_TRUE(text.contains(QStringLiteral("was cancelled at line 2."))) << text.toStdString();
}

TEST_F(luaScriptGuardTest, StopOfACommandNamesTheCommand) {
    EXPECT_EQ(state.RunCommand("while true do end", false), QString::fromLatin1(kScriptCallFailed));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(
        hooks.boxes[0].text.contains(QStringLiteral("[string \"while true do end\"]\nwas stopped at line 1")))
        << hooks.boxes[0].text.toStdString();
}

TEST(luaScriptGuard, MemoryIsGivenBackWhenTheInterpreterCloses) {
    luaScriptGuard guard;
    lua_State* L = guard.NewState();
    ASSERT_NE(L, nullptr);
    EXPECT_GT(guard.GetBytesInUse(), 0u);
    lua_close(L);
    EXPECT_EQ(guard.GetBytesInUse(), 0u);
}

// A kept block goes back out only for a request its size class holds in full (the sanitizer
// build, which keeps none, sees every byte of each block written).
TEST(luaSmallBlocks, KeptBlocksServeOnlyRequestsTheyHold) {
    const struct {
        size_t given, asked;
        bool sameBlock;
    } cases[] = {{104, 112, true}, {104, 97, true},  {104, 113, false},
                 {1, 16, true},    {256, 241, true}, {16, 17, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.given) + " then " + std::to_string(c.asked));
        luaSmallBlocks blocks;
        void* first = blocks.Take(c.given);
        ASSERT_NE(first, nullptr);
        std::memset(first, 1, c.given);
        blocks.Give(first, c.given);
        void* second = blocks.Take(c.asked);
        ASSERT_NE(second, nullptr);
        std::memset(second, 2, c.asked);
        EXPECT_EQ(second == first, c.sameBlock && luaSmallBlocks::kKeepsBlocks);
        blocks.Give(second, c.asked);
    }
}

} // namespace luaScriptGuardTest
