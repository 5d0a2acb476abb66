// Pictures through GraphicsMagick: the library import/ loads at the first picture (see
// import/ioPictureCodec.h).  It calls nothing of ours but the signature rules compiled into it,
// so that any program can load it.
#include "import/ioPictureCodec.h"

#include "import/ioPictureSignature.h"

#include <Magick++.h>

#include <algorithm>
#include <array>
#include <cstdint>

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

void InitialiseImageLibrary() {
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

// The library's limits are the process's: one decode's limits hold for that decode only, and
// what was set before comes back afterwards.
class ScopedLimits {
public:
    explicit ScopedLimits(const ioPictureLimits& limits) {
        for (size_t k = 0; k < kLimited.size(); ++k)
            m_before[k] = MagickLib::GetMagickResourceLimit(kLimited[k]);
        MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, limits.maxPixels);
        MagickLib::SetMagickResourceLimit(MagickLib::WidthResource, limits.maxSide);
        MagickLib::SetMagickResourceLimit(MagickLib::HeightResource, limits.maxSide);
        MagickLib::SetMagickResourceLimit(MagickLib::MemoryResource, limits.maxMemoryMB * 1024 * 1024);
        // No pixel cache on disk: a picture too large for memory fails rather than fills the disk.
        MagickLib::SetMagickResourceLimit(MagickLib::DiskResource, 0);
    }
    ~ScopedLimits() {
        for (size_t k = 0; k < kLimited.size(); ++k)
            MagickLib::SetMagickResourceLimit(kLimited[k], m_before[k]);
    }
    ScopedLimits(const ScopedLimits&) = delete;
    ScopedLimits& operator=(const ScopedLimits&) = delete;

private:
    static constexpr std::array<MagickLib::ResourceType, 5> kLimited = {
        MagickLib::PixelsResource, MagickLib::WidthResource, MagickLib::HeightResource,
        MagickLib::MemoryResource, MagickLib::DiskResource};
    std::array<int64_t, 5> m_before{};
};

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

// Decodes `bytes` with the decoder their signature names, never one the library would pick.
std::optional<gxPicture> DecodePicture(const QByteArray& bytes, const QString& name,
                                       const ioPictureLimits& limits, QString* error) {
    const ioPictureFormat format = ioPictureFormatOf(bytes.left(kPictureSignatureBytes));
    if (format == ioPictureFormat::Unknown) {
        if (error)
            *error = ioNotAPictureText(name, bytes.left(kPictureSignatureBytes));
        return std::nullopt;
    }
    const ScopedLimits scoped(limits);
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

std::optional<gxPicture> ReadFile(const QString& path, const ioPictureLimits& limits, QString* error) {
    InitialiseImageLibrary();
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

std::optional<gxPicture> Decode(const QByteArray& bytes, const ioPictureLimits& limits, QString* error) {
    InitialiseImageLibrary();
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("The picture holds no bytes");
        return std::nullopt;
    }
    return DecodePicture(bytes, QString(), limits, error);
}

bool WriteGrey(const QString& path, const ioGreyPicture& picture, QString* error) {
    const size_t count = size_t(std::max(picture.width, 0)) * size_t(std::max(picture.height, 0));
    if (count == 0 || picture.samples.size() != count ||
        (picture.bitsPerSample != 8 && picture.bitsPerSample != 16)) {
        if (error)
            *error = QStringLiteral("The picture has no pixels");
        return false;
    }
    InitialiseImageLibrary();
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
} // namespace

extern "C" Q_DECL_EXPORT const ioPictureCodec* ioPictureCodecTable() {
    static constexpr ioPictureCodec codec{&ReadFile, &Decode, &WriteGrey};
    return &codec;
}
