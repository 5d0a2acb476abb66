#pragma once
// The limits of one Lua interpreter against scripts that never end or eat all memory
// (luaScriptLimits.h): the interpreter's allocator counts its bytes and refuses to go beyond a
// cap, and a hook called every kHookInstructionInterval instructions counts the instructions of
// each run, checks its wall-clock deadline and its call depth, and polls a progress's Cancel.
// C functions that run long without returning to Lua check the same deadline and Cancel through
// CheckFromC (the pattern functions of restricted interpreters do, every few thousand steps);
// Lua functions they call back run under the hook like any other.  Those that build one large
// result (luaBoundedStrings.h) check its size against the memory cap first, through
// CheckRoomFromC.  Once a limit is hit the run
// is stopped for good: the hook raises an error before every further instruction, so a script
// cannot catch the stop with pcall and carry on.  The guard notes where the script was when it
// was stopped, so the message can name the file, the line and the limit.
//
// Lua runs finalisers and message handlers of errors raised in a hook with the hook off: the
// sandbox refuses finalisers or runs them after the run (luaSandbox.h, luaDeferredFinalizers.h),
// and GuardMessageHandlers leaves out the handlers of a stopped run.
//
// Cost: one hook call every kHookInstructionInterval instructions, reading the clock once and
// walking the call chain up to its depth limit.
#include "script/luaScriptLimits.h"
#include "script/luaSmallBlocks.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>

struct lua_State;
struct lua_Debug;

// Why a run was stopped.
enum class luaScriptStop {
    None,
    Instructions,
    Memory,
    Time,
    InterpreterTime,
    CallDepth,
    PatternSteps,
    Cancelled
};

class luaScriptGuard {
public:
    // Instructions between two hook calls.
    static constexpr int kHookInstructionInterval = 1000;
    // Allowed beyond the memory cap once stopped, so the stop itself can be raised and unwound.
    static constexpr size_t kStopHeadroomBytes = size_t(1) << 20;

    explicit luaScriptGuard(const luaScriptLimits& limits = {}) : m_limits(limits) {}
    luaScriptGuard(const luaScriptGuard&) = delete;
    luaScriptGuard& operator=(const luaScriptGuard&) = delete;

    // A new interpreter whose memory goes through this guard (which must outlive it), with the
    // hook installed; null when none could be made.
    lua_State* NewState();

    // Replaces the base library's xpcall (opened in `L`) by one whose message handler is left
    // out once the run is stopped: Lua runs a message handler for an error raised in a hook with
    // the hooks off, so a handler that never ends could not be stopped.  False when that failed.
    bool GuardMessageHandlers(lua_State* L);

    // Replaces debug.sethook (when the debug library is opened in `L`) by one that refuses: a
    // script that set its own hook or none would take away the one that stops it.  False when
    // that failed.
    bool KeepHook(lua_State* L);

    // The guard whose NewState made `L` (any of its threads); null for another interpreter.
    static luaScriptGuard* Of(lua_State* L);

    // The record the interpreter keeps for the handles it lends (script/luaLentHandle), reached
    // here without a registry look-up; null until it is made and once the interpreter closes.
    void* GetLentRecord() const { return m_lentRecord; }
    void SetLentRecord(void* record) { m_lentRecord = record; }

    // Starts a new run: the instruction count and the clock start again and an earlier stop is
    // forgotten.
    void BeginRun(lua_State* L);
    // Ends the run begun last: its time counts towards the interpreter's.
    void EndRun();
    // For C functions that run long inside a run: raises the stop in `L` when the run was
    // stopped, its time is up or Cancel was pressed.  Call it only where a Lua error may be
    // raised (nothing of C++ to unwind).
    void CheckFromC(lua_State* L);
    // For C functions about to build a result of `bytes` bytes: stops the run with the memory
    // limit when it would not fit under the cap, before anything is allocated.
    void CheckRoomFromC(lua_State* L, size_t bytes);
    // For C functions that wait on something outside the interpreter (a child program): the stop
    // due now (time, Cancel), noted for the run without raising it, so that the function can
    // release what it holds first and then call CheckFromC; None while the run may go on.
    luaScriptStop PollFromC(lua_State* L);
    // Stops the run from a C function called by the script in `L` (for a limit that function
    // counts itself); the position noted is that of the calling script.
    [[noreturn]] void StopFromC(lua_State* L, luaScriptStop reason);
    luaScriptStop GetStop() const { return m_stop; }
    // The message for a stopped run: what stopped it, the script and its line.
    QString StopText() const;

    const luaScriptLimits& GetLimits() const { return m_limits; }
    void SetLimits(const luaScriptLimits& limits) { m_limits = limits; }
    size_t GetBytesInUse() const { return m_bytesInUse; }

private:
    static void* Allocate(void* guard, void* block, size_t oldSize, size_t newSize);
    // Allocate's long path: growth and shrinking, blocks beyond the small ones, refusals.
    void* Reallocate(void* block, size_t held, size_t newSize);
    // Whether the cap leaves room for `growth` more bytes.
    bool Admits(size_t growth) const;
    // A block of `newSize` bytes holding the first bytes of `block` (of `held` bytes, none for
    // null), which is freed when moved; null, `block` kept, when memory ran out.
    void* Resize(void* block, size_t held, size_t newSize);
    void Release(void* block, size_t held);
    // Lua frees `block` of `held` bytes.
    void Free(void* block, size_t held);
    static void Hook(lua_State* L, lua_Debug* record);
    // Raises the stop in `L`, noting the position of `record` when the run was not stopped yet.
    [[noreturn]] void Stop(lua_State* L, lua_Debug* record, luaScriptStop reason);
    // From now on before every instruction of this thread, so that a pcall in the script only
    // delays the stop by one instruction.
    [[noreturn]] void RaiseStop(lua_State* L);
    void NotePosition(lua_State* L, lua_Debug* record);
    // The innermost Lua function of the interpreter's main thread (the allocator has no other).
    void NoteStackPosition();
    // The innermost Lua function of the thread `L`.
    void NoteStackPosition(lua_State* L);
    // The time limit and Cancel, read on the clock.
    luaScriptStop CheckClock();

    // Small blocks the interpreter freed, kept for its next requests.
    luaSmallBlocks m_smallBlocks;
    luaScriptLimits m_limits;
    size_t m_bytesInUse = 0;
    int64_t m_instructions = 0;
    std::chrono::steady_clock::time_point m_runStart;
    bool m_running = false;
    // Milliseconds the interpreter's ended runs took together.
    int64_t m_endedRunsMs = 0;
    std::chrono::steady_clock::time_point m_lastPoll;
    luaScriptStop m_stop = luaScriptStop::None;
    lua_State* m_mainThread = nullptr;
    void* m_lentRecord = nullptr;
    // The last request refused (size 0: none since the last grant).
    const void* m_refusedBlock = nullptr;
    size_t m_refusedSize = 0;
    // Where the script was stopped: its chunk name as Lua keeps it and the line.
    QByteArray m_stopSource;
    int m_stopLine = -1;
};
