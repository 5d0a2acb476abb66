#pragma once
// The limits of one Lua interpreter against scripts that never end or eat all memory: the
// interpreter's allocator counts its bytes and refuses to go beyond a cap, and a hook counts the
// instructions of each run and polls a progress's Cancel.  Once a limit is hit the run is stopped
// for good: the hook raises an error before every further instruction, so a script cannot catch
// the stop with pcall and carry on.  The guard notes where the script was when it was stopped,
// so the message can name the file and line.
//
// Cost: one hook call every kHookInstructionInterval instructions.  C functions that run long
// without returning to Lua (a pattern match on a huge text) are not interrupted.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

struct lua_State;
struct lua_Debug;
class utProgressBar;

// About ten seconds of a tight loop: no script that writes a machine file needs as much.
inline constexpr int64_t kDefaultScriptInstructionLimit = 2'000'000'000;
// Far more than any script of this program builds, far less than a machine has.
inline constexpr size_t kDefaultScriptMemoryLimitBytes = size_t(256) << 20;

struct luaScriptLimits {
    // Lua instructions one run may execute (a file or text with its main).
    int64_t maxInstructions = kDefaultScriptInstructionLimit;
    // Bytes the interpreter may hold at once.
    size_t maxMemoryBytes = kDefaultScriptMemoryLimitBytes;
    // Polled for Cancel while scripts run; null: none.  Not owned.
    utProgressBar* progress = nullptr;
};

// Why a run was stopped.
enum class luaScriptStop { None, Instructions, Memory, Cancelled };

class luaScriptGuard {
public:
    // Instructions between two hook calls.
    static constexpr int kHookInstructionInterval = 1000;
    // Hook calls between two polls of the progress.
    static constexpr int kCancelPollInterval = 1000;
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

    // Starts a new run: the instruction count starts again and an earlier stop is forgotten.
    void BeginRun(lua_State* L);
    luaScriptStop GetStop() const { return m_stop; }
    // The message for a stopped run: what stopped it, the script and its line.
    QString StopText() const;

    const luaScriptLimits& GetLimits() const { return m_limits; }
    void SetLimits(const luaScriptLimits& limits) { m_limits = limits; }
    size_t GetBytesInUse() const { return m_bytesInUse; }

private:
    static void* Allocate(void* guard, void* block, size_t oldSize, size_t newSize);
    static void Hook(lua_State* L, lua_Debug* record);
    // Raises the stop in `L`, noting the position of `record` when the run was not stopped yet.
    [[noreturn]] void Stop(lua_State* L, lua_Debug* record, luaScriptStop reason);
    void NotePosition(lua_State* L, lua_Debug* record);
    // The innermost Lua function of the interpreter's main thread (the allocator has no other).
    void NoteStackPosition();

    luaScriptLimits m_limits;
    size_t m_bytesInUse = 0;
    int64_t m_instructions = 0;
    int m_hooksSincePoll = 0;
    luaScriptStop m_stop = luaScriptStop::None;
    lua_State* m_mainThread = nullptr;
    // The last request refused (size 0: none since the last grant).
    const void* m_refusedBlock = nullptr;
    size_t m_refusedSize = 0;
    // Where the script was stopped: its chunk name as Lua keeps it and the line.
    QByteArray m_stopSource;
    int m_stopLine = -1;
};
