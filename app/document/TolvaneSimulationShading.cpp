/*
 * Colours the simulated material by keeping two grids of one size: an image with a texel per cell,
 * and a byte per cell naming the slot that cut it. MarkCutCells writes the bytes by comparing two
 * height grids; the paint methods then read them to choose between the material and a toolpath's
 * colour, so marking comes before painting. Paints that need the material get it through
 * MaterialTexture, which keeps the last resampled picture, and they return false before touching a
 * texel when that picture cannot be read.
 */
#include "app/document/TolvaneSimulationShading.h"

#include "import/ioPictureReader.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "model/cmMeshModel.h"
#include "model/z3dTextureImage.h"
#include "util/utDiagnostics.h"
#include "util/utFloodFillGrid.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>

namespace {
// Keeps the low 24 bits of a colour, so 0xFF302010 is painted as 0x302010.
constexpr uint32_t kColourBits = 0x00FFFFFF;

// The picture with one pixel per cell of an nx x ny grid, sampled as the surface lays it on.
std::unique_ptr<z3dTextureImage> ReadTexture(const QString& path, int nx, int ny) {
    std::unique_ptr<z3dTextureImage> file = TolvaneReadTextureImage(path);
    if (!file)
        return nullptr;
    file->SetGridSize(nx, ny);
    auto grid = std::make_unique<z3dTextureImage>(nx, ny);
    if (!grid->HasImage() || !file->ResampleInto(grid.get()))
        return nullptr;
    return grid;
}
} // namespace

std::unique_ptr<z3dTextureImage> TolvaneReadTextureImage(const QString& path) {
    std::optional<gxPicture> picture = ioReadPicture(path);
    if (!picture || picture->width < 1 || picture->height < 1)
        return nullptr;
    auto texture = std::make_unique<z3dTextureImage>(picture->width, picture->height);
    if (!texture->HasImage())
        return nullptr;
    // Grey pictures carry one byte a pixel, others three, with rows packed end to end without
    // padding.
    const int samples = picture->grey ? 1 : 3;
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x) {
            const uint8_t* p =
                picture->pixels.data() + (size_t(y) * size_t(picture->width) + size_t(x)) * samples;
            // The first byte lands in the low bits: bytes 0x10, 0x20, 0x30 give 0x302010.
            // Multiplying a grey 0x80 by 0x010101 copies it into all three, giving 0x808080.
            const uint32_t colour = samples == 1
                                        ? (uint32_t(p[0]) * 0x010101u)
                                        : (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
            texture->SetPixelColour(x, picture->height - 1 - y, colour); // the image is bottom-up
        }
    return texture;
}

TolvaneSimulationShading::TolvaneSimulationShading() = default;
TolvaneSimulationShading::~TolvaneSimulationShading() = default;

bool TolvaneSimulationShading::Create(int nx, int ny, const SimulationDisplaySettings& settings,
                                      const mcToolpathManager& toolpaths) {
    Release();
    // Both grids are built in locals and stored together, so a failure to make either leaves
    // neither. A false from the final paint is different: the grids then stay.
    auto image = std::make_unique<z3dTextureImage>(nx, ny);
    if (!image->HasImage())
        return false;
    auto cuts = std::make_unique<utFloodFillGrid>(nx, ny);
    if (!cuts->IsAllocated())
        return false;
    m_image = std::move(image);
    m_cuts = std::move(cuts);
    return PaintMaterialColours(settings, toolpaths, false);
}

void TolvaneSimulationShading::Release() {
    m_image.reset();
    m_cuts.reset();
}

bool TolvaneSimulationShading::Reset(int nx, int ny, const SimulationDisplaySettings& settings,
                                     const mcToolpathManager& toolpaths) {
    // The cut grid's size stands for the image's as well, since Create makes both with the same
    // numbers.
    if (!m_image || !m_cuts || m_cuts->GetWidth() != nx || m_cuts->GetHeight() != ny)
        return Create(nx, ny, settings, toolpaths);
    m_cuts->Clear();
    return PaintMaterialColours(settings, toolpaths, false);
}

