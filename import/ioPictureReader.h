#pragma once
// Reads a PNG, JPEG, BMP, TIFF, GIF, ICO, PCX or Netpbm picture into 8-bit samples with its resolution.
// The format is told by the file's first bytes and its decoder named to the image library
// (ioPictureSignature.h): anything else (PostScript, PDF, SVG, text ...) is refused with what it
// holds, whatever its name says, and no other program is ever started.  The image library runs
// under limits on pixels, width, height and memory, so a huge or hostile file fails with a reason
// instead of exhausting memory.
#include "cad/gxPicture.h"

#include <QByteArray>
#include <QString>
#include <optional>

struct ioPictureLimits {
    int64_t maxPixels = gxBitmapImage::kMaxPixels;
    int maxSide = 16384;        // pixels, either way
    int64_t maxMemoryMB = 2048; // the library's heap for one read
};

// The picture; nullopt with `error` (may be null) saying why when the file cannot be read.
// Grey pictures (also 16-bit ones) come as 8-bit grey; the resolution is in dots per inch
// (pixels per centimetre converted), 0 when the file gives none.
std::optional<gxPicture> ioReadPicture(const QString& path, const ioPictureLimits& limits = {},
                                       QString* error = nullptr);
// The same from a file's bytes held in memory.
std::optional<gxPicture> ioDecodePicture(const QByteArray& bytes, const ioPictureLimits& limits = {},
                                         QString* error = nullptr);
