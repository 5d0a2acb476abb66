// Faults of the post-processor mended here, each shown by a run that would have gone wrong.
#include "PostTestSupport.h"

#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <clocale>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mcPostFaultsTest {

namespace {

// Runs small move lists through definitions given as text and compares the written lines, or
// checks that a refused or failed run shows one message and leaves an existing target untouched.
// Most tests load a definition, fill an mcMoveListSource and call RunText, Run or RunOnly; the
// messages of those runs gather in hooks.boxes. Two tests change settings of the whole process:
// the file size limit is lowered in a forked child only, and the locale is put back before the
// results are checked.
class mcPostFaultsTest : public PostTest {
protected:
    // A target that exists before the run, to show that failed runs leave it alone.
    QString OldTarget(const QString& name) { return WriteFile(name, "old contents\n"); }
};

// Both sections write all three axes, so a bad value on any of them reaches the output.
const std::string kLines =
    "begin RAPID_MOVE\n\"G0 X[X] Y[Y] Z[Z]\"\nbegin FEED_MOVE\n\"G1 X[X] Y[Y] Z[Z]\"\n";

} // namespace

TEST_F(mcPostFaultsTest, FullCircleIsWrittenAsTwoHalves) {
    mcMoveListSource source = MakeSource();
    // Puts the tool at the start of the circle. Both arcs end at the same X and Y, 5 to the right
    // of their centre at 15, 0, which is what makes them full turns.
    source.AddFeed(20, 0, -1);
    source.AddArc(20, 0, -1, 15, 0, true);  // full circle
    source.AddArc(20, 0, -3, 15, 0, false); // full helical turn
    EXPECT_EQ(
        RunText(
            Head() +
                "VAR ARC_CENTRE_I_INC_POSITION = [I|A|I|1.3]\nVAR ARC_CENTRE_J_INC_POSITION = [J|A|J|1.3]\n" +
                kLines + "begin CW_ARC_MOVE\n\"G2 X[X] Y[Y] Z[Z] [I] [J] A[Angle]\"\n" +
                "begin CCW_ARC_MOVE\n\"G3 X[X] Y[Y] Z[Z] [I] [J] A[Angle]\"\n",
            source),
        (Lines{"G1 X20.000 Y0.000 Z-1.000", "G2 X10.000 Y0.000 Z-1.000 I-5.000 J0.000 A180.000",
               "G2 X20.000 Y0.000 Z-1.000 I5.000 J0.000 A180.000",
               "G3 X10.000 Y0.000 Z-2.000 I-5.000 J0.000 A180.000",
               "G3 X20.000 Y0.000 Z-3.000 I5.000 J0.000 A180.000"}));
}

TEST_F(mcPostFaultsTest, PendingModalValueSetTwiceIsStillWritten) {
    // The rapid line has no Z: both rapids leave Z=5 pending, and the feed must write it.
    mcMoveListSource source = MakeSource();
    // Writes Z-1.000, so that the last written value differs from the 5 set next.
    source.AddFeed(0, 0, -1);
    source.AddRapid(10, 0, 5);
    // Sets the value already held. Comparing with the last value set would call Z unchanged here
    // and drop it; the comparison has to be with the last value written, still -1.
    source.AddRapid(20, 0, 5);
    source.AddFeed(30, 0, 5);
    EXPECT_EQ(RunText(Head() + "VAR Z_POSITION = [Z|C| Z|1.3]\nbegin RAPID_MOVE\n\"G0 X[X]\"\n"
                               "begin FEED_MOVE\n\"G1 X[X][Z]\"\n",
                      source),
              (Lines{"G1 X0.000 Z-1.000", "G0 X10.000", "G0 X20.000", "G1 X30.000 Z5.000"}));
}

