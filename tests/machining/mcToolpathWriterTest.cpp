// The saver's writer: the post-processor list, the output protocol over the chosen toolpaths,
// tiles, split-file messages and the values scripts read.
#include "OutputTestTiling.h"
#include "PostTestSupport.h"
#include "app/document/job/AppJob.h"

#include "machining/mcPostProcessorList.h"
#include "machining/mcSaverTexts.h"
#include "machining/mcToolpathWriter.h"
#include "support/RecordingSink.h"
#include "util/utDiagnostics.h"
#include "util/utParameterList.h"
#include "util/utProfile.h"
#include "util/utTestFolders.h"

namespace mcToolpathWriterTest {

namespace {

// Builds the text of a small post definition with one block for each event the tests look at. The
// extra text goes between the top-level directives and the first block, so it can carry directives
// such as TAPE_SPLITTING or a whole SCRIPT section. It must end with a newline, or it would run
// into the "begin HEADER" line.
std::string Definition(const std::string& name, const std::string& extra = std::string(),
                       const std::string& units = "MM") {
    return "POST_NAME = \"" + name + "\"\nFILE_EXTENSION = \"txt\"\nUNITS = " + units +
           "\nLINE_ENDING = \"[10]\"\n" + extra +
           "begin HEADER\n\"([TOOLPATH_NAME])\"\nbegin TOOLCHANGE\n\"T[T]\"\nbegin "
           "NEW_SEGMENT\n\"([TOOLPATH_NAME])\"\n"
           "begin FEED_MOVE\n\"G1 X[X]\"\nbegin FOOTER\n\"M30\"\n";
}

// Gives each test an empty PostP folder below its own directory. Message boxes raised by the code
// under test are read back from hooks.boxes, so a count of zero there means that nothing was
// shown.
class mcToolpathWriterTest : public PostTest {
protected:
    void SetUp() override {
        PostTest::SetUp();
        // The list takes its remembered selection from the settings, so a name or index saved by
        // one test would otherwise decide the selection in the next.
        utClearSettings();
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("PostP")));
        postFolder = Path(QStringLiteral("PostP"));
    }

    QString WritePost(const QString& fileName, const std::string& text) {
        return WriteFile(QStringLiteral("PostP/") + fileName, text);
    }

    // Every call writes the same post.pp, so a second call replaces the text behind an mcPostPInfo
    // returned earlier. Finish all runs with one definition before asking for the next. The name
    // is fixed to "Test" whatever POST_NAME says.
    mcPostPInfo PostFor(const std::string& text) {
        const QString path = WritePost(QStringLiteral("post.pp"), text);
        mcPostPInfo post;
        post.name = QStringLiteral("Test");
        post.definitionPath = path;
        return post;
    }

    QString postFolder;
};

} // namespace

// Five files leave two entries: c.pp repeats the name of a.pp, d.pp has no UNITS directive, and
// e.txt lacks the .pp extension and is passed over without a message.
TEST_F(mcToolpathWriterTest, ListIsSortedByNameAndSkipsBrokenAndDuplicateDefinitions) {
    const QString zeta = WritePost(QStringLiteral("a.pp"), Definition("Zeta"));
    WritePost(QStringLiteral("b.pp"), Definition("alpha", "TAPE_SPLITTING = 1000 100 %s_%d.txt 1 NO\n"));
    const QString duplicate = WritePost(QStringLiteral("c.pp"), Definition("ZETA"));
    WritePost(QStringLiteral("d.pp"), "POST_NAME = \"broken\"\n");
    WritePost(QStringLiteral("e.txt"), Definition("Not a definition"));
    mcPostProcessorList list;
    ASSERT_TRUE(list.LoadPostProcessorList({}, postFolder, &utDefaultDiagnosticSink()));
    ASSERT_EQ(list.GetCount(), 2);
    // 'Z' has code 90 and 'a' has 97, so "Zeta" precedes "alpha". Duplicates are found
    // differently: "Zeta" and "ZETA" count as one name there.
    EXPECT_EQ(list.GetEntries()[0].name, QStringLiteral("Zeta")) << "names compare by character code";
    EXPECT_EQ(list.GetEntries()[1].name, QStringLiteral("alpha"));
    const mcPostPInfo& entry = list.GetEntries()[0];
    EXPECT_EQ(entry.extension, QStringLiteral("txt"));
    // The base name of a.pp on disk, not the POST_NAME inside it.
    EXPECT_EQ(entry.fileName, QStringLiteral("a"));
    EXPECT_EQ(entry.definitionPath, zeta);
    EXPECT_TRUE(entry.toolChange);
    EXPECT_FALSE(entry.arcs || entry.printDirect || entry.directOutput || entry.runProgram ||
                 entry.tapeSplitting);
    EXPECT_TRUE(list.GetEntries()[1].tapeSplitting);
    // The broken definition reported its own fault; the duplicate is named with both files.
    ASSERT_EQ(hooks.boxes.size(), 2u) << Messages();
    // The definition read first keeps the name. The message takes the rejected spelling, then the
    // path kept, then the path refused.
    EXPECT_EQ(hooks.boxes[0].text,
              mcSaverText(kTextDuplicatePostName).arg(QStringLiteral("ZETA"), zeta, duplicate));
    EXPECT_TRUE(hooks.boxes[1].text.contains(QStringLiteral("No UNITS = directive")));
    // Loaded once per process.
    WritePost(QStringLiteral("f.pp"), Definition("Later"));
    // A second load on the same list object answers true without reading the folder again, so f.pp
    // stays out. A new list object does read the folder, as the tests below rely on.
    EXPECT_TRUE(list.LoadPostProcessorList({}, postFolder, &utDefaultDiagnosticSink()));
    EXPECT_EQ(list.GetCount(), 2);
}

