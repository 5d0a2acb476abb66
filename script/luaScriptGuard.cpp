/*
 * Bounds what a Lua interpreter may consume by sitting in the two places Lua calls back into: its
 * allocator and its count hook. The allocator's user pointer is the guard itself, which is how the
 * hook and the wrapped library functions find it from a bare lua_State. Each check ends in m_stop,
 * which keeps the first reason until BeginRun clears it; the allocator can only record a stop, and
 * the hook or a C function raises it later. NewState comes first, then each run lies between
 * BeginRun and EndRun, and StopText reads what the last stop recorded.
 */
#include "script/luaScriptGuard.h"

#include "script/luaErrorText.h"
#include "util/utProgressBar.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <lua.hpp>

namespace {
constexpr int kHookMask = LUA_MASKCOUNT;
constexpr size_t kBytesPerMegabyte = size_t(1) << 20;
// A double, so that a limit of 1,500 ms reads as 1.5 seconds instead of being cut to 1.
constexpr double kMillisecondsPerSecond = 1000.0;

// Lua calls this for an error outside any protected call, then aborts.
int Panic(lua_State* L) {
    qCritical("Lua panic: %s", lua_tostring(L, -1));
    return 0;
}

// Takes the allocator's user pointer unchecked, so it is valid only for interpreters made by
// NewState; Of makes the check for others.
luaScriptGuard& GuardOf(lua_State* L) {
    void* guard = nullptr;
    lua_getallocf(L, &guard);
    return *static_cast<luaScriptGuard*>(guard);
}

int64_t MillisecondsBetween(std::chrono::steady_clock::time_point from,
                            std::chrono::steady_clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// The script's message handler is the upvalue; a stopped run keeps the error as it is.
int GuardedMessageHandler(lua_State* L) {
    // The error value is the handler's argument and already on top of the stack, so returning 1
    // hands it back untouched.
    if (GuardOf(L).GetStop() != luaScriptStop::None)
        return 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// xpcall(f, handler, ...) with the handler wrapped; the original xpcall is the upvalue.
int GuardedXpcall(lua_State* L) {
    // The wrapper closure is always a function, so a missing handler has to be refused here,
    // before it is hidden behind one.
    luaL_checkany(L, 2);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, &GuardedMessageHandler, 1);
    lua_replace(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    // The call consumed the function and its arguments, so whatever is on the stack now is a
    // result of xpcall.
    return lua_gettop(L);
}

// Runs under lua_pcall because creating the closure allocates and may raise an error. A global
// that is no function stays as it is.
int WrapXpcall(lua_State* L) {
    lua_getglobal(L, "xpcall");
    if (lua_isfunction(L, -1)) {
        lua_pushcclosure(L, &GuardedXpcall, 1);
        lua_setglobal(L, "xpcall");
    }
    return 0;
}

int RefuseSetHook(lua_State* L) {
    return luaL_error(L, "debug.sethook is not available: the program's own hook stops scripts on Cancel "
                         "and at their limits");
}

int ReplaceSetHook(lua_State* L) {
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, &RefuseSetHook);
        lua_setfield(L, -2, "sethook");
    }
    return 0;
}
} // namespace

bool luaScriptGuard::KeepHook(lua_State* L) {
    if (!L)
        return false;
    // A failed lua_pcall leaves its error message on the stack; restoring the old top drops it, so
    // the caller's stack is unchanged either way.
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &ReplaceSetHook);
    const bool ok = lua_pcall(L, 0, 0, 0) == LUA_OK;
    lua_settop(L, top);
    return ok;
}

bool luaScriptGuard::GuardMessageHandlers(lua_State* L) {
    if (!L)
        return false;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &WrapXpcall);
    const bool ok = lua_pcall(L, 0, 0, 0) == LUA_OK;
    lua_settop(L, top);
    return ok;
}

// The size alone decides where a block goes back to, so `held` must be exactly the size Lua last
// got for it.
inline void luaScriptGuard::Release(void* block, size_t held) {
    if (luaSmallBlocks::IsSmall(held))
        m_smallBlocks.Give(block, held);
    else
        std::free(block);
}

