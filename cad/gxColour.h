#pragma once
// Colours of the drawing as the stored files hold them: 32-bit words 0x00BBGGRR (red in the
// low byte).  Only the 2D view's canvas turns them into its toolkit's colour type.
#include <cstdint>

using COLORREF = uint32_t;

constexpr COLORREF gxRGB(uint8_t red, uint8_t green, uint8_t blue) {
    return COLORREF(red) | (COLORREF(green) << 8) | (COLORREF(blue) << 16);
}
constexpr uint8_t gxRedOf(COLORREF c) {
    return uint8_t(c & 0xFF);
}
constexpr uint8_t gxGreenOf(COLORREF c) {
    return uint8_t((c >> 8) & 0xFF);
}
constexpr uint8_t gxBlueOf(COLORREF c) {
    return uint8_t((c >> 16) & 0xFF);
}

inline constexpr COLORREF kGxBlack = gxRGB(0, 0, 0);
