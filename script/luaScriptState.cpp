#include "script/luaScriptState.h"

#include "script/luaApplicationInterface.h"
#include "script/luaBoundedPatterns.h"
#include "script/luaBoundedStrings.h"
#include "script/luaChildCommands.h"
#include "script/luaCompat51.h"
#include "script/luaDeferredFinalizers.h"
#include "script/luaErrorText.h"
#include "script/luaSandbox.h"
#include "script/luaSourceOnlyLoaders.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"
#include "util/utTextConvert.h"

#include <QtGlobal>
#include <cstring>
#include <exception>
#include <lua.hpp>
#include <luabind/error.hpp>

namespace {
int OpenStandardLibraries(lua_State* L) {
    luaL_openlibs(L);
    return 0;
}

// Looks `main` up and calls it inside the protected call, so that neither a missing `main` nor a
// global table with a failing __index can raise an error outside protection.
int CallGlobalMain(lua_State* L) {
    lua_getglobal(L, "main");
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// Lua's texts are shown literally in the HTML message box.
QString HtmlEscaped(QString text) {
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
}
} // namespace

void luaScriptState::Closer::operator()(lua_State* L) const {
    luaDropFinalizersForClose(L);
    lua_close(L);
}

luaScriptState::luaScriptState() = default;

luaScriptState::luaScriptState(const luaScriptLimits& limits) : m_guard(limits) {}

luaScriptState::RunScope::RunScope(luaScriptState& state) : m_state(state) {
    if (m_state.m_runDepth++ == 0) {
        m_state.m_guard.BeginRun(m_state.m_state.get());
        m_state.m_exit = ScriptExit::None;
    }
}

luaScriptState::RunScope::~RunScope() {
    if (--m_state.m_runDepth == 0)
        m_state.m_guard.EndRun();
}

luaScriptState::~luaScriptState() {
    Close();
}

namespace {
// Registry key of the luaScriptState that opened an interpreter (light userdata).
const char kOwnerKey = 0;

// Argument 1: the owner as light userdata.
int StoreOwner(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kOwnerKey));
    lua_pushvalue(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}
} // namespace