TEST_F(mcPostFaultsTest, NamesCannotLeaveTheirComment) {
    // The name closes the comment and brings line breaks, so written as it is it would put G0 Z-50
    // on a line of its own.
    mcMoveListSource source("Pocket)\r\nG0 Z-50\n(", TestTool(), TestPosition());
    source.AddFeed(1, 0, 0);
    const std::string sections =
        "begin HEADER\n\"(Toolpath: [TOOLPATH_NAME])\"\nbegin FEED_MOVE\n\"G1 X[X]\"\n";
    // The pairs turn ( into < and ) into >, and each carriage return or line feed becomes a blank,
    // hence two blanks after Pocket. The parentheses of the section line itself are kept.
    EXPECT_EQ(RunText(Head() + "SUBSTITUTE = \"(<)>\"\n" + sections, source),
              (Lines{"(Toolpath: Pocket>  G0 Z-50 <)", "G1 X1.000"}));
    EXPECT_EQ(RunText(Head() + sections, source), (Lines{"(Toolpath: Pocket)  G0 Z-50 ()", "G1 X1.000"}))
        << "without a substitution the name still stays on its line";
}

TEST_F(mcPostFaultsTest, ValuesThatCannotBeWrittenRefuseTheOutput) {
    // Each pair has one bad axis, so the message must name exactly that one.
    for (const auto& [x, z] :
         std::vector<std::pair<double, double>>{{std::nan(""), 0.0},
                                                {1.0, 1e31},
                                                {-1e31, 0.0},
                                                {1.0, -std::numeric_limits<double>::infinity()}}) {
        hooks.boxes.clear();
        const QString target = OldTarget(QStringLiteral("bad.txt"));
        mcMoveListSource source(QStringLiteral("Broken <toolpath>"), TestTool(), TestPosition());
        // A good move comes first, so the bad value turns up when output has already begun.
        source.AddFeed(1, 1, 1);
        source.AddFeed(x, 2, z);
        source.AddFeed(3, 3, 3);
        std::unique_ptr<mcConfigPostProcessor> post = Load(Head() + kLines);
        EXPECT_FALSE(RunOnly(*post, {&source}, QStringLiteral("bad.txt")));
        // Destroyed before the checks, so that a message or file change made on destruction would
        // be noticed as well.
        post.reset();
        ASSERT_EQ(hooks.boxes.size(), 1u) << Messages();
        EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("Broken &lt;toolpath&gt;"))) << Messages();
        // Z is expected when it is not finite or reaches 1e30; otherwise the bad value is X.
        EXPECT_TRUE(hooks.boxes[0].text.contains(std::isfinite(z) && std::fabs(z) < 1e30
                                                     ? QStringLiteral("X_POSITION")
                                                     : QStringLiteral("Z_POSITION")))
            << Messages();
        EXPECT_EQ(ReadBytes(target), "old contents\n");
    }
}

TEST_F(mcPostFaultsTest, FailedWriteLeavesTheTargetAsItWas) {
    const QString target = OldTarget(QStringLiteral("big.txt"));
    std::unique_ptr<mcConfigPostProcessor> post = Load(Head() + kLines);
    mcMoveListSource source = MakeSource();
    // Each line has at least 24 characters, so the output is over 480000 bytes, far beyond the
    // limit of 20000.
    for (int i = 0; i < 20000; ++i)
        source.AddFeed(i, i % 7, -1);
    const QStringList before = Files();
    // In a child process: files may grow to 20000 bytes only, so writing fails part way.
    const pid_t pid = fork();
    if (pid == 0) {
        // By default this signal ends the process. Ignored, it lets the write call return an
        // error, which is the case to be tested.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{20000, 20000};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool ran = RunOnly(*post, {&source}, QStringLiteral("big.txt"));
        // The parent does not see failed checks made in the child, so the result travels as bits
        // of the exit code; 3 means both went wrong.
        int code = 0;
        if (ran)
            code |= 1;
        if (hooks.boxes.size() != 1 ||
            !hooks.boxes[0].text.startsWith(QStringLiteral("ERROR: Failed to write the output file")))
            code |= 2;
        // Leaves without running destructors or exit handlers, which would otherwise clean up the
        // child's copies of objects the parent still uses.
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // False when a signal ended the child, in which case there is no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the run succeeded, 2: no message with the cause";
    EXPECT_EQ(ReadBytes(target), "old contents\n");
    EXPECT_EQ(Files(), before) << "no temporary file is left behind";
    // Without the limit the same run replaces the target, again leaving no other file.
    ASSERT_TRUE(RunOnly(*post, {&source}, QStringLiteral("big.txt"))) << Messages();
    EXPECT_EQ(ReadLines(target).size(), 20000u);
    EXPECT_EQ(Files(), before);
}

TEST_F(mcPostFaultsTest, TargetThatCannotBeCreatedIsReported) {
    // A folder already has the name of the first target; the second target lies in a folder that
    // does not exist.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.txt")));
    std::unique_ptr<mcConfigPostProcessor> post = Load(Head() + kLines);
    mcMoveListSource source = MakeSource();
    source.AddFeed(1, 0, 0);
    EXPECT_FALSE(RunOnly(*post, {&source}, QStringLiteral("folder.txt")));
    EXPECT_FALSE(RunOnly(*post, {&source}, QStringLiteral("missing/out.txt")));
    ASSERT_EQ(hooks.boxes.size(), 2u);
    for (const utRecordingHooks::Box& box : hooks.boxes)
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("ERROR: Failed to create the output file")))
            << Messages();
}