// A form shows each definition's units from the list, without reading the file again.
TEST_F(mcToolpathWriterTest, ListTellsEachDefinitionsUnits) {
    WritePost(QStringLiteral("metric.pp"), Definition("Metric", std::string(), "MM"));
    WritePost(QStringLiteral("imperial.pp"), Definition("Imperial", std::string(), "INCHES"));
    mcPostProcessorList list;
    ASSERT_TRUE(list.LoadPostProcessorList({}, postFolder, &utDefaultDiagnosticSink()));
    ASSERT_EQ(list.GetCount(), 2) << Messages();
    // Imperial was written second but sorts first, so index 0 is the inch definition.
    EXPECT_EQ(list.GetEntries()[0].name, QStringLiteral("Imperial"));
    EXPECT_FALSE(list.GetEntries()[0].outputInMM);
    EXPECT_EQ(list.GetEntries()[1].name, QStringLiteral("Metric"));
    EXPECT_TRUE(list.GetEntries()[1].outputInMM);
}

// Until a post is chosen, the selection follows the job: a post writing in the job's units.
TEST_F(mcToolpathWriterTest, DefaultPostWritesInTheJobsUnitsUntilOneIsChosen) {
    WritePost(QStringLiteral("metric.pp"), Definition("Metric", std::string(), "MM"));
    WritePost(QStringLiteral("imperial.pp"), Definition("Imperial", std::string(), "INCHES"));
    mcPostProcessorList list;
    ASSERT_TRUE(list.LoadPostProcessorList({}, postFolder, &utDefaultDiagnosticSink()));
    ASSERT_EQ(list.GetCount(), 2) << Messages();
    // The argument is true for a millimetre job. Nothing has been chosen yet, so each call may
    // move the selection, as the next call with false shows.
    list.SelectDefaultForJob(true);
    ASSERT_NE(list.GetSelectedPost(), nullptr);
    EXPECT_EQ(list.GetSelectedPost()->name, QStringLiteral("Metric"));
    list.SelectDefaultForJob(false);
    EXPECT_EQ(list.GetSelectedPost()->name, QStringLiteral("Imperial"));
    // A choice is kept whatever the job.
    list.SetSelectedIndex(1);
    // Index 1 is Metric in the sorted list. The job is in inches here, so only the explicit choice
    // can explain why Metric stays selected.
    list.SelectDefaultForJob(false);
    EXPECT_EQ(list.GetSelectedPost()->name, QStringLiteral("Metric"));
    // ... also in the next session, which reads it from the settings.
    list.SaveSelection();
    mcPostProcessorList next;
    ASSERT_TRUE(next.LoadPostProcessorList({}, postFolder, &utDefaultDiagnosticSink()));
    // The same inch job would pick Imperial on a list with no remembered choice, so this call must
    // leave the loaded selection alone.
    next.SelectDefaultForJob(false);
    EXPECT_EQ(next.GetSelectedPost()->name, QStringLiteral("Metric"));
}

