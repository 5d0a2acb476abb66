/*
 * Delivers post-processed output to a file by way of an external program, to a machine, or to a
 * printer. The two routes that start a post processor's program share their steps: split the
 * statement at its bar, read the command file beside the definition, build the arguments, find the
 * program and get the start approved. The output is written only after that approval, through the
 * caller's writeOutput callback. Most failures go to the diagnostic sink and come back as a
 * status; a refused start or a failed writeOutput comes back as a status alone.
 */
#include "machining/mcOutputDelivery.h"

#include "util/utAtomicFile.h"
#include "util/utChildProcess.h"
#include "util/utDiagnostics.h"
#include "util/utPrivateWorkFolder.h"
#include "util/utUiHooks.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr const char* kCommandFileMissingText =
    "Failed to open file with command arguments for machine\n\n%1\n";
constexpr const char* kCommandFileFormatText =
    "File with command arguments for machine has incorrect format\n\n%1\n";
constexpr const char* kCommandFileNameText = "The command file name must be a plain file name\n\n%1\n";
constexpr const char* kExecuteFailedText = "Failed to execute program\n\n%1\n";
// The numbers follow the order of the values given to arg(), not their place in the text: the
// program is %1 and the seconds are %2.
constexpr const char* kProgramTimedOutText = "The program did not finish within %2 seconds\n\n%1\n";
constexpr const char* kProgramFailedText = "The program failed (exit code %2)\n\n%1\n";
constexpr const char* kNoProgramOutputText = "Failed to read ouptut from program in file\n\n%1\n";
constexpr const char* kEmptyProgramOutputText = "The program left no output in file\n\n%1\n";
constexpr const char* kCopyFailedText = "Failed to copy output from program\n%1\nin file\n\n%2\nto\n%3\n";
constexpr const char* kUnknownMachineText = "Cant output to unknown machine\n%1";
constexpr const char* kControllerNotFoundText = "Failed to find running instance of Mach";
constexpr const char* kPrinterOpenFailedText = "Failed to open device";
constexpr const char* kPrinterSendFailedText = "Error occured while sending file to device";
constexpr const char* kConfirmProgramStartText =
    "The post processor\n%1\nwants to start this program:\n\n%2\n\nStart it? Say yes only if you trust "
    "where the post processor came from.";
constexpr const char* kAskedEachTimeText =
    "\n\nThe post processor lies in a temporary or download folder, so this is asked every time.";

constexpr int kMillisecondsPerSecond = 1000;

// Builds the status without reporting it, for functions that leave the reporting to their caller.
mcDeliveryStatus DeliveryFailure(const char* id, const QString& text) {
    mcDeliveryStatus status;
    status.messageId = id;
    status.text = text;
    return status;
}

// Returns the status it was given, so that a caller can report and return in one statement.
mcDeliveryStatus ReportedDelivery(utDiagnosticSink* sink, const mcDeliveryStatus& status,
                                  const QStringList& arguments = {}) {
    utDiagnostic d;
    d.messageId = status.messageId;
    d.arguments = arguments;
    d.text = status.text;
    d.style = MB_OK | MB_ICONEXCLAMATION;
    utSinkOrLog(sink).Report(d);
    return status;
}

mcDeliveryStatus DeliveryFail(utDiagnosticSink* sink, const char* id, const QString& text,
                              const QStringList& arguments = {}) {
    return ReportedDelivery(sink, DeliveryFailure(id, text), arguments);
}

mcDeliveryStatus DeliverySucceeded() {
    mcDeliveryStatus status;
    status.ok = true;
    return status;
}

// The chosen file's extension (with its dot) for the files the program works on, when it is a
// short one of letters and digits (programs tell the format by it); none otherwise.
constexpr qsizetype kMaxProgramFileSuffixChars = 8;
QString ProgramFileSuffix(const QString& chosenPath) {
    const QString suffix = QFileInfo(chosenPath).suffix();
    if (suffix.isEmpty() || suffix.size() > kMaxProgramFileSuffixChars)
        return {};
    // isLetterOrNumber() also accepts letters beyond ASCII, hence the separate limit. A chosen
    // job.nc gives .nc, while job.a-b gives no suffix at all.
    for (const QChar c : suffix)
        if (c.unicode() > 0x7f || !c.isLetterOrNumber())
            return {};
    return QLatin1Char('.') + suffix;
}

