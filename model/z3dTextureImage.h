#pragma once
// A 24-bit colour image laid over a height grid: grid cell (column, row) takes its colour from the
// texel under it.  Pixels are bottom-up rows of blue, green, red bytes, each row padded to a
// multiple of 4 bytes (stride (3 w + 3) & ~3), as the archive stores them.  Colour words are
// 0x00BBGGRR.
//
// Texel of a cell: (floor(c x s), floor(r x s)), s = texels per cell = min(width / nx,
// height / ny), each product in single precision taken to 1/65536 first.  Reading repeats the
// image with a period of width - 1 and height - 1 pixels (at least 1, for an image one pixel wide
// or high).
//
// Archive (version 2): int 2, file path, name, bool image follows; with an image: int width, int
// height, int byte count, the pixel bytes; then last column, last row, nx, ny and texels per cell
// (float).  Reading checks the byte count against the stride before anything is allocated.
#include "platform/SerialObject.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class z3dTextureImage;
// Reads a picture file as a texture (its grid size the picture's), or null when the file cannot
// be read.  The image library lives above model/, so the caller hands the reader in.
using z3dTextureReader = std::function<std::unique_ptr<z3dTextureImage>(const QString& path)>;

class z3dTextureImage : public SerialObject {
    GX_DECLARE_SERIAL(z3dTextureImage)
public:
    static constexpr int32_t kVersion = 2;
    // Images larger than this many pixels a side are refused (a 16k x 16k texture is 768 MB).
    static constexpr int kMaxSide = 16384;

    z3dTextureImage() = default;
    // A blank (black) image of that size with the grid size set to it; none for a size not above 0.
    z3dTextureImage(int width, int height);

    void Serialize(Archive& ar) override;

    bool HasImage() const { return m_width > 0 && m_height > 0; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetStride() const { return StrideOf(m_width); }
    static int StrideOf(int width) { return (3 * width + 3) & ~3; }
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }
    std::vector<uint8_t>& Pixels() { return m_pixels; }
    const QString& GetFilePath() const { return m_path; }
    const QString& GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    float GetTexelsPerCell() const { return m_texelsPerCell; }
    int GetGridNX() const { return m_nx; }
    int GetGridNY() const { return m_ny; }

    void SetGridSize(int nx, int ny);
    // The file's picture replaces the image (the grid size kept) and its path is kept; false,
    // with the image as it was, when the reader gives none.
    bool LoadFile(const QString& path, const z3dTextureReader& read);
    // False for an empty path; true without reading when the image came from that path (compared
    // without case); otherwise LoadFile.
    bool LoadFileIfChanged(const QString& path, const z3dTextureReader& read);
    // Every pixel; the file path is emptied.
    void Fill(uint32_t colour);
    uint32_t GetTexelColour(int column, int row) const;
    // Cells 0 .. size - 1 of a row at once, for the passes over a whole grid: the texels
    // GetTexelColour gives cell by cell (0 without an image).
    void GetTexelColourRow(int row, std::span<uint32_t> colours) const;
    // Writes the cells of a row whose texel lies inside the image (no repetition); the others are
    // left out.
    void SetTexelColourRow(int row, std::span<const uint32_t> colours);
    // Every destination pixel from the texel of the same cell here; false without both images.
    bool ResampleInto(z3dTextureImage* destination) const;

    // Pixel (x, y) of the bottom-up image as a colour word; unchecked.
    uint32_t PixelColour(int x, int y) const;
    void SetPixelColour(int x, int y, uint32_t colour);

private:
    QString m_path;
    QString m_name;
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_pixels;
    int m_lastColumn = -1;
    int m_lastRow = -1;
    int m_nx = -1;
    int m_ny = -1;
    float m_texelsPerCell = 1.0f;
};

// value -> floor at 1/65536, as the grid's texel and cell lookups take it.
int cmFixedFloor(double value);
