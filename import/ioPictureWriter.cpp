/*
 * Forwards grey pictures to the codec table, failing with the loader's error without one.
 */
#include "import/ioPictureWriter.h"

#include "import/ioPictureCodec.h"

bool ioWriteGreyPicture(const QString& path, const ioGreyPicture& picture, QString* error) {
    const ioPictureCodec* codec = ioLoadPictureCodec(error);
    return codec && codec->writeGrey(path, picture, error);
}
