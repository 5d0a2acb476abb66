#pragma once
// Pictures are read and written by GraphicsMagick in a library of their own (import/magick),
// loaded at the first picture, so that GraphicsMagick and its codecs (some forty shared libraries)
// stay out of the program's start.  The library hands over this table; ioReadPicture,
// ioDecodePicture and ioWriteGreyPicture go through it.
#include "import/ioPictureReader.h"
#include "import/ioPictureWriter.h"

struct ioPictureCodec {
    std::optional<gxPicture> (*read)(const QString& path, const ioPictureLimits& limits, QString* error);
    std::optional<gxPicture> (*decode)(const QByteArray& bytes, const ioPictureLimits& limits,
                                       QString* error);
    bool (*writeGrey)(const QString& path, const ioGreyPicture& picture, QString* error);
};

// The library's entry, C linkage: `const ioPictureCodec* ioPictureCodecTable()`.
inline constexpr const char* kPictureCodecEntry = "ioPictureCodecTable";

// The table, the library loaded on the first call (from any thread); null, and `error` says why,
// when the library cannot be loaded.
const ioPictureCodec* ioLoadPictureCodec(QString* error);