// An empty folder makes the load fail with a single message naming the folder. The selected post
// is then null, so callers have to test it before use.
TEST_F(mcToolpathWriterTest, EmptyFolderIsReported) {
    mcPostProcessorList list;
    EXPECT_FALSE(list.LoadPostProcessorList({}, postFolder, &utDefaultDiagnosticSink()));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text, mcSaverText(kTextNoPostProcessors).arg(postFolder));
    EXPECT_EQ(list.GetSelectedPost(), nullptr);
}

// Loading may run off the main thread as long as it is given its own sink: the fault is reported
// on the calling thread and no message box appears.
TEST_F(mcToolpathWriterTest, ListFaultsGoToTheGivenSinkFromAWorkerThread) {
    RecordingSink sink;
    std::thread::id worker;
    // Starts as true so that the false expected below can only come from the load itself.
    bool loaded = true;
    std::thread run([&] {
        worker = std::this_thread::get_id();
        mcPostProcessorList list;
        loaded = list.LoadPostProcessorList({}, postFolder, &sink);
    });
    // The join must come before the checks, because the sink and the captured variables are
    // written by the worker without a lock.
    run.join();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(sink.Ids(), QStringList{QStringLiteral("TextNoPostProcessors")});
    ASSERT_EQ(sink.reports.size(), 1u);
    // The report carries the bare argument beside the finished text, so a sink can word the
    // message itself.
    EXPECT_EQ(sink.reports[0].arguments, QStringList{postFolder});
    EXPECT_EQ(sink.reports[0].text, mcSaverText(kTextNoPostProcessors).arg(postFolder));
    EXPECT_EQ(sink.threads[0], worker);
    EXPECT_TRUE(hooks.boxes.empty()) << Messages();
}

// Each block below creates a new list, because the remembered name and index are read when a list
// loads. The settings carry over from block to block, so their order matters.
TEST_F(mcToolpathWriterTest, FilterAndRememberedSelection) {
    for (const char* name : {"One", "Two", "Three"})
        WritePost(QString::fromLatin1(name) + QStringLiteral(".pp"), Definition(name));
    const QString section = QString::fromLatin1(kToolpathsSection);
    utWriteProfileInt(section, QStringLiteral("DefaultPP_Index"), 7);
    {
        mcPostProcessorList list;
        ASSERT_TRUE(list.LoadPostProcessorList({}, postFolder, &utDefaultDiagnosticSink()));
        // The stored index is 7 but only indices 0 to 2 exist.
        EXPECT_EQ(list.GetSelectedIndex(), 0) << "an index beyond the list selects the first entry";
        // Sorted by name the entries are One, Three, Two, so index 2 stands for "Two".
        list.SetSelectedIndex(2);
        list.SaveSelection();
    }
    {
        mcPostProcessorList list;
        ASSERT_TRUE(list.LoadPostProcessorList({}, postFolder, &utDefaultDiagnosticSink()));
        EXPECT_EQ(list.GetSelectedPost()->name, QStringLiteral("Two"));
    }
    // Only the name is changed; the saved index still points to "Two". The two now disagree, which
    // shows which of them is followed.
    utWriteProfileString(section, QStringLiteral("DefaultPP_Name"), QStringLiteral("three"));
    {
        mcPostProcessorList list;
        ASSERT_TRUE(list.LoadPostProcessorList({}, postFolder, &utDefaultDiagnosticSink()));
        EXPECT_EQ(list.GetSelectedPost()->name, QStringLiteral("Three"))
            << "the name wins, without regard to case";
    }
    utWriteProfileString(section, QStringLiteral("DefaultPP_Name"), QStringLiteral("gone"));
    {
        mcPostProcessorList list;
        ASSERT_TRUE(list.LoadPostProcessorList({}, postFolder, &utDefaultDiagnosticSink()));
        // "gone" matches no entry, so the lookup falls back to the saved index 2.
        EXPECT_EQ(list.GetSelectedPost()->name, QStringLiteral("Two")) << "an unknown name keeps the index";
    }
    mcPostProcessorList filtered;
    // The filter sees each loaded definition and keeps those for which it answers true: "Two" and
    // "Three" pass, "One" does not.
    ASSERT_TRUE(filtered.LoadPostProcessorList(
        [](const mcConfigPostProcessor& post) { return post.GetPostName().startsWith(QLatin1Char('T')); },
        postFolder, &utDefaultDiagnosticSink()));
    EXPECT_EQ(filtered.GetCount(), 2);
}

