/*
 * Builds the zeroed pixel store and palette, setting the size only after allocation succeeds, so a
 * refused image stays 0 x 0.
 */
#include "import/trace/imgIndexedImage.h"

#include <algorithm>
#include <new>

imgIndexedImage::imgIndexedImage(int width, int height, const uint32_t* palette, int paletteCount) {
    for (uint32_t i = 0; i < 256; ++i)
        m_palette[i] = (i << 16) | (i << 8) | i;
    // Widening before multiplying matters: 65536 x 65536 is 2^32, too big for a 32-bit int.
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxPixels || paletteCount < 0 ||
        paletteCount > 256)
        return;
    try {
        m_pixels.assign(size_t(width) * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    m_width = width;
    m_height = height;
    if (palette)
        std::copy(palette, palette + paletteCount, m_palette.begin());
}

void imgIndexedImage::Fill(uint8_t index) {
    // Without pixel storage the range is empty and nothing is written.
    std::fill(m_pixels.begin(), m_pixels.end(), index);
}
