#include "import/ioPictureWriter.h"

#include "import/ioPictureReader.h"

#include <Magick++.h>

#include <algorithm>

bool ioWriteGreyPicture(const QString& path, const ioGreyPicture& picture, QString* error) {
    const size_t count = size_t(std::max(picture.width, 0)) * size_t(std::max(picture.height, 0));
    if (count == 0 || picture.samples.size() != count ||
        (picture.bitsPerSample != 8 && picture.bitsPerSample != 16)) {
        if (error)
            *error = QStringLiteral("The picture has no pixels");
        return false;
    }
    ioInitialiseImageLibrary();
    try {
        Magick::Image image;
        if (picture.bitsPerSample == 16) {
            image.read(unsigned(picture.width), unsigned(picture.height), "I", Magick::ShortPixel,
                       picture.samples.data());
        } else {
            const std::vector<uint8_t> bytes(picture.samples.begin(), picture.samples.end());
            image.read(unsigned(picture.width), unsigned(picture.height), "I", Magick::CharPixel,
                       bytes.data());
        }
        image.type(Magick::GrayscaleType);
        image.depth(unsigned(picture.bitsPerSample));
        // 8-bit pictures keep one byte a pixel: mapped onto a palette of all 256 greys, each
        // pixel keeps its level and a BMP is written with 8 bits a pixel (not 24, nor the 4 of
        // a palette of few greys).
        if (picture.bitsPerSample == 8) {
            std::vector<uint8_t> levels(256);
            for (size_t i = 0; i < levels.size(); ++i)
                levels[i] = uint8_t(i);
            Magick::Image greys;
            greys.read(unsigned(levels.size()), 1, "I", Magick::CharPixel, levels.data());
            image.map(greys, false);
        }
        image.resolutionUnits(Magick::PixelsPerInchResolution);
        image.density(Magick::Geometry(unsigned(std::max(picture.dotsPerInchX, 0)),
                                       unsigned(std::max(picture.dotsPerInchY, 0))));
        image.write(path.toLocal8Bit().toStdString());
        return true;
    } catch (const std::exception& failure) {
        if (error)
            *error = QString::fromLocal8Bit(failure.what());
        return false;
    }
}
