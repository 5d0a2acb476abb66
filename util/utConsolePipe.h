#pragma once
// Runs one child program and reads what it writes, on the calling thread.  The program is
// started from an argument list, never through a shell, so nothing in a file name can become a
// command.  A run has a time limit (the child is killed with its group when it is reached) and
// may cap the child's address space, so a hostile input cannot hang or exhaust the machine; the
// child ends with this program however that ends (utChildProcess.h).
//
// Output arrives through OnOutput, piece by piece, standard output and standard error merged;
// OnOutput(nullptr) marks its end.
#include "util/utChildProcess.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class utConsolePipe {
public:
    utConsolePipe();
    virtual ~utConsolePipe();
    utConsolePipe(const utConsolePipe&) = delete;
    utConsolePipe& operator=(const utConsolePipe&) = delete;

    // 0 started; 1 nothing to run (empty program) or the program cannot be started; 2 a child
    // is already running.
    int Start(const QString& program, const QStringList& arguments, const utConsoleLimits& limits = {});
    // Sets a variable of the child's environment (the program's own otherwise), for the next Start.
    void SetEnvironmentValue(const QString& name, const QString& value);
    // Writes to the child's standard input.
    void Send(const QByteArray& text);
    // Reads the output until the child ends or the time limit (counted from Start) passes.
    // `stopAsked`, when given, is asked between reads; true kills the child (Stopped).
    utConsoleEnd Wait(const std::function<bool()>& stopAsked = {});
    // Kills a child that still runs, with everything it started (Cancel).
    void Close();

    int ExitCode() const { return m_exitCode; }

protected:
    // A piece of output as text (UTF-8, invalid bytes replaced); null at the end of the output.
    virtual void OnOutput(const QString* text);

private:
    void Drain();

    std::unique_ptr<utChildProcess> m_child;
    utConsoleLimits m_limits;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    qint64 m_deadlineMs = 0;
    int m_exitCode = -1;
};

// A pipe that only keeps what the child writes and notes its end, as the callers of converter
// programs need.
class PScriptShellProcessor : public utConsolePipe {
public:
    // `doneFlag` (may be null, owned by the caller) is cleared now and set when the output ends.
    explicit PScriptShellProcessor(bool* doneFlag = nullptr);

    // What the child wrote, up to kMaxKeptOutput characters.
    const QString& Output() const { return m_output; }
    static constexpr qsizetype kMaxKeptOutput = 64 * 1024;

protected:
    void OnOutput(const QString* text) override;

private:
    bool* m_done;
    QString m_output;
};
