#pragma once
// A height grid shown as a lit surface in the 3D view: the simulated material (the simulation
// cuts the grid; this draws it) or any other mcHeightGrid.  A surface drawable: drawn before
// the others, picked by the 3D cursor, and only in shaded mode.
//
// The light is a headlight: it comes from the viewer, so slopes and walls are darker than faces
// turned to the viewer.  Cut surfaces also darken with their depth below the material top (the
// grid's material, else its highest point), so flat floors show as cut.  Colours are recomputed
// in every Draw from the grid as it is then.
// The grid is not owned and must outlive the drawable (or be detached with SetGrid(nullptr)).
#include "geometry/z3dDrawable.h"
#include "geometry/z3dGraphicsView.h"
#include "geometry/z3dShadingModel.h"
#include "machining/mcHeightGrid.h"
#include "view3d/z3dGridShader.h"

#include <cstdint>
#include <vector>

class z3dTextureImage;

class z3dDrawableHeightGrid : public z3dDrawable {
public:
    // Orange-yellow, the simulation's default material colour (0x00BBGGRR).
    static constexpr z3dColour kDefaultColour = 0x0000CCFF;
    // Share of the lit colour a point loses at the full depth of the material (or of the grid's
    // height range without one).
    static constexpr double kDepthCueShare = 0.35;

    explicit z3dDrawableHeightGrid(const mcHeightGrid* grid = nullptr, z3dColour colour = kDefaultColour);

    void SetGrid(const mcHeightGrid* grid);
    const mcHeightGrid* GetGrid() const { return m_grid; }
    void SetColour(z3dColour colour) { m_colour = colour; }
    z3dColour GetColour() const { return m_colour; }
    // Colours each cell from its pixel of the image (one pixel a cell) instead of the one colour,
    // lit the same way; the image is borrowed (null: the one colour again) and used only while
    // its size is the grid's.
    void SetTexture(const z3dTextureImage* texture) { m_texture = texture; }
    const z3dTextureImage* GetTexture() const { return m_texture; }
    // The model light for a viewing direction (unit, into the scene): a headlight.
    z3dShadingModel MakeLight(const geVector3& viewDirection) const;
    // The darkening of cut surfaces for the grid as it is now (share 0 without a grid or depth).
    z3dDepthCue MakeDepthCue() const;
    // The colours of the last Draw (nx * ny, row 0 first).
    const std::vector<uint32_t>& GetColours() const { return m_colours; }

    bool IsSurface() const override { return true; }
    bool Draw(z3dGraphicsView* view) override;
    // Marches the pixel's line of sight over the grid; exact hits only.
    bool HitTest(z3dGraphicsView* view, int x, int y, gePoint3& point, int& column, int& row,
                 bool* nearest) override;
    bool CalculateBounds() override;

private:
    bool UsesTexture() const;
    void ApplyTexture(int nx, int ny);

    const mcHeightGrid* m_grid;
    z3dColour m_colour;
    const z3dTextureImage* m_texture = nullptr;
    std::vector<uint32_t> m_colours;
};