utDiagnosticSink& luaScriptState::DiagnosticsOf(lua_State* L) {
    if (!L)
        return utDefaultDiagnosticSink();
    lua_pushlightuserdata(L, const_cast<char*>(&kOwnerKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const auto* owner = static_cast<const luaScriptState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return utSinkOrDefault(owner ? owner->m_diagnostics : nullptr);
}

namespace {
luaScriptState* OwnerOf(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kOwnerKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* owner = static_cast<luaScriptState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return owner;
}
} // namespace

// os.exit would end the program and lose the user's unsaved job: it ends the script's run
// instead, as an error that no message reports.  true, nothing or 0 count as success.
int luaScriptState::ExitScript(lua_State* L) {
    luaScriptState* owner = OwnerOf(L);
    const bool success = lua_isnoneornil(L, 1) || (lua_isboolean(L, 1) && lua_toboolean(L, 1)) ||
                         (lua_type(L, 1) == LUA_TNUMBER && lua_tonumber(L, 1) == 0);
    if (owner)
        owner->m_exit = success ? ScriptExit::Succeeded : ScriptExit::Failed;
    lua_pushliteral(L, "os.exit");
    return lua_error(L);
}

bool luaScriptState::ReplaceExit(lua_State* L) {
    lua_getglobal(L, "os");
    const bool hasOs = lua_istable(L, -1);
    if (hasOs) {
        lua_pushcfunction(L, &luaScriptState::ExitScript);
        lua_setfield(L, -2, "exit");
    }
    lua_pop(L, 1);
    return hasOs;
}

bool luaScriptState::Open() {
    Close();
    m_interfaceRegistered = false;
    m_restricted = false;
    lua_State* L = m_guard.NewState();
    if (!L)
        return false;
    m_state.reset(L);
    m_guard.BeginRun(L); // opening is not counted as a run's time
    lua_gc(L, LUA_GCSTOP, 0);
    lua_pushcfunction(L, &OpenStandardLibraries);
    const bool opened = lua_pcall(L, 0, 0, 0) == LUA_OK;
    lua_gc(L, LUA_GCRESTART, 0);
    lua_pushcfunction(L, &StoreOwner);
    lua_pushlightuserdata(L, this);
    const bool owned = lua_pcall(L, 1, 0, 0) == LUA_OK;
    if (!opened || !owned || !luaOpenCompat51(L) || !m_guard.GuardMessageHandlers(L) ||
        !m_guard.KeepHook(L) || !ReplaceExit(L) || !KeepWithinLimits(L) || !luaReplaceChildCommands(L)) {
        Close();
        return false;
    }
    lua_settop(L, 0);
    return true;
}

// What a script could otherwise run beyond the hook, and so beyond Cancel and every limit: a
// broken precompiled chunk, a pattern search, one call building a huge string, a finaliser.
bool luaScriptState::KeepWithinLimits(lua_State* L) {
    return luaAcceptSourceTextOnly(L) && luaInstallBoundedPatterns(L) && luaInstallBoundedStrings(L) &&
           luaDeferLuaFinalizers(L);
}

void luaScriptState::Close() {
    m_state.reset();
}

bool luaScriptState::RegisterInterface(luaApplicationInterface* applicationInterface) {
    if (!applicationInterface || !m_state || m_interfaceRegistered)
        return false;
    lua_State* L = m_state.get();
    const int top = lua_gettop(L);
    bool registered = false;
    try {
        registered = applicationInterface->RegisterInterface(L);
    } catch (const std::exception& error) {
        qWarning("Registering the scripting interface failed: %s", error.what());
    }
    lua_settop(L, top);
    // The registered classes and those scripts make have their finalisers queued.
    if (registered)
        registered = luaDeferScriptFinalizers(L);
    m_interfaceRegistered = registered;
    return registered;
}

bool luaScriptState::RestrictLibraries() {
    if (!m_state)
        return false;
    if (!m_restricted)
        m_restricted = luaRestrictLibraries(m_state.get());
    return m_restricted;
}

QString luaScriptState::RunScriptFile(const QString& path) {
    if (!IsReady())
        return QString::fromLatin1(kScriptEngineNotInitialised);
    if (path.isEmpty())
        return QString::fromLatin1(kInvalidScriptPath);
    luabind::set_pcall_callback(&luaScriptState::OnError);
    const RunScope run(*this);
    bool succeeded = RunFileChunk(utChar_LPCSTR(path)) && CallMain(utChar_LPCSTR(ScriptFolder(path)));
    succeeded = RunQueuedFinalizers(succeeded || m_exit == ScriptExit::Succeeded);
    return QString::fromLatin1(succeeded ? kScriptCallSucceeded : kScriptCallFailed);
}

QString luaScriptState::RunCommand(const char* script, bool callMain) {
    if (!IsReady())
        return QString::fromLatin1(kScriptingNotInitialised);
    if (!script || !*script)
        return QString::fromLatin1(kInvalidLuaCommand);
    luabind::set_pcall_callback(&luaScriptState::OnError);
    const RunScope run(*this);
    const QByteArray text(script);
    bool succeeded = RunChunk(text, text);
    if (succeeded && callMain)
        succeeded = CallMain(kClipboardMainArgument);
    succeeded = RunQueuedFinalizers(succeeded || m_exit == ScriptExit::Succeeded);
    return QString::fromLatin1(succeeded ? kScriptCallSucceeded : kScriptCallFailed);
}

QString luaScriptState::RunScriptText(const QByteArray& source, const QByteArray& chunkName,
                                      const QString& mainArgument) {
    if (!IsReady())
        return QString::fromLatin1(kScriptEngineNotInitialised);
    if (source.isEmpty())
        return QString::fromLatin1(kInvalidLuaCommand);
    luabind::set_pcall_callback(&luaScriptState::OnError);
    const RunScope run(*this);
    bool succeeded = RunChunk(source, chunkName) && CallMain(utChar_LPCSTR(mainArgument));
    succeeded = RunQueuedFinalizers(succeeded || m_exit == ScriptExit::Succeeded);
    return QString::fromLatin1(succeeded ? kScriptCallSucceeded : kScriptCallFailed);
}

bool luaScriptState::RunChunk(const QByteArray& source, const QByteArray& chunkName) {
    const int top = lua_gettop(m_state.get());
    return FinishChunk(LoadText(source, chunkName), chunkName, top);
}

int luaScriptState::LoadText(const QByteArray& source, const QByteArray& chunkName) {
    return luaL_loadbufferx(m_state.get(), source.constData(), size_t(source.size()), chunkName.constData(),
                            "t");
}

void luaScriptState::ShowLoadError(int status, const QByteArray& chunkName) const {
    QByteArray text = luaErrorValueText(m_state.get(), -1);
    if (status == LUA_ERRSYNTAX)
        text = luaSyntaxErrorText(chunkName, text);
    ShowError(text);
}

QString luaScriptState::CheckScriptText(const QByteArray& source, const QByteArray& chunkName) {
    if (!IsReady())
        return QString::fromLatin1(kScriptEngineNotInitialised);
    if (source.isEmpty())
        return QString::fromLatin1(kInvalidLuaCommand);
    lua_State* L = m_state.get();
    const int top = lua_gettop(L);
    const int status = LoadText(source, chunkName);
    if (status != LUA_OK)
        ShowLoadError(status, chunkName);
    lua_settop(L, top);
    return QString::fromLatin1(status == LUA_OK ? kScriptCallSucceeded : kScriptCallFailed);
}

QString luaScriptState::CheckScriptFile(const QString& path) {
    if (!IsReady())
        return QString::fromLatin1(kScriptEngineNotInitialised);
    if (path.isEmpty())
        return QString::fromLatin1(kInvalidScriptPath);
    lua_State* L = m_state.get();
    const int top = lua_gettop(L);
    const QByteArray narrowPath = utChar_LPCSTR(path);
    const int status = LoadFile(narrowPath);
    if (status != LUA_OK)
        ShowLoadError(status, '@' + narrowPath);
    lua_settop(L, top);
    return QString::fromLatin1(status == LUA_OK ? kScriptCallSucceeded : kScriptCallFailed);
}

// Script files must be source text, gadgets as well as the files beside downloaded definitions:
// Lua does not check binary chunks, and a broken one can take over the program.
int luaScriptState::LoadFile(const QByteArray& path) {
    lua_State* L = m_state.get();
    const int status = luaL_loadfilex(L, path.constData(), "t");
    if (status == LUA_ERRSYNTAX && luaErrorValueText(L, -1).contains("binary chunk")) {
        lua_pop(L, 1);
        lua_pushfstring(L,
                        "SCRIPT ERROR: The script file\n%s\nis a precompiled chunk; only Lua source "
                        "text is run here.",
                        path.constData());
    }
    return status;
}

bool luaScriptState::RunFileChunk(const QByteArray& path) {
    const int top = lua_gettop(m_state.get());
    const int status = LoadFile(path);
    return FinishChunk(status, '@' + path, top);
}

bool luaScriptState::FinishChunk(int loadStatus, const QByteArray& chunkName, int top) {
    lua_State* L = m_state.get();
    int status = loadStatus;
    if (status == LUA_OK)
        status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status != LUA_OK) {
        QByteArray text = luaErrorValueText(L, -1);
        if (loadStatus == LUA_ERRSYNTAX)
            text = luaSyntaxErrorText(chunkName, text);
        ShowRunError(text);
    }
    lua_settop(L, top);
    return status == LUA_OK;
}

bool luaScriptState::CallMain(const QByteArray& argument) {
    lua_State* L = m_state.get();
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &luaScriptState::OnError);
    lua_pushcfunction(L, &CallGlobalMain);
    lua_pushlstring(L, argument.constData(), size_t(argument.size()));
    const int status = lua_pcall(L, 1, 1, top + 1);
    bool result = false;
    if (status != LUA_OK)
        ShowRunError(luaErrorValueText(L, -1));
    else if (!lua_isboolean(L, -1))
        ShowError(kMainResultNotBoolText);
    else
        result = lua_toboolean(L, -1) != 0;
    lua_settop(L, top);
    return result;
}

