/*
 * Holds a picture as one-byte palette indices, top row first and without padding, converts it to
 * and from 8-bit uncompressed BMP bytes, and mirrors or turns it. Reading passes ReadBmpLayout,
 * which checks the header fields, and FitsInto, which checks the byte count, before Create
 * allocates the pixels. BmpHeaderFitsLength applies the same two checks from the headers and a
 * length alone. Mirrors and quarter turns change the object itself, while RotatedCopy returns a
 * new one.
 */
#include "cad/gxBitmapImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

namespace {
constexpr size_t kBmpFileHeaderBytes = 14;
constexpr size_t kBmpInfoHeaderBytes = 40;
constexpr size_t kPaletteBytes = 256 * 4;
constexpr uint16_t kBmpMagic = 0x4D42; // "BM"
// Rounding left in a turned picture's size (pixels) that must not add a row or column.
constexpr double kBitmapImageRotatedSizeSlack = 1e-9;

// BMP rows are padded to a multiple of four bytes: width 5 gives 8, and width 8 stays 8.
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
uint32_t Get32(const uint8_t* b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | b[at + size_t(i)];
    return v;
}
uint16_t Get16(const uint8_t* b, size_t at) {
    return uint16_t(b[at] | (b[at + 1] << 8));
}

// Where the parts of an 8-bit uncompressed BMP lie, as its two headers say.
struct BmpLayout {
    size_t offset = 0;    // of the first row
    size_t paletteAt = 0; // after the info header
    size_t paletteEnd = 0;
    size_t stride = 0;
    int32_t width = 0, height = 0;
    bool topDown = false;
    uint32_t colours = 0;
    // Whether the palette and every row lie within `size` bytes.
    bool FitsInto(size_t size) const {
        // The offset is tested first so that the subtraction cannot wrap, and dividing by the
        // stride avoids a product that could overflow. The stride is at least 4 because
        // ReadBmpLayout refuses widths below 1. The last row must have its padding too.
        return paletteEnd <= size && offset <= size && (size - offset) / stride >= size_t(height);
    }
};

// The layout of the headers' first kBmpHeadersBytes; empty for a picture FromBmp does not take.
std::optional<BmpLayout> ReadBmpLayout(const uint8_t* headers) {
    if (Get16(headers, 0) != kBmpMagic)
        return std::nullopt;
    BmpLayout layout;
    layout.offset = Get32(headers, 10);
    const size_t infoBytes = Get32(headers, 14);
    layout.width = int32_t(Get32(headers, 18));
    const int32_t rawHeight = int32_t(Get32(headers, 22));
    const uint16_t bits = Get16(headers, 28);
    const uint32_t compression = Get32(headers, 30);
    layout.colours = Get32(headers, 46);
    if (infoBytes < kBmpInfoHeaderBytes || bits != 8 || compression != 0 || layout.colours > 256)
        return std::nullopt;
    // By BMP convention zero stands for the full palette, 256 colours at 8 bits.
    if (layout.colours == 0)
        layout.colours = 256;
    // This value has no positive counterpart in 32 bits, so negating it below would overflow.
    if (rawHeight == INT32_MIN)
        return std::nullopt;
    layout.topDown = rawHeight < 0;
    layout.height = layout.topDown ? -rawHeight : rawHeight;
    if (layout.width <= 0 || layout.height <= 0 ||
        int64_t(layout.width) * layout.height > gxBitmapImage::kMaxPixels)
        return std::nullopt;
    layout.paletteAt = kBmpFileHeaderBytes + infoBytes;
    layout.paletteEnd = layout.paletteAt + size_t(layout.colours) * 4;
    layout.stride = RowStride(layout.width);
    return layout;
}
} // namespace

gxBitmapImage::gxBitmapImage(int width, int height)
    : m_width(width), m_height(height), m_pixels(size_t(width) * size_t(height), 0) {}

std::unique_ptr<gxBitmapImage> gxBitmapImage::Create(int width, int height) {
    // The product is taken in 64 bits, since two valid int sizes can overflow an int before the
    // limit is compared.
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxPixels)
        return nullptr;
    return std::unique_ptr<gxBitmapImage>(new gxBitmapImage(width, height));
}

QByteArray gxBitmapImage::ToBmp() const {
    const size_t stride = RowStride(m_width);
    const size_t dataBytes = stride * size_t(m_height);
    // 14 + 40 + 1024 = 1078, as the palette is written with all 256 entries.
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
    // The positive height in the header means bottom row first, so the rows go out in reverse. The
    // transparent index is not stored and does not survive a round trip through BMP.
    for (int y = m_height - 1; y >= 0; --y) {
        b.append(reinterpret_cast<const char*>(m_pixels.data()) + size_t(y) * size_t(m_width), m_width);
        b += padding;
    }
    return b;
}

