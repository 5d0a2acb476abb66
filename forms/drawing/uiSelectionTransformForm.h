#pragma once
// The common frame of the move, size, rotate and mirror forms: a drawing form shown over the
// folded command groups that watches the document's selection, switches the select tool's
// transform handles on while something is selected, and closes back to the command groups.
#include "cad/gxSelectionMonitor.h"
#include "forms/drawing/uiDrawingPanelDialog.h"

#include <QPointer>

class QGridLayout;
class TolvaneCadDoc;
struct geBox2;

inline constexpr int kTransformApply = 1;
inline constexpr int kTransformClose = 2;
// The anchor radios (top left, top right, bottom left, bottom right, centre) and their label.
inline constexpr int kTransformFirstAnchor = 1090;
inline constexpr int kTransformAnchorLabel = 1095;

class uiSelectionTransformForm : public uiDrawingPanelDialog, public gxSelectionMonitor {
    Q_OBJECT
public:
    ~uiSelectionTransformForm() override;

    void OnSelectionChanged() override;
    void OnSelectionTransformed() override;
    void OnSelectionCleared() override { OnSelectionChanged(); }
    void OnClose();

protected:
    // `transformMode`: the select tool's handles shown while the form is built.
    uiSelectionTransformForm(TolvaneFormHost& host, TolvaneCadDoc* document, bool transformMode);

    // The form's refresh after the selection changed or moved.
    virtual void Refresh(bool selectionChanged) = 0;
    // Each form class keeps its own guard against a refresh re-entering itself.
    virtual int& ReentryCount() = 0;

    TolvaneCadDoc* Document() const;
    bool JobInMM() const;
    // The selection's box; invalid without a document or a selection.
    geBox2 SelectionBox() const;
    bool HasSelection() const;

    // The anchor radios as a square with a centre dot, under their label.
    void AddAnchorRadios(QGridLayout* grid, int row);
    int CheckedAnchor() const;
    void CheckAnchor(int anchor);
    void EnableAnchorRadios(bool enable);
    // A number box with its label and unit label on one grid row.
    void AddLengthRow(QGridLayout* grid, int row, int labelId, const char* label, int editId, int unitId);
    void SetUnitLabels(std::initializer_list<int> unitIds);
    void AddButtons(class QVBoxLayout* body, const char* applyText);

private:
    QPointer<TolvaneCadDoc> m_document;
};
