#include "util/utFixedText.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
constexpr int kFastMostDecimals = 17;
// Scaled magnitudes below this are integers that a double holds exactly.
constexpr double kFastLargestScaled = 1e15;
// Room the fast path needs: its text (at most a sign, 18 digits and the point) is copied as a
// block of 32 bytes.
constexpr std::ptrdiff_t kFastRoom = 32;
constexpr double kTwoToThe52 = 0x1p52;

constexpr double kPowerOfTen[kFastMostDecimals + 1] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                                       1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
} // namespace

std::to_chars_result utToCharsFixed(char* first, char* last, double value, int decimals) {
    if (decimals >= 0 && decimals <= kFastMostDecimals && last - first >= kFastRoom) {
        const double magnitude = std::fabs(value);
        const double scaled = magnitude * kPowerOfTen[decimals];
        if (scaled < kFastLargestScaled) { // false for NaN and infinities
            // Rounded to the nearest integer, ties to even (as nearbyint, without the call).
            const double rounded = (scaled + kTwoToThe52) - kTwoToThe52;
            // The product is within half an ulp of `scaled`, far less than this bound; the true
            // distance from `rounded` stays below a half when this holds, so `rounded` is the
            // correctly rounded result and no tie (near-ties go to std::to_chars).
            if (0.5 - std::fabs(scaled - rounded) > scaled * 0x1p-52) {
                // Digits from the right, then one fixed-size copy (no call for a short copy).
                char text[64];
                char* const end = text + 32;
                char* p = end;
                uint64_t digits = uint64_t(rounded);
                for (int i = 0; i < decimals; ++i) {
                    *--p = char('0' + digits % 10);
                    digits /= 10;
                }
                if (decimals > 0)
                    *--p = '.';
                do {
                    *--p = char('0' + digits % 10);
                    digits /= 10;
                } while (digits != 0);
                if (std::signbit(value))
                    *--p = '-';
                static_assert(kFastRoom >= 32);
                std::memcpy(first, p, 32);
                return {first + (end - p), std::errc()};
            }
        }
    }
    return std::to_chars(first, last, value, std::chars_format::fixed, decimals);
}
