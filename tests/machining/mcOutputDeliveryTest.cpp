/*
 * Runs the delivery of machining output end to end, with small shell scripts standing in for
 * converters, printer commands and a controller's remote program. A fixture builds a folder with
 * an awkward name, puts scripts and command files in it, and fills a request whose callbacks write
 * the program text and record when they are called. The delivery call then returns a status, and
 * the tests compare that status, the reported message ids, the recorded arguments and the contents
 * of the chosen file. Derived fixtures add controllers, a replaced PATH and remembered approvals.
 * The scripts need a POSIX shell, and some cases rely on Linux devices.
 */
#include "machining/mcOutputDelivery.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mcOutputDeliveryTest {

// Records reports; answers questions with `answer` and records them apart.
class RecordingSink : public utDiagnosticSink {
public:
    // Tests compare the whole list, so an extra report or a changed order fails them as well as a
    // missing one.
    void Report(const utDiagnostic& d) override { ids.push_back(d.messageId); }
    // A question does not go into `ids`, so a test can expect no reports even though the user was
    // asked.
    int Ask(const utDiagnostic& d) override {
        questions.push_back(d);
        return answer;
    }
    std::vector<std::string> ids;
    std::vector<utDiagnostic> questions;
    // With yes as the default, a question does not stop a delivery unless the test sets another
    // answer.
    int answer = IDYES;
};

// Remembered answers in memory.
class MemoryApprovals : public mcProgramApprovals {
public:
    // Tests only check whether the list is empty, so the way a key is made up can change without
    // touching them.
    bool IsApproved(const QString& key) const override { return approved.contains(key); }
    void Approve(const QString& key) override { approved << key; }
    QStringList approved;
};

// A folder whose name has blanks, a semicolon and shell syntax in it.
constexpr const char* kAwkwardName = "post defs; $(touch pwned) 'x'";

// Both TMPDIR and the post definition point into the awkward folder, so the temporary files, the
// scripts and the chosen file all have paths that break if anything splits or evaluates them.
class Delivery : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        folder = root.filePath(QString::fromLatin1(kAwkwardName));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The environment belongs to the whole process, so the value is kept for TearDown.
        savedTmp = qgetenv("TMPDIR");
        // Temporary folders made from now on lie below the awkward name, which puts the written
        // file's path to the same test as the chosen one.
        qputenv("TMPDIR", folder.toUtf8());
        post.definitionPath = QDir(folder).filePath(QStringLiteral("Test.pp"));
        chosen = QDir(folder).filePath(QStringLiteral("job; part 1.nc"));
        // The known text lets a failure test prove that the chosen file was left alone.
        WriteFile(chosen, "old contents\n");
    }
    // Without this, later tests would look for temporary space in a folder that is deleted
    // together with `root`.
    void TearDown() override { qputenv("TMPDIR", savedTmp); }

    // Returns void because ASSERT_TRUE needs it, so a failed open ends only this helper and not
    // the calling test. The QFile destructor flushes and closes, so a script can be started as
    // soon as this returns.
    static void WriteFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }
    // The marker keeps a file that cannot be opened apart from an empty one, which reads as an
    // empty array.
    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // A small program in the definition's folder: a shell script with the body given, which
    // first records its arguments one per line in args.txt.
    void Program(const char* name, const QByteArray& body) const {
        const QString path = QDir(folder).filePath(QString::fromLatin1(name));
        // `"$@"` keeps each argument whole, and `$0` locates the folder whatever the working
        // directory is. The single `>` means args.txt holds the latest run only.
        WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n" + body);
        // A newly written file has no execute permission, and the script could not be started
        // without it.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    }
    void CommandFile(const char* name, const QByteArray& lines) const {
        WriteFile(QDir(folder).filePath(QString::fromLatin1(name)), lines);
    }
    QStringList RecordedArguments() const {
        QString text = QString::fromUtf8(ReadFile(QDir(folder).filePath(QStringLiteral("args.txt"))));
        // The last line ends in a newline too: "-d\nrouter\n" would split into three entries, the
        // third one empty. If nothing ran, the result is the single entry "<missing>".
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return text.split(QLatin1Char('\n'));
    }
    // `runText` has the form "caption|command file". The request takes copies of `chosen` and
    // `post`, so a test must change those members before calling this, or change the request
    // afterwards.
    mcRunAfterRequest RunAfter(const char* runText) {
        post.runProgram = true;
        post.runProgramText = QString::fromLatin1(runText);
        mcRunAfterRequest request;
        request.chosenPath = chosen;
        request.post = post;
        // The path is noted before the file is opened, so an empty `writtenPaths` proves that the
        // delivery never asked for output. The callback holds `this`, so the request must not
        // outlive the fixture.
        request.writeOutput = [this](const QString& path) {
            writtenPaths << path;
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write("G0 X0 Y0\n") > 0;
        };
        // Generous for a script that ends at once, so a slow machine does not turn into a false
        // timeout.
        request.timeoutMs = 20000;
        request.diagnostics = &sink;
        return request;
    }

    QTemporaryDir root;
    QString folder;
    QString chosen;
    QByteArray savedTmp;
    // The folder of `definitionPath` is where the command files and programs of these tests are
    // placed and found.
    mcPostPInfo post;
    QStringList writtenPaths;
    RecordingSink sink;
};

