#pragma once
// The AutoCAD Colour Index (ACI) of DXF files as RGB.
#include <cstdint>

// 0xRRGGBB of ACI 1..255 (the sign is ignored; 0, 256 and out-of-range give white, index 7).
uint32_t ioAciToRgb(int index);
