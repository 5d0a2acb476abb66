#pragma once
// "Add New Layer": a name (the first free "Layer n" proposed), a colour, whether the layer is
// visible and whether it becomes the active one.  OK refuses a blank or taken name and white
// (messages 453 to 455) and stays open; otherwise the document adds the layer as one undo step.
// A modal dialog run through utUiHooks::DoModal; controls are reached by id.
#include <QDialog>
#include <map>

class TolvaneCadDoc;
class gxCadLayer;

enum uiLayerNewControl : int {
    kIdLayerNewOk = 1,
    kIdLayerNewCancel = 2,
    kIdLayerNewVisible = 1000,
    kIdLayerNewActive = 1001,
    kIdLayerNewColour = 1402,
    kIdLayerNewName = 1408,
};

class uiLayerNewDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 420;

    uiLayerNewDialog(TolvaneCadDoc& document, bool makeActive, QWidget* parent = nullptr);

    QWidget* GetDlgItem(int id) const;
    template <class T> T* Item(int id) const { return dynamic_cast<T*>(GetDlgItem(id)); }
    // The colour as 0x00BBGGRR; the picker sets it.
    void SetColour(uint32_t colour);
    uint32_t GetColour() const { return m_colour; }
    // After OK: the layer made.
    gxCadLayer* GetLayer() const { return m_layer; }
    bool IsActiveChosen() const;

    void accept() override;

private:
    template <class T> T* Add(int id, T* control) {
        m_controls[id] = control;
        return control;
    }
    void ChooseColour();

    TolvaneCadDoc& m_document;
    uint32_t m_colour = 0;
    gxCadLayer* m_layer = nullptr;
    std::map<int, QWidget*> m_controls;
};

// The "New Layer" buttons of the layer panel and the layer dialog: runs the dialog; the layer
// that was active stays so unless "New Layer is Active" is ticked.  The new layer, or null.
gxCadLayer* uiRunNewLayerDialog(TolvaneCadDoc& document, QWidget* parent);
