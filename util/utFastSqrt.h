#pragma once
// Single-precision square roots from a table, for the inner loops that cut a tool's shape into a
// height grid and draw toolpath previews.  The table holds the 23 mantissa bits of the root for
// the lowest exponent bit and the 15 leading mantissa bits of the argument; the exponent is
// halved arithmetically.  Only those 16 bits of the argument count, so the result is within
// about 2^-16 of the true root.  Domain: positive normal floats (no zero, negatives,
// infinities or denormals).
#include <array>
#include <bit>
#include <cstdint>

inline constexpr int kFastSqrtTableSize = 65536;

namespace utFastSqrtDetail {
// floor(sqrt(n)) in integers, so that the compiler can fill the table.
constexpr uint64_t FloorRoot(uint64_t n) {
    if (n < 2)
        return n;
    // From a power of two at or above the root, Newton's steps fall to it in a few steps.
    uint64_t root = uint64_t(1) << ((std::bit_width(n) + 1) / 2);
    uint64_t next = (root + n / root) / 2;
    while (next < root) {
        root = next;
        next = (root + n / root) / 2;
    }
    return root;
}

// The 23 mantissa bits of the float nearest the root of the float whose bits are given, for
// arguments in [1, 4): the root lies in [1, 2), so it is R * 2^-23 for R = the nearest integer
// to sqrt(argument * 2^46).  (A root never lies halfway between two floats.)
constexpr uint32_t RootMantissa(uint32_t argumentBits) {
    const uint64_t significand = (argumentBits & 0x007FFFFFu) | 0x00800000u;
    const bool fromTwo = (argumentBits >> 23) == 0x80u; // [2, 4): one more power of two
    const uint64_t scaled = significand << (fromTwo ? 24 : 23);
    const uint64_t root = FloorRoot(scaled);
    const uint64_t nearest = scaled - root * root > root ? root + 1 : root;
    return uint32_t(nearest) & 0x007FFFFFu;
}

// Entries 0..32767 cover [2, 4) (odd exponent), 32768..65535 cover [1, 2).
constexpr std::array<uint32_t, kFastSqrtTableSize> MakeTable() {
    std::array<uint32_t, kFastSqrtTableSize> table{};
    for (uint32_t i = 0; i < 32768; ++i) {
        table[i] = RootMantissa(0x40000000u | (i << 8));
        table[32768 + i] = RootMantissa(0x3F800000u | (i << 8));
    }
    return table;
}
} // namespace utFastSqrtDetail

// Made by the compiler: a start of the program computes nothing for it and touches none of it.
extern const std::array<uint32_t, kFastSqrtTableSize> utFastSqrtTable;

inline float utFastSqrt(float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t index = (bits >> 8) & 0xFFFFu;
    const uint32_t exponent = (((bits - 0x3F800000u) >> 1) + 0x3F800000u) & 0x7F800000u;
    return std::bit_cast<float>(exponent | utFastSqrtTable[index]);
}