inline void luaScriptGuard::Free(void* block, size_t held) {
    // Lua's collector frees an object right after taking it off its list of objects, and reads
    // the header of the next one on the list straight after: the freed object's first word
    // (every collectable object of Lua 5.2 starts with that link).  The dead handles a walk
    // leaves lie apart and have left the cache by then.  A prefetch never faults, so a freed
    // block that is no collectable object only costs a useless one.
    if (held >= sizeof(void*)) {
        const void* next = nullptr;
        std::memcpy(&next, block, sizeof next);
        __builtin_prefetch(next);
    }
    // Must follow the read of the first word above: once released, the block's contents are no
    // longer ours to read.
    Release(block, held);
    // The count holds the sizes Lua asked for, not the class sizes of small blocks, so it must
    // drop by the same figure that was added.
    m_bytesInUse -= held;
}

// The first comparison keeps the unsigned subtraction from wrapping when more is in use than the
// cap, as after a stop used the headroom and a new run began. With a cap of 256 MB and 255 MB in
// use, 2 MB more is refused; once stopped the cap is 257 MB and the same request fits.
inline bool luaScriptGuard::Admits(size_t growth) const {
    const size_t cap = m_limits.maxMemoryBytes + (m_stop == luaScriptStop::None ? 0 : kStopHeadroomBytes);
    return m_bytesInUse <= cap && growth <= cap - m_bytesInUse;
}

// Small blocks come from m_smallBlocks at their class's size; the rest, and small blocks growing
// beyond, from realloc.
inline void* luaScriptGuard::Resize(void* block, size_t held, size_t newSize) {
    if (!luaSmallBlocks::IsSmall(newSize))
        return std::realloc(block, newSize);
    // Both sizes share a class, so the block already has the room and stays where it is;
    // Reallocate still adjusts the byte count.
    if (block && luaSmallBlocks::IsSmall(held) &&
        luaSmallBlocks::ClassOf(held) == luaSmallBlocks::ClassOf(newSize))
        return block;
    void* moved = m_smallBlocks.Take(newSize);
    if (moved && block) {
        // The smaller size covers both directions: growing must not read past the old block,
        // shrinking must not write past the new one.
        std::memcpy(moved, block, std::min(held, newSize));
        Release(block, held);
    }
    return moved;
}

luaScriptGuard* luaScriptGuard::Of(lua_State* L) {
    void* guard = nullptr;
    // The user pointer is a guard only if the allocator is ours, so the function is compared
    // before the pointer is cast.
    if (!L || lua_getallocf(L, &guard) != &luaScriptGuard::Allocate)
        return nullptr;
    return static_cast<luaScriptGuard*>(guard);
}

lua_State* luaScriptGuard::NewState() {
    lua_State* L = lua_newstate(&luaScriptGuard::Allocate, this);
    if (!L)
        return nullptr;
    lua_atpanic(L, &Panic);
    lua_sethook(L, &luaScriptGuard::Hook, kHookMask, kHookInstructionInterval);
    m_mainThread = L;
    m_lentRecord = nullptr;
    // Starts the total over for the new interpreter; BeginRun leaves it alone, since it spans
    // runs.
    m_endedRunsMs = 0;
    m_running = false;
    return L;
}

void luaScriptGuard::BeginRun(lua_State* L) {
    m_instructions = 0;
    m_runStart = std::chrono::steady_clock::now();
    m_lastPoll = m_runStart;
    m_running = true;
    m_stop = luaScriptStop::None;
    m_stopSource.clear();
    m_stopLine = -1;
    m_mainThread = L;
    // RaiseStop may have left the hook firing at every instruction. Without this reset each call
    // would still add 1,000 to the count, and the new run would reach its limit far too early.
    lua_sethook(L, &luaScriptGuard::Hook, kHookMask, kHookInstructionInterval);
}

// Lua frees with a new size of 0 and never expects a shrink to fail.  A null block's old size is
// the kind of object, not a size.  Frees and new small objects (a script object per walk step)
// take the short paths, the rest Reallocate.
void* luaScriptGuard::Allocate(void* guardPointer, void* block, size_t oldSize, size_t newSize) {
    auto& guard = *static_cast<luaScriptGuard*>(guardPointer);
    if (newSize == 0) {
        if (block)
            guard.Free(block, oldSize);
        return nullptr;
    }
    // A request that does not fit falls through to Reallocate, which does the bookkeeping of
    // refusals.
    if (!block && luaSmallBlocks::IsSmall(newSize) && guard.Admits(newSize)) {
        void* made = guard.m_smallBlocks.Take(newSize);
        if (made) {
            guard.m_bytesInUse += newSize;
            guard.m_refusedSize = 0;
        }
        return made;
    }
    return guard.Reallocate(block, block ? oldSize : 0, newSize);
}

