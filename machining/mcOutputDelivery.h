#pragma once
// Delivering a machine file beyond writing it where the user chose: to a machine-control
// program (DIRECT_OUTPUT), through a program that may transform it (RUN_EXE_AFTER), or raw to a
// printer queue.  Headless (QtCore): the saver form calls these with its post-processor run.
//
// Programs are never started through a shell.  A command file (in the folder of the
// post-processor's definition, named by a plain file name) gives the program on its first line
// and the argument format on its second.  The format is split into arguments at blanks (double
// quotes group blanks into one argument), and the placeholders are filled inside each argument,
// so a path with blanks, quotes or ";$()" stays one argument and is never interpreted.
// Placeholders: "%s" (the written file) in DIRECT_OUTPUT formats, "%1" (the written file) and
// "%2" (a file for the program's result) in RUN_EXE_AFTER formats; "%%" is a percent sign.
//
// A definition and its command files may come from anyone (shared as downloads), so no program
// starts without the user's yes: the question shows the full command line, and the answer is
// remembered (mcProgramApprovals) for that definition, command file and program, by the hash of
// their contents.  A definition in a temporary or download folder is asked about every time.
//
// A RUN_EXE_AFTER program works on temporary files: the chosen file is replaced only when the
// program ends in time with exit code 0 and leaves a non-empty result; otherwise the failure is
// reported and the chosen file is left as it was.
#include "machining/mcMachineController.h"
#include "machining/mcPostPInfo.h"

#include <QString>
#include <QStringList>

#include <functional>

class utDiagnosticSink;

// Message ids of the failures (the texts name the files and programs involved).
inline constexpr const char* kMcDeliveryInvalidArgumentsId = "DeliveryInvalidArguments";
inline constexpr const char* kMcRunExeNoBarId = "RunExeAfterWithoutBar";
inline constexpr const char* kMcCommandFileNameId = "CommandFileNameNotPlain";
inline constexpr const char* kMcCommandFileMissingId = "CommandFileMissing";
inline constexpr const char* kMcCommandFileFormatId = "CommandFileFormat";
inline constexpr const char* kMcExecuteFailedId = "ExecuteProgramFailed";
inline constexpr const char* kMcProgramTimedOutId = "ProgramTimedOut";
inline constexpr const char* kMcProgramFailedId = "ProgramFailed";
inline constexpr const char* kMcNoProgramOutputId = "NoProgramOutput";
inline constexpr const char* kMcEmptyProgramOutputId = "EmptyProgramOutput";
inline constexpr const char* kMcCopyOutputFailedId = "CopyProgramOutputFailed";
inline constexpr const char* kMcUnknownMachineId = "UnknownMachine";
inline constexpr const char* kMcControllerNotFoundId = "ControllerNotFound";
inline constexpr const char* kMcOutputNotWrittenId = "OutputNotWritten";
inline constexpr const char* kMcPrinterOpenFailedId = "PrinterOpenFailed";
inline constexpr const char* kMcPrinterSendFailedId = "PrinterSendFailed";
inline constexpr const char* kMcConfirmProgramStartId = "ConfirmProgramStart";
inline constexpr const char* kMcProgramNotApprovedId = "ProgramNotApproved";

// ---- DIRECT_OUTPUT and RUN_EXE_AFTER texts ------------------------------------------------------

struct mcDeliveryText {
    QString description; // before the bar (the display name of a device)
    QString target;      // after the first bar; the whole text without a bar
    bool hasBar = false;
};
mcDeliveryText mcParseDeliveryText(const QString& text);

// The DIRECT_OUTPUT targets reserved for the machine-control programs ("Mach", and LinuxCNC's
// kMcLinuxCncTarget): matched exactly, so that a command file whose name merely contains one is
// still a command file.
inline constexpr const char* kMcControllerTarget = "Mach";
bool mcIsControllerTarget(const QString& target);

// ---- Command files ----------------------------------------------------------------------------

enum class mcPlaceholderStyle {
    Printf,  // "%s": every one takes the written file
    Numbered // "%1" the written file, "%2" the result file
};

// A line of a command file is read up to this many characters.
inline constexpr int kMcCommandLineMaxChars = 254;

struct mcCommandFile {
    QString path;    // the command file's full path
    QString program; // line 1
    QString format;  // line 2
};

struct mcDeliveryStatus {
    bool ok = false;
    const char* messageId = "";
    QString text; // as shown
};

// Reads and checks the command file `name` in `definitionFolder` (not reported: the status
// says why).  `name` must be a plain file name (no folder part, not "." or "..").
mcDeliveryStatus mcReadCommandFile(const QString& definitionFolder, const QString& name,
                                   mcPlaceholderStyle style, mcCommandFile& out);

// The arguments of a format: split at blanks outside double quotes, placeholders filled inside
// each argument.  False (arguments cleared) for an unknown numbered placeholder or an unbalanced
// quote.
bool mcBuildArguments(const QString& format, mcPlaceholderStyle style, const QStringList& values,
                      QStringList& arguments);

