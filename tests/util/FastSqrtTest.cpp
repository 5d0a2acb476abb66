/*
 * Checks a table-based float square root for exact values, for its relative error over 60 decades,
 * and entry by entry against the C library's roots.
 */
#include "util/utFastSqrt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace FastSqrtTest {

TEST(utFastSqrt, ExactAtPowersAndTheDocumentedValues) {
    EXPECT_EQ(utFastSqrt(4.0f), 2.0f);
    EXPECT_EQ(utFastSqrt(1.0f), 1.0f);
    EXPECT_EQ(utFastSqrt(0.25f), 0.5f);
    EXPECT_EQ(utFastSqrt(1024.0f), 32.0f);
    EXPECT_EQ(utFastSqrt(2.0f), 1.4142135f);
    EXPECT_EQ(utFastSqrt(2.0f), float(std::sqrt(2.0)));
}

TEST(utFastSqrt, OnlyTheLeadingFifteenMantissaBitsCount) {
    // A float has 23 mantissa bits and the lowest 8 are ignored: 2^-16 falls among those, while
    // 2^-15 is the last bit that counts.
    EXPECT_EQ(utFastSqrt(1.0f + std::ldexp(1.0f, -16)), utFastSqrt(1.0f));
    EXPECT_NE(utFastSqrt(1.0f + std::ldexp(1.0f, -15)), utFastSqrt(1.0f));
}

TEST(utFastSqrt, StaysCloseToTheTrueRootOverManyDecades) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> exponent(-30.0, 30.0);
    for (int i = 0; i < 100000; ++i) {
        const float x = float(std::pow(10.0, exponent(random)));
        const double root = std::sqrt(double(x));
        // Dropping those bits changes the argument by less than 2^-15, about 3.1e-5; the root
        // halves that to about 1.5e-5, which leaves room for rounding.
        ASSERT_NEAR(utFastSqrt(x) / root, 1.0, 2e-5) << x;
    }
}

// The table is made by the compiler; every entry is the root the C library gives, rounded to
// float, and it is there before main.
TEST(utFastSqrt, TableIsReadyBeforeMainAndHoldsTheLibrarysRoots) {
    const auto libraryMantissa = [](uint32_t argumentBits) {
        const double root = std::sqrt(double(std::bit_cast<float>(argumentBits)));
        return std::bit_cast<uint32_t>(float(root)) & 0x007FFFFFu;
    };
    EXPECT_NE(utFastSqrtTable[1], 0u);
    int differing = 0;
    for (uint32_t i = 0; i < 32768; ++i) {
        // The first half covers arguments from 2 up to 4, the second from 1 up to 2.
        differing += utFastSqrtTable[i] != libraryMantissa(0x40000000u | (i << 8));
        differing += utFastSqrtTable[32768 + i] != libraryMantissa(0x3F800000u | (i << 8));
    }
    EXPECT_EQ(differing, 0);
}

} // namespace FastSqrtTest