bool luaScriptState::RunQueuedFinalizers(bool runSucceeded) {
    if (m_runDepth != 1)
        return runSucceeded; // the outermost run finalises
    lua_State* L = m_state.get();
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &luaScriptState::OnError);
    const int handler = lua_gettop(L);
    bool succeeded = runSucceeded;
    while (luaTakeQueuedFinalizer(L)) {
        // After a stop or a failure they are freed only: one message per run.
        if (!succeeded || m_guard.GetStop() != luaScriptStop::None) {
            luaFreeWithoutFinalizer(L);
            continue;
        }
        if (luaRunQueuedFinalizer(L, handler) != LUA_OK) {
            ShowRunError(luaErrorValueText(L, -1));
            lua_pop(L, 1);
            succeeded = false;
        }
    }
    lua_settop(L, top);
    return succeeded;
}

void luaScriptState::ShowError(const QByteArray& luaText) const {
    const QString text = utChar_LPCTSTR(luaText.constData());
    utSinkOrDefault(m_diagnostics).Report({"ScriptError", {text}, HtmlEscaped(text), MB_USERICON});
}

void luaScriptState::ShowRunError(const QByteArray& luaText) const {
    if (m_exit != ScriptExit::None && m_guard.GetStop() == luaScriptStop::None)
        return; // os.exit ended the script on purpose
    if (m_guard.GetStop() == luaScriptStop::None)
        ShowError(luaText);
    else
        utSinkOrDefault(m_diagnostics)
            .Report({"ScriptStopped", {m_guard.StopText()}, HtmlEscaped(m_guard.StopText()), MB_USERICON});
}

// Builds the message with Lua's own functions only: a memory error may unwind from any of them.
int luaScriptState::OnError(lua_State* L) {
    lua_Debug record;
    const bool known = lua_getstack(L, 1, &record) && lua_getinfo(L, "nSl", &record);
    const char* source = known ? record.short_src : "[C]";
    const int line = known ? record.currentline : -1;
    const int errorIndex = lua_gettop(L);
    if (line >= 0)
        lua_pushfstring(L, "Script: %s\nLine: %d", source, line);
    else if (std::strcmp(source, "[C]") == 0)
        lua_pushliteral(L, "Script: Compiled Script\nLine: Unknown");
    else
        lua_pushfstring(L, "Script: %s\nLine: Unknown", source);
    if (known && record.name)
        lua_pushfstring(L, "\n(%s %s)\n", record.namewhat, record.name);
    else
        lua_pushliteral(L, "");
    lua_pushliteral(L, " ");
    if (lua_type(L, errorIndex) == LUA_TSTRING || lua_type(L, errorIndex) == LUA_TNUMBER)
        lua_pushvalue(L, errorIndex);
    else
        lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, errorIndex));
    lua_concat(L, 4);
    lua_replace(L, errorIndex);
    lua_settop(L, errorIndex);
    return 1;
}

QString luaScriptState::ScriptFolder(const QString& path) {
    const qsizetype separator =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return separator < 0 ? QString() : path.left(separator);
}