// Keeps the command file in the definition's own folder: QDir::filePath() would return an absolute
// name unchanged, and a name with separators or .. could lead elsewhere. The backslash is refused
// on every platform.
bool IsPlainCommandFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// One line of at most kMcCommandLineMaxChars characters, trimmed of line ends, blanks and tabs.
QString ReadCommandLine(QFile& file) {
    // The extra byte leaves room for the line feed, so a line of the full length does not leave it
    // behind to be read as an empty second line.
    const QByteArray bytes = file.readLine(kMcCommandLineMaxChars + 1);
    return QString::fromLocal8Bit(bytes).trimmed();
}

QString PostDefinitionFolder(const mcPostPInfo& post) {
    return QFileInfo(post.definitionPath).absolutePath();
}

// Fills the placeholders of one argument; false for an unknown numbered placeholder.
bool FillPlaceholders(const QString& argument, mcPlaceholderStyle style, const QStringList& values,
                      QString& out) {
    // One pass over the argument, so text that was filled in is not searched again: a path
    // containing %2 arrives unchanged.
    out.clear();
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const QChar c = argument[i];
        // A percent sign at the very end has nothing to introduce and is copied as it stands.
        if (c != QLatin1Char('%') || i + 1 >= argument.size()) {
            out += c;
            continue;
        }
        const QChar next = argument[i + 1];
        // A doubled sign gives one literal sign and uses up both characters, so %%1 comes out as
        // %1 and is not filled.
        if (next == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
        } else if (style == mcPlaceholderStyle::Printf && next == QLatin1Char('s')) {
            if (values.isEmpty())
                return false;
            out += values.front();
            ++i;
        } else if (style == mcPlaceholderStyle::Numbered && next.isDigit()) {
            // Only one digit is read: %12 is the first value followed by a 2. With two values, %0
            // and %3 make the whole call fail.
            const int index = next.digitValue();
            if (index < 1 || index > values.size())
                return false;
            out += values[index - 1];
            ++i;
        } else {
            // Only the sign is copied here; the character after it takes its own turn in the loop.
            // A %s in the numbered style passes through this way.
            out += c;
        }
    }
    return true;
}

// The bytes of a file, or nothing (false) when it cannot be read.
bool ReadWholeFile(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    // readAll() cannot report a failure itself, so a read that broke off is told from a complete
    // one by the file's error state.
    return file.error() == QFileDevice::NoError;
}

// Both paths are compared in canonical form, so a symbolic link does not hide where a file really
// lies. A folder that does not exist contains nothing; a path that does not exist is compared in
// its absolute form.
bool IsInsideFolder(const QString& path, const QString& folder) {
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty())
        return false;
    QString canonicalPath = QFileInfo(path).canonicalFilePath();
    if (canonicalPath.isEmpty())
        canonicalPath = QFileInfo(path).absoluteFilePath();
    // The added slash keeps /tmp2/a.pp from counting as inside /tmp. The folder itself does not
    // count as inside either.
    return canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'));
}

// Nothing is reported here, since the user has just answered the question; the caller can tell the
// case by the id.
mcDeliveryStatus NotApproved() {
    mcDeliveryStatus status;
    status.messageId = kMcProgramNotApprovedId;
    return status;
}

} // namespace

QStringList mcAskAlwaysFolders() {
    QStringList folders{QDir::tempPath()};
    // writableLocation() gives an empty string when the platform has no such location.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty())
        folders << downloads;
    return folders;
}

