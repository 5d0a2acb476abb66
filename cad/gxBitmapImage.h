#pragma once
// The picture of a bitmap object: 8-bit palette indices (rows top first) and a 256-entry palette
// of RGBQUAD entries (blue, green, red, reserved), with an optional transparent index.  It is
// stored as an uncompressed 8-bit Windows BMP file (bottom-up rows padded to 4 bytes), which
// FromBmp reads back, checking every size against the bytes given.
#include <QByteArray>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct gxRgbQuad {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;
    bool operator==(const gxRgbQuad&) const = default;
};
using gxPalette = std::array<gxRgbQuad, 256>;
static_assert(sizeof(gxPalette) == 1024, "a palette is stored as 1024 raw bytes");

class gxBitmapImage {
public:
    // Images above this many pixels are refused (a 16k x 16k picture).
    static constexpr int64_t kMaxPixels = int64_t(16384) * 16384;

    // width x height pixels of index 0; empty for sizes not above 0 or above kMaxPixels.
    static std::unique_ptr<gxBitmapImage> Create(int width, int height);
    // The bytes of a BMP file's file and info headers.
    static constexpr size_t kBmpHeadersBytes = 54;
    // Bytes a BMP may hold after its palette and rows (writers pad).
    static constexpr size_t kBmpTrailingBytes = 64 * 1024;

    // The image of an 8-bit uncompressed BMP file; null for anything else or damaged bytes.
    static std::unique_ptr<gxBitmapImage> FromBmp(const QByteArray& bmp);
    // Whether a BMP of `length` bytes can be the one its first kBmpHeadersBytes start: a picture
    // FromBmp takes whose palette and rows fit the length, with at most kBmpTrailingBytes after
    // them.  Tested on a packed picture before the length it announces is unpacked.
    static bool BmpHeaderFitsLength(const uint8_t* headers, size_t length);
    QByteArray ToBmp() const;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    uint8_t GetPixel(int x, int y) const { return m_pixels[size_t(y) * size_t(m_width) + size_t(x)]; }
    void SetPixel(int x, int y, uint8_t index) { m_pixels[size_t(y) * size_t(m_width) + size_t(x)] = index; }
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }
    const gxPalette& GetPalette() const { return m_palette; }
    void SetPalette(const gxPalette& palette) { m_palette = palette; }
    int GetTransparentIndex() const { return m_transparentIndex; }
    void SetTransparentIndex(int index) { m_transparentIndex = index; }
    void MirrorRows();    // left to right
    void MirrorColumns(); // top to bottom
    // The picture turned a quarter turn as seen (width and height swap); palette and transparent
    // index kept.
    void TurnQuarter(bool counterClockwise);
    // A copy turned by `degrees` anticlockwise as seen, nearest pixel, in the box of the turned
    // picture; the corners outside it take an index no pixel uses, which becomes the copy's
    // transparent index (the picture's own when every index is in use).  Null when the copy
    // would exceed kMaxPixels.
    std::unique_ptr<gxBitmapImage> RotatedCopy(double degrees) const;

private:
    gxBitmapImage(int width, int height);

    int m_width;
    int m_height;
    std::vector<uint8_t> m_pixels;
    gxPalette m_palette{};
    int m_transparentIndex = -1;
};
