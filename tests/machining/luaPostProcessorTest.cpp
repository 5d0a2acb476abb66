// The scripts of a definition reading the post-processor's variables and writing lines, through
// the Lua engine.
#include "PostTestSupport.h"

#include "machining/lua/luaPostProcessor.h"
#include "machining/lua/mcLuaPostScriptEngine.h"

namespace luaPostProcessorTest {

// Runs script lines inside a real post-processor run. Each test gets its own Lua state, and
// failures are read from the boxes the recording hooks collect.
class PostVariablesForScripts : public PostTest {
protected:
    void SetUp() override {
        PostTest::SetUp();
        // The engine setting is global, so the one it replaces is kept for TearDown to put back.
        previous = mcSetPostScriptEngine(&engine);
        state = engine.OpenState();
        ASSERT_NE(state, nullptr);
    }
    void TearDown() override {
        // The state came from this engine, so it is released while the engine is still installed.
        state.reset();
        mcSetPostScriptEngine(previous);
    }
    // A definition with the script section and one "<!>" line after every feed move.
    Lines RunWithScript(const std::string& script, const std::string& scriptLine) {
        // The script line lands between double quotes in the definition, so the tests write their
        // Lua strings there with single quotes; text in the SCRIPT section may use either kind.
        std::unique_ptr<mcConfigPostProcessor> post =
            Load(Head() + "SCRIPT\n" + script +
                     "function main()\n  return true\nend\nENDSCRIPT\nbegin HEADER\n\"(head)\"\nbegin "
                     "FEED_MOVE\n\"G1 X[X]\"\n\"<!>" +
                     scriptLine + "\"\n",
                 state.get());
        EXPECT_FALSE(post->LoadFailed()) << Messages();
        mcMoveListSource source = MakeSource();
        // One feed move means the FEED_MOVE block, and with it the script line, runs once.
        source.AddFeed(1, 0, 0);
        return Run(*post, {&source});
    }
    bool ShowedBox(const QString& text) const {
        for (const utRecordingHooks::Box& box : hooks.boxes)
            if (box.text.contains(text))
                return true;
        return false;
    }

    // Declared before the state, so the engine is destroyed after it even if TearDown has not
    // released it.
    mcLuaPostScriptEngine engine;
    mcPostScriptEngine* previous = nullptr;
    std::unique_ptr<mcPostScriptState> state;
};

// Asks for the variable in lower case though the definition writes X. Joining it to text gives its
// formatted value, 1.000.
const std::string kWriteX = "function WriteX()\n"
                            "  local post = PostProcessor()\n"
                            "  local x = post:GetNumericVariable(\"x\")\n"
                            "  post:OutputLine(\"(X is \" .. x .. \")\", true)\n"
                            "  return true\n"
                            "end\n";

TEST_F(PostVariablesForScripts, ScriptReadsAVariableAndWritesItsLineInPlace) {
    EXPECT_EQ(RunWithScript(kWriteX, "WriteX()"), (Lines{"(head)", "G1 X1.000", "(X is 1.000)"}))
        << Messages();
}

// The long name is no label under the default formats: a message, and nil.
TEST_F(PostVariablesForScripts, UnknownNameGivesItsMessageAndNil) {
    // The Lua assert would fail the script, and so the run, if anything but nil came back; a
    // successful run is thus the proof of nil, and shows that the message alone does not stop the
    // output.
    const Lines lines = RunWithScript("", "assert(PostProcessor():GetNumericVariable('X_POSITION') == nil)");
    EXPECT_TRUE(runOk) << Messages();
    EXPECT_EQ(lines, (Lines{"(head)", "G1 X1.000"}));
    EXPECT_TRUE(ShowedBox(QStringLiteral("Unknown variable requested from script:\nX_POSITION")))
        << Messages();
}

// S exists but is numeric, so asking for it as a string gets its own message, distinct from that
// of an unknown name.
TEST_F(PostVariablesForScripts, VariableOfTheOtherKindGivesItsMessageAndNil) {
    RunWithScript("", "assert(PostProcessor():GetStringVariable('S') == nil)");
    EXPECT_TRUE(runOk) << Messages();
    EXPECT_TRUE(
        ShowedBox(QStringLiteral("Master numeric variable requested as string variable from script:\nS")));
}

// No fixed buffer: a joined text of more than 4096 bytes is whole.
TEST_F(PostVariablesForScripts, LongConcatenationIsWhole) {
    // The length is 2000 + 5 + 4200 = 6205, the 5 being the characters of 1.000.
    EXPECT_EQ(RunWithScript(
                  "",
                  "local post = PostProcessor(); local x = post:GetNumericVariable('X'); "
                  "post:OutputLine(tostring(#(string.rep('a', 2000) .. x .. string.rep('b', 4200))), true)"),
              (Lines{"(head)", "G1 X1.000", "6205"}))
        << Messages();
}

// A line that cannot be written is an error of the script, which fails the output.
TEST_F(PostVariablesForScripts, OutputLineOfNilIsAnError) {
    RunWithScript("", "PostProcessor():OutputLine(nil, true)");
    EXPECT_FALSE(runOk);
    EXPECT_TRUE(ShowedBox(QStringLiteral("OutputLine"))) << Messages();
}

TEST_F(PostVariablesForScripts, ValueIsAReadPeekIsNot) {
    // PeekValue and Value join as the plain number 1, while PeekStringValue and tostring give the
    // formatted 1.000.
    EXPECT_EQ(RunWithScript(
                  "",
                  "local x = PostProcessor():GetNumericVariable('X'); "
                  "PostProcessor():OutputLine(x:PeekValue() .. ' ' .. x.Value .. ' ' .. x:PeekStringValue() "
                  ".. ' ' .. tostring(x) .. ' ' .. x:GetNumLines(), true)"),
              (Lines{"(head)", "G1 X1.000", "1 1 1.000 1.000 1"}))
        << Messages();
}

// Commands run straight on a state with no post-processor at work: the object can still be asked
// for, but reports that it does not exist.
TEST(PostVariablesOutsideARun, NothingExistsAndNothingIsWritten) {
    mcLuaPostScriptEngine engine;
    utRecordingHooks hooks;
    std::unique_ptr<mcPostScriptState> state = engine.OpenState();
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->RunCommand("assert(PostProcessor().Exists == false)"));
    EXPECT_TRUE(state->RunCommand("assert(PostProcessor():OutputLine('G0', true) == 0)"));
    EXPECT_TRUE(state->RunCommand("assert(PostProcessor():GetNumericVariable('X') == nil)"));
    // Exactly one box: the refused OutputLine returns 0 silently, and only the variable request
    // shows a message.
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("Unknown variable requested from script:\nX")));
}

} // namespace luaPostProcessorTest