// The key changes when the definition, the command file or the resolved program path changes. The
// arguments are left out: their format is hashed with the command file, and the file paths filled
// in may differ from run to run without a new question. An empty result means that one of the
// files could not be read, and must not be used as a key.
QString mcProgramApprovalKey(const mcProgramStart& start) {
    QByteArray definition;
    QByteArray commandFile;
    if (!ReadWholeFile(start.definitionPath, definition) ||
        !ReadWholeFile(start.commandFilePath, commandFile))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray& part : {definition, commandFile, start.program.toUtf8()}) {
        // Each part with its length, so that no two different triples hash alike.
        hash.addData(QByteArray::number(part.size()) + ':');
        // Without the lengths, the parts ab and c would hash like a and bc; with them the hash
        // sees 2:ab1:c and 1:a2:bc.
        hash.addData(part);
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Makes the text shown in the question. The start itself uses the argument list, so the quoting
// here only has to show where each argument begins and ends: a b appears in quotes, and an empty
// argument as a pair of quotes.
QString mcShowCommandLine(const QString& program, const QStringList& arguments) {
    QStringList shown;
    for (const QString& part : QStringList{program} + arguments) {
        const bool plain = !part.isEmpty() && !part.contains(QLatin1Char(' ')) &&
                           !part.contains(QLatin1Char('\t')) && !part.contains(QLatin1Char('"'));
        if (plain) {
            shown << part;
            continue;
        }
        QString quoted = part;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        shown << QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return shown.join(QLatin1Char(' '));
}

// Answers true at once for a remembered approval, else asks. A definition inside one of the
// ask-always folders bypasses the store both ways: an earlier approval is not looked up and a new
// one is not kept.
bool mcApproveProgramStart(const mcProgramStart& start, const mcApprovalOptions& options) {
    bool askEachTime = false;
    for (const QString& folder : options.askAlwaysFolders)
        askEachTime = askEachTime || IsInsideFolder(start.definitionPath, folder);
    // Worked out before the question, so an approval is stored for the contents as they were then.
    // With an empty key the question is asked and the answer is not remembered.
    const QString key = mcProgramApprovalKey(start);
    if (!askEachTime && !key.isEmpty() && options.approvals && options.approvals->IsApproved(key))
        return true;
    const QString commandLine = mcShowCommandLine(start.program, start.arguments);
    utDiagnostic question;
    question.messageId = kMcConfirmProgramStartId;
    question.arguments = {start.definitionPath, commandLine};
    // Both values go into one arg() call, so a %2 inside the path is not taken for the second
    // placeholder. Escaping keeps < and & in a path from being read as markup where the text is
    // shown as rich text; the arguments above stay unescaped.
    question.text = QString::fromLatin1(kConfirmProgramStartText)
                        .arg(start.definitionPath.toHtmlEscaped(), commandLine.toHtmlEscaped());
    if (askEachTime)
        question.text += QString::fromLatin1(kAskedEachTimeText);
    // The second button, No, is the default, so pressing Enter without reading does not start the
    // program.
    question.style = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
    // Whatever is not an explicit yes counts as a refusal.
    if (utSinkOrLog(options.diagnostics).Ask(question) != IDYES)
        return false;
    if (!askEachTime && !key.isEmpty() && options.approvals)
        options.approvals->Approve(key);
    return true;
}

// Splits at the first bar only: Laser|laser.txt gives Laser and laser.txt, and a|b|c gives the
// target b|c. Without a bar both parts are the whole text, which lets a bare controller name serve
// as a target. Blanks are kept, so the callers trim the target.
mcDeliveryText mcParseDeliveryText(const QString& text) {
    mcDeliveryText parsed;
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    parsed.hasBar = bar >= 0;
    parsed.description = parsed.hasBar ? text.left(bar) : text;
    parsed.target = parsed.hasBar ? text.mid(bar + 1) : text;
    return parsed;
}

// The comparison is exact, including case, so the caller trims the target first.
bool mcIsControllerTarget(const QString& target) {
    return target == QLatin1String(kMcControllerTarget) || target == QLatin1String(kMcLinuxCncTarget);
}

// Reads the program from the first line and its argument format from the second. Failures are
// returned unreported; the callers pass them to ReportedDelivery.
mcDeliveryStatus mcReadCommandFile(const QString& definitionFolder, const QString& name,
                                   mcPlaceholderStyle style, mcCommandFile& out) {
    out = {};
    const QString path = QDir(definitionFolder).filePath(name);
    if (!IsPlainCommandFileName(name))
        return DeliveryFailure(kMcCommandFileNameId, QString::fromLatin1(kCommandFileNameText).arg(name));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return DeliveryFailure(kMcCommandFileMissingId,
                               QString::fromLatin1(kCommandFileMissingText).arg(path));
    // Set only once the file has opened. The callers rely on this: an empty path makes them report
    // the name from the statement instead.
    out.path = path;
    out.program = ReadCommandLine(file);
    out.format = ReadCommandLine(file);
    const QString placeholder =
        style == mcPlaceholderStyle::Printf ? QStringLiteral("%s") : QStringLiteral("%1");
    // The format must mention the placeholder of the written file, or the program would not be
    // told what to work on. In the numbered style %2 alone is not enough.
    if (out.program.isEmpty() || out.format.isEmpty() || !out.format.contains(placeholder))
        return DeliveryFailure(kMcCommandFileFormatId, QString::fromLatin1(kCommandFileFormatText).arg(path));
    return DeliverySucceeded();
}

// Splits the format first and fills the placeholders afterwards, so a value with blanks stays one
// argument: -i %1 with the value /a b/in.nc gives two arguments, not three. On failure the list is
// left empty.
bool mcBuildArguments(const QString& format, mcPlaceholderStyle style, const QStringList& values,
                      QStringList& arguments) {
    arguments.clear();
    QStringList raw;
    QString current;
    bool inQuotes = false;
    // Tells an empty quoted argument, which is kept, from a run of blanks, which yields none.
    bool started = false;
    for (const QChar c : format) {
        // Quotes only switch the splitting off and are dropped, also in the middle of a word:
        // --in="a b" becomes the one argument --in=a b. There is no way to write a literal quote.
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            started = true;
        } else if (!inQuotes && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (started)
                raw << current;
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    // An unclosed quote would silently join the rest of the line into one argument, so the format
    // is refused.
    if (inQuotes)
        return false;
    if (started)
        raw << current;
    for (const QString& argument : raw) {
        QString filled;
        if (!FillPlaceholders(argument, style, values, filled)) {
            arguments.clear();
            return false;
        }
        arguments << filled;
    }
    return true;
}

// Looks in a fixed order: an absolute path as given, then the definition's folder, then the
// system's search path. An empty result means not found.
QString mcResolveProgram(const QString& program, const QString& definitionFolder) {
    if (program.isEmpty())
        return {};
    const QFileInfo given(program);
    // An absolute path that is not a file ends the search; no program of the same name is looked
    // up elsewhere.
    if (given.isAbsolute())
        return given.isFile() ? program : QString();
    const QFileInfo local(QDir(definitionFolder).filePath(program));
    if (local.isFile())
        return local.absoluteFilePath();
    // A relative path with a slash, such as tools/conv, is tried in the definition's folder only.
    if (program.contains(QLatin1Char('/')))
        return {};
    return QStandardPaths::findExecutable(program);
}

// Writes the output to a private file, runs the program on it, waits for its end and copies the
// result to the chosen path. The format, the program and the approval are settled before anything
// is written, so an early failure leaves no output behind.
mcDeliveryStatus mcOutputToFileViaExe(const mcRunAfterRequest& request) {
    utDiagnosticSink* sink = request.diagnostics;
    if (request.chosenPath.isEmpty() || !request.post.runProgram || request.post.runProgramText.isEmpty() ||
        !request.writeOutput)
        return DeliveryFail(sink, kMcDeliveryInvalidArgumentsId,
                            QStringLiteral("Invalid arguments for OutputToFileViaExe()"));
    const mcDeliveryText text = mcParseDeliveryText(request.post.runProgramText);
    if (!text.hasBar)
        return DeliveryFail(
            sink, kMcRunExeNoBarId,
            QStringLiteral("Invalid format for RUN_EXE_AFTER statement - no | after description"));
    // Used three times: to find the command file, to look up a relative program and as the
    // program's working directory.
    const QString folder = PostDefinitionFolder(request.post);
    mcCommandFile command;
    const mcDeliveryStatus read =
        mcReadCommandFile(folder, text.target.trimmed(), mcPlaceholderStyle::Numbered, command);
    if (!read.ok)
        return ReportedDelivery(sink, read, {command.path.isEmpty() ? text.target : command.path});
    const QString program = mcResolveProgram(command.program, folder);
    if (program.isEmpty())
        return DeliveryFail(sink, kMcExecuteFailedId,
                            QString::fromLatin1(kExecuteFailedText).arg(command.program), {command.program});

    // The program works on files of our naming in a private folder; the chosen file changes only
    // at the end.
    utPrivateWorkFolder scratch;
    if (!scratch.IsValid())
        return DeliveryFail(sink, kMcOutputNotWrittenId, scratch.ErrorText());
    const QString suffix = ProgramFileSuffix(request.chosenPath);
    const QString written = scratch.FilePath(QStringLiteral("pp-in") + suffix);
    // Without %2 the program is expected to change its input in place, so both names mean the same
    // file: a format of just %1 has pp-in.nc written, processed and copied back. With %2 the
    // result is taken from pp-out.nc.
    const bool hasResultFile = command.format.contains(QStringLiteral("%2"));
    const QString result = hasResultFile ? scratch.FilePath(QStringLiteral("pp-out") + suffix) : written;
    QStringList arguments;
    if (!mcBuildArguments(command.format, mcPlaceholderStyle::Numbered, {written, result}, arguments))
        return DeliveryFail(sink, kMcCommandFileFormatId,
                            QString::fromLatin1(kCommandFileFormatText).arg(command.path), {command.path});
    // Comes after the arguments are built, because the question shows the full command line, and
    // before the output is written.
    if (!mcApproveProgramStart({request.post.definitionPath, command.path, program, arguments},
                               {request.approvals, request.askAlwaysFolders, sink}))
        return NotApproved();
    // The result file exists before the program starts. A program that writes nothing to it
    // therefore ends in the empty-output failure below, while the missing-file failure means that
    // the file was removed. The inner scope closes the file before the program opens it.
    if (hasResultFile) {
        QFile empty(result);
        if (!empty.open(QIODevice::WriteOnly))
            return DeliveryFail(sink, kMcOutputNotWrittenId, empty.errorString());
    }
    // A failed write is returned without a report to the sink.
    if (!request.writeOutput(written)) {
        mcDeliveryStatus status;
        status.messageId = kMcOutputNotWrittenId;
        return status;
    }

    // Declared after the scratch folder, so it is destroyed first, while the folder object still
    // exists.
    utChildProcess child;
    QProcess& process = child.Process();
    process.setWorkingDirectory(folder);
    // The program's output is not read here, so it goes to the null device instead of piling up in
    // a pipe.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!child.Start(program, arguments))
        return DeliveryFail(sink, kMcExecuteFailedId,
                            QString::fromLatin1(kExecuteFailedText).arg(command.program), {command.program});
    if (child.WaitForEnd(request.timeoutMs) == utConsoleEnd::TimedOut) {
        // Dividing by a double keeps fractions: 1500 ms is shown as 1.5 seconds.
        const QString seconds = QString::number(request.timeoutMs / double(kMillisecondsPerSecond));
        return DeliveryFail(sink, kMcProgramTimedOutId,
                            QString::fromLatin1(kProgramTimedOutText).arg(command.program, seconds),
                            {command.program, seconds});
    }
    // The exit code has a meaning only after a normal exit, so the way the program ended is tested
    // first and a crash is shown by word instead of number.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString code = process.exitStatus() == QProcess::NormalExit
                                 ? QString::number(process.exitCode())
                                 : QStringLiteral("crashed");
        return DeliveryFail(sink, kMcProgramFailedId,
                            QString::fromLatin1(kProgramFailedText).arg(command.program, code),
                            {command.program, code});
    }
    // Looked up only after the program has ended, so that the size is the final one.
    const QFileInfo output(result);
    if (!output.isFile())
        return DeliveryFail(sink, kMcNoProgramOutputId, QString::fromLatin1(kNoProgramOutputText).arg(result),
                            {result});
    if (output.size() == 0)
        return DeliveryFail(sink, kMcEmptyProgramOutputId,
                            QString::fromLatin1(kEmptyProgramOutputText).arg(result), {result});

    QFile source(result);
    utAtomicFile target(request.chosenPath);
    QString reason;
    bool copied = source.open(QIODevice::ReadOnly);
    if (!copied)
        reason = source.errorString();
    // The target is opened only when the source could be, and Commit() is reached only when every
    // block was copied.
    copied = copied && target.Open();
    while (copied && !source.atEnd()) {
        // Copies at most 65536 bytes at a time, so a large result is not held in memory whole.
        const QByteArray block = source.read(1 << 16);
        // Nothing read before the end of the file means a read error; without this test the loop
        // would not end.
        if (block.isEmpty()) {
            reason = source.errorString();
            copied = false;
        } else {
            copied = target.Write(std::string_view(block.constData(), size_t(block.size())));
        }
    }
    if (!copied || !target.Commit()) {
        // A failure of the target replaces the reason noted from the source, which at this point
        // may be empty.
        if (target.HasFailed())
            reason = target.ErrorText();
        target.Discard();
        return DeliveryFail(
            sink, kMcCopyOutputFailedId,
            QString::fromLatin1(kCopyFailedText).arg(command.program, result, request.chosenPath) +
                QStringLiteral("\n") + reason,
            {command.program, result, request.chosenPath, reason});
    }
    return DeliverySucceeded();
}

// Serves two kinds of target: a machine controller, which is told to load the file, or a program
// named by a command file, which is started and left to run. Either way the output goes straight
// to the requested path, not through a private folder.
mcDeliveryStatus mcSendToolpathToMachine(const mcDirectOutputRequest& request) {
    utDiagnosticSink* sink = request.diagnostics;
    if (request.path.isEmpty() || !request.post.directOutput || request.post.directOutputText.isEmpty() ||
        !request.writeOutput)
        return DeliveryFail(sink, kMcDeliveryInvalidArgumentsId,
                            QStringLiteral("Invalid arguments for SendToolpathToMachine()"));
    const mcDeliveryText text = mcParseDeliveryText(request.post.directOutputText);
    const auto switchOff = [&request] {
        if (request.switchOffDeviceOutput)
            request.switchOffDeviceOutput();
    };
    // Turns the result of writeOutput into a status; a failure is not sent to the sink.
    const auto written = [](bool ok) {
        mcDeliveryStatus status;
        status.ok = ok;
        if (!ok)
            status.messageId = kMcOutputNotWrittenId;
        return status;
    };

    // Tested before the bar, since a statement that holds only a controller name is valid.
    if (mcIsControllerTarget(text.target.trimmed())) {
        // The conditional yields a temporary factory in either case; binding it to the const
        // reference keeps it alive to the end of the block.
        const mcMachineControllerFactory& make =
            request.controllers ? request.controllers
                                : mcMachineControllerFactory(mcCreatePlatformMachineController);
        std::unique_ptr<mcMachineController> controller = make(text.target.trimmed(), sink);
        if (controller && controller->IsConnected()) {
            // Prepare() comes before the file is written and LoadFile() after it, and only when
            // the write succeeded. The path is made absolute so that it does not depend on a
            // current folder.
            controller->Prepare();
            const bool ok = request.writeOutput(request.path);
            if (ok)
                controller->LoadFile(QFileInfo(request.path).absoluteFilePath());
            return written(ok);
        }
        // Called for its report only. The file is still written, so the returned status tells
        // whether the write worked, not whether a controller was found; device output is then
        // switched off.
        DeliveryFail(sink, kMcControllerNotFoundId, QString::fromLatin1(kControllerNotFoundText));
        const bool ok = request.writeOutput(request.path);
        switchOff();
        return written(ok);
    }
    // Neither a controller nor a command file is named, so nothing is written and device output is
    // switched off.
    if (!text.hasBar) {
        switchOff();
        return DeliveryFail(sink, kMcUnknownMachineId,
                            QString::fromLatin1(kUnknownMachineText).arg(request.post.directOutputText),
                            {request.post.directOutputText});
    }
    const QString folder = PostDefinitionFolder(request.post);
    mcCommandFile command;
    const mcDeliveryStatus read =
        mcReadCommandFile(folder, text.target.trimmed(), mcPlaceholderStyle::Printf, command);
    if (!read.ok)
        return ReportedDelivery(sink, read, {command.path.isEmpty() ? text.target : command.path});
    // Made absolute because the started program may resolve relative paths from another folder.
    const QString absolute = QFileInfo(request.path).absoluteFilePath();
    QStringList arguments;
    if (!mcBuildArguments(command.format, mcPlaceholderStyle::Printf, {absolute}, arguments))
        return DeliveryFail(sink, kMcCommandFileFormatId,
                            QString::fromLatin1(kCommandFileFormatText).arg(command.path), {command.path});
    const QString program = mcResolveProgram(command.program, folder);
    if (program.isEmpty())
        return DeliveryFail(sink, kMcExecuteFailedId,
                            QString::fromLatin1(kExecuteFailedText).arg(command.program), {command.program});
    // Asked before writing, so a refusal leaves the file at the requested path untouched.
    if (!mcApproveProgramStart({request.post.definitionPath, command.path, program, arguments},
                               {request.approvals, request.askAlwaysFolders, sink}))
        return NotApproved();
    if (!request.writeOutput(request.path))
        return written(false);
    // Success means that the program was started; its end and exit code are not waited for.
    if (!utStartHandedOverProgram(program, arguments))
        return DeliveryFail(sink, kMcExecuteFailedId,
                            QString::fromLatin1(kExecuteFailedText).arg(command.program), {command.program});
    return DeliverySucceeded();
}

namespace {
// The static is built at the first call, so a provider can be set even while other files' static
// objects are still being initialised.
mcPrinterListProvider& PrinterListProvider() {
    static mcPrinterListProvider provider;
    return provider;
}
} // namespace

void mcSetPrinterListProvider(mcPrinterListProvider provider) {
    PrinterListProvider() = std::move(provider);
}

QStringList mcListPrinters() {
    // An empty provider means the spooler's own list, so setting an empty one restores the
    // default.
    const mcPrinterListProvider& provider = PrinterListProvider();
    return provider ? provider() : mcListPrinters(mcPrintSpooler{});
}

// Runs the spooler's list program and takes each non-blank line as a printer name. A missing
// program, a timeout or an error code gives an empty list, which the caller cannot tell from
// having no printers.
QStringList mcListPrinters(const mcPrintSpooler& spooler) {
    const QString program = QStandardPaths::findExecutable(spooler.listProgram);
    if (program.isEmpty())
        return {};
    utChildProcess child;
    QProcess& process = child.Process();
    // With the null device as input, the program reads an end of file instead of waiting for
    // someone to type.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!child.Start(program, {QStringLiteral("-e")}) ||
        child.WaitForEnd(spooler.timeoutMs) != utConsoleEnd::Finished || process.exitCode() != 0)
        return {};
    QStringList printers;
    const QStringList lines =
        QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Trimming drops blanks and a carriage return, and the empty piece after the last line
        // feed is skipped below.
        const QString name = line.trimmed();
        if (!name.isEmpty())
            printers << name;
    }
    return printers;
}