// The written file reaches the program as one argument, blanks and shell syntax included, and
// the program's result replaces the chosen file.
TEST_F(Delivery, RunAfterPassesEachPathAsOneArgumentAndTakesTheResult) {
    // `${1#--in=}` strips the prefix again to get the bare path, and the braces send both outputs
    // into the result file.
    Program("convert.sh", "{ echo converted; cat \"${1#--in=}\"; } > \"$2\"\n");
    // The first line names the program and the second gives its arguments. `--in=%1` has no quotes
    // on purpose: the path put there has blanks and must still stay within one argument.
    CommandFile("convert.txt", "convert.sh\n--in=%1 \"%2\"\n");
    const mcDeliveryStatus status = mcOutputToFileViaExe(RunAfter("Convert|convert.txt"));
    ASSERT_TRUE(status.ok) << status.text.toStdString();
    ASSERT_EQ(writtenPaths.size(), 1);
    EXPECT_TRUE(writtenPaths[0].contains(QLatin1String(kAwkwardName)));
    const QStringList args = RecordedArguments();
    // Splitting after the paths were filled in would give more than two, since each path contains
    // several blanks.
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(args[0], QStringLiteral("--in=") + writtenPaths[0]);
    EXPECT_EQ(ReadFile(chosen), QByteArray("converted\nG0 X0 Y0\n"));
    // A shell that evaluated the folder name with this as its working directory would have left
    // the file here.
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("pwned"))));
    EXPECT_TRUE(sink.ids.empty());
}

// The program's files carry names of ours: the chosen file's extension only when it is a short
// one of letters and digits, nothing else of the chosen name.
TEST_F(Delivery, RunAfterFilesKeepOnlyAPlainExtensionOfTheChosenName) {
    Program("edit.sh", "echo M30 >> \"$1\"\n");
    CommandFile("edit.txt", "edit.sh\n%1\n");
    // Case is kept, as in TAP. Dropped are an extension with a dash, a blank, shell syntax or a
    // non-ASCII letter, and one of eleven letters; the longest one kept here has three.
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"job.nc", "pp-in.nc"},           {"job.TAP", "pp-in.TAP"},     {"job", "pp-in"},
        {"job.n$(touch pwned)", "pp-in"}, {"job.-help", "pp-in"},       {"job.n c", "pp-in"},
        {"job.\u00fcnc", "pp-in"},        {"job.muchtoolong", "pp-in"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.chosen);
        SCOPED_TRACE(name.toStdString());
        // Must come before RunAfter, which copies the path into the request. None of these files
        // exists yet, so each case also shows that delivery creates the chosen file.
        chosen = QDir(folder).filePath(name);
        writtenPaths.clear();
        ASSERT_TRUE(mcOutputToFileViaExe(RunAfter("Edit|edit.txt")).ok);
        ASSERT_EQ(writtenPaths.size(), 1);
        EXPECT_EQ(QFileInfo(writtenPaths[0]).fileName(), QString::fromLatin1(c.written));
        EXPECT_EQ(RecordedArguments(), QStringList{writtenPaths[0]});
        EXPECT_EQ(ReadFile(chosen), QByteArray("G0 X0 Y0\nM30\n"));
        // The folder that held the written file has to go as well, not just the file in it.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(writtenPaths[0]).path())) << "the private folder is gone";
    }
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("pwned"))));
}

// Without a result file the program edits the written file, which then replaces the chosen one.
TEST_F(Delivery, RunAfterWithoutResultFileTakesTheEditedFile) {
    Program("edit.sh", "echo M30 >> \"$1\"\n");
    // The format has no `%2`, and that is what makes the edited input count as the result.
    CommandFile("edit.txt", "edit.sh\n%1\n");
    ASSERT_TRUE(mcOutputToFileViaExe(RunAfter("Edit|edit.txt")).ok);
    EXPECT_EQ(ReadFile(chosen), QByteArray("G0 X0 Y0\nM30\n"));
}

// `body` is what the script does after recording its arguments, `timeoutMs` is the time it is
// allowed in milliseconds, and `messageId` is the one report expected.
struct FailingProgramCase {
    const char* name;
    const char* body;
    int timeoutMs;
    const char* messageId;
};

// Delivery is already a test fixture, so only the parameter interface is added here.
class FailingProgram : public Delivery, public ::testing::WithParamInterface<FailingProgramCase> {};

