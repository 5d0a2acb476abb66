/*
 * Steps a 32-bit state kept per thread and returns its bits 16 to 30.
 */
#include "util/utRandom.h"

#include <cstdint>

namespace {
thread_local uint32_t g_state = 1;
} // namespace

void utSRand(unsigned seed) {
    g_state = seed;
}

int utRand() {
    // Unsigned arithmetic wraps modulo 2^32 as the sequence needs; seed 1 gives state 2745024 and
    // result 41.
    g_state = g_state * 214013u + 2531011u;
    return int((g_state >> 16) & 0x7FFFu);
}
