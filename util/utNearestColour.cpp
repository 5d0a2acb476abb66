/*
 * Finds the palette entry closest to a colour by trying each one, and keeps the answers in a table
 * with one slot per coarse colour cell.
 */
#include "util/utNearestColour.h"

#include <limits>
#include <utility>

int utNearestPaletteIndex(const std::vector<utRgbQuad>& palette, int red, int green, int blue) {
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (size_t i = 0; i < palette.size(); ++i) {
        const int dr = red - palette[i].red, dg = green - palette[i].green, db = blue - palette[i].blue;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

utNearestColour::utNearestColour(std::vector<utRgbQuad> palette) : m_palette(std::move(palette)) {
    // -1 marks a cell not asked yet, since 0 is a valid index.
    m_cache.fill(-1);
}

uint8_t utNearestColour::Of(int red, int green, int blue) {
    // Components must be 0 to 255: (255, 128, 7) gives 31, 16, 0 and key 32256.
    const size_t key = size_t(red >> 3) << 10 | size_t(green >> 3) << 5 | size_t(blue >> 3);
    if (m_cache[key] < 0)
        m_cache[key] = int16_t(utNearestPaletteIndex(m_palette, red, green, blue));
    return uint8_t(m_cache[key]);
}