// Whatever goes wrong, the chosen file keeps its old contents and the failure is reported.
TEST_P(FailingProgram, LeavesTheChosenFileAndSaysSo) {
    const FailingProgramCase& c = GetParam();
    Program("run.sh", c.body);
    CommandFile("run.txt", "run.sh\n%1 %2\n");
    mcRunAfterRequest request = RunAfter("Run|run.txt");
    request.timeoutMs = c.timeoutMs;
    const mcDeliveryStatus status = mcOutputToFileViaExe(request);
    EXPECT_FALSE(status.ok);
    EXPECT_STREQ(status.messageId, c.messageId);
    // Exactly one report: the failure must not be announced a second time on its way out.
    EXPECT_EQ(sink.ids, std::vector<std::string>{c.messageId});
    EXPECT_EQ(ReadFile(chosen), QByteArray("old contents\n"));
}

// ExitCode writes a good result before failing, so the exit code alone must reject it. Slow uses
// `exec` so that the sleep is the started process itself and stopping it leaves no child behind.
// EmptyResult does nothing and ResultDeleted removes `$2`, yet they give different messages, so an
// empty result file has to exist before the program starts.
INSTANTIATE_TEST_SUITE_P(
    Faults, FailingProgram,
    ::testing::Values(FailingProgramCase{"ExitCode", "cat \"$1\" > \"$2\"\nexit 3\n", 20000,
                                         kMcProgramFailedId},
                      FailingProgramCase{"Slow", "exec sleep 30\n", 300, kMcProgramTimedOutId},
                      FailingProgramCase{"EmptyResult", "exit 0\n", 20000, kMcEmptyProgramOutputId},
                      FailingProgramCase{"ResultDeleted", "rm -f \"$2\"\n", 20000, kMcNoProgramOutputId}),
    [](const auto& info) { return std::string(info.param.name); });

// A copy to the chosen file that the system refuses names the reason and leaves no temporary.
TEST_F(Delivery, ARefusedCopyNamesTheSystemsReason) {
    Program("convert.sh", "cat \"$1\" > \"$2\"\n");
    CommandFile("convert.txt", "convert.sh\n%1 %2\n");
    struct Case {
        QString target;
        const char* reason;
    };
    // /dev/full accepts being opened but fails each write for lack of space, while a folder cannot
    // be opened for writing at all, so the two targets fail at different steps.
    for (const Case& c : {Case{QStringLiteral("/dev/full"), "No space left on device"},
                          Case{QDir(folder).filePath(QStringLiteral("a folder")), "Is a directory"}}) {
        // The second target must be an existing folder, or the copy would simply create a file of
        // that name.
        QDir().mkpath(QDir(folder).filePath(QStringLiteral("a folder")));
        // The sink is shared by both rounds, and the check below expects one report for each.
        sink.ids.clear();
        mcRunAfterRequest request = RunAfter("Convert|convert.txt");
        request.chosenPath = c.target;
        const mcDeliveryStatus status = mcOutputToFileViaExe(request);
        EXPECT_FALSE(status.ok) << c.reason;
        EXPECT_EQ(sink.ids, std::vector<std::string>{kMcCopyOutputFailedId});
        // The system's own wording forms the last line of the text. The comparison expects it in
        // English.
        EXPECT_TRUE(status.text.endsWith(QStringLiteral("\n") + QString::fromLatin1(c.reason)))
            << status.text.toStdString();
    }
    // The device entry itself must survive, neither replaced by a regular file nor removed on
    // failure.
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/full")).exists());
    // Hidden files are listed too, so a leftover temporary with a leading dot is also found.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("gravix-save")),
              QStringList());
}

// `runText` is the text from the post definition, and `lines` is used only when `fileName` is
// given.
struct CommandFileCase {
    const char* name;
    const char* runText;
    const char* fileName; // written when not null
    const char* lines;
    const char* messageId;
};

class BadCommandFile : public Delivery, public ::testing::WithParamInterface<CommandFileCase> {};

TEST_P(BadCommandFile, IsReportedAndNothingIsWritten) {
    const CommandFileCase& c = GetParam();
    // The program itself is present and works, so the fault can only come from the run text or the
    // command file.
    Program("run.sh", "cat \"$1\" > \"$2\"\n");
    if (c.fileName)
        CommandFile(c.fileName, c.lines);
    const mcDeliveryStatus status = mcOutputToFileViaExe(RunAfter(c.runText));
    EXPECT_FALSE(status.ok);
    EXPECT_STREQ(status.messageId, c.messageId);
    EXPECT_EQ(sink.ids, std::vector<std::string>{c.messageId});
    // The run text, the command file and the program are checked before any output is written, so
    // a bad setup costs the user nothing.
    EXPECT_TRUE(writtenPaths.isEmpty());
    EXPECT_EQ(ReadFile(chosen), QByteArray("old contents\n"));
}

