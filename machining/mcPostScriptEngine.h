#pragma once
// How post-processor output reaches the script engine without this library depending on it.
// The scripting layer registers an engine at start-up; each output run opens one script state
// from it for the definition's SCRIPT section, its "<!>" lines and its RUN_SCRIPT_AFTER file.
// Without a registered engine nothing that needs a script can run, and the output says so.
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class mcConfigPostProcessor;

// The SCRIPT ... ENDSCRIPT block of a definition: its lines (trimmed) and the number of its
// first line in the file, so that script errors name the definition's own lines.
struct mcPostScriptSection {
    int startLine = 1;
    std::vector<QByteArray> lines;
    QString sourcePath;
};

// One script interpreter for one output run.  Every run operation shows its own error and
// answers false when the script failed.
class mcPostScriptState {
public:
    virtual ~mcPostScriptState() = default;
    virtual bool RunSection(const mcPostScriptSection& section) = 0;
    // Runs one command text ("<!>" lines) without calling a main function.
    virtual bool RunCommand(const QByteArray& command) = 0;
    // Runs a script file and its main.
    virtual bool RunScriptFile(const QString& path) = 0;
    // Loads a script file without running it, so that a file that cannot run (not source text,
    // not readable, not valid) is refused before any output is written; false after showing why.
    // A state that cannot check accepts.
    virtual bool CheckScriptFile(const QString& path) {
        (void)path;
        return true;
    }
    // True when the last run was stopped by a limit (too long, too much memory) or by Cancel,
    // rather than failing on its own: the output must not be written.
    virtual bool WasStopped() const { return false; }
    // The post-processor the state's scripts write through (not owned; null: none).  A
    // post-processor sets itself here for its life.
    virtual void SetPostProcessor(mcConfigPostProcessor* post) { (void)post; }
};

class mcPostScriptEngine {
public:
    virtual ~mcPostScriptEngine() = default;
    // A new state with the program's scripting interface, or null when none can be made.
    virtual std::unique_ptr<mcPostScriptState> OpenState() = 0;
};

// Installs the engine (not owned; null removes it) and answers the previous one.
mcPostScriptEngine* mcSetPostScriptEngine(mcPostScriptEngine* engine);
mcPostScriptEngine* mcGetPostScriptEngine();

// Shown when a definition needs scripts and no engine is registered.
inline constexpr const char* kScriptingNotAvailableText =
    "ERROR: The post processor\n%1\nuses scripts (SCRIPT, <!> or RUN_SCRIPT_AFTER), but scripting "
    "is not available in this program.\nNo file was written.";

// Shown after a script line of a definition failed or was stopped (the script state has shown why).
inline constexpr const char* kScriptLineFailedText =
    "ERROR: A script line in the %1 section of the post processor\n%2\ndid not run to its end.\nNo file "
    "was written.";

// Shown when the script a definition runs after the output cannot be run.
inline constexpr const char* kScriptAfterRefusedText =
    "ERROR: The post processor\n%1\nruns the script\n%2\nafter its output, but that script cannot be "
    "run.\nNo file was written.";
