#include "machining/mcMachineController.h"

#include "util/utChildProcess.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <QStandardPaths>

namespace {

// How long the remote program may take to answer; it only talks to the running interface.
constexpr int kRemoteProgramTimeLimitMs = 10'000;

// No automation driver exists on this platform.
class mcUnavailableMachineController : public mcMachineController {
public:
    bool IsConnected() const override { return false; }
    void Prepare() override {}
    void LoadFile(const QString&) override {}
};

// The name travels in the arguments; the text itself is fixed and does not contain it.
void ReportController(utDiagnosticSink* diagnostics, const char* id, const char* text, const QString& name) {
    utDiagnostic d;
    d.messageId = id;
    d.arguments << (name.isEmpty() ? QString::fromLatin1(kMcControllerProgramId) : name);
    d.text = QString::fromLatin1(text);
    d.style = MB_OK | MB_ICONEXCLAMATION;
    utSinkOrLog(diagnostics).Report(d);
}

// True when the program ran and exited normally with code 0 within the time limit.
bool RunRemote(const QString& program, const QStringList& arguments) {
    utChildProcess child;
    // With no input to read, the program cannot sit waiting for some until the time limit.
    child.Process().setStandardInputFile(QProcess::nullDevice());
    child.Process().setProcessChannelMode(QProcess::MergedChannels);
    // The order matters: the exit code means something only once the program has started and
    // finished.
    return child.Start(program, arguments) &&
           child.WaitForEnd(kRemoteProgramTimeLimitMs) == utConsoleEnd::Finished &&
           child.Process().exitCode() == 0;
}

} // namespace

mcMachineControllerDriver::mcMachineControllerDriver(const QString& name, utDiagnosticSink* diagnostics)
    : m_name(name), m_diagnostics(diagnostics) {
    // Set once and not tested again, so an interface started later needs a new controller. The
    // ping makes construction wait for the remote program.
    m_connected = Connect();
}

bool mcMachineControllerDriver::Connect() {
    m_program = QStandardPaths::findExecutable(QString::fromLatin1(kMcLinuxCncRemoteProgram));
    if (m_program.isEmpty()) {
        ReportController(m_diagnostics, kMcControllerNotInstalledId, kMcControllerNotInstalledText, m_name);
        return false;
    }
    if (!RunRemote(m_program, {QStringLiteral("--ping")})) {
        ReportController(m_diagnostics, kMcControllerNotRunningId, kMcControllerNotRunningText, m_name);
        return false;
    }
    return true;
}

void mcMachineControllerDriver::LoadFile(const QString& path) {
    // Being connected also guarantees that m_program holds a found path.
    if (m_connected)
        RunRemote(m_program, {path});
}

std::unique_ptr<mcMachineController> mcCreatePlatformMachineController(const QString& name,
                                                                       utDiagnosticSink* diagnostics) {
    // The comparison is case-sensitive: "linuxcnc" would get the unconnected controller.
    if (name == QLatin1String(kMcLinuxCncTarget))
        return std::make_unique<mcMachineControllerDriver>(name, diagnostics);
    ReportController(diagnostics, kMcControllerNotInstalledId, kMcControllerNotInstalledText, name);
    return std::make_unique<mcUnavailableMachineController>();
}
