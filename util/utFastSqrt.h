#pragma once
// Single-precision square roots from a table, for the inner loops that cut a tool's shape into a
// height grid and draw toolpath previews.  The table holds the 23 mantissa bits of the root for
// the lowest exponent bit and the 15 leading mantissa bits of the argument; the exponent is
// halved arithmetically.  Only those 16 bits of the argument count, so the result is within
// about 2^-16 of the true root.  Domain: positive normal floats (no zero, negatives,
// infinities or denormals).
#include <bit>
#include <cstdint>

inline constexpr int kFastSqrtTableSize = 65536;

// Filled by a static initialiser of the library before main() runs.
extern uint32_t utFastSqrtTable[kFastSqrtTableSize];

// Fills the table; also run at start-up, so callers need not call it.
void utInitFastSqrtTable();

inline float utFastSqrt(float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t index = (bits >> 8) & 0xFFFFu;
    const uint32_t exponent = (((bits - 0x3F800000u) >> 1) + 0x3F800000u) & 0x7F800000u;
    return std::bit_cast<float>(exponent | utFastSqrtTable[index]);
}
