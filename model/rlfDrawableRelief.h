#pragma once
// A height grid that draws itself in the 3D view: the composite, working and simulation models
// of the model manager and the reliefs of the 3D sibling's files.  It is not drawn with polygons:
// each pixel's line of sight is walked over the grid's cells on the CPU and the pixel written
// into the view's RGBA frame image (z3dGraphicsView::GetImageBuffer), as a solid block whose top is
// the height surface, with the cells' colours (texture or solid colour), a light and a translucent
// modeling plane at the base.  Each draw takes the view's material (ApplyViewMaterial) and its
// light switch; in the view's global fill mode machined cells show the fill colour under a light
// of their own.  Rows of pixels run in parallel (rlfRowWorkers).  Cost: one walk over at most
// nx + ny cells per pixel.  While the view navigates, one ray a 2 x 2 pixel block walks a draft
// grid of half the cells each way (the highest of each 2 x 2 cells, so no peak is passed over),
// shaded by the draft's own slopes in the colour of the highest of the four cells it meets, and
// writes its one pixel into the view's block image (z3dGraphicsView::GetBlockImageBuffer), which
// the view shows enlarged.
//
// Colours here are 0x00RRGGBB words (red in bits 16-23); the view's and the texture's 0x00BBGGRR
// words are swapped on the way in.
//
// Stored form (an object of class rlfDrawableRelief, version 2): solid colour (4 bytes), texture
// file, clip depth (float), clip top level (float), the grid record (LZMA), lighting (byte), plane
// amount (double), plane colour (int32).  Version 1 stops after the grid with lighting off and a
// plane amount of 0.2; version 0 stops there too and keeps the constructed values.
#include "geometry/z3dDrawable.h"
#include "geometry/z3dGraphicsView.h"
#include "model/cmMeshModel.h"
#include "model/z3dTextureImage.h"

#include <QString>

#include <memory>
#include <vector>

class rlfDrawableRelief : public cmMeshModel, public z3dDrawable {
    GX_DECLARE_SERIAL(rlfDrawableRelief)
public:
    static constexpr int32_t kVersion = 2;
    static constexpr uint32_t kDefaultSolidColour = 0x007F7F7F;
    static constexpr uint32_t kDefaultPlaneColour = 0x00FFFFFF;
    // A version-1 relief shows its modeling plane at this opacity.
    static constexpr double kVersion1PlaneAmount = 0.2;

    rlfDrawableRelief() = default;
    rlfDrawableRelief(int nx, int ny, double width, double height) : cmMeshModel(nx, ny, width, height) {}
    ~rlfDrawableRelief() override;

    void Serialize(Archive& ar) override;

    // ---- z3dDrawable ---------------------------------------------------------------------------
    bool IsSurface() const override { return true; }
    // In shaded mode the whole view, rows in parallel; otherwise nothing.
    bool Draw(z3dGraphicsView* view) override;
    bool CalculateBounds() override;
    // The grid point the pixel's line of sight meets first (a surface cell's corner sample, or the
    // floor where it enters through the block's bottom).  With `nearest`, a miss answers the
    // modeling plane's point over the grid and sets *nearest.
    bool HitTest(z3dGraphicsView* view, int x, int y, gePoint3& point, int& column, int& row,
                 bool* nearest) override;

    // Renders the window rectangle (top-left pixels, inclusive, clamped to the view) into the
    // view's frame image and blits it; while the view navigates, in 2 x 2 pixel blocks from the
    // rectangle's top-left corner into the view's block image.  False when the view keeps no
    // image.
    bool DrawRect(int x0, int y0, int x1, int y1, z3dGraphicsView& view, bool parallel);
    // The whole view, rows in parallel.
    bool DrawAll(z3dGraphicsView& view);
    // Only the window rectangle of a changed part (a simulation step): the box's projection grown
    // by a pixel each way, on one thread.  False when the box lies off screen; `drawn`, when not
    // null, receives the rectangle.
    bool DrawBox(const geBox3& box, z3dGraphicsView& view, z3dPixelRect* drawn);

    // ---- the grid with a clip slab -------------------------------------------------------------
    // The grid's range; with a clip depth the maximum reaches the clip top level and the minimum
    // (cached) reaches maximum - clip depth.
    bool GetHeightRange(float& low, float& high) override;
    // The same clip over a rectangle of cells (ComputeHeightRangeInRect stays unclipped).
    bool GetHeightRangeInRect(float& low, float& high, const cmCellRect& cells) override;
    void InvalidateHeightRange() override;
    void SetLevels(float topLevel, float depth);
    float GetClipDepth() const { return m_clipDepth; }
    float GetClipTopLevel() const { return m_clipTopLevel; }
    // Every cell the bounds depend on changed (heights, extent or origin).
    void HeightsChanged(bool sizeChanged);
    // A copy grown (negative: cut) by whole cells on each side, margin / cell size + 0.5 cells
    // (truncated towards zero) for margins in model units; the new cells `fillHeight` (absolute:
    // origin Z is taken off), the copied cells where they were.  Null when a side
    // would keep fewer than 10 cells or the grid cannot be allocated.
    std::unique_ptr<rlfDrawableRelief> CreateExtendedCopy(double left, double right, double bottom,
                                                          double top, float fillHeight) const;

