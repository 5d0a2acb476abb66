/*
 * Start launches a child and fixes its deadline, Send feeds its input, and Wait alternates short
 * reads with checks of the deadline and of the caller's stop request. Drain passes each piece read
 * to the virtual OnOutput, so a derived class decides what becomes of the text. Wait finishes by
 * releasing m_child, after which the object can be started again; Send, Wait and Close all accept
 * a null m_child.
 */
#include "util/utConsolePipe.h"

#include <QDeadlineTimer>

#include <algorithm>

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
    // A child that has ended but was never waited for passes this check and is replaced below, its
    // unread output lost with it.
    if (m_child && m_child->IsRunning())
        return 2;
    m_limits = limits;
    m_exitCode = -1;
    m_child = std::make_unique<utChildProcess>();
    m_child->Process().setProcessChannelMode(QProcess::MergedChannels);
    m_child->Process().setProcessEnvironment(m_environment);
    if (!m_child->Start(program, arguments, limits.addressSpaceBytes)) {
        m_child.reset();
        return 1;
    }
    m_deadlineMs = QDeadlineTimer(limits.timeoutMs).deadline();
    return 0;
}

void utConsolePipe::SetEnvironmentValue(const QString& name, const QString& value) {
    // The value stays for later runs too, as Start never clears m_environment.
    m_environment.insert(name, value);
}

void utConsolePipe::Send(const QByteArray& text) {
    if (m_child && !text.isEmpty())
        m_child->Process().write(text);
}

void utConsolePipe::Drain() {
    const QByteArray bytes = m_child->Process().readAll();
    if (!bytes.isEmpty()) {
        const QString text = QString::fromUtf8(bytes);
        OnOutput(&text);
    }
}

utConsoleEnd utConsolePipe::Wait(const std::function<bool()>& stopAsked) {
    if (!m_child)
        return utConsoleEnd::NotRun;
    QProcess& process = m_child->Process();
    // A child that reads its input to the end would otherwise wait for more, so every Send has to
    // come before Wait.
    process.closeWriteChannel();
    bool stopped = false;
    while (m_child->IsRunning()) {
        const qint64 left = m_deadlineMs - QDeadlineTimer::current().deadline();
        if (left <= 0)
            break;
        // With 250 ms left and a silent child, the waits last about 100, 100 and 50 ms.
        process.waitForReadyRead(int(std::min<qint64>(left, kReadSliceMs)));
        Drain();
        // The child may have ended during the read; such a run is not counted as stopped.
        if (stopAsked && m_child->IsRunning() && stopAsked()) {
            stopped = true;
            break;
        }
    }
    utConsoleEnd end = utConsoleEnd::Stopped;
    if (stopped)
        m_child->KillGroup();
    else
        end = m_child->WaitForEnd(0);
    // Output that came after the loop's last read is fetched here, before the end marker and while
    // m_child still exists.
    Drain();
    OnOutput(nullptr);
    // `process` refers into m_child, so the exit code is read before the reset.
    m_exitCode = end == utConsoleEnd::Finished ? process.exitCode() : -1;
    m_child.reset();
    return end;
}

void utConsolePipe::Close() {
    m_child.reset();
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