void TolvaneSimulationShading::ClearCuts() {
    if (m_cuts)
        m_cuts->Clear();
}

bool TolvaneSimulationShading::MarkCutCells(const cmMeshModel* before, const cmMeshModel* after, int slot) {
    // Both height arrays and the cell bytes are walked with one index below, so their sizes must
    // agree first.
    if (!before || !after || !m_cuts || !before->IsSameGrid(*after) || after->GetNX() != m_cuts->GetWidth() ||
        after->GetNY() != m_cuts->GetHeight() || !before->Heights() || !after->Heights())
        return false;
    const size_t count = size_t(after->GetNX()) * size_t(after->GetNY());
    const float* was = before->Heights();
    const float* now = after->Heights();
    uint8_t* cells = m_cuts->Cells();
    // Cells within the tolerance keep the slot they had, so repeated calls leave a cell with the
    // last toolpath that changed it. With slot 3, a drop from 0 to -0.5 writes 3; a difference of
    // 0.000005 writes nothing.
    for (size_t i = 0; i < count; ++i)
        if (std::fabs(was[i] - now[i]) > kCutHeightChange)
            cells[i] = uint8_t(slot);
    return true;
}

// Needs m_image, whose size the picture is resampled to; the paint methods check it first. The
// returned picture belongs to this object and lasts until another one is read. Null means the
// solid colour unless `failed` is set.
const z3dTextureImage* TolvaneSimulationShading::MaterialTexture(const SimulationDisplaySettings& settings,
                                                                 bool& failed) {
    failed = false;
    const QString path = m_textures.PathOf(settings.textureIndex);
    if (settings.textureIndex == 0 || path.isEmpty())
        return nullptr; // the solid colour (also while no texture list is loaded)
    const QDateTime time = QFileInfo(path).lastModified();
    // The kept picture is reused only when path, file time and grid size all match, so an edited
    // file or a resized grid causes a new read.
    if (m_material && m_materialPath == path && m_materialTime == time &&
        m_material->GetWidth() == m_image->GetWidth() && m_material->GetHeight() == m_image->GetHeight())
        return m_material.get();
    m_material = ReadTexture(path, m_image->GetWidth(), m_image->GetHeight());
    // Stored even after a failed read; the null m_material then makes the next call try the file
    // again.
    m_materialPath = path;
    m_materialTime = time;
    failed = !m_material;
    return m_material.get();
}

uint32_t TolvaneSimulationShading::MaterialAt(const z3dTextureImage* texture, uint32_t solid, int x,
                                              int y) const {
    return texture ? texture->PixelColour(x, y) : solid;
}

bool TolvaneSimulationShading::PaintMaterialColours(const SimulationDisplaySettings& settings,
                                                    const mcToolpathManager& toolpaths,
                                                    bool onlyMaterialCells) {
    if (!m_image || !m_cuts)
        return false;
    ++m_paints;
    bool failed = false;
    const z3dTextureImage* texture = MaterialTexture(settings, failed);
    if (failed)
        return false;
    const uint32_t solid = settings.materialColour & kColourBits;
    // A full repaint in one colour does not depend on who cut a cell, so the cut grid is not read.
    if (!onlyMaterialCells && !texture) {
        m_image->Fill(solid);
        return true;
    }
    // With a texture the cells of toolpaths without their own colour show the material too.
    std::array<bool, mcToolpathManager::kSlotCount> material{};
    // Slot 0 marks uncut cells, which show the material with or without a texture.
    material[0] = true;
    // One toolpath without its own colour is enough to mark a slot it shares. The mask gives the
    // same byte a cell stores: 0x105 becomes 5, as in MarkCutCells.
    if (texture)
        for (int i = 0; i < toolpaths.GetCount(); ++i)
            if (const mcToolpath* t = toolpaths.GetToolpath(i); t && !t->IsPreviewColourSet())
                material[size_t(t->GetPreviewSlot() & 0xFF)] = true;
    const int nx = m_cuts->GetWidth();
    for (int y = 0; y < m_cuts->GetHeight(); ++y)
        for (int x = 0; x < nx; ++x)
            if (!onlyMaterialCells || material[m_cuts->At(x, y)])
                m_image->SetPixelColour(x, y, MaterialAt(texture, solid, x, y));
    return true;
}

