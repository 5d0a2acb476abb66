#pragma once
// The colours of the simulated material.  One texel per simulation cell (a z3dTextureImage the
// surface borrows) and one byte per cell (a utFloodFillGrid) holding the preview slot of the
// toolpath that cut the cell last (0: uncut).  The material shows in its solid colour (texture
// index 0) or from a texture of the texture list; a toolpath's cells show its preview colour in
// fill mode 2 when it has one of its own.  Both grids exist together, sized to the simulation.
//
// Cost: every paint visits each cell once and writes its texel in place; a texture file is read
// (and resampled to the grid) once per path, size and file time and kept for later paints.
#include "app/document/SimulationDisplaySettings.h"
#include "app/document/TolvaneTextureList.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class cmMeshModel;
class mcToolpathManager;
class utFloodFillGrid;
class z3dTextureImage;

class TolvaneSimulationShading {
public:
    // A cell counts as cut when its height changed by more than this (job units, single
    // precision): well above a float's rounding at the heights of a job, below any real cut.
    static constexpr float kCutHeightChange = 0.00001f;

    TolvaneSimulationShading();
    ~TolvaneSimulationShading();
    TolvaneSimulationShading(const TolvaneSimulationShading&) = delete;
    TolvaneSimulationShading& operator=(const TolvaneSimulationShading&) = delete;

    TolvaneTextureList& Textures() { return m_textures; }
    const TolvaneTextureList& Textures() const { return m_textures; }

    // A blank image and an uncut grid of nx x ny cells, painted with the material; false (and
    // neither kept) when they cannot be made.
    bool Create(int nx, int ny, const SimulationDisplaySettings& settings,
                const mcToolpathManager& toolpaths);
    void Release();
    // Every cell uncut and painted with the material once: the image and the grid are kept when
    // they have nx x ny cells, else made (Create).
    bool Reset(int nx, int ny, const SimulationDisplaySettings& settings, const mcToolpathManager& toolpaths);
    bool Exists() const { return m_image != nullptr; }
    // The paints over the image so far (material or toolpath colours): each costs a pass of the grid.
    int PaintCount() const { return m_paints; }
    // Set while the preview form shows the shading: a simulation made meanwhile takes it at once.
    void SetShown(bool shown) { m_shown = shown; }
    bool IsShown() const { return m_shown; }
    z3dTextureImage* Image() const { return m_image.get(); }
    utFloodFillGrid* CutGrid() const { return m_cuts.get(); }
    // Every cell uncut (the colours stay until the next paint).
    void ClearCuts();

    // Every cell whose height differs between the two grids by more than kCutHeightChange gets
    // `slot`; false (nothing changed) without a cut grid or when the sizes differ.
    bool MarkCutCells(const cmMeshModel* before, const cmMeshModel* after, int slot);

    // The material into every cell, or (onlyMaterialCells) into the uncut cells and, with a
    // texture, those of toolpaths without their own colour.
    bool PaintMaterialColours(const SimulationDisplaySettings& settings, const mcToolpathManager& toolpaths,
                              bool onlyMaterialCells);
    // The cells of `slot` in `colour` (0x00BBGGRR), or with the material when the toolpath has no
    // own colour; false for slot 0 or without the grids.
    bool PaintSlot(int slot, uint32_t colour, bool hasOwnColour, const SimulationDisplaySettings& settings);
    bool PaintSlotWithMaterial(int slot, const SimulationDisplaySettings& settings);
    // Every cell by the toolpath that cut it (fill mode 2); the cells of a slot no toolpath holds
    // any more become uncut and keep their colour until the next paint.
    bool PaintByToolpathColours(const SimulationDisplaySettings& settings,
                                const mcToolpathManager& toolpaths);

private:
    // The selected texture resampled to the grid, or null for the solid colour; `failed` when the
    // texture's file cannot be read.
    const z3dTextureImage* MaterialTexture(const SimulationDisplaySettings& settings, bool& failed);
    uint32_t MaterialAt(const z3dTextureImage* texture, uint32_t solid, int x, int y) const;

    TolvaneTextureList m_textures;
    std::unique_ptr<z3dTextureImage> m_image;
    std::unique_ptr<utFloodFillGrid> m_cuts;
    bool m_shown = false;
    int m_paints = 0;
    // The last resampled texture and what it was made from.
    std::unique_ptr<z3dTextureImage> m_material;
    QString m_materialPath;
    QDateTime m_materialTime;
};

// The program's one shading (the preview form paints it; it outlives the form).
TolvaneSimulationShading& GetAppSimulationShading();

// A picture file (any format the image library reads; grey raised to colour) as a texture of its
// own size; null when the file cannot be read.
std::unique_ptr<z3dTextureImage> TolvaneReadTextureImage(const QString& path);