TEST_F(mcPostFaultsTest, TwoPostProcessorsKeepTheirOwnVariables) {
    std::unique_ptr<mcConfigPostProcessor> first = Load(Head() + "VAR X_POSITION = [XA|A|A|1.1]\n"
                                                                 "begin FEED_MOVE\n\"G1 [XA]\"\n");
    // Loaded before the first one runs: with a shared table, the name XA and its single decimal
    // would clash with the defaults used here.
    std::unique_ptr<mcConfigPostProcessor> second = Load(Head() + "begin FEED_MOVE\n\"G1 X[X]\"\n");
    ASSERT_FALSE(first->LoadFailed() || second->LoadFailed()) << Messages();
    mcMoveListSource source = MakeSource();
    source.AddFeed(1, 0, 0);
    EXPECT_EQ(Run(*first, {&source}, QStringLiteral("a.txt")), Lines{"G1 A1.0"});
    EXPECT_EQ(Run(*second, {&source}, QStringLiteral("b.txt")), Lines{"G1 X1.000"});
}

TEST_F(mcPostFaultsTest, NumbersIgnoreTheLocale) {
    // A German numeric locale, made for this test when the system has none.
    QTemporaryDir locales;
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the text behind the pointer.
    const std::string previousLocale = previous ? previous : "C";
    bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    if (!german &&
        QProcess::execute(QStringLiteral("localedef"),
                          {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                           QStringLiteral("UTF-8"), locales.filePath(QStringLiteral("de_DE.UTF-8"))}) == 0) {
        // Tells the C library to look for the locale just built in the temporary folder.
        qputenv("LOCPATH", locales.path().toUtf8());
        german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    const QLocale previousQtLocale;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    char printed[32];
    // Shows whether the locale took effect; without a decimal comma here, the check of the output
    // would prove nothing.
    std::snprintf(printed, sizeof printed, "%.3f", 10.0);
    mcMoveListSource source = MakeSource();
    source.AddFeed(10, -2.5, 0.125);
    const Lines lines =
        RunText(Head() + "begin HEADER\n\"([DATE])\"\nbegin FEED_MOVE\n\"G1 X[X] Y[Y] Z[Z] F[F]\"\n", source);
    // Put back before the first ASSERT, which could leave the function and let the German settings
    // spill into other tests.
    std::setlocale(LC_NUMERIC, previousLocale.c_str());
    QLocale::setDefault(previousQtLocale);
    qunsetenv("LOCPATH");
    if (german)
        EXPECT_STREQ(printed, "10,000") << "the locale really writes decimal commas";
    else
        ADD_FAILURE() << "no German locale could be made; only the Qt locale was checked";
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "G1 X10.000 Y-2.500 Z0.125 F1000");
    const QString date = QString::fromStdString(lines[0]);
    // The day and month names must be English although the Qt default is German, with a two-digit
    // day and a four-digit year.
    EXPECT_TRUE(date.contains(QRegularExpression(QStringLiteral(
        "^\\((Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), [A-Z][a-z]+ \\d\\d, \\d{4}\\)$"))))
        << lines[0];
}

} // namespace mcPostFaultsTest
