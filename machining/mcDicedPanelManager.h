#pragma once
// Divides the job's material into tiles of a given size, one mcDicedPanel per tile with the
// borders its place calls for, and keeps the active tile and the "Tile Toolpaths" and
// draw-in-place switches.  The tiles lie over the material box: the first starts at the box's
// minimum corner, whatever the material's XY origin, so every move on the material falls in a
// tile.  The number of tiles is bounded (kMaxTiles): a tiny tile size is refused, not turned
// into millions of panels.
//
// Modes: 0 separate tiles (each overlaps both neighbours); any other mode feeds the material
// through (each tile reaches forward into the next only).
//
// Archive form (class "mcDicedPanelManager", schema 1), version 3: int32 version, columns, rows,
// panel count; the panels as object references; int32 column edge count and the edges
// (doubles); the same for rows; the borders in place; int32 active panel; doubles tile width
// and height; byte "Tile Toolpaths" (from 2); int32 mode (from 3).  Counts are bounded by the
// bytes left and must agree with each other; the active index must name a panel or be -1.
#include "geometry/geBox2.h"
#include "machining/mcDicedBorders.h"
#include "machining/mcDicedPanel.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcOutputTiling.h"
#include "platform/SerialObject.h"

#include <memory>
#include <vector>

class mcDicedPanelManager;
class mcHeightGrid;

// Observers of tiling changes: every instance links itself into one process-wide list (newest
// first) while it exists.  GUI thread only.
class mcDicedPanelMonitor {
public:
    enum Event : int32_t {
        kCreated = 0,
        kDeleted = 1,
        kPanelsChanged = 2,
        kActivePanelChanged = 3,
        kTileToolpathsChanged = 4,
        kDrawInOriginalPositionChanged = 5,
    };

    mcDicedPanelMonitor();
    virtual ~mcDicedPanelMonitor();
    mcDicedPanelMonitor(const mcDicedPanelMonitor&) = delete;
    mcDicedPanelMonitor& operator=(const mcDicedPanelMonitor&) = delete;

    virtual void OnDicedPanelManagerCreated(mcDicedPanelManager* manager);
    virtual void OnDicedPanelManagerDeleted(mcDicedPanelManager* manager);
    virtual void OnDicedPanelsChanged(mcDicedPanelManager* manager);
    virtual void OnActiveDicedPanelChanged(mcDicedPanelManager* manager);
    virtual void OnTileToolpathsChanged(mcDicedPanelManager* manager);
    virtual void OnDrawInOriginalPositionChanged(mcDicedPanelManager* manager);

    static void NotifyAll(Event event, mcDicedPanelManager* manager);

private:
    mcDicedPanelMonitor* m_next = nullptr;
};

class mcDicedPanelManager : public SerialObject, public mcOutputTiling {
    GX_DECLARE_SERIAL(mcDicedPanelManager)
public:
    static constexpr int32_t kVersion = 3;
    // At most this many tiles (a 100 x 100 grid).
    static constexpr int kMaxTiles = 10000;
    // A material that exceeds a whole number of tiles by at most this much takes no extra tile.
    static constexpr double kTileRemainder = 0.00001;

    // No tiles, no material (for reading: the owner gives the job's block with SetMaterial);
    // event kCreated.
    mcDicedPanelManager();
    // Tiles of the material (copied); event kCreated, then SetTileSettings.
    mcDicedPanelManager(const mcMaterialBlock& material, double tileWidth, double tileHeight, int mode,
                        const mcDicedBorders& borders);
    ~mcDicedPanelManager() override;
    mcDicedPanelManager(const mcDicedPanelManager&) = delete;
    mcDicedPanelManager& operator=(const mcDicedPanelManager&) = delete;

    void Serialize(Archive& ar) override;

    // Lays the tiles out afresh; false (no tiles, no event) for a size not above 0 or more than
    // kMaxTiles tiles.  The first tile becomes active.
    bool SetTileSettings(double tileWidth, double tileHeight, int mode, const mcDicedBorders& borders);
    double GetTileWidth() const { return m_tileWidth; }
    double GetTileHeight() const { return m_tileHeight; }
    int GetMode() const { return m_mode; }
    const mcDicedBorders& GetBorders() const { return m_borders; }
    void SetMaterial(const mcMaterialBlock& material) { m_material = material; }
    const mcMaterialBlock& GetMaterial() const { return m_material; }

    int GetColumns() const { return m_columns; }
    int GetRows() const { return m_rows; }
    int GetPanelCount() const { return int(m_panels.size()); }
    mcDicedPanel* GetPanel(int index) const;
    // Negative: none, no event, true.  Past the panels: false.
    bool SetActivePanel(int index);
    int GetActivePanelIndex() const { return m_active; }
    mcDicedPanel* GetActivePanel() const { return GetPanel(m_active); }
    mcOutputTile* GetActiveTile() const override;
    void SetTileToolpaths(bool on);
    bool IsTileToolpaths() const override { return m_tileToolpaths; }
    void SetDrawInOriginalPosition(bool inPlace);
    bool IsDrawInOriginalPosition() const override { return m_drawInPlace; }
    // With "Tile Toolpaths" on and two or more tiles, every point of `grid` outside the active
    // tile's box (the first tile's when none is active) loses its height; false when nothing was
    // masked.  The grid is in the job's units.
    bool MaskOutsideActivePanel(mcHeightGrid& grid) const;
    // The first panel whose tile box holds the point strictly inside; -1 when none.
    int FindPanelAt(const gePoint2& point) const;
    // The i-th inner edge; past the inner edges the material's far side.
    double GetColumnEdge(int i) const;
    double GetRowEdge(int i) const;

    // ---- Writer's tiling ----------------------------------------------------------------------
    int GetTileCount() const override { return GetPanelCount(); }
    mcOutputTile* GetTile(int index) override { return GetPanel(index); }

private:
    void ClearPanels();
    bool ComputeEdges(double tileWidth, double tileHeight);
    bool RebuildPanels();
    mcDicedBorders ComputePanelBorders(int column, int row, bool feedThrough) const;
    geBox2 MaterialBox() const;

    mcMaterialBlock m_material;
    bool m_tileToolpaths = false;
    bool m_drawInPlace = true;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    std::vector<std::unique_ptr<mcDicedPanel>> m_panels;
    std::vector<double> m_columnEdges;
    std::vector<double> m_rowEdges;
    mcDicedBorders m_borders;
    int32_t m_active = -1;
    double m_tileWidth = 0.0;
    double m_tileHeight = 0.0;
    int32_t m_mode = 0;
};
