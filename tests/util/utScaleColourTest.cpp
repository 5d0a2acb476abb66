/*
 * Checks the scaling of a packed colour by a factor: fractions are cut off, and a component that
 * would pass 255 either pulls the others down with it or is clipped alone.
 */
#include "util/utScaleColour.h"

#include <gtest/gtest.h>

namespace utScaleColourTest {

// Red sits in the lowest byte and blue in the third: Rgb(200, 100, 50) is 0x3264C8.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16);
}

TEST(utScaleColour, ComponentsScaleAndOverflowKeepsTheHueOrClipsEachOne) {
    struct Case {
        const char* name;
        uint32_t colour;
        double factor;
        utColourOverflow overflow;
        uint32_t expected;
    };
    // In the first case 200 * 1.5 = 300 is too much, so KeepHue scales by 255 / 200 = 1.275
    // instead: 100 gives 127.5, cut to 127, and 50 gives 63.75, cut to 63. ClipEachOne takes 300
    // down to 255 and leaves 150 and 75.
    const Case cases[] = {
        {"hue kept", Rgb(200, 100, 50), 1.5, utColourOverflow::KeepHue, Rgb(255, 127, 63)},
        {"each clipped", Rgb(200, 100, 50), 1.5, utColourOverflow::ClipEachOne, Rgb(255, 150, 75)},
        {"darker, truncated", Rgb(201, 101, 51), 0.5, utColourOverflow::KeepHue, Rgb(100, 50, 25)},
        {"darker, either way", Rgb(201, 101, 51), 0.5, utColourOverflow::ClipEachOne, Rgb(100, 50, 25)},
        {"exactly 255 is no overflow", Rgb(170, 100, 10), 1.5, utColourOverflow::KeepHue, Rgb(255, 150, 15)},
        {"black stays black", Rgb(0, 0, 0), 4.0, utColourOverflow::KeepHue, Rgb(0, 0, 0)},
        {"factor 0", Rgb(10, 20, 30), 0.0, utColourOverflow::KeepHue, Rgb(0, 0, 0)},
        {"top byte dropped", 0xFF000000u | Rgb(10, 20, 30), 1.0, utColourOverflow::KeepHue, Rgb(10, 20, 30)},
        {"a huge factor keeps the hue", Rgb(2, 1, 0), 1e12, utColourOverflow::KeepHue, Rgb(255, 127, 0)},
        {"a negative factor", Rgb(10, 20, 30), -2.0, utColourOverflow::ClipEachOne, Rgb(0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utScaleColour(c.colour, c.factor, c.overflow), c.expected) << c.name;
}

} // namespace utScaleColourTest
