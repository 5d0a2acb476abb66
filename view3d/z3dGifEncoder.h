#pragma once
// Writes 24-bit pictures as GIF files: the octree quantiser reduces the colours to a palette of
// at most 256 (no error diffusion), then the palette indices are LZW-coded into one GIF89a image.
// Cost: one tree walk per pixel, a cached nearest-colour look-up per pixel, and the LZW coding, linear in the
// pixel count.
#include <QByteArray>

#include <cstdint>
#include <vector>

struct z3dPalette {
    std::vector<uint32_t> colours; // 0x00RRGGBB, at most 256
    std::vector<uint8_t> indices;  // one per pixel, rows top first
};

class z3dGifEncoder {
public:
    static constexpr int kMaxColours = 256;
    // The program's octree quantiser's palette of at most `maxColours` colours, each pixel
    // mapped to its nearest entry.  `rgb` holds `height` rows of `width` pixels of red, green,
    // blue bytes, `stride` bytes apart.
    static z3dPalette Quantize(const uint8_t* rgb, int width, int height, int stride,
                               int maxColours = kMaxColours);
    // The whole file; empty for an empty picture.
    static QByteArray Encode(const uint8_t* rgb, int width, int height, int stride);
    // The LZW data of palette indices with `minCodeSize` bits (2..8), without GIF framing.
    static std::vector<uint8_t> CompressIndices(const std::vector<uint8_t>& indices, int minCodeSize);
};
