#pragma once
// "Layer Control": the modeless list of the drawing layers (system layers never show) with
// their visibility boxes, the all-layers box, order buttons, and the selected layer's name,
// visibility, lock and colour; new and delete.  It follows the layer manager as a monitor.  One
// exists at a time; it is hidden rather than closed.  It cannot be made smaller than 180 x 380.
#include "cad/gxCadLayerMonitor.h"

#include <QDialog>
#include <map>

class TolvaneCadDoc;
class gxCadLayer;
class QListWidgetItem;

enum uiLayerManagementControl : int {
    kIdLayerHide = 2,
    kIdLayerVisible = 1000,
    kIdLayerAllVisible = 1001,
    kIdLayerUp = 1024,
    kIdLayerDown = 1025,
    kIdLayerList = 1190,
    kIdLayerColour = 1402,
    kIdLayerLocked = 1404,
    kIdLayerDelete = 1405,
    kIdLayerNew = 1406,
    kIdLayerName = 1408,
    kIdLayerApply = 1417,
};

inline constexpr int kLayerDialogMinimumWidth = 180;
inline constexpr int kLayerDialogMinimumHeight = 380;

class uiLayerManagementDialog : public QDialog, public gxCadLayerMonitor {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 422;

    explicit uiLayerManagementDialog(gxCadLayerManager* layers, QWidget* parent = nullptr);

    QWidget* GetDlgItem(int id) const;
    template <class T> T* Item(int id) const { return dynamic_cast<T*>(GetDlgItem(id)); }

    // The one dialog, made on demand for the open document's layers; shown or hidden.
    static uiLayerManagementDialog* Show(QWidget* parent, bool show);
    static uiLayerManagementDialog* Instance();

    // Rebuilds the list and the property controls from the layers.
    void Fill();

    void OnLayerChanged(gxCadLayer* layer) override;
    void OnActiveLayerChanged(gxCadLayer* layer) override;
    void OnLayersChanged() override;

protected:
    void reject() override; // Escape and the close box hide it

private:
    template <class T> T* Add(int id, T* control) {
        m_controls[id] = control;
        return control;
    }
    gxCadLayer* SelectedLayer() const;
    void UpdateProperties();
    void OnItemChanged(QListWidgetItem* item);
    void OnCurrentRowChanged(int row);
    void OnApply();
    void OnVisible();
    void OnLocked();
    void OnColour();
    void OnAllVisible();
    void OnMove(bool up);
    void OnNewLayer();
    void OnDeleteLayer();
    void Changed();

    std::map<int, QWidget*> m_controls;
    std::vector<gxCadLayer*> m_rows; // the list's layers, in its order
    bool m_filling = false;
};
