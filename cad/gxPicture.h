#pragma once
// A picture as a file gives it, before it becomes a bitmap object's 8-bit palette image: 8-bit
// grey or RGB samples (rows top first) with optional alpha, and the file's resolution.
#include "cad/gxBitmapImage.h"

#include <cstdint>
#include <memory>
#include <vector>

struct gxPicture {
    int width = 0;
    int height = 0;
    bool grey = false;           // one sample a pixel; else red, green, blue
    std::vector<uint8_t> pixels; // width x height x (1 or 3)
    std::vector<uint8_t> alpha;  // width x height, 255 opaque; empty when the picture has none
    double dotsPerInchX = 0.0;   // 0 when the file does not say
    double dotsPerInchY = 0.0;
};

// Pixels with alpha below this are transparent.
inline constexpr uint8_t kGxPictureOpaqueAlpha = 128;

// The picture as an 8-bit palette image: grey as the 256 grey levels; colour reduced to at most
// 256 colours by the octree quantiser with Floyd-Steinberg error diffusion onto its palette.
// Transparent pixels all take one palette index, the image's transparent index (the colours
// then get at most 255).  Null for an empty or inconsistent picture or one above the largest
// image.
std::unique_ptr<gxBitmapImage> gxIndexPicture(const gxPicture& picture);
