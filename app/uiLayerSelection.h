#pragma once
// The layer panel of the drawing toolbox's "Layer Control" group: the layers in a combo (the
// active one chosen, renamed in place), the sheet selector, and the chosen layer's visibility,
// lock and colour, with buttons for a new layer and for the layer dialog.  It follows the layer
// manager as a monitor (a panel made without one attaches to the next document's).  System
// layers never show.
#include "cad/gxCadLayerMonitor.h"
#include "util/gui/utTaskPanelDlg.h"

#include <vector>

class AppStringTable;
class TolvaneCadDoc;
class gxCadLayer;

enum uiLayerSelectionControl : int {
    kIdLayerPanelVisible = 1000,
    kIdLayerPanelCombo = 1399,
    kIdLayerPanelSheets = 1400,
    kIdLayerPanelColour = 1402,
    kIdLayerPanelLocked = 1404,
    kIdLayerPanelNew = 1406,
    kIdLayerPanelDialog = 1418,
};

class uiLayerSelection : public utTaskPanelDlg, public gxCadLayerMonitor {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 413;
    // The group of the drawing toolbox the panel lives in: "Layer Control".
    static constexpr int kGroupId = 867;

    // The tips come from `strings`.
    uiLayerSelection(gxCadLayerManager* layers, const AppStringTable& strings, QWidget* parent = nullptr);

    void CreateControls() override;
    bool OnInitDialog() override;
    QString GetToolTipText(int controlId) const override;

    // Rebuilds both combos and the property controls from the layers.
    void Fill();
    // The layer the combo shows, or null.
    gxCadLayer* ChosenLayer() const;

    void OnLayerChanged(gxCadLayer* layer) override;
    void OnActiveLayerChanged(gxCadLayer* layer) override;
    void OnLayersChanged() override;

protected:
    // Return in the combo's edit renames the layer instead of choosing an entry.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateProperties();
    void OnLayerChosen(int row);
    void OnRenamed();
    void OnSheetChosen(int row);
    void OnVisible();
    void OnLocked();
    void OnColour();
    void OnNewLayer();
    void OnLayerDialog();
    // Redraws the drawing, marks the job changed and gives the drawing view the focus.
    void Changed();

    const AppStringTable& m_strings;
    std::vector<gxCadLayer*> m_rows; // the combo's layers, in its order
    bool m_filling = false;
};