std::unique_ptr<gxBitmapImage> gxBitmapImage::FromBmp(const QByteArray& bmp) {
    const size_t size = size_t(bmp.size());
    if (size < kBmpHeadersBytes)
        return nullptr;
    const auto* bytes = reinterpret_cast<const uint8_t*>(bmp.constData());
    const std::optional<BmpLayout> layout = ReadBmpLayout(bytes);
    // The announced rows must all be in the bytes given before the picture is allocated.
    if (!layout || !layout->FitsInto(size))
        return nullptr;
    // These names bind by position, so they must follow the order of BmpLayout's members.
    const auto [offset, paletteAt, paletteEnd, stride, width, height, topDown, colours] = *layout;
    std::unique_ptr<gxBitmapImage> image = Create(width, height);
    if (!image)
        return nullptr;
    for (uint32_t i = 0; i < colours; ++i) {
        const size_t at = paletteAt + size_t(i) * 4;
        image->m_palette[i] = {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
    }
    for (int32_t row = 0; row < height; ++row) {
        const int32_t y = topDown ? row : height - 1 - row;
        // Copies only the pixels of the row; stepping by the stride in the source skips its
        // padding.
        std::memcpy(image->m_pixels.data() + size_t(y) * size_t(width),
                    bmp.constData() + offset + size_t(row) * stride, size_t(width));
    }
    return image;
}

bool gxBitmapImage::BmpHeaderFitsLength(const uint8_t* headers, size_t length) {
    const std::optional<BmpLayout> layout = ReadBmpLayout(headers);
    if (!layout || !layout->FitsInto(length))
        return false;
    // The headers may leave a gap before the rows, so the picture ends at the later of the
    // palette's end and the last row's end. FitsInto has shown both to lie within the length, so
    // the subtraction below cannot wrap.
    const size_t described =
        std::max(layout->paletteEnd, layout->offset + layout->stride * size_t(layout->height));
    return length - described <= kBmpTrailingBytes;
}

// Reverses the pixels within each row, which swaps left and right.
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
            // In a picture 3 wide and 2 high, the top right pixel (2, 0) goes to (0, 0)
            // anticlockwise and to (1, 2) clockwise.
            const size_t nx = counterClockwise ? size_t(y) : size_t(m_height - 1 - y);
            const size_t ny = counterClockwise ? size_t(m_width - 1 - x) : size_t(x);
            turned[ny * newWidth + nx] = GetPixel(x, y);
        }
    }
    m_pixels = std::move(turned);
    std::swap(m_width, m_height);
}

std::unique_ptr<gxBitmapImage> gxBitmapImage::RotatedCopy(double degrees) const {
    const double radians = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const double w = m_width, h = m_height;
    // The size is the box around the turned picture. At 90 degrees the computed cosine is about
    // 6e-17 rather than 0, so a 100 x 50 picture gives slightly more than 50 here, and without the
    // slack ceil would make it 51.
    const double newW = std::ceil(std::fabs(w * c) + std::fabs(h * s) - kBitmapImageRotatedSizeSlack);
    const double newH = std::ceil(std::fabs(w * s) + std::fabs(h * c) - kBitmapImageRotatedSizeSlack);
    // Written as a negated test so that NaN from a non-finite angle is refused too, before the
    // casts to int.
    if (!(newW >= 1.0 && newH >= 1.0) || newW * newH > double(kMaxPixels))
        return nullptr;
    std::unique_ptr<gxBitmapImage> copy = Create(int(newW), int(newH));
    if (!copy)
        return nullptr;
    std::array<bool, 256> used{};
    for (uint8_t index : m_pixels)
        used[index] = true;
    // Pixels outside the turned picture take the transparent index if there is one, otherwise the
    // first index no pixel uses, which becomes the copy's transparent index. If all 256 are used,
    // it stays negative and those pixels get index 0.
    int outside = m_transparentIndex;
    for (int i = 0; i < 256 && outside < 0; ++i)
        if (!used[size_t(i)])
            outside = i;
    copy->m_palette = m_palette;
    copy->m_transparentIndex = outside;
    // Each copy pixel's centre turned back onto the picture (y down on both, so an anticlockwise
    // turn as seen is clockwise in these coordinates).
    const double cx = w / 2.0, cy = h / 2.0, ncx = newW / 2.0, ncy = newH / 2.0;
    for (int y = 0; y < copy->m_height; ++y) {
        for (int x = 0; x < copy->m_width; ++x) {
            const double dx = x + 0.5 - ncx, dy = y + 0.5 - ncy;
            const double sx = c * dx - s * dy + cx, sy = s * dx + c * dy + cy;
            // Takes the nearest source pixel without blending, since palette indices cannot be
            // averaged. floor matters left of and above the picture: a plain cast would turn -0.5
            // into 0 and count it as inside.
            const int px = int(std::floor(sx)), py = int(std::floor(sy));
            const bool inside = px >= 0 && py >= 0 && px < m_width && py < m_height;
            copy->SetPixel(x, y, inside ? GetPixel(px, py) : uint8_t(std::max(outside, 0)));
        }
    }
    return copy;
}

// Swaps whole rows from the outside in, which turns the picture upside down; the middle row of an
// odd height stays put.
void gxBitmapImage::MirrorColumns() {
    for (int top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(m_pixels.begin() + std::ptrdiff_t(size_t(top) * size_t(m_width)),
                         m_pixels.begin() + std::ptrdiff_t(size_t(top + 1) * size_t(m_width)),
                         m_pixels.begin() + std::ptrdiff_t(size_t(bottom) * size_t(m_width)));
}
