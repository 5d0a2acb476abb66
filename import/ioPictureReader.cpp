/*
 * Forwards picture reading, from a path or from bytes, to the codec table; without a table the
 * result is nullopt and the loader has already set the error.
 */
#include "import/ioPictureReader.h"

#include "import/ioPictureCodec.h"

std::optional<gxPicture> ioReadPicture(const QString& path, const ioPictureLimits& limits, QString* error) {
    const ioPictureCodec* codec = ioLoadPictureCodec(error);
    return codec ? codec->read(path, limits, error) : std::nullopt;
}

std::optional<gxPicture> ioDecodePicture(const QByteArray& bytes, const ioPictureLimits& limits,
                                         QString* error) {
    const ioPictureCodec* codec = ioLoadPictureCodec(error);
    return codec ? codec->decode(bytes, limits, error) : std::nullopt;
}