// The program of a command file: an absolute path as it is; a relative path or a plain name found
// in the definition's folder; otherwise a plain name looked up on the search path.  Empty when
// nothing is found.
QString mcResolveProgram(const QString& program, const QString& definitionFolder);

// ---- Asking before a program starts ----------------------------------------------------------

// The user's remembered yes answers (the program keeps them in its settings), by key.
class mcProgramApprovals {
public:
    virtual ~mcProgramApprovals() = default;
    virtual bool IsApproved(const QString& key) const = 0;
    virtual void Approve(const QString& key) = 0;
};

// The folders whose definitions are asked about every time: the temporary folder and the
// user's download folder.
QStringList mcAskAlwaysFolders();

// What a definition wants to start.
struct mcProgramStart {
    QString definitionPath;
    QString commandFilePath;
    QString program; // as found (mcResolveProgram)
    QStringList arguments;
};

// The key of an answer: a hash of the definition's and the command file's contents and of the
// program's path; empty when a file cannot be read (then nothing is remembered).
QString mcProgramApprovalKey(const mcProgramStart& start);

// The command line as the question shows it: arguments with blanks or quotes in double quotes.
QString mcShowCommandLine(const QString& program, const QStringList& arguments);

struct mcApprovalOptions {
    mcProgramApprovals* approvals = nullptr;             // null: nothing remembered, always asked
    QStringList askAlwaysFolders = mcAskAlwaysFolders(); // absolute folders
    utDiagnosticSink* diagnostics = nullptr;             // asked through; null: not asked, No
};

// True when the user allowed `start`, now (asked through the sink's Ask, default answer No) or
// before (remembered, unless the definition lies in an ask-always folder).  A yes is remembered.
bool mcApproveProgramStart(const mcProgramStart& start, const mcApprovalOptions& options);

// ---- Deliveries -------------------------------------------------------------------------------

// Writes the machine file (the saver's post-processor run) into the path; false on failure (it
// has reported).
using mcWriteOutput = std::function<bool(const QString& path)>;

struct mcRunAfterRequest {
    QString chosenPath;
    mcPostPInfo post;
    mcWriteOutput writeOutput;
    int timeoutMs = 60000;                   // the program's time to finish
    utDiagnosticSink* diagnostics = nullptr; // null: only logged
    mcProgramApprovals* approvals = nullptr; // null: the user is asked every time
    QStringList askAlwaysFolders = mcAskAlwaysFolders();
};

// RUN_EXE_AFTER: the user is asked (unless the program was allowed before), the file is written
// to a temporary file, the program runs on it, and its result replaces the chosen file.  When the
// user says no, nothing is written (status kMcProgramNotApprovedId, not reported).
mcDeliveryStatus mcOutputToFileViaExe(const mcRunAfterRequest& request);

struct mcDirectOutputRequest {
    QString path;
    mcPostPInfo post;
    mcWriteOutput writeOutput;
    // Makes the machine-control link (null: the platform's, which has no driver here).
    mcMachineControllerFactory controllers;
    // Output to device is switched off when the target cannot be reached.
    std::function<void()> switchOffDeviceOutput;
    utDiagnosticSink* diagnostics = nullptr;
    mcProgramApprovals* approvals = nullptr; // null: the user is asked every time
    QStringList askAlwaysFolders = mcAskAlwaysFolders();
};

// DIRECT_OUTPUT: the file is written and handed to the machine-control program or to the
// command file's program (started, not waited for, once the user allowed it: when the user says
// no, nothing is written; status kMcProgramNotApprovedId, not reported).
mcDeliveryStatus mcSendToolpathToMachine(const mcDirectOutputRequest& request);

// ---- Printers ---------------------------------------------------------------------------------

// Raw output to a print queue through the system's spooler commands ("lp", "lpstat").  No print
// system, or one without queues, is zero printers and not an error.
struct mcPrintSpooler {
    QString submitProgram = QStringLiteral("lp");
    QString listProgram = QStringLiteral("lpstat");
    int timeoutMs = 30000;
};

// The spooler's own list of queues.
QStringList mcListPrinters(const mcPrintSpooler& spooler);
// The printers offered to the user: the print system's list the application installed at
// start-up (Qt's), or else the spooler's list.
QStringList mcListPrinters();
using mcPrinterListProvider = std::function<QStringList()>;
void mcSetPrinterListProvider(mcPrinterListProvider provider);

struct mcDeviceOutputRequest {
    QString documentName; // the first toolpath's name
    QString printer;
    mcWriteOutput writeOutput;
    mcPrintSpooler spooler;
    utDiagnosticSink* diagnostics = nullptr;
};

// The output written into a temporary file ("TPS" prefix), spooled raw to the printer, and the
// temporary file deleted whatever the outcome.  False without a printer name.
mcDeliveryStatus mcOutputToDevice(const mcDeviceOutputRequest& request);
// Spools the file raw to the printer under the document name; false (reported) when it cannot.
mcDeliveryStatus mcSendFileToPrinter(const QString& documentName, const QString& path, const QString& printer,
                                     const mcPrintSpooler& spooler = {},
                                     utDiagnosticSink* diagnostics = nullptr);