TEST_F(mcToolpathWriterTest, DefaultFileNameHasNoFolderOrWildcardCharacters) {
    EXPECT_EQ(mcToolpathWriter::MakeDefaultFileName(QStringLiteral("a:b/c")), QStringLiteral("a_b_c"));
    // Eleven characters are replaced one for one, so the length stays the same. The apostrophe and
    // the caret are among them, while the space is kept.
    EXPECT_EQ(mcToolpathWriter::MakeDefaultFileName(QStringLiteral(":\"\\/'<>?*|^ ok")),
              QStringLiteral("___________ ok"));
}

TEST_F(mcToolpathWriterTest, VisibleToolpathsAreWrittenInOrderWithTheirScriptValues) {
    mcMoveListSource first = MakeSource(QStringLiteral("First"), 1);
    first.AddFeed(1, 0, 0);
    mcMoveListSource hidden = MakeSource(QStringLiteral("Hidden"), 3);
    hidden.SetVisible(false);
    hidden.AddFeed(9, 0, 0);
    mcMoveListSource second = MakeSource(QStringLiteral("Second"), 1);
    second.AddFeed(2, 0, 0);
    mcMoveListSource third = MakeSource(QStringLiteral("Third"), 2);
    third.AddFeed(3, 0, 0);
    utParameterList formParameters;
    formParameters.SetString(QStringLiteral("Notes"), QStringLiteral("from the form"));
    formParameters.SetString(QStringLiteral("_hidden"), QStringLiteral("kept"));
    utParameterList postParameters;
    // The current index 2 counts the hidden toolpath, so it means "Second". The writer fills
    // postParameters by reference, which is why the values can be read after the run.
    mcToolpathWriter writer({{&first, &hidden, &second, &third}, 2}, postParameters, &formParameters, nullptr,
                            QStringLiteral("/jobs/Sign board.gvx"), GetAppMaterialBlock());
    const mcPostPInfo post = PostFor(Definition("Test"));
    const QString target = Path(QStringLiteral("all.txt"));
    mcToolpathOutputInfo record;
    ASSERT_TRUE(writer.RunPostProcessor(target, post, true, record)) << Messages();
    // "Second" uses the same tool as "First", so it gets only the NEW_SEGMENT line. "Third"
    // changes to tool 2 and gets the TOOLCHANGE line before its segment line. The header serves
    // the first toolpath and the footer is written once.
    EXPECT_EQ(ReadLines(target),
              (Lines{"(First)", "G1 X1.000", "(Second)", "G1 X2.000", "T2", "(Third)", "G1 X3.000", "M30"}));
    utParameterList& parameters = postParameters;
    auto text = [&](const char* name) {
        return parameters.GetString(QString::fromLatin1(name), QString(), false);
    };
    // Tool 1 serves two toolpaths but is listed once, and tool 3 of the hidden toolpath is absent.
    // Every line, the last included, ends with CR LF.
    EXPECT_EQ(text("ppToolsUsed"), QStringLiteral("1 = End Mill (6 mm)\r\n2 = End Mill (6 mm)\r\n"));
    EXPECT_EQ(text("ppToolpathsOutput"), QStringLiteral("First\r\nSecond\r\nThird\r\n"));
    EXPECT_EQ(text("ppPostProcessor"), QStringLiteral("Test"));
    // The job's file name without its folder and extension; FilePath keeps the full path.
    EXPECT_EQ(text("FileName"), QStringLiteral("Sign board"));
    EXPECT_EQ(text("FilePath"), QStringLiteral("/jobs/Sign board.gvx"));
    EXPECT_EQ(text("Notes"), QStringLiteral("from the form"));
    EXPECT_EQ(text("_hidden"), QStringLiteral("kept"));
    // Numbering starts at 1 and counts only the toolpaths written, so "Third" is 3 although it is
    // the fourth source.
    EXPECT_EQ(text("ppToolpathName_3"), QStringLiteral("Third"));
    EXPECT_EQ(parameters.GetInt(QStringLiteral("ppNumToolpathsOutput"), 0, false), 3);
    EXPECT_EQ(parameters.GetInt(QStringLiteral("ppToolpathToolNo_3"), 0, false), 2);
    EXPECT_EQ(text("ppFirstFileOutput"), QStringLiteral("all.txt"));
    EXPECT_EQ(text("ppOutputDirectory"), dir.path());
    EXPECT_EQ(text("ppOutputUnits"), QStringLiteral("MM"));
    EXPECT_DOUBLE_EQ(parameters.GetDouble(QStringLiteral("ppSafeZ"), 0, false), 6.0);
    EXPECT_DOUBLE_EQ(parameters.GetDouble(QStringLiteral("ppMaterialLengthX"), 0, false), 120.0);

    // Without visibleOnly only the current toolpath is written.
    const QString current = Path(QStringLiteral("current.txt"));
    ASSERT_TRUE(writer.RunPostProcessor(current, post, false, record)) << Messages();
    EXPECT_EQ(ReadLines(current), (Lines{"(Second)", "G1 X2.000", "M30"}));
    // The same writer ran before with two tools. The list is built anew for each run, so tool 2
    // has gone.
    EXPECT_EQ(text("ppToolsUsed"), QStringLiteral("1 = End Mill (6 mm)\r\n"));
}

