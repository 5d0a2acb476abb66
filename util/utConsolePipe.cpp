#include "util/utConsolePipe.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// How long one wait for output lasts before the deadline is looked at again.
constexpr int kReadSliceMs = 100;
} // namespace

utConsolePipe::utConsolePipe() = default;

utConsolePipe::~utConsolePipe() {
    Close();
}

int utConsolePipe::Start(const QString& program, const QStringList& arguments,
                         const utConsoleLimits& limits) {
    if (program.isEmpty())
        return 1;
    if (m_process && m_process->state() != QProcess::NotRunning)
        return 2;
    m_limits = limits;
    m_exitCode = -1;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setProcessEnvironment(m_environment);
    const uint64_t addressSpace = limits.addressSpaceBytes;
    m_process->setChildProcessModifier([addressSpace] {
        // Runs in the child between fork and exec: only async-signal-safe calls.  Its own process
        // group, so that a stop at the time limit reaches the programs it starts in turn.
        setpgid(0, 0);
        if (addressSpace > 0) {
            struct rlimit limit {
                rlim_t(addressSpace), rlim_t(addressSpace)
            };
            setrlimit(RLIMIT_AS, &limit);
        }
    });
    m_process->start(program, arguments);
    if (!m_process->waitForStarted(limits.timeoutMs)) {
        m_process.reset();
        return 1;
    }
    m_deadlineMs = QDeadlineTimer(limits.timeoutMs).deadline();
    return 0;
}

void utConsolePipe::SetEnvironmentValue(const QString& name, const QString& value) {
    m_environment.insert(name, value);
}

void utConsolePipe::Send(const QByteArray& text) {
    if (m_process && !text.isEmpty())
        m_process->write(text);
}

void utConsolePipe::Drain() {
    const QByteArray bytes = m_process->readAll();
    if (!bytes.isEmpty()) {
        const QString text = QString::fromUtf8(bytes);
        OnOutput(&text);
    }
}

utConsoleEnd utConsolePipe::Wait() {
    if (!m_process)
        return utConsoleEnd::NotRun;
    m_process->closeWriteChannel();
    while (m_process->state() != QProcess::NotRunning) {
        const qint64 left = m_deadlineMs - QDeadlineTimer::current().deadline();
        if (left <= 0) {
            KillGroup();
            m_process->waitForFinished(-1);
            Drain();
            OnOutput(nullptr);
            m_process.reset();
            return utConsoleEnd::TimedOut;
        }
        m_process->waitForReadyRead(int(std::min<qint64>(left, kReadSliceMs)));
        Drain();
    }
    Drain();
    OnOutput(nullptr);
    const bool crashed = m_process->exitStatus() != QProcess::NormalExit;
    m_exitCode = crashed ? -1 : m_process->exitCode();
    m_process.reset();
    return crashed ? utConsoleEnd::Crashed : utConsoleEnd::Finished;
}

void utConsolePipe::Close() {
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        KillGroup();
        m_process->waitForFinished(-1);
    }
    m_process.reset();
}

void utConsolePipe::KillGroup() {
    // The child and everything it started (a converter's interpreter) go together.
    const qint64 pid = m_process->processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    m_process->kill();
}

void utConsolePipe::OnOutput(const QString*) {}

PScriptShellProcessor::PScriptShellProcessor(bool* doneFlag) : m_done(doneFlag) {
    if (m_done)
        *m_done = false;
}

void PScriptShellProcessor::OnOutput(const QString* text) {
    if (text && m_output.size() < kMaxKeptOutput)
        m_output += text->left(kMaxKeptOutput - m_output.size());
    else if (m_done)
        *m_done = true;
}
