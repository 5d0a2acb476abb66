#include "util/utFixedText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
constexpr int kFastMostDecimals = 17;
// Scaled magnitudes below this are integers that a double holds exactly.
constexpr double kFastLargestScaled = 1e15;
// Room the fast path needs: a sign, 18 digits and the point at most.
constexpr std::ptrdiff_t kFastRoom = 20;
constexpr double kTwoToThe52 = 0x1p52;

constexpr double kPowerOfTen[kFastMostDecimals + 1] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                                       1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
constexpr uint64_t kIntegerPowerOfTen[kFastMostDecimals + 1] = {1ull,
                                                                10ull,
                                                                100ull,
                                                                1000ull,
                                                                10000ull,
                                                                100000ull,
                                                                1000000ull,
                                                                10000000ull,
                                                                100000000ull,
                                                                1000000000ull,
                                                                10000000000ull,
                                                                100000000000ull,
                                                                1000000000000ull,
                                                                10000000000000ull,
                                                                100000000000000ull,
                                                                1000000000000000ull,
                                                                10000000000000000ull,
                                                                100000000000000000ull};
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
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
                // The length first, then the digits written in place from the right.
                uint64_t digits = uint64_t(rounded);
                int count = 1;
                while (count < kFastMostDecimals + 1 && digits >= kIntegerPowerOfTen[count])
                    ++count;
                const int shown = std::max(count, decimals + 1); // "0.05" shows a leading zero
                const bool negative = std::signbit(value);
                char* const end = first + (negative ? 1 : 0) + shown + (decimals > 0 ? 1 : 0);
                char* p = end;
                // Two digits at a time from a table: half the divisions.
                auto putDigits = [&](int positions) {
                    for (; positions >= 2; positions -= 2) {
                        const uint64_t next = digits / 100;
                        p -= 2;
                        std::memcpy(p, kDigitPairs + 2 * (digits - 100 * next), 2);
                        digits = next;
                    }
                    if (positions == 1) {
                        *--p = char('0' + digits % 10);
                        digits /= 10;
                    }
                };
                putDigits(decimals);
                if (decimals > 0)
                    *--p = '.';
                putDigits(shown - decimals);
                if (negative)
                    *first = '-';
                return {end, std::errc()};
            }
        }
    }
    return std::to_chars(first, last, value, std::chars_format::fixed, decimals);
}
