#include "cad/gxBitmapImage.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t kBmpFileHeaderBytes = 14;
constexpr size_t kBmpInfoHeaderBytes = 40;
constexpr size_t kPaletteBytes = 256 * 4;
constexpr uint16_t kBmpMagic = 0x4D42; // "BM"

size_t RowStride(int width) {
    return (size_t(width) + 3) & ~size_t(3);
}

void Put16(QByteArray& b, uint16_t v) {
    b += char(v & 0xFF);
    b += char(v >> 8);
}
void Put32(QByteArray& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b += char((v >> (8 * i)) & 0xFF);
}
uint32_t Get32(const QByteArray& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(b[qsizetype(at + size_t(i))]);
    return v;
}
uint16_t Get16(const QByteArray& b, size_t at) {
    return uint16_t(uint8_t(b[qsizetype(at)]) | (uint8_t(b[qsizetype(at + 1)]) << 8));
}
} // namespace

gxBitmapImage::gxBitmapImage(int width, int height)
    : m_width(width), m_height(height), m_pixels(size_t(width) * size_t(height), 0) {}

std::unique_ptr<gxBitmapImage> gxBitmapImage::Create(int width, int height) {
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxPixels)
        return nullptr;
    return std::unique_ptr<gxBitmapImage>(new gxBitmapImage(width, height));
}

QByteArray gxBitmapImage::ToBmp() const {
    const size_t stride = RowStride(m_width);
    const size_t dataBytes = stride * size_t(m_height);
    const size_t offset = kBmpFileHeaderBytes + kBmpInfoHeaderBytes + kPaletteBytes;
    QByteArray b;
    b.reserve(qsizetype(offset + dataBytes));
    Put16(b, kBmpMagic);
    Put32(b, uint32_t(offset + dataBytes));
    Put32(b, 0);
    Put32(b, uint32_t(offset));
    Put32(b, uint32_t(kBmpInfoHeaderBytes));
    Put32(b, uint32_t(m_width));
    Put32(b, uint32_t(m_height));
    Put16(b, 1); // planes
    Put16(b, 8); // bits per pixel
    Put32(b, 0); // no compression
    Put32(b, uint32_t(dataBytes));
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 256);
    Put32(b, 0);
    for (const gxRgbQuad& q : m_palette) {
        b += char(q.blue);
        b += char(q.green);
        b += char(q.red);
        b += char(q.reserved);
    }
    const QByteArray padding(qsizetype(stride - size_t(m_width)), '\0');
    for (int y = m_height - 1; y >= 0; --y) {
        b.append(reinterpret_cast<const char*>(m_pixels.data()) + size_t(y) * size_t(m_width), m_width);
        b += padding;
    }
    return b;
}

std::unique_ptr<gxBitmapImage> gxBitmapImage::FromBmp(const QByteArray& bmp) {
    const size_t size = size_t(bmp.size());
    if (size < kBmpFileHeaderBytes + kBmpInfoHeaderBytes || Get16(bmp, 0) != kBmpMagic)
        return nullptr;
    const size_t offset = Get32(bmp, 10);
    const size_t infoBytes = Get32(bmp, 14);
    const int32_t width = int32_t(Get32(bmp, 18));
    const int32_t rawHeight = int32_t(Get32(bmp, 22));
    const uint16_t bits = Get16(bmp, 28);
    const uint32_t compression = Get32(bmp, 30);
    uint32_t colours = Get32(bmp, 46);
    if (infoBytes < kBmpInfoHeaderBytes || bits != 8 || compression != 0 || colours > 256)
        return nullptr;
    if (colours == 0)
        colours = 256;
    if (rawHeight == INT32_MIN)
        return nullptr;
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    std::unique_ptr<gxBitmapImage> image = Create(width, height);
    if (!image)
        return nullptr;
    const size_t paletteAt = kBmpFileHeaderBytes + infoBytes;
    const size_t stride = RowStride(width);
    if (paletteAt > size || size - paletteAt < size_t(colours) * 4 || offset > size ||
        (size - offset) / stride < size_t(height))
        return nullptr;
    for (uint32_t i = 0; i < colours; ++i) {
        const size_t at = paletteAt + size_t(i) * 4;
        image->m_palette[i] = {uint8_t(bmp[qsizetype(at)]), uint8_t(bmp[qsizetype(at + 1)]),
                               uint8_t(bmp[qsizetype(at + 2)]), uint8_t(bmp[qsizetype(at + 3)])};
    }
    for (int32_t row = 0; row < height; ++row) {
        const int32_t y = topDown ? row : height - 1 - row;
        std::memcpy(image->m_pixels.data() + size_t(y) * size_t(width),
                    bmp.constData() + offset + size_t(row) * stride, size_t(width));
    }
    return image;
}

void gxBitmapImage::MirrorRows() {
    for (int y = 0; y < m_height; ++y) {
        auto row = m_pixels.begin() + std::ptrdiff_t(size_t(y) * size_t(m_width));
        std::reverse(row, row + m_width);
    }
}

void gxBitmapImage::TurnQuarter(bool counterClockwise) {
    // Rows run top first, so a turn as seen maps (x, y) to (y, W-1-x) anticlockwise and to
    // (H-1-y, x) clockwise in the turned picture of H columns.
    std::vector<uint8_t> turned(m_pixels.size());
    const size_t newWidth = size_t(m_height);
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const size_t nx = counterClockwise ? size_t(y) : size_t(m_height - 1 - y);
            const size_t ny = counterClockwise ? size_t(m_width - 1 - x) : size_t(x);
            turned[ny * newWidth + nx] = GetPixel(x, y);
        }
    }
    m_pixels = std::move(turned);
    std::swap(m_width, m_height);
}

void gxBitmapImage::MirrorColumns() {
    for (int top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(m_pixels.begin() + std::ptrdiff_t(size_t(top) * size_t(m_width)),
                         m_pixels.begin() + std::ptrdiff_t(size_t(top + 1) * size_t(m_width)),
                         m_pixels.begin() + std::ptrdiff_t(size_t(bottom) * size_t(m_width)));
}