void* luaScriptGuard::Reallocate(void* block, size_t held, size_t newSize) {
    if (newSize > held && !Admits(newSize - held)) {
        // Lua collects all garbage after a refusal and asks once more: only a second refusal
        // of the same request means the script itself holds too much.
        const bool retried = m_refusedBlock == block && m_refusedSize == newSize;
        m_refusedBlock = block;
        m_refusedSize = newSize;
        if (retried && m_stop == luaScriptStop::None) {
            // Only noted here, as the allocator must return. Lua raises its own memory error, and
            // if the script catches that, the next hook call raises this stop.
            m_stop = luaScriptStop::Memory;
            NoteStackPosition();
        }
        return nullptr;
    }
    void* moved = Resize(block, held, newSize);
    if (moved) {
        m_bytesInUse = m_bytesInUse - held + newSize;
        // Only growth counts as a grant: a shrink between a refusal and its retry must not make
        // the second refusal look like a first.
        if (newSize > held)
            m_refusedSize = 0;
    }
    return moved;
}

void luaScriptGuard::Hook(lua_State* L, lua_Debug* record) {
    luaScriptGuard& guard = GuardOf(L);
    luaScriptStop reason = guard.m_stop;
    if (reason == luaScriptStop::None) {
        // Counted in whole intervals: with the default limit of 2,000,000,000, call 2,000,000
        // reaches it exactly and the next one stops the run.
        guard.m_instructions += kHookInstructionInterval;
        if (guard.m_instructions > guard.m_limits.maxInstructions)
            reason = luaScriptStop::Instructions;
        else
            reason = guard.CheckClock();
    }
    lua_Debug deepest;
    // Level 0 is the running function, so a limit of 10,000 trips once 10,001 levels exist. Only
    // the existence of the level matters; the record is not read.
    if (reason == luaScriptStop::None && guard.m_limits.maxCallDepth > 0 &&
        lua_getstack(L, guard.m_limits.maxCallDepth, &deepest))
        reason = luaScriptStop::CallDepth;
    if (reason != luaScriptStop::None)
        guard.Stop(L, record, reason);
}

void luaScriptGuard::EndRun() {
    // The flag keeps a second EndRun from adding the same run twice.
    if (m_running)
        m_endedRunsMs += MillisecondsBetween(m_runStart, std::chrono::steady_clock::now());
    m_running = false;
}

luaScriptStop luaScriptGuard::CheckClock() {
    const auto now = std::chrono::steady_clock::now();
    const int64_t runMs = MillisecondsBetween(m_runStart, now);
    if (m_limits.maxRunMilliseconds > 0 && runMs > m_limits.maxRunMilliseconds)
        return luaScriptStop::Time;
    // The current run is not yet in m_endedRunsMs, so it is added here: after 58,000 ms of ended
    // runs, one at 2,001 ms exceeds 60,000 though it is within its own 5,000.
    if (m_limits.maxInterpreterMilliseconds > 0 &&
        m_endedRunsMs + runMs > m_limits.maxInterpreterMilliseconds)
        return luaScriptStop::InterpreterTime;
    if (m_limits.progress && MillisecondsBetween(m_lastPoll, now) >= kScriptCancelPollIntervalMs) {
        // Set before asking, so the time the poll itself takes counts towards the next interval.
        m_lastPoll = now;
        if (m_limits.progress->IsCancelled())
            return luaScriptStop::Cancelled;
    }
    return luaScriptStop::None;
}

void luaScriptGuard::CheckFromC(lua_State* L) {
    // A stop already noted, for instance by PollFromC, is raised without reading the clock again.
    const luaScriptStop reason = m_stop != luaScriptStop::None ? m_stop : CheckClock();
    if (reason != luaScriptStop::None)
        StopFromC(L, reason);
}

void luaScriptGuard::CheckRoomFromC(lua_State* L, size_t bytes) {
    // Reserves nothing: the bytes are counted only when Lua allocates them.
    if (!Admits(bytes))
        StopFromC(L, luaScriptStop::Memory);
}

luaScriptStop luaScriptGuard::PollFromC(lua_State* L) {
    if (m_stop == luaScriptStop::None) {
        const luaScriptStop reason = CheckClock();
        if (reason != luaScriptStop::None) {
            m_stop = reason;
            NoteStackPosition(L);
        }
    }
    return m_stop;
}

void luaScriptGuard::StopFromC(lua_State* L, luaScriptStop reason) {
    // A later reason never replaces the first, so the message names the limit that was really hit.
    if (m_stop == luaScriptStop::None) {
        m_stop = reason;
        NoteStackPosition(L);
    }
    RaiseStop(L);
}

