#include "import/ioPictureReader.h"

#include "import/ioPictureSignature.h"

#include <Magick++.h>

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <mutex>

namespace {

constexpr double kCentimetresPerInch = 2.54;

// The image library's modules kept: the raster formats read and written here, and the plain
// colour ("xc:") a new image is filled from.  Every other coder is removed at start-up, the ones
// that hand their input to another program (Ghostscript for PostScript and PDF, the delegates
// for video and raw camera files) or read other files (SVG, MVG, MSL, text) first of all.
constexpr const char* kKeptCoderModules[] = {"PNG", "JPEG", "BMP", "TIFF", "GIF", "ICON", "PCX", "PNM", "XC"};

bool IsKeptModule(const char* module) {
    for (const char* kept : kKeptCoderModules)
        if (module && std::strcmp(module, kept) == 0)
            return true;
    return false;
}

void RemoveOtherCoders() {
    MagickLib::ExceptionInfo exception;
    MagickLib::GetExceptionInfo(&exception);
    MagickLib::MagickInfo** coders = MagickLib::GetMagickInfoArray(&exception);
    if (coders) {
        for (MagickLib::MagickInfo** coder = coders; *coder; ++coder)
            if (!IsKeptModule((*coder)->module))
                MagickLib::UnregisterMagickInfo((*coder)->name);
        MagickLib::MagickFree(coders);
    }
    MagickLib::DestroyExceptionInfo(&exception);
}

// Neither programs nor addresses: whatever asks for them is refused.
MagickPassFail ConfirmAccess(const MagickLib::ConfirmAccessMode mode, const char*,
                             MagickLib::ExceptionInfo*) {
    return mode == MagickLib::FileReadConfirmAccessMode || mode == MagickLib::FileWriteConfirmAccessMode
               ? MagickPass
               : MagickFail;
}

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
        RemoveOtherCoders();
        MagickLib::MagickSetConfirmAccessHandler(ConfirmAccess);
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
// Decodes `bytes` with the decoder their signature names, never one the library would pick.
std::optional<gxPicture> DecodePicture(const QByteArray& bytes, const QString& name,
                                       const ioPictureLimits& limits, QString* error) {
    const ioPictureFormat format = ioPictureFormatOf(bytes.left(kPictureSignatureBytes));
    if (format == ioPictureFormat::Unknown) {
        if (error)
            *error = ioNotAPictureText(name, bytes.left(kPictureSignatureBytes));
        return std::nullopt;
    }
    ApplyLimits(limits);
    try {
        Magick::Image image;
        // Warnings (an unknown chunk, a missing profile) still give a picture.
        image.quiet(true);
        image.magick(ioPictureCoderName(format));
        image.read(Magick::Blob(bytes.constData(), size_t(bytes.size())));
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
    ioInitialiseImageLibrary();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    if (file.size() > limits.maxMemoryMB * 1024 * 1024) {
        if (error)
            *error = QStringLiteral("The picture is too large");
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) {
        if (error)
            *error = ioNotAPictureText(QFileInfo(path).fileName(), bytes);
        return std::nullopt;
    }
    return DecodePicture(bytes, QFileInfo(path).fileName(), limits, error);
}

std::optional<gxPicture> ioDecodePicture(const QByteArray& bytes, const ioPictureLimits& limits,
                                         QString* error) {
    ioInitialiseImageLibrary();
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("The picture holds no bytes");
        return std::nullopt;
    }
    return DecodePicture(bytes, QString(), limits, error);
}
