/*
 * Compares a fixed-decimal number writer with std::to_chars, which it must match character for
 * character. Fast and Library wrap the two so that both return a string.
 */
#include "util/utFixedText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace FixedTextTest {

// to_chars writes no terminating zero, so the string ends at the returned pointer.
std::string Fast(double value, int decimals) {
    char text[400];
    const std::to_chars_result result = utToCharsFixed(text, text + sizeof text, value, decimals);
    EXPECT_EQ(result.ec, std::errc());
    return std::string(text, result.ptr);
}

std::string Library(double value, int decimals) {
    char text[400];
    const std::to_chars_result result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

TEST(utToCharsFixed, TiesSignsAndLimitsAsTheLibraryWritesThem) {
    struct Case {
        double value;
        int decimals;
        std::string text;
    };
    // Exact ties go to the even digit: 0.125 gives 0.12 and 0.375 gives 0.38. 2.675 is no tie,
    // because the nearest double lies just below it, hence 2.67. A negative value that rounds to
    // zero keeps its sign.
    const Case cases[] = {
        {0.0, 3, "0.000"},
        {-0.0, 3, "-0.000"},
        {-0.0004, 3, "-0.000"},
        {0.5, 0, "0"},
        {1.5, 0, "2"},
        {2.5, 0, "2"},
        {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},
        {1000.0, 1, "1000.0"},
        {-1.2345, 3, "-1.234"},
        {99990.0, 0, "99990"},
        {0.0005, 3, "0.001"},
        {2.675, 2, "2.67"},
        {1e15, 2, "1000000000000000.00"},
        {1e22, 0, "1" + std::string(22, '0')},
        {123.456, 10, "123.4560000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fast(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
        EXPECT_EQ(Fast(c.value, c.decimals), Library(c.value, c.decimals));
    }
    EXPECT_EQ(Fast(std::numeric_limits<double>::quiet_NaN(), 3), Library(std::nan(""), 3));
    EXPECT_EQ(Fast(-std::numeric_limits<double>::infinity(), 3), "-inf");
    EXPECT_EQ(Fast(5e-324, 17), Library(5e-324, 17));
}

TEST(utToCharsFixed, MatchesTheLibraryOverManyValuesAndPrecisions) {
    // The fixed seed repeats the same values on every run.
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> exponent(-12.0, 16.0);
    std::uniform_int_distribution<int> decimals(0, 20);
    std::uniform_int_distribution<int> steps(-2'000'000, 2'000'000);
    for (int i = 0; i < 40000; ++i) {
        const int d = decimals(random);
        const double scattered = std::pow(10.0, exponent(random)) * (i % 2 ? -1.0 : 1.0);
        // Values on and beside the decimal grid, where ties and near-ties are.
        const double grid = steps(random) * std::pow(10.0, -d - 1) * 5.0;
        for (double value : {scattered, grid, std::nextafter(grid, 1e300), std::nextafter(grid, -1e300)})
            ASSERT_EQ(Fast(value, d), Library(value, d)) << value << " " << d;
    }
}

TEST(utToCharsFixed, ShortBuffersFailAsTheLibraryDoes) {
    char text[4];
    // "123.456" needs seven characters and the buffer has four.
    EXPECT_EQ(utToCharsFixed(text, text + sizeof text, 123.456, 3).ec, std::errc::value_too_large);
}

} // namespace FixedTextTest
