#include "model/z3dTextureImage.h"

#include "model/cmParallelWork.h"
#include "platform/Archive.h"

#include <algorithm>
#include <cmath>

GX_IMPLEMENT_SERIAL_VERSIONABLE(z3dTextureImage, SerialObject, 1)

int cmFixedFloor(double value) {
    return int(std::floor(std::round(value * 65536.0) / 65536.0));
}

namespace {
// Once per texel of every pass over a grid: a texture of one texel per cell, the usual one, takes
// the cell itself, which the rounding below also gives (exact in single precision up to 2^24).
int TexelIndex(int cell, float texelsPerCell) {
    constexpr int kExactInFloat = 1 << 24;
    if (texelsPerCell == 1.0f && cell < kExactInFloat && cell > -kExactInFloat)
        return cell;
    const float product = float(cell) * texelsPerCell;
    return cmFixedFloor(double(product));
}

// An index into an image that repeats every `period` pixels; most lie in the first period.
int Repeated(int index, int period) {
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
    m_nx = nx;
    m_ny = ny;
    if (HasImage() && nx > 0 && ny > 0) {
        m_lastColumn = m_width - 1;
        m_lastRow = m_height - 1;
        m_texelsPerCell = std::min(float(m_height) / float(ny), float(m_width) / float(nx));
    } else {
        m_texelsPerCell = 1.0f;
        m_lastColumn = m_lastRow = -1;
    }
}

bool z3dTextureImage::LoadFile(const QString& path, const z3dTextureReader& read) {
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
    if (HasImage() && m_path.compare(path, Qt::CaseInsensitive) == 0)
        return true;
    return LoadFile(path, read);
}

uint32_t z3dTextureImage::PixelColour(int x, int y) const {
    const uint8_t* p = m_pixels.data() + size_t(y) * size_t(GetStride()) + size_t(x) * 3;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
}

void z3dTextureImage::SetPixelColour(int x, int y, uint32_t colour) {
    uint8_t* p = m_pixels.data() + size_t(y) * size_t(GetStride()) + size_t(x) * 3;
    p[0] = uint8_t(colour >> 16);
    p[1] = uint8_t(colour >> 8);
    p[2] = uint8_t(colour);
}

void z3dTextureImage::Fill(uint32_t colour) {
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            SetPixelColour(x, y, colour);
    m_path.clear();
}

uint32_t z3dTextureImage::GetTexelColour(int column, int row) const {
    if (!HasImage())
        return 0;
    int u = TexelIndex(column, m_texelsPerCell);
    int v = TexelIndex(row, m_texelsPerCell);
    if (u < 0)
        u = -u;
    if (v < 0)
        v = -v;
    // The image repeats every width - 1 pixels; an image one pixel wide repeats every pixel.
    const int periodX = std::max(1, m_lastColumn);
    const int periodY = std::max(1, m_lastRow);
    return PixelColour(std::min(Repeated(u, periodX), m_width - 1),
                       std::min(Repeated(v, periodY), m_height - 1));
}

void z3dTextureImage::SetTexelColour(int column, int row, uint32_t colour) {
    const int u = TexelIndex(column, m_texelsPerCell);
    const int v = TexelIndex(row, m_texelsPerCell);
    if (u < 0 || v < 0 || u >= m_width || v >= m_height)
        return;
    SetPixelColour(u, v, colour);
}

bool z3dTextureImage::ResampleInto(z3dTextureImage* destination) const {
    if (!destination || !HasImage() || !destination->HasImage())
        return false;
    const int height = destination->m_height;
#pragma omp parallel for schedule(dynamic) if (cmWorthParallel(int64_t(destination->m_width) * height))
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < destination->m_width; ++x)
            destination->SetTexelColour(x, y, GetTexelColour(x, y));
    return true;
}

void z3dTextureImage::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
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
    m_width = m_height = 0;
    m_pixels.clear();
    if (ar.Read<bool>()) {
        const int32_t width = ar.Read<int32_t>();
        const int32_t height = ar.Read<int32_t>();
        const int32_t bytes = ar.Read<int32_t>();
        if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
            throw ArchiveError("z3dTextureImage::Serialize - failed to create image");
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
        if (HasImage())
            throw ArchiveError("z3dTextureImage::Serialize - invalid image pointer");
    }
}
