#pragma once
// One Lua interpreter for one run of scripts: it opens the interpreter, lets one application
// interface register the scripting API once, runs script files and texts, calls their global
// function `main`, and reports every failure to its diagnostics sink (by default a message box);
// nothing is thrown to the caller.
// The state stays usable after a failed script, with the globals it had.
//
// Calling order: Open, RegisterInterface, one or more RunScriptFile / RunCommand /
// RunScriptText, Close.  GUI thread only.
//
// Every interpreter runs under limits (luaScriptGuard.h): a run that goes on too long, needs too
// much memory or is cancelled is stopped with a message naming the script and its line.  What
// would run beyond the hook is held within it in every interpreter, gadgets' included: only
// source text is loaded (luaSourceOnlyLoaders.h), pattern searches count their work
// (luaBoundedPatterns.h) and finalisers run after the run (luaDeferredFinalizers.h).
#include "script/luaScriptGuard.h"

#include <QByteArray>
#include <QString>
#include <memory>

struct lua_State;
class luaApplicationInterface;
class utDiagnosticSink;

// Status texts of the run operations (the misspellings are part of them).
inline constexpr const char* kScriptCallSucceeded = "Script Call Suceeded";
inline constexpr const char* kScriptCallFailed = "Script Call Failed!";
inline constexpr const char* kInvalidScriptPath = "ERROR: invalid script path";
inline constexpr const char* kScriptEngineNotInitialised = "ERROR: script engine not initialised";
inline constexpr const char* kInvalidLuaCommand = "ERROR: invalid Lua command";
inline constexpr const char* kScriptingNotInitialised = "ERROR: scripting not inititalised";

// The argument of `main` for a script run from a text.
inline constexpr const char* kClipboardMainArgument = "CLIPBOARD_DATA";

// Shown when `main` gives no boolean.
inline constexpr const char* kMainResultNotBoolText =
    "SCRIPT ERROR: the return value of a Lua function call could not be converted "
    "to the specified C++ type: bool\r\n\r\n"
    "Have you forgotten to return true or false from the 'main' function ?";

class luaScriptState {
public:
    luaScriptState();
    explicit luaScriptState(const luaScriptLimits& limits);
    ~luaScriptState();
    luaScriptState(const luaScriptState&) = delete;
    luaScriptState& operator=(const luaScriptState&) = delete;

    // A new interpreter with every standard library and the Lua 5.1 functions scripts still use;
    // an open interpreter is closed first.  False when no interpreter could be made.
    bool Open();
    // Closes the interpreter (script-owned objects are deleted here).
    void Close();

    // Registers `applicationInterface` once: false for null, without an interpreter, when one
    // was registered already, or when its registration fails.
    bool RegisterInterface(luaApplicationInterface* applicationInterface);

    // Takes away what downloaded scripts must not use (see luaSandbox.h), for the rest of this
    // interpreter's life.  False without an interpreter or when that failed.
    bool RestrictLibraries();
    bool IsRestricted() const { return m_restricted; }

    // Limits of later runs; the memory cap counts from the next allocation.
    void SetLimits(const luaScriptLimits& limits) { m_guard.SetLimits(limits); }
    const luaScriptLimits& GetLimits() const { return m_guard.GetLimits(); }
    // True when the last run was stopped by a limit or by Cancel (its message has been shown).
    bool WasStopped() const { return m_guard.GetStop() != luaScriptStop::None; }
    // True when the last run ended itself through os.exit (which never ends the program here).
    bool ScriptExited() const { return m_exit != ScriptExit::None; }

    // Loads a script file without running it, as RunScriptFile would load it; shows why it
    // cannot be loaded.  A status text: "Script Call Suceeded" when it loads.
    QString CheckScriptFile(const QString& path);

    // Loads source text without running it, as RunScriptText would load it; shows why it cannot be
    // loaded, naming `chunkName`.  A status text: "Script Call Suceeded" when it loads.
    QString CheckScriptText(const QByteArray& source, const QByteArray& chunkName);

    // Runs a script file, then its `main` with the script's folder; a status text.
    QString RunScriptFile(const QString& path);
    // Runs a script text; with `callMain`, then its `main` with "CLIPBOARD_DATA".  Globals stay
    // for later runs.
    QString RunCommand(const char* script, bool callMain);
    // Runs source text that comes from another file: `chunkName` names it in messages ("@" and a
    // path, or "=" and a name), `mainArgument` is given to `main`.  Only source text is accepted.
    QString RunScriptText(const QByteArray& source, const QByteArray& chunkName, const QString& mainArgument);

    lua_State* GetLuaState() const { return m_state.get(); }

    // Where script errors, stop messages and the scripts' own messages go (not owned; null, the
    // default: utDefaultDiagnosticSink()).
    void SetDiagnostics(utDiagnosticSink* diagnostics) { m_diagnostics = diagnostics; }
    // The sink of the state that opened `L`; the default sink for an interpreter not opened here.
    static utDiagnosticSink& DiagnosticsOf(lua_State* L);
    bool IsInterfaceRegistered() const { return m_interfaceRegistered; }

    // Error handler of calls into Lua: replaces the error value by "Script: <source>\nLine: <n>",
    // the name of the function that raised it, and the error text.
    static int OnError(lua_State* L);

    // The folder of a script path (either separator), without its trailing separator; empty for
    // a bare file name.
    static QString ScriptFolder(const QString& path);

private:
    struct Closer {
        void operator()(lua_State* L) const;
    };

    // Starts the limits of a run afresh, unless it runs inside another run.
    class RunScope {
    public:
        explicit RunScope(luaScriptState& state);
        ~RunScope();
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;

    private:
        luaScriptState& m_state;
    };

    enum class ScriptExit { None, Succeeded, Failed };
    static int ExitScript(lua_State* L);
    static bool ReplaceExit(lua_State* L);
    static bool KeepWithinLimits(lua_State* L);

    bool IsReady() const { return m_state && m_interfaceRegistered; }
    int LoadFile(const QByteArray& path);
    // Source text only: Lua does not check binary chunks.
    int LoadText(const QByteArray& source, const QByteArray& chunkName);
    // The message of a failed load (at the top of the stack), a syntax error in the program's
    // wording.
    void ShowLoadError(int status, const QByteArray& chunkName) const;
    // Loads source text and runs it without arguments; shows the error and gives false on failure.
    // The stack is left as it was, so a run from inside a call into the program is safe.
    bool RunChunk(const QByteArray& source, const QByteArray& chunkName);
    bool RunFileChunk(const QByteArray& path);
    bool FinishChunk(int loadStatus, const QByteArray& chunkName, int top);
    // Calls the global `main` with one text; true when it returned true.
    bool CallMain(const QByteArray& argument);
    // At the end of the outermost run, still under its limits: the finalisers of the objects the
    // collector queued (luaDeferredFinalizers.h); after a failed run they are freed without.
    // False when the run failed, or, after showing why, when a finaliser failed or was stopped.
    bool RunQueuedFinalizers(bool runSucceeded);
    void ShowError(const QByteArray& luaText) const;
    // The stop message when a limit stopped the run, else `luaText`.
    void ShowRunError(const QByteArray& luaText) const;

    // Declared before the interpreter, which frees its memory through it when closed.
    luaScriptGuard m_guard;
    std::unique_ptr<lua_State, Closer> m_state;
    int m_runDepth = 0;
    bool m_interfaceRegistered = false;
    bool m_restricted = false;
    ScriptExit m_exit = ScriptExit::None;
    utDiagnosticSink* m_diagnostics = nullptr;
};
