#pragma once
// Every limit a script run works under, in one place (the README lists their values).  Scripts
// that arrive with downloaded files (post-processor definitions, toolpath templates) run when
// the user merely saves or applies them, so each run of an interpreter is bounded in
// instructions, memory, wall-clock time, call depth and pattern work, and Cancel stops it.
// A run is one script text or file with its `main` (a definition's SCRIPT section, each of its
// "<!>" lines, the script it runs after the output): each starts with the full budget.
#include <cstddef>
#include <cstdint>

class utProgressBar;

// About ten seconds of a tight loop: no script that writes a machine file needs as much.
inline constexpr int64_t kDefaultScriptInstructionLimit = 2'000'000'000;
// Bytes one interpreter may hold at once: far more than any script of this program builds, far
// less than a machine has.
inline constexpr size_t kDefaultScriptMemoryLimitBytes = size_t(256) << 20;
// Wall-clock milliseconds one run may take, counted from its start; it covers what instructions
// do not measure (slow calls into C, garbage collection, deep stacks).  A post-processor's
// script needs a few milliseconds per run.
inline constexpr int64_t kDefaultScriptTimeLimitMs = 5'000;
// Wall-clock milliseconds all the runs of one interpreter may take together: a post-processor's
// output opens one and runs its SCRIPT section and every "<!>" line in it (one per move when a
// move's section holds one), so a slow line cannot hold the save for the time limit per move.
inline constexpr int64_t kDefaultScriptInterpreterTimeLimitMs = 60'000;
// Nested Lua calls of one thread (its call chain): every level keeps its stack frame, and deep
// stacks make each error in a protected call copy the whole stack.
inline constexpr int kDefaultScriptCallDepthLimit = 10'000;
// Steps of one string.find / match / gmatch / gsub call (a step: one pattern item tried at
// one position, or one byte compared): far beyond any useful pattern on a script's texts,
// reached in well under a second.  A catastrophic pattern on a long text needs billions.
inline constexpr int64_t kDefaultScriptPatternStepLimit = 200'000'000;
// Milliseconds between two polls of Cancel (a poll may dispatch the program's events).
inline constexpr int64_t kScriptCancelPollIntervalMs = 100;

struct luaScriptLimits {
    // Lua instructions one run may execute.
    int64_t maxInstructions = kDefaultScriptInstructionLimit;
    // Bytes the interpreter may hold at once.
    size_t maxMemoryBytes = kDefaultScriptMemoryLimitBytes;
    // Wall-clock milliseconds one run may take; 0: no limit.
    int64_t maxRunMilliseconds = kDefaultScriptTimeLimitMs;
    // Wall-clock milliseconds all runs of the interpreter may take together; 0: no limit.
    int64_t maxInterpreterMilliseconds = kDefaultScriptInterpreterTimeLimitMs;
    // Nested Lua calls of one thread.
    int maxCallDepth = kDefaultScriptCallDepthLimit;
    // Steps of one pattern-matching call; 0: no limit.
    int64_t maxPatternSteps = kDefaultScriptPatternStepLimit;
    // Polled for Cancel while scripts run; null: none.  Not owned.
    utProgressBar* progress = nullptr;
};
