/*
 * Runs scripts that use functions and habits of Lua 5.1 in the program's interpreter, and checks
 * both their results and the texts of their errors. A whole gadget comes first, then setfenv and
 * getfenv one rule at a time, then bad arguments and the old table iteration functions. Most
 * scripts do the checking themselves: main() returns a condition, and the test looks at the
 * success text. Globals set by one run stay for the next run in the same interpreter, which
 * several tests use to pass a value on.
 */
#include "luaTestSupport.h"

namespace luaCompat51Test {

// A gadget as it was written for Lua 5.1.
constexpr char kLua51Gadget[] = R"lua(
local shapesSource = [[
module("shapes", package.seeall)
function area(w, h) return w * h end
function describe(w, h) return string.format("%d x %d", w, h) end
]]
assert(loadstring(shapesSource))()

local sizes = {3, 4}

local function sandboxed(code, env)
    local chunk = assert(loadstring(code))
    setfenv(chunk, env)
    return chunk()
end

function main(folder)
    local env = { x = 5 }
    if sandboxed("return x", env) ~= 5 then return false end
    if sandboxed("y = 7", env) ~= nil or env.y ~= 7 or y ~= nil then return false end
    if shapes.area(unpack(sizes)) ~= 12 then return false end
    if shapes.describe(unpack(sizes)) ~= "3 x 4" then return false end
    if table.getn(sizes) ~= 2 or table.maxn(sizes) ~= 2 then return false end
    if math.mod(7, 3) ~= 1 or math.log10(100) ~= 2 then return false end
    local words = {}
    for w in string.gfind("one two", "%a+") do words[#words + 1] = w end
    return words[2] == "two"
end
)lua";

// The gadget returns false at the first check that fails. Among others, shapes.area(unpack({3,
// 4})) must be 12, and "y = 7" run in a separate environment must set env.y while the global y
// stays nil.
TEST_F(luaScriptTest, Lua51GadgetRuns) {
    EXPECT_EQ(state.RunScriptFile(WriteScript(QStringLiteral("legacy.lua"), kLua51Gadget)),
              QString::fromLatin1(kScriptCallSucceeded));
    // A script can succeed and still have put up a message, so the boxes are checked as well.
    EXPECT_TRUE(hooks.boxes.empty()) << hooks.Texts().join("|").toStdString();
}

TEST_F(luaScriptTest, SetfenvOnTheRunningChunkRedirectsItsGlobals) {
    // Level 1 is the running chunk itself. G has to be taken beforehand, because after setfenv the
    // name _G would be looked up in the empty env. "hidden = 1" then lands in env, while
    // G.captured still writes to the real globals, where the next run finds it.
    EXPECT_EQ(state.RunCommand("local env, G = {}, _G\nsetfenv(1, env)\nhidden = 1\nG.captured = env", false),
              QString::fromLatin1(kScriptCallSucceeded));
    EXPECT_EQ(Run("function main() return hidden == nil and captured.hidden == 1 end"),
              QString::fromLatin1(kScriptCallSucceeded));
}

TEST_F(luaScriptTest, SetfenvChangesOnlyThatFunctionAndClosuresItMakesLater) {
    // All four functions come from one chunk and begin with the same environment. Changing a's
    // must leave b's alone, so setfenv may not simply write to something they share. The function
    // that maker returns is created after the change and takes over maker's new environment, hence
    // 'made'.
    EXPECT_EQ(Run("marker = 'global'\n"
                  "local function a() return marker end\n"
                  "local function b() return marker end\n"
                  "local function maker() return function() return marker end end\n"
                  "local same = setfenv(a, {marker = 'own'})\n"
                  "setfenv(maker, {marker = 'made'})\n"
                  "function main()\n"
                  "  return same == a and a() == 'own' and b() == 'global' and maker()() == 'made'\n"
                  "end"),
              QString::fromLatin1(kScriptCallSucceeded));
    EXPECT_TRUE(hooks.boxes.empty()) << hooks.Texts().join("|").toStdString();
}

TEST_F(luaScriptTest, GetfenvGivesTheEnvironmentByFunctionOrLevel) {
    // f looks up getfenv in its own environment once that is replaced, so env must carry the
    // function or the call inside f would fail. pure uses no globals and print is a C function;
    // for both the answer is the global table.
    EXPECT_EQ(Run("local env = {getfenv = getfenv}\n"
                  "local function f() local e = getfenv(1) return e end\n"
                  "setfenv(f, env)\n"
                  "local function pure(a) return a end\n"
                  "function main()\n"
                  "  return getfenv() == _G and getfenv(0) == _G and getfenv(print) == _G\n"
                  "     and getfenv(f) == env and f() == env and getfenv(pure) == _G\n"
                  "end"),
              QString::fromLatin1(kScriptCallSucceeded));
    EXPECT_TRUE(hooks.boxes.empty()) << hooks.Texts().join("|").toStdString();
}

TEST_F(luaScriptTest, CompatFunctionsRejectBadArgumentsAsLua51Did) {
    // Each message is only a part of the error, as Lua may put a position in front of it. The
    // texts go into a double-quoted Lua string below, so they may hold single quotes but no double
    // quotes or backslashes.
    const struct {
        const char* call;
        const char* message;
    } cases[] = {
        {"setfenv(print, {})", "'setfenv' cannot change environment of given object"},
        {"setfenv(function() return x end, 3)", "bad argument #2 to 'setfenv' (table expected, got number)"},
        {"getfenv(50)", "bad argument #1 to 'getfenv' (invalid level)"},
        {"getfenv(-1)", "bad argument #1 to 'getfenv' (level must be non-negative)"},
        {"getfenv('x')", "bad argument #1 to 'getfenv' (number expected, got string)"},
        {"table.getn(nil)", "bad argument #1 to 'getn' (table expected, got nil)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Emptied for each case, so the text printed on a failure belongs to that case alone.
        hooks.boxes.clear();
        // pcall catches the error, so this run itself succeeds, and the message goes into the
        // global "result" for the next script to examine.
        const QByteArray script =
            QByteArray("local ok, message = pcall(function() return ") + c.call + " end)\nresult = message";
        ASSERT_EQ(state.RunCommand(script.constData(), false), QString::fromLatin1(kScriptCallSucceeded));
        // The fourth argument of find turns patterns off; otherwise the parentheses in "(invalid
        // level)" would be read as a capture. If the text is not found, error(result, 0) raises
        // the real message with no position added, so that it appears in the failure output.
        const QByteArray check = QByteArray("function main() return result:find(\"") + c.message +
                                 "\", 1, true) ~= nil or error(result, 0) end";
        EXPECT_EQ(Run(check.constData()), QString::fromLatin1(kScriptCallSucceeded))
            << hooks.Texts().join("|").toStdString();
    }
}

TEST_F(luaScriptTest, TableIterationFunctionsStopAtTheFirstResult) {
    // The callback returns a value at 'b', so foreachi must stop there: it gives 2, and "seen"
    // holds two of the three items. The table for foreach has a single key because the order of
    // its traversal is not defined.
    EXPECT_EQ(Run("function main()\n"
                  "  local seen = {}\n"
                  "  local r = table.foreachi({'a', 'b', 'c'}, function(i, v) seen[#seen + 1] = v\n"
                  "    if v == 'b' then return i end end)\n"
                  "  local k = table.foreach({only = 1}, function(k, v) return k end)\n"
                  "  return r == 2 and #seen == 2 and k == 'only' and table.getn({1, 2, 3}) == 3\n"
                  "end"),
              QString::fromLatin1(kScriptCallSucceeded));
}

} // namespace luaCompat51Test
