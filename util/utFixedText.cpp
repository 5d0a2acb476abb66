#include "util/utFixedText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
constexpr int kFastMostDecimals = 17;
// Scaled magnitudes below this are integers that a double holds exactly.
constexpr double kFastLargestScaled = 1e15;
// Room the fast path needs: sign, 15 integer digits, point and the decimals.
constexpr std::ptrdiff_t kFastRoom = 2 + 15 + 1 + kFastMostDecimals;

constexpr double kPowerOfTen[kFastMostDecimals + 1] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                                       1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
} // namespace

std::to_chars_result utToCharsFixed(char* first, char* last, double value, int decimals) {
    if (decimals >= 0 && decimals <= kFastMostDecimals && last - first >= kFastRoom) {
        const double magnitude = std::fabs(value);
        const double scale = kPowerOfTen[decimals];
        const double scaled = magnitude * scale;
        if (scaled < kFastLargestScaled) { // false for NaN and infinities
            // magnitude * scale is exactly scaled + error (the scale is exact up to 1e22).
            const double error = std::fma(magnitude, scale, -scaled);
            const double rounded = std::nearbyint(scaled);
            // scaled - rounded is exact; the true distance from `rounded` stays below a half
            // when this holds, so `rounded` is the correctly rounded result and no tie.
            if (0.5 - std::fabs(scaled - rounded) > 2.0 * std::fabs(error)) {
                // The digits of the scaled integer, with the point put in before the last
                // `decimals` of them (and zeros in front of a short one).
                char digits[24];
                const size_t count =
                    size_t(std::to_chars(digits, digits + sizeof digits, uint64_t(rounded)).ptr - digits);
                const size_t fraction = size_t(decimals);
                char* p = first;
                if (std::signbit(value))
                    *p++ = '-';
                if (count <= fraction) {
                    *p++ = '0';
                    if (fraction > 0) {
                        *p++ = '.';
                        p = std::fill_n(p, fraction - count, '0');
                        p = std::copy_n(digits, count, p);
                    }
                } else {
                    p = std::copy_n(digits, count - fraction, p);
                    if (fraction > 0) {
                        *p++ = '.';
                        p = std::copy_n(digits + count - fraction, fraction, p);
                    }
                }
                return {p, std::errc()};
            }
        }
    }
    return std::to_chars(first, last, value, std::chars_format::fixed, decimals);
}
