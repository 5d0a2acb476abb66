#pragma once
// How post-processor output reaches the script engine without this library depending on it.
// The scripting layer registers an engine at start-up; each output run opens one script state
// from it for the definition's SCRIPT section, its "<!>" lines and its RUN_SCRIPT_AFTER file.
// Without a registered engine nothing that needs a script can run, and the output says so.
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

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
