#pragma once
// Writes grey pictures through the image library (GraphicsMagick), the format told by the path's
// extension (BMP, JPEG, GIF, TIFF, PNG, ...), with the resolution in pixels per inch.
#include <QString>

#include <cstdint>
#include <vector>

struct ioGreyPicture {
    int width = 0;
    int height = 0;
    int bitsPerSample = 8;         // 8 or 16
    std::vector<uint16_t> samples; // width x height, top row first, 0..255 or 0..65535
    int dotsPerInchX = 0;
    int dotsPerInchY = 0;
};

// False with `error` (may be null) saying why when the picture is malformed or cannot be written.
bool ioWriteGreyPicture(const QString& path, const ioGreyPicture& picture, QString* error = nullptr);
