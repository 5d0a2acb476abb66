/*
 * Multiplies the three low bytes of a colour by a factor, then brings components above 255 back by
 * one common ratio or one by one.
 */
#include "util/utScaleColour.h"

#include <algorithm>

namespace {
constexpr int64_t kMaxComponent = 255;
}

uint32_t utScaleColour(uint32_t colour, double factor, utColourOverflow overflow) {
    // Products, times 255 again, stay well inside 64-bit integers.
    constexpr double kLargestFactor = 1e12;
    factor = factor > 0.0 ? std::min(factor, kLargestFactor) : 0.0;
    auto scaled = [&](int shift) { return double((colour >> shift) & 0xFFu) * factor; };
    int64_t r = int64_t(scaled(0)), g = int64_t(scaled(8)), b = int64_t(scaled(16));
    const int64_t largest = std::max({r, g, b});
    if (largest > kMaxComponent) {
        // Components 128, 64 and 32 at factor 3 become 384, 192 and 96; KeepHue then gives 255,
        // 127 and 63, clipping gives 255, 192 and 96.
        if (overflow == utColourOverflow::KeepHue) {
            // In whole numbers, so that the largest comes out at exactly 255.
            r = r * kMaxComponent / largest;
            g = g * kMaxComponent / largest;
            b = b * kMaxComponent / largest;
        }
        r = std::min(r, kMaxComponent);
        g = std::min(g, kMaxComponent);
        b = std::min(b, kMaxComponent);
    }
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}
