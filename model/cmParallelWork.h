#pragma once
// Grid loops run their rows on worker threads only when there is enough work to pay for waking
// them: below this many cells (about 4 ms of evaluation) one thread is faster, and on a busy
// machine much faster than threads that spin waiting for each other.
#include <cstdint>

inline constexpr int64_t kCmParallelCells = int64_t(1) << 18;

inline bool cmWorthParallel(int64_t cells) {
    return cells >= kCmParallelCells;
}
