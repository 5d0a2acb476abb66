#include "util/utFastSqrt.h"

#include <cmath>

uint32_t utFastSqrtTable[kFastSqrtTableSize];

namespace {
uint32_t RootMantissa(uint32_t argumentBits) {
    const double root = std::sqrt(double(std::bit_cast<float>(argumentBits)));
    return std::bit_cast<uint32_t>(float(root)) & 0x007FFFFFu;
}

// Entries 0..32767 cover [2, 4) (odd exponent), 32768..65535 cover [1, 2).
const bool tableFilled = (utInitFastSqrtTable(), true);
} // namespace

void utInitFastSqrtTable() {
    for (uint32_t i = 0; i < 32768; ++i) {
        utFastSqrtTable[i] = RootMantissa(0x40000000u | (i << 8));
        utFastSqrtTable[32768 + i] = RootMantissa(0x3F800000u | (i << 8));
    }
}