// Tells two kinds of failure apart: a run with nothing to write answers false silently, while a
// definition that cannot be loaded also shows messages.
TEST_F(mcToolpathWriterTest, NothingToWriteOrAFailedDefinitionAnswersFalse) {
    mcMoveListSource source = MakeSource();
    source.AddFeed(1, 0, 0);
    mcToolpathOutputInfo record;
    const mcPostPInfo post = PostFor(Definition("Test"));
    EXPECT_FALSE(WriterShowingBoxes({{}, -1}, nullptr, nullptr, QString(), GetAppMaterialBlock())
                     .RunPostProcessor(Path(QStringLiteral("x.txt")), post, true, record));
    EXPECT_FALSE(WriterShowingBoxes({{&source}, 0}, nullptr, nullptr, QString(), GetAppMaterialBlock())
                     .RunPostProcessor(QString(), post, true, record));
    EXPECT_FALSE(WriterShowingBoxes({{&source}, -1}, nullptr, nullptr, QString(), GetAppMaterialBlock())
                     .RunPostProcessor(Path(QStringLiteral("x.txt")), post, false, record))
        << "no current toolpath";
    // A toolpath without a tool is refused like a missing one, even though it has a move.
    mcMoveListSource noTool(QStringLiteral("No tool"), std::nullopt, TestPosition());
    noTool.AddFeed(1, 0, 0);
    EXPECT_FALSE(WriterShowingBoxes({{&noTool}, 0}, nullptr, nullptr, QString(), GetAppMaterialBlock())
                     .RunPostProcessor(Path(QStringLiteral("x.txt")), post, false, record));
    EXPECT_TRUE(hooks.boxes.empty()) << Messages();
    // This overwrites post.pp, so the earlier post must not be used from here on.
    const mcPostPInfo broken = PostFor("POST_NAME = \"x\"\n");
    EXPECT_FALSE(WriterShowingBoxes({{&source}, 0}, nullptr, nullptr, QString(), GetAppMaterialBlock())
                     .SaveToFile(Path(QStringLiteral("x.txt")), broken, false, record));
    // One box each from the definition's loader, the writer's initialisation and SaveToFile, in
    // that order, so the cause comes before its consequences.
    ASSERT_EQ(hooks.boxes.size(), 3u) << Messages();
    EXPECT_EQ(hooks.boxes[1].text, QStringLiteral("ERROR: failed to initialise post processor"));
    EXPECT_EQ(hooks.boxes[2].text, mcSaverText(kTextWriteError).arg(Path(QStringLiteral("x.txt"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("x.txt"))));
}

TEST_F(mcToolpathWriterTest, FailuresGoToTheGivenSink) {
    struct Sink : utDiagnosticSink {
        // Keeps a copy of each report, because the reference is only known to be valid during the
        // call.
        void Report(const utDiagnostic& d) override { reports.push_back(d); }
        std::vector<utDiagnostic> reports;
    } sink;
    mcMoveListSource source = MakeSource();
    source.AddFeed(1, 0, 0);
    mcToolpathOutputInfo record;
    utParameterList postParameters;
    mcToolpathWriter writer({{&source}, 0}, postParameters, nullptr, nullptr, QString(),
                            GetAppMaterialBlock());
    // Has to be set before SaveToFile, since the definition is loaded during that call and its
    // faults are expected in this sink.
    writer.SetDiagnostics(&sink);
    EXPECT_FALSE(
        writer.SaveToFile(Path(QStringLiteral("x.txt")), PostFor("POST_NAME = \"x\"\n"), false, record));
    ASSERT_EQ(sink.reports.size(), 3u);
    // The definition's loader reports through the writer's sink too.
    EXPECT_STREQ(sink.reports[0].messageId, "ParseErrorFormat");
    EXPECT_STREQ(sink.reports[1].messageId, "PostProcessorInitError");
    EXPECT_EQ(sink.reports[1].text, QStringLiteral("ERROR: failed to initialise post processor"));
    EXPECT_STREQ(sink.reports[2].messageId, "TextWriteError");
    EXPECT_EQ(sink.reports[2].arguments, QStringList{Path(QStringLiteral("x.txt"))});
    EXPECT_EQ(sink.reports[2].text, mcSaverText(kTextWriteError).arg(Path(QStringLiteral("x.txt"))));
    EXPECT_EQ(sink.reports[2].style, unsigned(MB_OK | MB_ICONSTOP));
    EXPECT_TRUE(hooks.boxes.empty()) << Messages();

    // The same texts as the boxes shown without a sink.
    mcToolpathOutputInfo shownRecord;
    EXPECT_FALSE(
        WriterShowingBoxes({{&source}, 0}, nullptr, nullptr, QString(), GetAppMaterialBlock())
            .SaveToFile(Path(QStringLiteral("x.txt")), PostFor("POST_NAME = \"x\"\n"), false, shownRecord));
    // Equal sizes are asserted first so that the loop below cannot index past the end of the
    // boxes.
    ASSERT_EQ(hooks.boxes.size(), sink.reports.size()) << Messages();
    for (size_t i = 0; i < sink.reports.size(); ++i) {
        EXPECT_EQ(hooks.boxes[i].text, sink.reports[i].text);
        EXPECT_EQ(hooks.boxes[i].style, sink.reports[i].style);
    }
}

// Every tile goes through the full toolpath list and keeps the moves that fall inside it, so
// "Second" with moves at 25 and 7 ends up in two files.
TEST_F(mcToolpathWriterTest, TiledJobWritesOneFilePerTileWithMoves) {
    mcMoveListSource first = MakeSource(QStringLiteral("First"), 1);
    first.AddFeed(5, 0, 0);
    first.AddFeed(6, 0, 0);
    mcMoveListSource second = MakeSource(QStringLiteral("Second"), 2);
    second.AddFeed(25, 0, 0);
    second.AddFeed(7, 0, 0);
    XRangeTiling tiling(3, 10.0); // 0-10, 10-20 (empty), 20-30
    utParameterList postParameters;
    mcToolpathWriter writer({{&first, &second}, 0}, postParameters, nullptr, &tiling, QString(),
                            GetAppMaterialBlock());
    writer.SetDiagnostics(&utDefaultDiagnosticSink());
    const mcPostPInfo post = PostFor(Definition("Test"));
    mcToolpathOutputInfo record;
    ASSERT_TRUE(writer.RunPostProcessor(Path(QStringLiteral("sign.txt")), post, true, record)) << Messages();
    EXPECT_EQ(ReadLines(Path(QStringLiteral("T1_sign.txt"))),
              (Lines{"(First)", "G1 X5.000", "G1 X6.000", "T2", "(Second)", "G1 X7.000", "M30"}));
    // The empty tile gets no file, yet the next one is still T3: file numbers follow the tile, not
    // the count of files written.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("T2_sign.txt"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("sign.txt"))));
    // The tile's first toolpath is the second one: its own tool and name head the file.
    EXPECT_EQ(ReadLines(Path(QStringLiteral("T3_sign.txt"))), (Lines{"(Second)", "G1 X25.000", "M30"}));
    // Tiling switched off: one file.
    tiling.SetOn(false);
    ASSERT_TRUE(writer.RunPostProcessor(Path(QStringLiteral("flat.txt")), post, true, record)) << Messages();
    // The eight lines are the header, two moves, the tool change, the segment line, two moves and
    // the footer.
    EXPECT_EQ(ReadLines(Path(QStringLiteral("flat.txt"))).size(), 8u);
}

TEST_F(mcToolpathWriterTest, SplitOutputsAreAnnounced) {
    mcMoveListSource source = MakeSource();
    // 1500 moves under a TAPE_SPLITTING of 1000 give two files.
    for (int k = 1; k <= 1500; ++k)
        source.AddFeed(k, 0, 0);
    utParameterList postParameters;
    mcToolpathWriter writer({{&source}, 0}, postParameters, nullptr, nullptr, QString(),
                            GetAppMaterialBlock());
    writer.SetDiagnostics(&utDefaultDiagnosticSink());
    mcToolpathOutputInfo record;
    const mcPostPInfo split = PostFor(Definition("Split", "TAPE_SPLITTING = 1000 100 %s_%d.txt 1 NO\n"));
    ASSERT_TRUE(writer.RunPostProcessor(Path(QStringLiteral("long.txt")), split, false, record))
        << Messages();
    ASSERT_EQ(hooks.boxes.size(), 1u);
    // With NO at the end of the directive the first file keeps the chosen name and only the second
    // is numbered, long_2.txt.
    EXPECT_EQ(hooks.boxes[0].text,
              mcSaverText(kTextSplitIntoFiles)
                  .arg(QStringLiteral("2"), QStringLiteral("long.txt"), QStringLiteral("long_2.txt")));
    hooks.boxes.clear();
    mcMoveListSource shortSource = MakeSource();
    shortSource.AddFeed(1, 0, 0);
    // YES in place of NO numbers the first file too. Even an output that fits one file then
    // differs from the chosen name, so the user is told about short_1.txt.
    const mcPostPInfo indexed = PostFor(Definition("Indexed", "TAPE_SPLITTING = 1000 100 %s_%d.txt 1 YES\n"));
    ASSERT_TRUE(WriterShowingBoxes({{&shortSource}, 0}, nullptr, nullptr, QString(), GetAppMaterialBlock())
                    .RunPostProcessor(Path(QStringLiteral("short.txt")), indexed, false, record));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text, mcSaverText(kTextSingleFile).arg(QStringLiteral("short_1.txt")));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("short_1.txt"))));
}

