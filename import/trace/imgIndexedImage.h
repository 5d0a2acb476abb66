#pragma once
// An 8-bit image of palette indices, as the tracer reads it: width x height bytes, row after
// row, pixel (x, y) at column x from the left and row y.  Row 0 is the first row stored; the
// tracer treats rows as running upwards (y up), so callers that hold pictures top row first flip
// them when they fill the image.
//
// The palette (256 entries of blue, green, red, reserved; entry i defaults to the grey i) only
// travels with the image; the tracer never reads it.  Index 255 is the tracer's own mark for a
// visited pixel: images to be traced hold indices below 255.
//
// An image whose size is not positive, too large, or given more than 256 palette entries has no
// pixel storage (HasPixels false); every user checks before touching pixels.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class imgIndexedImage {
public:
    // Largest number of pixels an image may hold (a 16k x 16k picture).
    static constexpr int64_t kMaxPixels = int64_t(16384) * 16384;

    // `palette` (may be null) holds `paletteCount` entries of 0xRRGGBB copied over the first ones.
    imgIndexedImage(int width, int height, const uint32_t* palette = nullptr, int paletteCount = 0);

    bool HasPixels() const { return !m_pixels.empty(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    uint8_t Get(int x, int y) const { return m_pixels[size_t(y) * size_t(m_width) + size_t(x)]; }
    void Set(int x, int y, uint8_t index) { m_pixels[size_t(y) * size_t(m_width) + size_t(x)] = index; }
    void Fill(uint8_t index);
    uint8_t* Row(int y) { return m_pixels.data() + size_t(y) * size_t(m_width); }
    const uint8_t* Row(int y) const { return m_pixels.data() + size_t(y) * size_t(m_width); }

    // 0xRRGGBB.
    uint32_t PaletteEntry(int index) const { return m_palette[size_t(index & 0xFF)]; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_pixels;
    std::array<uint32_t, 256> m_palette{};
};
