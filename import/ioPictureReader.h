#pragma once
// Reads a picture file of any format the image library knows (PNG, JPEG, TIFF, BMP, GIF, ...)
// into 8-bit samples with its resolution.  The image library runs under limits on pixels, width,
// height and memory, so a huge or hostile file fails with a reason instead of exhausting memory.
#include "cad/gxPicture.h"

#include <QByteArray>
#include <QString>
#include <optional>

struct ioPictureLimits {
    int64_t maxPixels = gxBitmapImage::kMaxPixels;
    int maxSide = 16384;        // pixels, either way
    int64_t maxMemoryMB = 2048; // the library's heap for one read
};

// Starts the image library once, without its signal handlers; every reader and writer calls it.
// The picture; nullopt with `error` (may be null) saying why when the file cannot be read.
// Grey pictures (also 16-bit ones) come as 8-bit grey; the resolution is in dots per inch
// (pixels per centimetre converted), 0 when the file gives none.
std::optional<gxPicture> ioReadPicture(const QString& path, const ioPictureLimits& limits = {},
                                       QString* error = nullptr);
// The same from a file's bytes held in memory, the format told by the bytes themselves.
std::optional<gxPicture> ioDecodePicture(const QByteArray& bytes, const ioPictureLimits& limits = {},
                                         QString* error = nullptr);
