// Script sections, "<!>" lines and the script run after the output, through the Lua engine.
#include "PostTestSupport.h"

#include "machining/lua/mcLuaPostScriptEngine.h"
#include "machining/mcToolpathWriter.h"

namespace {

class mcPostScriptTest : public PostTest {
protected:
    void SetUp() override {
        PostTest::SetUp();
        previous = mcSetPostScriptEngine(&engine);
    }
    void TearDown() override { mcSetPostScriptEngine(previous); }

    std::string InDir(const char* name) const { return Path(QString::fromLatin1(name)).toStdString(); }

    mcLuaPostScriptEngine engine;
    mcPostScriptEngine* previous = nullptr;
};

} // namespace

TEST_F(mcPostScriptTest, ScriptSectionRunsWhenTheDefinitionIsLoaded) {
    std::unique_ptr<mcPostScriptState> state = engine.OpenState();
    ASSERT_NE(state, nullptr);
    std::unique_ptr<mcConfigPostProcessor> post = Load(
        Head() + "SCRIPT\n-- comment lines belong to the script\nfunction main()\n  local f = io.open(\"" +
            InDir("loaded.txt") +
            "\", \"w\")\n  f:write(\"loaded\")\n  f:close()\n  return true\nend\nENDSCRIPT\n" +
            "begin FEED_MOVE\n\"G1\"\n",
        state.get());
    EXPECT_FALSE(post->LoadFailed()) << Messages();
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("loaded.txt"))), "loaded");
}

TEST_F(mcPostScriptTest, FailingScriptSectionFailsTheLoadAndNamesItsLine) {
    std::unique_ptr<mcPostScriptState> state = engine.OpenState();
    std::unique_ptr<mcConfigPostProcessor> post =
        Load(Head() + "SCRIPT\nfunction main()\n  error(\"broken on purpose\")\nend\nENDSCRIPT\nbegin "
                      "FEED_MOVE\n\"G1\"\n",
             state.get());
    EXPECT_TRUE(post->LoadFailed());
    ASSERT_FALSE(hooks.boxes.empty());
    EXPECT_TRUE(hooks.boxes.back().text.contains(QStringLiteral("broken on purpose"))) << Messages();
    EXPECT_TRUE(hooks.boxes.back().text.contains(QStringLiteral("7"))) << "the definition's own line number";
}

TEST_F(mcPostScriptTest, ScriptLinesRunInsteadOfBeingWritten) {
    std::unique_ptr<mcPostScriptState> state = engine.OpenState();
    std::unique_ptr<mcConfigPostProcessor> post =
        Load(Head() + "begin HEADER\n\"(head)\"\n\"<!>m = io.open('" + InDir("header.txt") +
                 "', 'w') m:write('from the header') m:close()\"\nbegin FEED_MOVE\n\"G1 X[X]\"\n",
             state.get());
    ASSERT_FALSE(post->LoadFailed()) << Messages();
    ASSERT_TRUE(post->NeedsScripts());
    mcMoveListSource source = MakeSource();
    source.AddFeed(1, 0, 0);
    EXPECT_EQ(Run(*post, {&source}), (Lines{"(head)", "G1 X1.000"}));
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("header.txt"))), "from the header");
}

TEST_F(mcPostScriptTest, ScriptLineWithoutAScriptStateFailsTheSection) {
    std::unique_ptr<mcConfigPostProcessor> post =
        Load(Head() + "begin HEADER\n\"<!>x = 1\"\nbegin FEED_MOVE\n\"G1\"\n");
    ASSERT_FALSE(post->LoadFailed());
    mcMoveListSource source = MakeSource();
    source.AddFeed(1, 0, 0);
    EXPECT_FALSE(RunOnly(*post, {&source}, QStringLiteral("out.txt")));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("HEADER section"))) << Messages();
    post.reset();
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("out.txt"))));
}

TEST_F(mcPostScriptTest, SaverRunsTheSectionTheLinesAndTheScriptAfter) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("PostP")));
    WriteFile(QStringLiteral("PostP/After.lua"),
              "function main(folder)\n  local f = io.open(folder .. \"/after.txt\", "
              "\"w\")\n  f:write(\"after\")\n  f:close()\n  return true\nend\n");
    mcPostPInfo post;
    post.name = QStringLiteral("Scripted");
    post.definitionPath = WriteFile(
        QStringLiteral("PostP/Scripted.pp"),
        Head() +
            "RUN_SCRIPT_AFTER = \"After.lua\"\nSCRIPT\nfunction main()\n  loaded = \"yes\"\n  return "
            "true\nend\n"
            "ENDSCRIPT\nbegin HEADER\n\"<!>h = io.open('" +
            InDir("seen.txt") + "', 'w') h:write(loaded) h:close()\"\nbegin FEED_MOVE\n\"G1 X[X]\"\n");
    mcMoveListSource source = MakeSource();
    source.AddFeed(1, 0, 0);
    mcToolpathOutputInfo record;
    ASSERT_TRUE(mcToolpathWriter({{&source}, 0}, nullptr, nullptr, QString())
                    .RunPostProcessor(Path(QStringLiteral("out.txt")), post, false, record))
        << Messages();
    EXPECT_EQ(ReadLines(Path(QStringLiteral("out.txt"))), Lines{"G1 X1.000"});
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("seen.txt"))), "yes") << "the line ran in the section's state";
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("PostP/after.txt"))), "after");
}