TEST_F(mcToolpathWriterTest, ScriptsWithoutAScriptEngineAreRefused) {
    // The refusals below depend on no script engine being registered in this test program.
    ASSERT_EQ(mcGetPostScriptEngine(), nullptr);
    mcMoveListSource source = MakeSource();
    source.AddFeed(1, 0, 0);
    mcToolpathOutputInfo record;
    // Script code can enter a definition in three ways: a SCRIPT section, a RUN_SCRIPT_AFTER
    // directive, or a block line starting with <!>. The last is written out by hand because
    // Definition has a fixed FEED_MOVE block.
    for (const std::string& text :
         {Definition("Script", "SCRIPT\nfunction main() return true end\nENDSCRIPT\n"),
          Definition("After", "RUN_SCRIPT_AFTER = \"After.lua\"\n"),
          std::string("POST_NAME = \"Line\"\nFILE_EXTENSION = \"txt\"\nUNITS = MM\nbegin FEED_MOVE\n\"<!>x = "
                      "1\"\n")}) {
        hooks.boxes.clear();
        const mcPostPInfo post = PostFor(text);
        EXPECT_FALSE(WriterShowingBoxes({{&source}, 0}, nullptr, nullptr, QString(), GetAppMaterialBlock())
                         .RunPostProcessor(Path(QStringLiteral("s.txt")), post, false, record));
        ASSERT_EQ(hooks.boxes.size(), 1u) << Messages();
        EXPECT_EQ(hooks.boxes[0].text,
                  QString::fromUtf8(kScriptingNotAvailableText).arg(post.definitionPath));
        // The refusal comes before the output file is created, so no partial file is left behind.
        EXPECT_FALSE(QFile::exists(Path(QStringLiteral("s.txt"))));
    }
}

} // namespace mcToolpathWriterTest
