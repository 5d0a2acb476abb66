#include "import/ioPictureReader.h"

#include <Magick++.h>

#include <functional>
#include <mutex>

namespace {

constexpr double kCentimetresPerInch = 2.54;

} // namespace

void ioInitialiseImageLibrary() {
    static std::once_flag once;
    // Without the library's signal handlers: they would take over the program's signals (a
    // file-size limit, an interrupt) and quit with their own message.
    std::call_once(once, [] {
        MagickLib::ExceptionInfo exception;
        MagickLib::GetExceptionInfo(&exception);
        MagickLib::InitializeMagickEx(nullptr, MAGICK_OPT_NO_SIGNAL_HANDER, &exception);
        MagickLib::DestroyExceptionInfo(&exception);
    });
}

namespace {

void ApplyLimits(const ioPictureLimits& limits) {
    MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, limits.maxPixels);
    MagickLib::SetMagickResourceLimit(MagickLib::WidthResource, limits.maxSide);
    MagickLib::SetMagickResourceLimit(MagickLib::HeightResource, limits.maxSide);
    MagickLib::SetMagickResourceLimit(MagickLib::MemoryResource, limits.maxMemoryMB * 1024 * 1024);
    // No pixel cache on disk: a picture too large for memory fails rather than fills the disk.
    MagickLib::SetMagickResourceLimit(MagickLib::DiskResource, 0);
}

double DotsPerInch(const Magick::Image& image, double resolution) {
    switch (image.resolutionUnits()) {
    case Magick::PixelsPerCentimeterResolution:
        return resolution * kCentimetresPerInch;
    case Magick::PixelsPerInchResolution:
        return resolution;
    default: // a bare resolution is taken as dots per inch
        return resolution;
    }
}

bool IsGrey(const Magick::Image& image) {
    const Magick::ImageType type = image.type();
    return type == Magick::GrayscaleType || type == Magick::GrayscaleMatteType || type == Magick::BilevelType;
}

} // namespace

namespace {
std::optional<gxPicture> ReadPicture(const std::function<void(Magick::Image&)>& read,
                                     const ioPictureLimits& limits, QString* error) {
    ioInitialiseImageLibrary();
    ApplyLimits(limits);
    try {
        Magick::Image image;
        // Warnings (an unknown chunk, a missing profile) still give a picture.
        image.quiet(true);
        read(image);
        gxPicture picture;
        picture.width = int(image.columns());
        picture.height = int(image.rows());
        if (picture.width <= 0 || picture.height <= 0 ||
            int64_t(picture.width) * picture.height > limits.maxPixels) {
            if (error)
                *error = QStringLiteral("The picture is too large");
            return std::nullopt;
        }
        picture.grey = IsGrey(image);
        const size_t count = size_t(picture.width) * size_t(picture.height);
        picture.pixels.resize(count * (picture.grey ? 1 : 3));
        image.write(0, 0, unsigned(picture.width), unsigned(picture.height), picture.grey ? "I" : "RGB",
                    Magick::CharPixel, picture.pixels.data());
        if (image.matte()) {
            picture.alpha.resize(count);
            image.write(0, 0, unsigned(picture.width), unsigned(picture.height), "A", Magick::CharPixel,
                        picture.alpha.data());
        }
        picture.dotsPerInchX = DotsPerInch(image, image.xResolution());
        picture.dotsPerInchY = DotsPerInch(image, image.yResolution());
        return picture;
    } catch (const std::exception& failure) {
        if (error)
            *error = QString::fromLocal8Bit(failure.what());
        return std::nullopt;
    }
}
} // namespace

std::optional<gxPicture> ioReadPicture(const QString& path, const ioPictureLimits& limits, QString* error) {
    return ReadPicture([&path](Magick::Image& image) { image.read(path.toStdString()); }, limits, error);
}

std::optional<gxPicture> ioDecodePicture(const QByteArray& bytes, const ioPictureLimits& limits,
                                         QString* error) {
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("The picture holds no bytes");
        return std::nullopt;
    }
    return ReadPicture(
        [&bytes](Magick::Image& image) { image.read(Magick::Blob(bytes.constData(), size_t(bytes.size()))); },
        limits, error);
}
