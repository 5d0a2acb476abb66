#include "util/utChildProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <list>
#include <mutex>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

extern char** environ;

namespace {

// The reaper: reads "add <group>" and "del <group>" lines; when its input ends (this program has
// ended and the kernel closed the socket) it kills every group still registered.  It ignores the
// signals a terminal or a session's end sends to everything, so that it outlives this program
// long enough to do that.
constexpr char kReaperScript[] =
    "trap '' HUP INT QUIT TERM PIPE\n"
    "groups=' '\n"
    "while read -r verb group; do\n"
    "  case $verb in\n"
    "  add) groups=\"$groups$group \" ;;\n"
    "  del) case $groups in *\" $group \"*)\n"
    "       groups=\"${groups%%\" $group \"*} ${groups#*\" $group \"}\" ;; esac ;;\n"
    "  esac\n"
    "done\n"
    "for group in $groups; do kill -9 \"-$group\" 2>/dev/null; done\n";

class Reaper {
public:
    void Add(qint64 group) { Send("add", group); }
    void Remove(qint64 group) { Send("del", group); }
    qint64 Id() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_owner == ::getpid() ? m_pid : 0;
    }

private:
    void Send(const char* verb, qint64 group) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const QByteArray line = QByteArray(verb) + ' ' + QByteArray::number(group) + '\n';
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!Running() && !StartReaper())
                return;
            if (::send(m_socket, line.constData(), size_t(line.size()), MSG_NOSIGNAL) == line.size())
                return;
            ::close(m_socket); // the reaper is gone: a new one for what follows
            m_socket = -1;
        }
    }

    // A process made by fork() has the parent's object but not its reaper.
    bool Running() const { return m_socket >= 0 && m_owner == ::getpid(); }

    bool StartReaper() {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A group of its own: a terminal's interrupt to this program's group does not reach it.
        posix_spawnattr_setpgroup(&attributes, 0);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
        char shell[] = "/bin/sh";
        char option[] = "-c";
        char script[sizeof kReaperScript];
        std::copy(std::begin(kReaperScript), std::end(kReaperScript), script);
        char* arguments[] = {shell, option, script, nullptr};
        pid_t pid = 0;
        const int spawned = ::posix_spawn(&pid, shell, &actions, &attributes, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(ends[1]);
        if (spawned != 0) {
            ::close(ends[0]);
            return false;
        }
        if (m_socket >= 0 && m_owner == ::getpid())
            ::close(m_socket);
        m_socket = ends[0];
        m_pid = pid;
        m_owner = ::getpid();
        return true;
    }

    std::mutex m_mutex;
    int m_socket = -1;
    pid_t m_pid = 0;
    pid_t m_owner = 0; // the process that started the reaper
};

Reaper& TheReaper() {
    static Reaper reaper; // never destroyed early: its socket must stay open to the very end
    return reaper;
}

bool GroupHasMembers(qint64 group) {
    return ::kill(-pid_t(group), 0) == 0 || errno == EPERM;
}

} // namespace

utChildProcess::utChildProcess() : m_process(std::make_unique<QProcess>()) {}

utChildProcess::~utChildProcess() {
    KillGroup();
}

bool utChildProcess::Start(const QString& program, const QStringList& arguments, uint64_t addressSpaceBytes) {
    if (program.isEmpty() || IsRunning())
        return false;
    Forget();
    const pid_t parent = ::getpid();
    const rlim_t addressSpace = rlim_t(addressSpaceBytes);
    m_process->setChildProcessModifier([parent, addressSpace] {
        // Runs in the child between fork and exec (Qt may use vfork): system calls only.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) // this program ended before the signal was asked for
            ::kill(::getpid(), SIGKILL);
        if (addressSpace > 0) {
            const struct rlimit limit { addressSpace, addressSpace };
            ::setrlimit(RLIMIT_AS, &limit);
        }
    });
    m_process->start(program, arguments);
    if (!m_process->waitForStarted()) {
        m_process->waitForFinished(-1);
        return false;
    }
    m_group = m_process->processId();
    TheReaper().Add(m_group);
    return true;
}