bool TolvaneSimulationShading::PaintSlot(int slot, uint32_t colour, bool hasOwnColour,
                                         const SimulationDisplaySettings& settings) {
    // Slot 0 stands for uncut cells, which no toolpath's colour may take, so it is refused.
    if (!m_image || !m_cuts || slot <= 0 || slot >= mcToolpathManager::kSlotCount)
        return false;
    if (!hasOwnColour)
        return PaintSlotWithMaterial(slot, settings);
    const size_t count = size_t(m_cuts->GetWidth()) * size_t(m_cuts->GetHeight());
    const uint8_t* cells = m_cuts->Cells();
    const int nx = m_cuts->GetWidth();
    // The bytes run row by row, so the index splits into column and row: with nx 100, cell 205 is
    // x 5, y 2.
    for (size_t i = 0; i < count; ++i)
        if (cells[i] == slot)
            m_image->SetPixelColour(int(i % size_t(nx)), int(i / size_t(nx)), colour & kColourBits);
    return true;
}

bool TolvaneSimulationShading::PaintSlotWithMaterial(int slot, const SimulationDisplaySettings& settings) {
    // Checked again because callers can come here without going through PaintSlot.
    if (!m_image || !m_cuts || slot <= 0 || slot >= mcToolpathManager::kSlotCount)
        return false;
    bool failed = false;
    const z3dTextureImage* texture = MaterialTexture(settings, failed);
    if (failed)
        return false;
    const uint32_t solid = settings.materialColour & kColourBits;
    for (int y = 0; y < m_cuts->GetHeight(); ++y)
        for (int x = 0; x < m_cuts->GetWidth(); ++x)
            if (m_cuts->At(x, y) == slot)
                m_image->SetPixelColour(x, y, MaterialAt(texture, solid, x, y));
    return true;
}

bool TolvaneSimulationShading::PaintByToolpathColours(const SimulationDisplaySettings& settings,
                                                      const mcToolpathManager& toolpaths) {
    if (!m_image || !m_cuts)
        return false;
    ++m_paints;
    bool failed = false;
    const z3dTextureImage* texture = MaterialTexture(settings, failed);
    if (failed)
        return false;
    struct SlotShade {
        bool used = false;
        bool noOwnColour = false;
        uint32_t colour = 0;
    };
    std::array<SlotShade, mcToolpathManager::kSlotCount> shades{};
    // When toolpaths share a slot, the last one in the list decides its colour.
    for (int i = 0; i < toolpaths.GetCount(); ++i)
        if (const mcToolpath* t = toolpaths.GetToolpath(i)) {
            SlotShade& shade = shades[size_t(t->GetPreviewSlot() & 0xFF)];
            shade = {true, !t->IsPreviewColourSet(), t->GetPreviewColour()};
        }
    const uint32_t solid = settings.materialColour & kColourBits;
    for (int y = 0; y < m_cuts->GetHeight(); ++y)
        for (int x = 0; x < m_cuts->GetWidth(); ++x) {
            // Taken by reference, because the last branch below writes to the cut grid.
            uint8_t& slot = m_cuts->At(x, y);
            const SlotShade& shade = shades[slot];
            // Slot 0 is tested by itself, so uncut cells show the material whatever the table
            // holds for it.
            if (slot == 0 || shade.noOwnColour)
                m_image->SetPixelColour(x, y, MaterialAt(texture, solid, x, y));
            else if (shade.used)
                m_image->SetPixelColour(x, y, shade.colour & kColourBits);
            else
                slot = 0; // its toolpath is gone: uncut, shown as material from the next paint on
        }
    return true;
}

TolvaneSimulationShading& GetAppSimulationShading() {
    // Built on the first call; later calls return the same object, with its texture list and kept
    // picture.
    static TolvaneSimulationShading shading;
    return shading;
}
