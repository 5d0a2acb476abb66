#pragma once
// An 8-bit indexed image without a GUI library: width x height palette indices, row 0 first, a
// 256-entry palette and a transparent index.  The grid renders into it (cmMeshModel::
// RenderToImage); the GUI turns it into its own image type.  Colours are COLORREF 0x00BBGGRR.
#include <array>
#include <cstdint>
#include <vector>

struct cmIndexedImage {
    struct PaletteEntry {
        uint8_t blue = 0;
        uint8_t green = 0;
        uint8_t red = 0;
        uint8_t reserved = 0;
    };

    int width = 0;
    int height = 0;
    int bitsPerPixel = 8;
    std::vector<uint8_t> pixels; // width * height indices
    std::array<PaletteEntry, 256> palette{};
    int transparentIndex = -1;      // -1: none
    uint32_t transparentColour = 0; // 0x00BBGGRR

    cmIndexedImage() = default;
    cmIndexedImage(int w, int h) : width(w), height(h), pixels(w > 0 && h > 0 ? size_t(w) * size_t(h) : 0) {}

    bool HasPixels() const {
        return width > 0 && height > 0 && pixels.size() == size_t(width) * size_t(height);
    }
    uint8_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
