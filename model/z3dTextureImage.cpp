/*
 * Maps height-grid cells to pixels of a picture, and reads, writes, resamples and archives the
 * picture through that mapping. SetGridSize derives one scale and the last pixel indexes from both
 * sizes, so the constructor and LoadFile call it after setting the image size. Reads then go from
 * cell to texel index to repeated pixel to colour word; row writes use the same scale without the
 * repetition. Serialize stores the derived values too and checks them against the image on
 * reading.
 */
#include "model/z3dTextureImage.h"

#include "model/cmParallelWork.h"
#include "platform/Archive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

GX_IMPLEMENT_SERIAL_VERSIONABLE(z3dTextureImage, SerialObject, 1)

int cmFixedFloor(double value) {
    // Rounding first lifts a product that fell just short of a whole number: 2.999995 becomes
    // 196608 / 65536 and gives 3, while 2.99999 becomes 196607 / 65536 and gives 2.
    return int(std::floor(std::round(value * 65536.0) / 65536.0));
}

namespace {
// Once per texel of every pass over a grid: a texture of one texel per cell, the usual one, takes
// the cell itself, which the rounding below also gives (exact in single precision up to 2^24).
[[gnu::always_inline]] inline int TexelIndex(int cell, float texelsPerCell) {
    constexpr int kExactInFloat = 1 << 24;
    if (texelsPerCell == 1.0f && cell < kExactInFloat && cell > -kExactInFloat)
        return cell;
    const float product = float(cell) * texelsPerCell;
    return cmFixedFloor(double(product));
}

// An index into an image that repeats every `period` pixels; most lie in the first period.
[[gnu::always_inline]] inline int Repeated(int index, int period) {
    // A negative index would pass through unchanged, so the caller takes the absolute value first.
    return index < period ? index : index % period;
}
} // namespace

z3dTextureImage::z3dTextureImage(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return;
    m_width = width;
    m_height = height;
    m_pixels.assign(size_t(StrideOf(width)) * size_t(height), 0);
    SetGridSize(width, height);
}

void z3dTextureImage::SetGridSize(int nx, int ny) {
    // Kept even without an image, so that a later LoadFile can work out the scale from it.
    m_nx = nx;
    m_ny = ny;
    if (HasImage() && nx > 0 && ny > 0) {
        m_lastColumn = m_width - 1;
        m_lastRow = m_height - 1;
        // The smaller ratio serves both directions, so the picture keeps its proportions and the
        // grid stays inside it: 200 x 100 pixels over 50 x 50 cells give min(2, 4) = 2, and
        // columns 0 to 49 take texels 0 to 98.
        m_texelsPerCell = std::min(float(m_height) / float(ny), float(m_width) / float(nx));
    } else {
        m_texelsPerCell = 1.0f;
        m_lastColumn = m_lastRow = -1;
    }
}

bool z3dTextureImage::LoadFile(const QString& path, const z3dTextureReader& read) {
    // An empty std::function throws when called, so it is tested first. The picture arrives in a
    // separate object, and this one changes only once that has an image.
    std::unique_ptr<z3dTextureImage> file = read && !path.isEmpty() ? read(path) : nullptr;
    if (!file || !file->HasImage())
        return false;
    m_width = file->m_width;
    m_height = file->m_height;
    m_pixels = std::move(file->m_pixels);
    m_path = path;
    SetGridSize(m_nx, m_ny);
    return true;
}

bool z3dTextureImage::LoadFileIfChanged(const QString& path, const z3dTextureReader& read) {
    if (path.isEmpty())
        return false;
    // Only the path is compared, so a file rewritten under the same path is not read again. Fill
    // empties the path, which makes the next call read the file.
    if (HasImage() && m_path.compare(path, Qt::CaseInsensitive) == 0)
        return true;
    return LoadFile(path, read);
}

namespace {
[[gnu::always_inline]] inline uint32_t ColourAt(const uint8_t* p) {
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
}

[[gnu::always_inline]] inline void PutColour(uint8_t* p, uint32_t colour) {
    p[0] = uint8_t(colour >> 16);
    p[1] = uint8_t(colour >> 8);
    p[2] = uint8_t(colour);
}
} // namespace

uint32_t z3dTextureImage::PixelColour(int x, int y) const {
    return ColourAt(m_pixels.data() + size_t(y) * size_t(GetStride()) + size_t(x) * 3);
}

void z3dTextureImage::SetPixelColour(int x, int y, uint32_t colour) {
    PutColour(m_pixels.data() + size_t(y) * size_t(GetStride()) + size_t(x) * 3, colour);
}

// One row's bytes, then copies of it: a per-pixel call was most of a blank job's set-up.
void z3dTextureImage::Fill(uint32_t colour) {
    if (HasImage()) {
        uint8_t* first = m_pixels.data();
        for (int x = 0; x < m_width; ++x)
            PutColour(first + size_t(x) * 3, colour);
        const size_t stride = size_t(GetStride());
        for (int y = 1; y < m_height; ++y)
            std::memcpy(first + size_t(y) * stride, first, size_t(m_width) * 3);
    }
    m_path.clear();
}