void luaScriptGuard::Stop(lua_State* L, lua_Debug* record, luaScriptStop reason) {
    if (m_stop == luaScriptStop::None) {
        m_stop = reason;
        NotePosition(L, record);
    }
    RaiseStop(L);
}

void luaScriptGuard::RaiseStop(lua_State* L) {
    // Changes the hook of this thread only. Later calls find m_stop set and raise again, whatever
    // the script caught.
    lua_sethook(L, &luaScriptGuard::Hook, kHookMask, 1);
    lua_pushliteral(L, "the script was stopped");
    lua_error(L);
    std::abort(); // lua_error does not return
}

void luaScriptGuard::NotePosition(lua_State* L, lua_Debug* record) {
    // Copies the text, because the record points into memory that Lua may free before StopText
    // runs.
    if (lua_getinfo(L, "Sl", record) && record->currentline > 0) {
        m_stopSource = record->source;
        m_stopLine = record->currentline;
    }
}

// Called from the allocator: the queries used read the call records and allocate nothing.
void luaScriptGuard::NoteStackPosition() {
    if (m_mainThread)
        NoteStackPosition(m_mainThread);
}

void luaScriptGuard::NoteStackPosition(lua_State* L) {
    lua_Debug record;
    for (int level = 0; lua_getstack(L, level, &record); ++level) {
        // C functions have no current line (-1), so the walk goes outwards to the first Lua
        // function. If there is none, the position stays unknown.
        if (lua_getinfo(L, "Sl", &record) && record.currentline > 0) {
            m_stopSource = record.source;
            m_stopLine = record.currentline;
            return;
        }
    }
}

QString luaScriptGuard::StopText() const {
    // Lua marks a file name with '@' and a custom name with '='; the mark is dropped. Any other
    // chunk name is the script's text itself, which luaChunkId turns into something to display.
    QString script;
    if (m_stopSource.startsWith('@') || m_stopSource.startsWith('='))
        script = QString::fromUtf8(m_stopSource.mid(1));
    else if (!m_stopSource.isEmpty())
        script = QString::fromUtf8(luaChunkId(m_stopSource));
    else
        script = QStringLiteral("(unknown)");
    const QString line = m_stopLine > 0 ? QString::number(m_stopLine) : QStringLiteral("(unknown)");
    // The values go into one arg call each, which replaces all markers in a single pass, so a "%2"
    // within a script's name is not taken for a marker.
    switch (m_stop) {
    case luaScriptStop::Instructions:
        return QStringLiteral("SCRIPT ERROR: The script\n%1\nwas stopped at line %2: it ran more than %3 "
                              "instructions and may never end.")
            .arg(script, line, QString::number(m_limits.maxInstructions));
    case luaScriptStop::Memory:
        return QStringLiteral(
                   "SCRIPT ERROR: The script\n%1\nwas stopped at line %2: it needed more than %3 MB "
                   "of memory.")
            .arg(script, line, QString::number(m_limits.maxMemoryBytes / kBytesPerMegabyte));
    case luaScriptStop::Time:
        return QStringLiteral(
                   "SCRIPT ERROR: The script\n%1\nwas stopped at line %2: it ran longer than its time "
                   "limit of %3 seconds.")
            .arg(script, line, QString::number(double(m_limits.maxRunMilliseconds) / kMillisecondsPerSecond));
    case luaScriptStop::InterpreterTime:
        return QStringLiteral(
                   "SCRIPT ERROR: The script\n%1\nwas stopped at line %2: the scripts of this interpreter "
                   "together ran longer than their time limit of %3 seconds.")
            .arg(script, line,
                 QString::number(double(m_limits.maxInterpreterMilliseconds) / kMillisecondsPerSecond));
    case luaScriptStop::CallDepth:
        return QStringLiteral(
                   "SCRIPT ERROR: The script\n%1\nwas stopped at line %2: its calls went deeper than "
                   "the call depth limit of %3 levels.")
            .arg(script, line, QString::number(m_limits.maxCallDepth));
    case luaScriptStop::PatternSteps:
        return QStringLiteral("SCRIPT ERROR: The script\n%1\nwas stopped at line %2: one pattern search took "
                              "more than the pattern work limit of %3 steps.")
            .arg(script, line, QString::number(m_limits.maxPatternSteps));
    case luaScriptStop::Cancelled:
        return QStringLiteral("SCRIPT ERROR: The script\n%1\nwas cancelled at line %2.").arg(script, line);
    case luaScriptStop::None:
        break;
    }
    // An empty text means the run was not stopped.
    return QString();
}