// Hands a finished file to the spooler's submit program and waits for that program, not for the
// printing itself. An empty path or printer and a missing submit program all give the same open
// failure.
mcDeliveryStatus mcSendFileToPrinter(const QString& documentName, const QString& path, const QString& printer,
                                     const mcPrintSpooler& spooler, utDiagnosticSink* diagnostics) {
    if (path.isEmpty() || printer.isEmpty())
        return DeliveryFail(diagnostics, kMcPrinterOpenFailedId, QString::fromLatin1(kPrinterOpenFailedText),
                            {printer});
    const QString program = QStandardPaths::findExecutable(spooler.submitProgram);
    if (program.isEmpty())
        return DeliveryFail(diagnostics, kMcPrinterOpenFailedId, QString::fromLatin1(kPrinterOpenFailedText),
                            {printer});
    utChildProcess child;
    QProcess& process = child.Process();
    process.setStandardInputFile(QProcess::nullDevice());
    // The raw option asks the spooler to pass the file on unconverted. The -- ends the options, so
    // a path that begins with a dash is still taken as a file.
    const bool finished =
        child.Start(program, {QStringLiteral("-d"), printer, QStringLiteral("-o"), QStringLiteral("raw"),
                              QStringLiteral("-t"), documentName, QStringLiteral("--"), path}) &&
        child.WaitForEnd(spooler.timeoutMs) != utConsoleEnd::TimedOut;
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return DeliveryFail(diagnostics, kMcPrinterSendFailedId, QString::fromLatin1(kPrinterSendFailedText),
                            {printer});
    return DeliverySucceeded();
}

// Writes the output to a private file and submits it. Missing arguments and a failed write are
// returned without a report; a failed work folder or submission goes to the sink.
mcDeliveryStatus mcOutputToDevice(const mcDeviceOutputRequest& request) {
    if (request.printer.isEmpty() || !request.writeOutput)
        return DeliveryFailure(kMcDeliveryInvalidArgumentsId, QString());
    utPrivateWorkFolder scratch;
    if (!scratch.IsValid())
        return DeliveryFail(request.diagnostics, kMcOutputNotWrittenId, scratch.ErrorText());
    const QString path = scratch.FilePath(QStringLiteral("TPS.out"));
    if (!request.writeOutput(path))
        return DeliveryFailure(kMcOutputNotWrittenId, QString());
    // Returns only once the submit program has ended or its wait has failed, so the work folder
    // object outlives the submission.
    return mcSendFileToPrinter(request.documentName, path, request.printer, request.spooler,
                               request.diagnostics);
}