// OneLine lacks the argument line, and NoPlaceholder has one that never mentions the written file.
// EscapesTheFolder names a file that does not exist either, but expects the name fault and not the
// missing one, so the name is judged before the file is looked for.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadCommandFile,
    ::testing::Values(
        CommandFileCase{"NoBar", "run.txt", nullptr, "", kMcRunExeNoBarId},
        CommandFileCase{"Missing", "Run|none.txt", nullptr, "", kMcCommandFileMissingId},
        CommandFileCase{"OneLine", "Run|run.txt", "run.txt", "run.sh\n", kMcCommandFileFormatId},
        CommandFileCase{"NoPlaceholder", "Run|run.txt", "run.txt", "run.sh\n-v\n", kMcCommandFileFormatId},
        CommandFileCase{"EscapesTheFolder", "Run|../run.txt", nullptr, "", kMcCommandFileNameId},
        CommandFileCase{"UnknownProgram", "Run|run.txt", "run.txt", "no-such-program-here\n%1\n",
                        kMcExecuteFailedId}),
    [](const auto& info) { return std::string(info.param.name); });

// A third numbered placeholder is a format fault, not a crash.
TEST_F(Delivery, UnknownPlaceholderIsAFormatFault) {
    Program("run.sh", "cat \"$1\" > \"$2\"\n");
    // Only two paths exist to be filled in, so `%3` has no value.
    CommandFile("run.txt", "run.sh\n%1 %2 %3\n");
    const mcDeliveryStatus status = mcOutputToFileViaExe(RunAfter("Run|run.txt"));
    EXPECT_STREQ(status.messageId, kMcCommandFileFormatId);
    EXPECT_EQ(ReadFile(chosen), QByteArray("old contents\n"));
}

// `format` is the argument line of a command file, and `expected` is the argument list once the
// two fixed paths of the test are filled in.
struct ArgumentCase {
    const char* name;
    const char* format;
    mcPlaceholderStyle style;
    std::vector<const char*> expected;
};

class Arguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, AreSplitThenFilled) {
    const ArgumentCase& c = GetParam();
    QStringList arguments;
    // The paths contain blanks and a semicolon, so a format that was filled before being split
    // would yield too many arguments.
    ASSERT_TRUE(mcBuildArguments(QString::fromLatin1(c.format), c.style,
                                 {QStringLiteral("/a b/c;d.nc"), QStringLiteral("/o u t")}, arguments));
    QStringList expected;
    for (const char* e : c.expected)
        expected << QString::fromLatin1(e);
    EXPECT_EQ(arguments, expected);
}

