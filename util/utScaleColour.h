#pragma once
// Shading a colour: lighter or darker by a factor, for the drawing view and the task panels.
// Colours are COLORREF values (0x00BBGGRR).
#include <cstdint>

enum class utColourOverflow {
    KeepHue,     // when a component passes 255, all three are scaled so the largest is 255
    ClipEachOne, // every component above 255 becomes 255 on its own
};

// Red, green and blue each multiplied by `factor` and truncated; the top byte of the result is 0.
// A factor not above 0 (or not a number) gives black; factors above 1e12 count as 1e12.
uint32_t utScaleColour(uint32_t colour, double factor, utColourOverflow overflow);
