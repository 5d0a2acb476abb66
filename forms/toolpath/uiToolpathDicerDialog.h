#pragma once
// "Toolpath Tiling Manager": a floating tool window over the toolpath manager's tiling manager.
// It edits the tile width, height, mode and overlap ("Update Tiles" rebuilds the tiles), switches
// "Tile Toolpaths", picks the active tile and the draw-in-original switch.  Hiding it switches
// tiling off.  At most one exists; the tiling manager's notices keep its controls current.
// While visible with tiling on it draws the tiles into the drawing view: the active tile's
// background before the document, the tile names and dividing lines after it.  Lengths are in
// the job's units.
#include "app/document/gxdDrawDocEventCB.h"
#include "geometry/gePoint2.h"
#include "machining/mcDicedPanelManager.h"

#include <QWidget>

#include <functional>
#include <map>

class mcToolpathManager;

enum uiToolpathDicerControl : int {
    kIdDicerHide = 2,
    kIdDicerTileToolpaths = 1000,
    kIdDicerIndividual = 1004,
    kIdDicerFeedX = 1003,
    kIdDicerFeedY = 2007,
    kIdDicerWidthLabel = 1926,
    kIdDicerWidth = 1928,
    kIdDicerWidthUnits = 1069,
    kIdDicerHeightLabel = 1927,
    kIdDicerHeight = 1929,
    kIdDicerHeightUnits = 1070,
    kIdDicerOverlapLabel = 2010,
    kIdDicerOverlap = 1936,
    kIdDicerOverlapUnits = 1071,
    kIdDicerDeleteAll = 1940,
    kIdDicerUpdateTiles = 1930,
    kIdDicerActiveTileLabel = 1931,
    kIdDicerTileList = 1932,
    kIdDicerNote = 1941,
    kIdDicerDrawInOriginal = 1934,
};

class uiToolpathDicerDialog : public QWidget, public gxdDrawDocEventCB, public mcDicedPanelMonitor {
    Q_OBJECT
public:
    // Tiles are laid over the manager's material block; `inMM` gives the unit labels; `redraw`
    // redraws the drawing and the 3D view after a change of the tiles.
    uiToolpathDicerDialog(mcToolpathManager& toolpaths, bool inMM, std::function<void()> redraw,
                          QWidget* parent = nullptr);
    ~uiToolpathDicerDialog() override;

    // The one form, or null.
    static uiToolpathDicerDialog* Instance();

    QWidget* GetDlgItem(int id) const;
    template <class T> T* Item(int id) const { return dynamic_cast<T*>(GetDlgItem(id)); }

    // Shows the window with the manager's values; showing does not switch tiling on.
    void ShowForm();
    // The job's units name the sizes' labels and format their edits.
    void UpdateUnitLabels(bool inMM);
    // Hides the window and switches tiling off.
    void HideForm();

    // Settings: "PanelWidth", "PanelHeight", "PanelOverlap", "DoPanelTileMode".
    void LoadSettings();
    void SaveSettings() const;

    // Towards the members (read the edits) or towards the controls (from the tiling manager).
    void DoDataExchange(bool saveAndValidate);
    bool UpdateControls();
    void FillTileList();

    void OnUpdateTiles();
    void OnTileToolpaths();
    void OnDeleteAllTilingData();
    void OnModeChosen(int mode);
    void OnActiveTileChanged();
    void OnDrawInOriginalPosition();

    int GetMode() const { return m_mode; }

    // A double click in the drawing view: makes the tile under the drawing point active.  False
    // (the click left to the select tool) when hidden, without tiles, or outside every tile.
    bool SelectTileAtPoint(const gePoint2& point);

    // gxdDrawDocEventCB: never stops the sweep.
    bool OnDrawDocument(TolvaneCadDoc* document, gxViewCanvas* view, bool before) override;

    // mcDicedPanelMonitor
    void OnDicedPanelManagerCreated(mcDicedPanelManager* manager) override;
    void OnDicedPanelManagerDeleted(mcDicedPanelManager* manager) override;
    void OnDicedPanelsChanged(mcDicedPanelManager* manager) override;
    void OnTileToolpathsChanged(mcDicedPanelManager* manager) override;

private:
    template <class T> T* Add(int id, T* control) {
        m_controls[id] = control;
        return control;
    }
    mcDicedPanelManager* Tiling() const;
    void OnTilingChanged();
    bool IsTilingShown() const;
    void DrawActiveTileBackground(gxViewCanvas& view, const mcDicedPanelManager& tiling) const;
    void DrawTileNames(gxViewCanvas& view, const mcDicedPanelManager& tiling) const;
    void DrawTileGrid(gxViewCanvas& view, const mcDicedPanelManager& tiling) const;
    void Redraw();
    void ResetPreview();
    void CentreOnOwner();

    mcToolpathManager& m_toolpaths;
    bool m_inMM;
    std::function<void()> m_redraw;
    double m_tileWidth = 0.0;
    double m_tileHeight = 0.0;
    double m_overlap = 0.0;
    int m_mode = 0;
    bool m_filling = false;
    std::map<int, QWidget*> m_controls;
};