    uint32_t GetSolidColour() const { return m_solidColour; }
    void SetSolidColour(uint32_t colour) { m_solidColour = colour; }
    bool IsLighting() const { return m_lighting; }
    void SetLighting(bool lighting) { m_lighting = lighting; }
    double GetPlaneAmount() const { return m_planeAmount; }
    void SetPlaneAmount(double amount) { m_planeAmount = amount; }
    uint32_t GetPlaneColour() const { return m_planeColour; }
    // Machined areas keep their cells' colours even in the view's global fill mode.
    bool IsNoFillColouring() const { return m_noFillColouring; }
    void SetNoFillColouring(bool on) { m_noFillColouring = on; }
    const QString& GetTextureFile() const { return m_textureFile; }
    // Attached, not owned (the manager's display texture); sized to the grid.  Null detaches.  An
    // owned texture is deleted first.
    void SetTexture(z3dTextureImage* texture);
    z3dTextureImage* GetTexture() const { return m_texture; }
    bool OwnsTexture() const { return m_ownedTexture != nullptr; }
    // How LoadTexture reads picture files (the image library lives above model/).
    void SetTextureReader(z3dTextureReader read) { m_textureReader = std::move(read); }
    // Null: the owned texture goes (true).  A file: an owned texture re-reads it when it is another
    // file (the file kept only when that works; true either way), else a new owned texture named
    // "Default" is read from it, sized to the grid (false, no texture, when it cannot be read).
    // An attached texture is never replaced (true).
    bool LoadTexture(const QString* file);
    // No texture any more (an owned one deleted) and no texture file.
    void ReleaseTexture();
    // The view's material, as each draw takes it: the chosen simulation texture, or none and the
    // global fill colour as the solid colour (when the view knows one).
    void ApplyViewMaterial(const z3dGraphicsView& view);

private:
    struct RayHit {
        enum class Kind { None, Bottom, Surface } kind = Kind::None;
        int column = 0;
        int row = 0;
        gePoint3 point;
    };
    // The cells a ray walks: the relief's own, or the draft grid of a navigating view (`picks`
    // set), cell (c, r) of which is the highest defined of the relief's cells (2c..2c + 1,
    // 2r..2r + 1) over the same origin.
    struct CellGrid {
        const float* heights = nullptr;
        const uint8_t* picks = nullptr; // the highest of a draft cell's four: +1 column, +2 row
        int nx = 0, ny = 0;
        double cellX = 0.0, cellY = 0.0; // mm
        float At(int column, int row) const { return heights[size_t(row) * size_t(nx) + size_t(column)]; }
        // As cmMeshModel::GetNormalAt: an undefined neighbour counts at `lowest`.
        bool NormalAt(int column, int row, float lowest, geVector3& normal) const;
        // The relief's cell a cell of this grid shows.
        void ToReliefCell(int& column, int& row) const {
            if (!picks)
                return;
            const uint8_t pick = picks[size_t(row) * size_t(nx) + size_t(column)];
            column = 2 * column + (pick & 1);
            row = 2 * row + (pick >> 1);
        }
    };
    CellGrid OwnCells() const;
    // Made afresh each frame, rows in parallel.
    CellGrid MakeDraftCells(bool parallel);
    // With a clip depth the range reaches from the top level down by the depth at least.
    void ClipHeightRange(float& low, float& high) const;
    // The box lines of sight are clipped to, and the lowest height drawn (absolute).
    geBox3 RayBox(double& lowest);
    bool CellOf(double x, double y, int& column, int& row) const;
    // Where the line through p along d meets the modeling plane, and its cell (false outside).
    bool PlanePoint(const gePoint3& p, const geVector3& d, gePoint3& q, int& column, int& row) const;
    // The highest defined height (model-local) of each square block of cells, at two block sizes,
    // or -infinity for a block without one: a ray passing above a block's highest cell goes
    // straight to the cell where it leaves the block.  Made afresh each frame (nothing tells the
    // relief when a cell is written), rows of blocks in parallel.
    struct BlockHeights {
        struct Level {
            int shift = 0; // blocks of 2^shift x 2^shift cells
            int nx = 0;    // blocks a row
            std::vector<float> highest;
            float Highest(int column, int row) const {
                return highest[size_t(row >> shift) * size_t(nx) + size_t(column >> shift)];
            }
        };
        static constexpr int kFineShift = 3, kCoarseShift = 5;
        Level fine, coarse;
    };
    static BlockHeights MakeBlockHeights(const CellGrid& cells, bool parallel);
    // blocks: null walks every cell (the same hit either way).
    RayHit CastRay(const CellGrid& cells, const gePoint3& p, const geVector3& direction, const geBox3& rayBox,
                   double lowest, const BlockHeights* blocks = nullptr) const;

    uint32_t m_solidColour = kDefaultSolidColour;
    QString m_textureFile;
    z3dTextureImage* m_texture = nullptr; // m_ownedTexture or an attached one
    std::unique_ptr<z3dTextureImage> m_ownedTexture;
    z3dTextureReader m_textureReader;
    bool m_noFillColouring = false;
    float m_clipDepth = 0.0f;
    float m_clipTopLevel = 0.0f;
    bool m_lighting = true;
    double m_planeAmount = 0.0;
    uint32_t m_planeColour = kDefaultPlaneColour;
    // The draft grid, kept between frames for its memory only.
    std::vector<float> m_draftHeights;
    std::vector<uint8_t> m_draftPicks;
};
