/*
 * Stores an image as a fixed header, its raw rows and an optional ICC profile, and rebuilds it by
 * copying the rows in one block. The reader checks the header's values before it creates an image,
 * then compares row length and total size with that image before copying. A mismatch gives a null
 * image, on which utLoadPngPicture decodes the PNG instead.
 */
#include "util/gui/utPicturePixels.h"

#include <QColorSpace>
#include <QFile>
#include <QIODevice>

#include <cstdint>
#include <cstring>

namespace {
constexpr char kMagic[4] = {'G', 'X', 'P', 'X'};

struct Header {
    char magic[4];
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t format;
    std::uint32_t bytesPerLine;
    std::uint32_t colourSpaceBytes; // the ICC profile after the rows; 0 for none
};
// The struct goes to and from the file as raw memory, so padding would change the format: 4 magic
// bytes and five 4-byte numbers make 24.
static_assert(sizeof(Header) == 24);

// Larger than any picture of the program, so that a damaged header cannot ask for gigabytes.
constexpr std::uint32_t kLargestSide = 8192;
constexpr std::uint32_t kLargestProfile = 1 << 20;
} // namespace

bool utWritePicturePixels(const QImage& image, QIODevice& out) {
    if (image.isNull())
        return false;
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.width = std::uint32_t(image.width());
    header.height = std::uint32_t(image.height());
    header.format = std::uint32_t(image.format());
    // Includes the padding at the end of each row: three RGB888 pixels are 9 bytes but take 12.
    header.bytesPerLine = std::uint32_t(image.bytesPerLine());
    const QByteArray profile = image.colorSpace().isValid() ? image.colorSpace().iccProfile() : QByteArray();
    header.colourSpaceBytes = std::uint32_t(profile.size());
    const qint64 pixelBytes = qint64(image.sizeInBytes());
    // The first short write ends the chain; what was written before it stays in the device.
    return out.write(reinterpret_cast<const char*>(&header), sizeof header) == qint64(sizeof header) &&
           out.write(reinterpret_cast<const char*>(image.constBits()), pixelBytes) == pixelBytes &&
           out.write(profile) == profile.size();
}

QImage utReadPicturePixels(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    // An uncompressed resource or a file maps without a copy; anything else is read whole.
    const qint64 size = file.size();
    QByteArray read;
    // The mapping lasts no longer than `file`, and `read` is declared outside the block so that
    // the fallback's bytes outlive it.
    const uchar* bytes = size > 0 ? file.map(0, size) : nullptr;
    if (!bytes) {
        read = file.readAll();
        if (read.size() != size)
            return {};
        bytes = reinterpret_cast<const uchar*>(read.constData());
    }
    Header header{};
    if (size < qint64(sizeof header))
        return {};
    // Copied out, not cast in place, as the bytes need not be aligned for 32-bit access.
    std::memcpy(&header, bytes, sizeof header);
    // The format must be in range before it is converted to the enum, and the sides are limited
    // before memory is allocated for them.
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.width == 0 || header.height == 0 ||
        header.width > kLargestSide || header.height > kLargestSide ||
        header.format == QImage::Format_Invalid || header.format >= QImage::NImageFormats ||
        header.colourSpaceBytes > kLargestProfile)
        return {};
    QImage image(int(header.width), int(header.height), QImage::Format(header.format));
    // Equal row lengths let the rows be copied as one block. A 16 by 16 ARGB32 picture without a
    // profile has 64-byte rows and must be exactly 24 + 1024 = 1048 bytes.
    if (image.isNull() || std::uint32_t(image.bytesPerLine()) != header.bytesPerLine ||
        size != qint64(sizeof header) + qint64(image.sizeInBytes()) + qint64(header.colourSpaceBytes))
        return {};
    const uchar* pixels = bytes + sizeof header;
    std::memcpy(image.bits(), pixels, std::size_t(image.sizeInBytes()));
    if (header.colourSpaceBytes > 0) {
        const QColorSpace space = QColorSpace::fromIccProfile(QByteArray::fromRawData(
            reinterpret_cast<const char*>(pixels + image.sizeInBytes()), qsizetype(header.colourSpaceBytes)));
        // An unreadable profile rejects the whole picture, not just its colour space.
        if (!space.isValid())
            return {};
        image.setColorSpace(space);
    }
    return image;
}

QString utPicturePixelsPath(const QString& pngPath) {
    if (!pngPath.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return {};
    // Cuts off four characters whatever their case: "icon.PNG" becomes "icon.pixels".
    return pngPath.chopped(4) + QStringLiteral(".pixels");
}
