#pragma once
// Every program this program starts goes through here, so that none runs unbounded or outlives
// it.  A child:
// - leads its own process group, so that a stop reaches the programs it starts in turn (the
//   Ghostscript under a converter);
// - gets SIGKILL when the thread that started it ends (the parent-death signal), so a program that
//   is killed takes its children along.  Start a child from a thread that outlives it: a waited
//   run waits on its own thread, a lasting program starts on the GUI thread;
// - has its group registered with the process's reaper: a small shell, started with the first
//   child, that reads group ids from a socket and kills every group still registered once the
//   socket closes, that is once this program has ended in any way, killed or not.  The
//   grandchildren of a killed program go too, which the parent-death signal alone cannot do;
// - is killed with its whole group when its object goes (on Cancel, on exit).
// A waited run has a time limit (`WaitForEnd`); a program the user works in beside this one (a
// gadget's program) has none but still ends with this program.  A program handed over to the
// user (a browser, a machine's control program) is the one exception: it is started in a
// session of its own and outlives this program, as the user expects of it.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

struct utConsoleLimits {
    // Milliseconds the child may run before it is killed.
    int timeoutMs = 60000;
    // Largest address space of the child in bytes; 0 leaves it unlimited.
    uint64_t addressSpaceBytes = 0;
};

enum class utConsoleEnd {
    Finished, // the child exited by itself (see its exit code)
    Crashed,  // the child died from a signal
    TimedOut, // the child was killed at the time limit
    NotRun,   // nothing was started
    Stopped,  // the caller stopped it (Cancel) and it was killed
};

class utChildProcess {
public:
    utChildProcess();
    // Kills a child that still runs, with its group.
    ~utChildProcess();
    utChildProcess(const utChildProcess&) = delete;
    utChildProcess& operator=(const utChildProcess&) = delete;

    // The process, to set channels, environment and working folder before Start and to read
    // output and exit status; never start it directly.
    QProcess& Process() { return *m_process; }
    const QProcess& Process() const { return *m_process; }

    // Starts the program from an argument list (never through a shell) and waits until it runs;
    // false when it cannot be started.  `addressSpaceBytes` caps the child's memory (0: not).
    bool Start(const QString& program, const QStringList& arguments, uint64_t addressSpaceBytes = 0);
    // Waits at most `timeoutMs` for the child to end, then kills its group.  Whatever the child
    // started and left running is killed in every case.  `stopAsked`, when given, is asked every
    // few tens of milliseconds while the child runs; true kills the child (Stopped).
    utConsoleEnd WaitForEnd(int timeoutMs, const std::function<bool()>& stopAsked = {});
    // Kills the child and everything in its group, and waits for the child (Cancel).
    void KillGroup();
    bool IsRunning() const { return m_process->state() != QProcess::NotRunning; }

private:
    void Forget();

    std::unique_ptr<QProcess> m_process;
    qint64 m_group = 0; // the registered process group, 0 when none
};

// Starts a program the user works in beside this one (no time limit, ends with this program and
// when it ends by itself, its object is released).  False when it cannot be started.
bool utStartLastingProgram(const QString& program, const QStringList& arguments,
                           const QString& workingFolder = QString());
// Kills every lasting program with its group (the program's exit).
void utEndLastingPrograms();

// Starts a program handed over to the user, which outlives this one (see above).
bool utStartHandedOverProgram(const QString& program, const QStringList& arguments,
                              const QString& workingFolder = QString());

// The reaper's process id, 0 while none runs (tests tell it from the children they look for).
qint64 utChildReaperId();
