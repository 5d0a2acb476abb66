#pragma once
// "Delete Layer": the layer holds objects; move them to another layer ("Move data to ...",
// the layer before it proposed) or delete them.  A modal dialog run through utUiHooks::DoModal.
#include <QDialog>
#include <map>

class gxCadLayer;
class gxCadLayerManager;

enum uiLayerDeleteControl : int {
    kIdLayerDeleteOk = 1,
    kIdLayerDeleteCancel = 2,
    kIdLayerDeleteMoveData = 1001,
    kIdLayerDeleteDeleteData = 1002,
    kIdLayerDeleteTargetLabel = 1407,
    kIdLayerDeleteTarget = 1410,
    kIdLayerDeleteName = 1411,
};

class uiLayerDeleteDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 421;

    uiLayerDeleteDialog(gxCadLayer& layer, const gxCadLayerManager& layers, QWidget* parent = nullptr);

    QWidget* GetDlgItem(int id) const;
    template <class T> T* Item(int id) const { return dynamic_cast<T*>(GetDlgItem(id)); }
    // After OK: where the objects go; null: they are deleted.
    gxCadLayer* GetTarget() const { return m_target; }

    void accept() override;

private:
    template <class T> T* Add(int id, T* control) {
        m_controls[id] = control;
        return control;
    }
    void UpdateControls();

    std::vector<gxCadLayer*> m_targets; // the combo's layers, in its order
    gxCadLayer* m_target = nullptr;
    std::map<int, QWidget*> m_controls;
};
