#pragma once
// Mixes a 64-bit word into a running key (the finaliser of splitmix64): the keys by which the
// views tell whether what they would draw changed since the last picture they kept.
#include <cstdint>

inline uint64_t utKeyMix(uint64_t key, uint64_t word) {
    uint64_t z = key ^ (word + 0x9E3779B97F4A7C15ULL + (key << 6) + (key >> 2));
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}
