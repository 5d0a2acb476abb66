#pragma once
// Nearest palette colours, as the quantised pictures and the GIF writer map their pixels.
#include "util/utCQuantizer.h"

#include <array>
#include <cstdint>
#include <vector>

// The index of the palette entry nearest a colour by squared RGB distance, the first of equals;
// 0 for an empty palette.
int utNearestPaletteIndex(const std::vector<utRgbQuad>& palette, int red, int green, int blue);

// The same search, cached by colour at 5 bits a component so that mapping a large photo stays
// cheap: colours within one cell of 8 levels a component share the nearest entry of the first
// of them asked.
class utNearestColour {
public:
    explicit utNearestColour(std::vector<utRgbQuad> palette);
    uint8_t Of(int red, int green, int blue);
    const std::vector<utRgbQuad>& Palette() const { return m_palette; }

private:
    std::vector<utRgbQuad> m_palette;
    std::array<int16_t, 32768> m_cache;
};