// In the Printf style each `%s` receives the first path, as TwiceTheSame shows, and `%%` becomes a
// single percent sign. In the Numbered style the order is free and a placeholder may be joined to
// other text: `%2 x%1` gives "/o u t" and "x/a b/c;d.nc". Quotes group words and are then dropped.
INSTANTIATE_TEST_SUITE_P(
    Formats, Arguments,
    ::testing::Values(
        ArgumentCase{"Single", "%s", mcPlaceholderStyle::Printf, {"/a b/c;d.nc"}},
        ArgumentCase{"TwiceTheSame",
                     "-f %s -o %s",
                     mcPlaceholderStyle::Printf,
                     {"-f", "/a b/c;d.nc", "-o", "/a b/c;d.nc"}},
        ArgumentCase{"Numbered", "%2 x%1", mcPlaceholderStyle::Numbered, {"/o u t", "x/a b/c;d.nc"}},
        ArgumentCase{
            "Quoted", "\"two words\" %1", mcPlaceholderStyle::Numbered, {"two words", "/a b/c;d.nc"}},
        ArgumentCase{"Percent", "100%% %s", mcPlaceholderStyle::Printf, {"100%", "/a b/c;d.nc"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The target is the part after the bar. A target that merely begins with the controller's name is
// a command file, and a difference in case is no match.
TEST(DeliveryText, ControllerTargetIsMatchedExactly) {
    EXPECT_TRUE(mcIsControllerTarget(mcParseDeliveryText(QStringLiteral("Mach|Mach")).target));
    EXPECT_FALSE(
        mcIsControllerTarget(mcParseDeliveryText(QStringLiteral("Machine|MachineCommand.txt")).target));
    EXPECT_FALSE(mcIsControllerTarget(QStringLiteral("mach")));
}

// The controller's calls and the writing, in order.
class FakeController : public mcMachineController {
public:
    // The log belongs to the fixture and is only pointed to, because the delivery owns the
    // controller and may destroy it before the test looks at the calls.
    FakeController(std::vector<std::string>* log, bool connected) : m_log(log), m_connected(connected) {}
    bool IsConnected() const override { return m_connected; }
    void Prepare() override { m_log->push_back("prepare"); }
    void LoadFile(const QString& path) override { m_log->push_back("load " + path.toStdString()); }

private:
    std::vector<std::string>* m_log;
    bool m_connected;
};

class DirectOutput : public Delivery {
protected:
    // `connected` matters only while the controller factory is in place; a test that sets
    // `controllers` to null gets no effect from it.
    mcDirectOutputRequest Request(const char* text, bool connected) {
        post.directOutput = true;
        post.directOutputText = QString::fromLatin1(text);
        mcDirectOutputRequest request;
        request.path = chosen;
        request.post = post;
        request.writeOutput = [this](const QString& path) {
            log.push_back("write " + path.toStdString());
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write("G0 X0\n") > 0;
        };
        // Logging the name here shows whether a target was treated as a controller at all, since
        // command file targets must not reach this callback.
        request.controllers = [this, connected](const QString& name, utDiagnosticSink*) {
            log.push_back("connect " + name.toStdString());
            return std::make_unique<FakeController>(&log, connected);
        };
        request.switchOffDeviceOutput = [this] { log.push_back("device output off"); };
        request.diagnostics = &sink;
        return request;
    }
    std::vector<std::string> log;
};

TEST_F(DirectOutput, ControllerPreparesThenTheFileIsWrittenThenLoaded) {
    ASSERT_TRUE(mcSendToolpathToMachine(Request("Mach Controller|Mach", true)).ok);
    const std::string path = chosen.toStdString();
    // The controller has to be prepared before the file changes, and can load it only once it is
    // written. Device output is not switched off in this case.
    EXPECT_EQ(log, (std::vector<std::string>{"connect Mach", "prepare", "write " + path, "load " + path}));
}

TEST_F(DirectOutput, ControllerNotRunningStillWritesAndSwitchesDeviceOutputOff) {
    // A controller that cannot be reached is reported but does not fail the delivery, because the
    // file is still produced for the user.
    EXPECT_TRUE(mcSendToolpathToMachine(Request("Mach Controller|Mach", false)).ok);
    EXPECT_EQ(log, (std::vector<std::string>{"connect Mach", "write " + chosen.toStdString(),
                                             "device output off"}));
    EXPECT_EQ(sink.ids, std::vector<std::string>{kMcControllerNotFoundId});
}

// This platform has no controller driver: both messages, and the file is written.
TEST_F(DirectOutput, PlatformHasNoControllerDriver) {
    mcDirectOutputRequest request = Request("Mach Controller|Mach", true);
    // Without a factory the delivery falls back on its own drivers.
    request.controllers = nullptr;
    EXPECT_TRUE(mcSendToolpathToMachine(request).ok);
    EXPECT_EQ(sink.ids, (std::vector<std::string>{kMcControllerNotInstalledId, kMcControllerNotFoundId}));
    EXPECT_EQ(ReadFile(chosen), QByteArray("G0 X0\n"));
}

// LinuxCNC through a recording stand-in for its "axis-remote" on PATH: it appends each call's
// arguments to a log and answers "--ping" with the exit code given.
class LinuxCncOutput : public DirectOutput {
protected:
    void SetUp() override {
        DirectOutput::SetUp();
        ASSERT_TRUE(bin.isValid());
        savedPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8());
        calls = bin.filePath(QStringLiteral("calls.txt"));
    }
    // Undone in the reverse order of SetUp.
    void TearDown() override {
        qputenv("PATH", savedPath);
        DirectOutput::TearDown();
    }
    void InstallRemote(int pingExitCode) const {
        const QString path = bin.filePath(QString::fromLatin1(kMcLinuxCncRemoteProgram));
        // `$*` puts one call on one line, and `>>` keeps the earlier calls. The single quotes
        // around the log path hold because `bin` is created before SetUp changes TMPDIR, so its
        // path does not contain the quotes of the awkward folder name.
        WriteFile(path, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n"
                                       "[ \"$1\" = --ping ] && exit %2\nexit 0\n")
                            .arg(calls)
                            .arg(pingExitCode)
                            .toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    mcDirectOutputRequest LinuxCncRequest() {
        mcDirectOutputRequest request = Request("LinuxCNC|LinuxCNC", true);
        // Dropping the fake factory lets the built-in LinuxCNC handling look for the remote
        // program on PATH.
        request.controllers = nullptr;
        return request;
    }
    QTemporaryDir bin;
    QByteArray savedPath;
    QString calls;
};

// `bin` is still empty here, so the search on PATH finds nothing. The file is written all the
// same.
TEST_F(LinuxCncOutput, RemoteProgramAbsentReportsNotInstalled) {
    EXPECT_TRUE(mcSendToolpathToMachine(LinuxCncRequest()).ok);
    EXPECT_EQ(sink.ids, (std::vector<std::string>{kMcControllerNotInstalledId, kMcControllerNotFoundId}));
    EXPECT_EQ(ReadFile(chosen), QByteArray("G0 X0\n"));
}

TEST_F(LinuxCncOutput, NotRunningStillWritesTheFile) {
    InstallRemote(1);
    EXPECT_TRUE(mcSendToolpathToMachine(LinuxCncRequest()).ok);
    EXPECT_EQ(sink.ids, (std::vector<std::string>{kMcControllerNotRunningId, kMcControllerNotFoundId}));
    EXPECT_EQ(ReadFile(chosen), QByteArray("G0 X0\n"));
    EXPECT_EQ(log.back(), "device output off");
    // Once the ping fails, no second call may try to load the file.
    EXPECT_EQ(ReadFile(calls), QByteArray("--ping\n"));
}

TEST_F(LinuxCncOutput, RunningLoadsTheWrittenFileByItsAbsolutePath) {
    InstallRemote(0);
    EXPECT_TRUE(mcSendToolpathToMachine(LinuxCncRequest()).ok);
    EXPECT_TRUE(sink.ids.empty());
    EXPECT_EQ(ReadFile(chosen), QByteArray("G0 X0\n"));
    // The ping comes first, then a call whose only argument is the path.
    EXPECT_EQ(ReadFile(calls), "--ping\n" + QFileInfo(chosen).absoluteFilePath().toUtf8() + "\n");
}

// A command file whose name contains the controller's name is a command file.
TEST_F(DirectOutput, TargetContainingTheControllerNameRunsItsCommandFile) {
    Program("send.sh", "");
    // Direct output uses the `%s` style in its command file, where the run-after tests use `%1`
    // and `%2`.
    CommandFile("MachineSend.txt", "send.sh\n%s\n");
    ASSERT_TRUE(mcSendToolpathToMachine(Request("My Machine|MachineSend.txt", true)).ok);
    // The program is not waited for: wait for what it records.
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(QDir(folder).filePath(QStringLiteral("args.txt"))) && waited.elapsed() < 20000)
        QThread::msleep(20);
    // The shell creates args.txt before printf has filled it, so the file can exist and still be
    // empty for a moment.
    QThread::msleep(50);
    EXPECT_EQ(RecordedArguments(), QStringList{chosen});
    // No "connect" entry: the factory was not asked, although the target begins with "Mach".
    EXPECT_EQ(log, std::vector<std::string>{"write " + chosen.toStdString()});
}

TEST_F(DirectOutput, UnknownMachineWithoutBarWritesNothing) {
    EXPECT_FALSE(mcSendToolpathToMachine(Request("SomeRouter", true)).ok);
    EXPECT_EQ(sink.ids, std::vector<std::string>{kMcUnknownMachineId});
    // Device output is switched off even though the delivery is refused and nothing was written.
    EXPECT_EQ(log, std::vector<std::string>{"device output off"});
    EXPECT_EQ(ReadFile(chosen), QByteArray("old contents\n"));
}

// ---- Asking before a program starts ----------------------------------------------------------

class ProgramApproval : public Delivery {
protected:
    void SetUp() override {
        Delivery::SetUp();
        Program("convert.sh", "cat \"$1\" > \"$2\"\n");
        CommandFile("convert.txt", "convert.sh\n%1 \"%2\"\n");
        // The definition needs real contents here, because a remembered yes is tied to them.
        WriteFile(post.definitionPath, "POST_NAME = \"Test\"\n");
    }
    // A RUN_EXE_AFTER request whose definition lies in an ordinary folder (no ask-always folder).
    mcRunAfterRequest Request() {
        mcRunAfterRequest request = RunAfter("Convert|convert.txt");
        // The store belongs to the fixture, so requests made one after another in a test share the
        // remembered answers.
        request.approvals = &approvals;
        // The test folder is itself the temporary folder, which the standard list contains.
        // Without an empty list each start would be asked about and no answer remembered.
        request.askAlwaysFolders = {};
        return request;
    }
    bool ProgramRan() const { return QFile::exists(QDir(folder).filePath(QStringLiteral("args.txt"))); }
    // Removing the recorded arguments is what makes a second run visible to ProgramRan.
    void ForgetThatItRan() const { QFile::remove(QDir(folder).filePath(QStringLiteral("args.txt"))); }

    MemoryApprovals approvals;
};

TEST_F(ProgramApproval, QuestionShowsTheWholeCommandLine) {
    ASSERT_TRUE(mcOutputToFileViaExe(Request()).ok);
    ASSERT_EQ(sink.questions.size(), 1u);
    const utDiagnostic& question = sink.questions[0];
    EXPECT_STREQ(question.messageId, kMcConfirmProgramStartId);
    ASSERT_EQ(question.arguments.size(), 2);
    EXPECT_EQ(question.arguments[0], post.definitionPath);
    const QString program = QDir(folder).filePath(QStringLiteral("convert.sh"));
    ASSERT_EQ(writtenPaths.size(), 1);
    // The result file lies beside the written file in the same private folder and takes over the
    // extension of the chosen file.
    const QString result = QFileInfo(writtenPaths[0]).dir().filePath(QStringLiteral("pp-out.nc"));
    // Every path lies below the awkward folder name, so each is quoted.
    EXPECT_EQ(question.arguments[1],
              QStringLiteral("\"%1\" \"%2\" \"%3\"").arg(program, writtenPaths[0], result))
        << question.arguments[1].toStdString();
    // The question is shown as HTML, so the quotes and other special characters of the command
    // line appear escaped in it.
    EXPECT_TRUE(question.text.contains(question.arguments[1].toHtmlEscaped())) << question.text.toStdString();
    // The low four bits of the style select the set of buttons.
    EXPECT_EQ(question.style & 0xF, unsigned(MB_YESNO));
    EXPECT_EQ(question.style & MB_DEFBUTTON2, unsigned(MB_DEFBUTTON2)) << "no is the default";
}

TEST_F(ProgramApproval, NoStartsNothingAndWritesNothing) {
    sink.answer = IDNO;
    const mcDeliveryStatus status = mcOutputToFileViaExe(Request());
    EXPECT_FALSE(status.ok);
    EXPECT_STREQ(status.messageId, kMcProgramNotApprovedId);
    EXPECT_FALSE(ProgramRan());
    // The question comes before the output is written, so a no leaves no trace on disk.
    EXPECT_TRUE(writtenPaths.isEmpty());
    EXPECT_EQ(ReadFile(chosen), QByteArray("old contents\n"));
    // A no is not remembered either, so the next attempt can ask again.
    EXPECT_TRUE(approvals.approved.isEmpty());
    EXPECT_TRUE(sink.ids.empty()) << "the user's own no is not reported back";
}

TEST_F(ProgramApproval, YesIsRememberedForTheSameDefinitionAndProgram) {
    ASSERT_TRUE(mcOutputToFileViaExe(Request()).ok);
    ForgetThatItRan();
    ASSERT_TRUE(mcOutputToFileViaExe(Request()).ok);
    EXPECT_TRUE(ProgramRan());
    EXPECT_EQ(sink.questions.size(), 1u) << "asked once";
}

// The count goes from one to two after the definition changes and to three after the command file
// changes. An approval that ignored either content would leave it lower.
TEST_F(ProgramApproval, ChangedDefinitionOrCommandFileIsAskedAgain) {
    ASSERT_TRUE(mcOutputToFileViaExe(Request()).ok);
    WriteFile(post.definitionPath, "POST_NAME = \"Test, changed\"\n");
    ASSERT_TRUE(mcOutputToFileViaExe(Request()).ok);
    EXPECT_EQ(sink.questions.size(), 2u);
    CommandFile("convert.txt", "convert.sh\n%1 \"%2\" --force\n");
    ASSERT_TRUE(mcOutputToFileViaExe(Request()).ok);
    EXPECT_EQ(sink.questions.size(), 3u);
}

TEST_F(ProgramApproval, DefinitionInATemporaryOrDownloadFolderIsAskedEveryTime) {
    mcRunAfterRequest request = Request();
    // The definition lies one level below `root`, so a listed folder covers its subfolders too.
    request.askAlwaysFolders = {root.path()};
    ASSERT_TRUE(mcOutputToFileViaExe(request).ok);
    ASSERT_TRUE(mcOutputToFileViaExe(request).ok);
    EXPECT_EQ(sink.questions.size(), 2u);
    // The yes is not stored, which is why the second run asks again.
    EXPECT_TRUE(approvals.approved.isEmpty());
    EXPECT_TRUE(sink.questions[1].text.contains(QStringLiteral("asked every time")));
    EXPECT_TRUE(mcAskAlwaysFolders().contains(QDir::tempPath()));
}

TEST_F(ProgramApproval, DirectOutputAsksBeforeWritingAndStarting) {
    CommandFile("send.txt", "convert.sh\n%s\n");
    post.directOutput = true;
    post.directOutputText = QStringLiteral("Router|send.txt");
    mcDirectOutputRequest request;
    request.path = chosen;
    request.post = post;
    // Only records the path: the test expects no call, so nothing needs to be written.
    request.writeOutput = [this](const QString& path) {
        writtenPaths << path;
        return true;
    };
    request.diagnostics = &sink;
    request.approvals = &approvals;
    request.askAlwaysFolders = {};
    sink.answer = IDNO;
    EXPECT_STREQ(mcSendToolpathToMachine(request).messageId, kMcProgramNotApprovedId);
    ASSERT_EQ(sink.questions.size(), 1u);
    // `%s` is the last argument, and the chosen path is quoted because it contains blanks.
    EXPECT_TRUE(sink.questions[0].arguments[1].endsWith(QStringLiteral("\"") + chosen + QStringLiteral("\"")))
        << sink.questions[0].arguments[1].toStdString();
    EXPECT_TRUE(writtenPaths.isEmpty());
    EXPECT_FALSE(ProgramRan());
}

// The empty argument is shown as a pair of quotes, as it would otherwise vanish from the line, and
// a quote inside an argument gets a backslash. `-v` needs neither and stays bare.
TEST(mcShowCommandLine, QuotesWhatHasBlanksOrQuotes) {
    EXPECT_EQ(mcShowCommandLine(QStringLiteral("/bin/send"), {QStringLiteral("-v"), QStringLiteral("a b"),
                                                              QStringLiteral("say \"hi\""), QString()}),
              QStringLiteral("/bin/send -v \"a b\" \"say \\\"hi\\\"\" \"\""));
}

TEST_F(Delivery, NoPrintSystemIsZeroPrinters) {
    mcPrintSpooler spooler;
    // A list program that cannot be started gives an empty list and not an error.
    spooler.listProgram = QStringLiteral("no-such-lpstat-here");
    EXPECT_TRUE(mcListPrinters(spooler).isEmpty());
}

// The printers offered come from the print system the application installed, else the spooler.
TEST_F(Delivery, OfferedPrintersComeFromTheInstalledPrintSystem) {
    // The provider is global to the process, so it has to be cleared again below or later tests
    // would see these printers.
    mcSetPrinterListProvider([] {
        return QStringList{QStringLiteral("Shop Laser"), QStringLiteral("Plotter")};
    });
    EXPECT_EQ(mcListPrinters(), (QStringList{QStringLiteral("Shop Laser"), QStringLiteral("Plotter")}));
    mcSetPrinterListProvider({});
    // Both sides ask the real spooler, so the check holds whatever printers the machine has, even
    // none.
    EXPECT_EQ(mcListPrinters(), mcListPrinters(mcPrintSpooler{}));
}

// Raw output through the spooler command, the file one argument.
TEST_F(Delivery, PrinterGetsTheFileRaw) {
    Program("lp.sh", "");
    mcPrintSpooler spooler;
    spooler.submitProgram = QDir(folder).filePath(QStringLiteral("lp.sh"));
    ASSERT_TRUE(
        mcSendFileToPrinter(QStringLiteral("Profile 1"), chosen, QStringLiteral("router"), spooler, &sink)
            .ok);
    // `--` ends the options, so a file name beginning with a dash is still taken as a file. The
    // title keeps its blank within one argument.
    EXPECT_EQ(RecordedArguments(),
              (QStringList{QStringLiteral("-d"), QStringLiteral("router"), QStringLiteral("-o"),
                           QStringLiteral("raw"), QStringLiteral("-t"), QStringLiteral("Profile 1"),
                           QStringLiteral("--"), chosen}));
}

TEST_F(Delivery, PrinterRefusingTheJobIsReported) {
    Program("lp.sh", "exit 1\n");
    mcPrintSpooler spooler;
    spooler.submitProgram = QDir(folder).filePath(QStringLiteral("lp.sh"));
    EXPECT_FALSE(
        mcSendFileToPrinter(QStringLiteral("Profile 1"), chosen, QStringLiteral("router"), spooler, &sink)
            .ok);
    EXPECT_EQ(sink.ids, std::vector<std::string>{kMcPrinterSendFailedId});
}

// The output goes through a temporary file that is gone afterwards.
TEST_F(Delivery, DeviceOutputSpoolsATemporaryFileAndRemovesIt) {
    // Counting `-d router -o raw -t title --`, the file is the eighth argument. The script copies
    // it while it runs, because the temporary file no longer exists when the test can look.
    Program("lp.sh", "cp \"$8\" \"$(dirname \"$0\")/spooled.nc\"\n");
    mcDeviceOutputRequest request;
    request.documentName = QStringLiteral("Profile 1");
    request.printer = QStringLiteral("router");
    request.spooler.submitProgram = QDir(folder).filePath(QStringLiteral("lp.sh"));
    // The temporary path is known only inside the callback, so it is carried out by reference to
    // check afterwards that the file is gone.
    QString written;
    request.writeOutput = [&written](const QString& path) {
        written = path;
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("G0 X0\n") > 0;
    };
    request.diagnostics = &sink;
    ASSERT_TRUE(mcOutputToDevice(request).ok);
    EXPECT_EQ(ReadFile(QDir(folder).filePath(QStringLiteral("spooled.nc"))), QByteArray("G0 X0\n"));
    EXPECT_FALSE(QFile::exists(written));
    EXPECT_TRUE(sink.ids.empty());
}

} // namespace mcOutputDeliveryTest