namespace {
// The pixel along one side that a cell's texel reads, the image repeated every `last` pixels (an
// image one pixel wide repeats every pixel).  Inlined: it runs once per texel of a row.
[[gnu::always_inline]] inline int RepeatedPixel(int cell, float texelsPerCell, int last, int size) {
    // The floor comes before the absolute value, so negative cells are not an exact mirror: at
    // scale 0.5 cell 3 gives index 1 and cell -3 gives index 2.
    const int index = std::abs(TexelIndex(cell, texelsPerCell));
    // With 4 pixels last is 3, so indexes 0 to 5 give 0, 1, 2, 0, 1, 2. With 1 pixel last is 0,
    // and the period of 1 avoids a division by zero.
    return std::min(Repeated(index, std::max(1, last)), size - 1);
}
} // namespace

uint32_t z3dTextureImage::GetTexelColour(int column, int row) const {
    if (!HasImage())
        return 0;
    return PixelColour(RepeatedPixel(column, m_texelsPerCell, m_lastColumn, m_width),
                       RepeatedPixel(row, m_texelsPerCell, m_lastRow, m_height));
}

void z3dTextureImage::GetTexelColourRow(int row, std::span<uint32_t> colours) const {
    if (!HasImage()) {
        std::fill(colours.begin(), colours.end(), 0u);
        return;
    }
    const int y = RepeatedPixel(row, m_texelsPerCell, m_lastRow, m_height);
    const uint8_t* line = m_pixels.data() + size_t(y) * size_t(GetStride());
    const int count = int(colours.size());
    for (int column = 0; column < count; ++column) {
        const int x = RepeatedPixel(column, m_texelsPerCell, m_lastColumn, m_width);
        colours[size_t(column)] = ColourAt(line + size_t(x) * 3);
    }
}

void z3dTextureImage::SetTexelColourRow(int row, std::span<const uint32_t> colours) {
    const int v = TexelIndex(row, m_texelsPerCell);
    // Without an image m_height is 0, so this returns then too.
    if (v < 0 || v >= m_height)
        return;
    uint8_t* line = m_pixels.data() + size_t(v) * size_t(GetStride());
    const int count = int(colours.size());
    for (int column = 0; column < count; ++column) {
        // At scale 0.5 cells 0 and 1 both land on pixel 0 and the later colour stays; at scale 2
        // they write pixels 0 and 2, and pixel 1 keeps its colour.
        const int u = TexelIndex(column, m_texelsPerCell);
        if (u >= 0 && u < m_width)
            PutColour(line + size_t(u) * 3, colours[size_t(column)]);
    }
}

bool z3dTextureImage::ResampleInto(z3dTextureImage* destination) const {
    if (!destination || !HasImage() || !destination->HasImage())
        return false;
    const int height = destination->m_height;
#pragma omp parallel if (cmWorthParallel(int64_t(destination->m_width) * height))
    {
        // Declared inside the parallel region, so each thread has its own row buffer and reuses it
        // from row to row.
        std::vector<uint32_t> colours(size_t(destination->m_width));
#pragma omp for schedule(dynamic)
        for (int y = 0; y < height; ++y) {
            GetTexelColourRow(y, colours);
            destination->SetTexelColourRow(y, colours);
        }
    }
    return true;
}

void z3dTextureImage::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        // Pixels() lets a caller empty the buffer while the size stays; this throws before
        // anything is written to the archive.
        if (HasImage() && m_pixels.empty())
            throw ArchiveError("z3dTextureImage::Serialize - invalid image");
        ar << kVersion << m_path << m_name << HasImage();
        if (HasImage()) {
            ar << int32_t(m_width) << int32_t(m_height) << int32_t(m_pixels.size());
            ar.Write(m_pixels.data(), m_pixels.size());
        }
        ar << int32_t(m_lastColumn) << int32_t(m_lastRow) << int32_t(m_nx) << int32_t(m_ny)
           << m_texelsPerCell;
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "z3dTextureImage::Serialize");
    ar >> m_path;
    m_name.clear();
    if (version >= 2)
        ar >> m_name;
    // The size stays 0 until the pixels are in place, so an exception from the two checks below
    // leaves an object without an image.
    m_width = m_height = 0;
    m_pixels.clear();
    if (ar.Read<bool>()) {
        const int32_t width = ar.Read<int32_t>();
        const int32_t height = ar.Read<int32_t>();
        const int32_t bytes = ar.Read<int32_t>();
        if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
            throw ArchiveError("z3dTextureImage::Serialize - failed to create image");
        // The 64-bit product cannot overflow, and a negative byte count fails here before it is
        // cast to size_t.
        if (int64_t(bytes) != int64_t(StrideOf(width)) * height)
            throw ArchiveError("z3dTextureImage::Serialize - wrong image size!");
        const QByteArray pixels = ar.ReadBytes(size_t(bytes));
        m_pixels.assign(pixels.begin(), pixels.end());
        m_width = width;
        m_height = height;
    }
    m_lastColumn = ar.Read<int32_t>();
    m_lastRow = ar.Read<int32_t>();
    m_nx = ar.Read<int32_t>();
    m_ny = ar.Read<int32_t>();
    ar >> m_texelsPerCell;
    // The lookups trust these: keep them inside the image whatever the file said.
    if (!HasImage() || m_lastColumn < 0 || m_lastColumn >= m_width || m_lastRow < 0 ||
        m_lastRow >= m_height || !(m_texelsPerCell > 0.0f) || !std::isfinite(m_texelsPerCell)) {
        // Without an image the values stay as read, since the colour lookups return before using
        // them. Written as !(x > 0), the scale test also refuses NaN.
        if (HasImage())
            throw ArchiveError("z3dTextureImage::Serialize - invalid image pointer");
    }
}