utConsoleEnd utChildProcess::WaitForEnd(int timeoutMs, const std::function<bool()>& stopAsked) {
    if (m_group == 0)
        return utConsoleEnd::NotRun;
    bool ended = !IsRunning();
    bool stopped = false;
    if (!ended && !stopAsked) {
        ended = m_process->waitForFinished(timeoutMs);
    } else if (!ended) {
        // Slices short enough that a Cancel is felt at once, long enough to cost nothing.
        constexpr int kSliceMs = 40;
        QElapsedTimer clock;
        clock.start();
        while (!ended && !stopped && (timeoutMs < 0 || clock.elapsed() < timeoutMs)) {
            const qint64 left =
                timeoutMs < 0 ? kSliceMs : std::min<qint64>(kSliceMs, timeoutMs - clock.elapsed());
            ended = m_process->waitForFinished(int(std::max<qint64>(left, 1))) || !IsRunning();
            stopped = !ended && stopAsked();
        }
    }
    KillGroup();
    if (stopped)
        return utConsoleEnd::Stopped;
    if (!ended)
        return utConsoleEnd::TimedOut;
    return m_process->exitStatus() == QProcess::NormalExit ? utConsoleEnd::Finished : utConsoleEnd::Crashed;
}

void utChildProcess::KillGroup() {
    if (m_group == 0)
        return;
    ::kill(-pid_t(m_group), SIGKILL);
    if (IsRunning()) {
        m_process->kill();
        m_process->waitForFinished(-1);
    }
    Forget();
}

void utChildProcess::Forget() {
    if (m_group == 0)
        return;
    TheReaper().Remove(m_group);
    m_group = 0;
}

namespace {
// The lasting programs of the process; each is released once it and its group have ended.
class LastingPrograms {
public:
    bool Start(const QString& program, const QStringList& arguments, const QString& workingFolder) {
        auto& child = m_children.emplace_back(std::make_unique<utChildProcess>());
        child->Process().setWorkingDirectory(workingFolder);
        child->Process().setProcessChannelMode(QProcess::ForwardedChannels);
        child->Process().setStandardInputFile(QProcess::nullDevice());
        if (!child->Start(program, arguments)) {
            m_children.pop_back();
            return false;
        }
        utChildProcess* started = child.get();
        const qint64 group = started->Process().processId();
        QObject::connect(&started->Process(), &QProcess::finished, [this, started, group] {
            // A program that left others running in its group keeps its registration until the
            // end, when they are killed with it.
            if (!GroupHasMembers(group))
                QTimer::singleShot(0, [this, started] { Release(started); });
        });
        if (!m_cleanupRegistered && QCoreApplication::instance()) {
            qAddPostRoutine(utEndLastingPrograms);
            m_cleanupRegistered = true;
        }
        return true;
    }
    void EndAll() {
        // Their ends are not waited for one by one any more.
        for (const std::unique_ptr<utChildProcess>& child : m_children)
            QObject::disconnect(&child->Process(), &QProcess::finished, nullptr, nullptr);
        m_children.clear();
    }

private:
    void Release(utChildProcess* child) {
        m_children.remove_if(
            [child](const std::unique_ptr<utChildProcess>& held) { return held.get() == child; });
    }

    std::list<std::unique_ptr<utChildProcess>> m_children;
    bool m_cleanupRegistered = false;
};

LastingPrograms& TheLastingPrograms() {
    static LastingPrograms programs;
    return programs;
}
} // namespace

bool utStartLastingProgram(const QString& program, const QStringList& arguments,
                           const QString& workingFolder) {
    return TheLastingPrograms().Start(program, arguments, workingFolder);
}

void utEndLastingPrograms() {
    TheLastingPrograms().EndAll();
}

bool utStartHandedOverProgram(const QString& program, const QStringList& arguments,
                              const QString& workingFolder) {
    if (program.isEmpty())
        return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    // A session of its own: no terminal's hang-up or interrupt to this program reaches it.
    process.setChildProcessModifier([] { ::setsid(); });
    return process.startDetached();
}

qint64 utChildReaperId() {
    return TheReaper().Id();
}
