#pragma once
// The document as the toolpath calculations see it: the selection as contours, the selected
// vectors' tabs and the toolpath previews.  Kept apart from TolvaneCadDoc so that the document's
// header does not carry the calculation library's interfaces.  Lengths are in job units.
#include "calc/calcFromSelection.h"
#include "calc/calcProfile.h"

class TolvaneCadDoc;

class TolvaneCalcSelection : public calcSelectionDocument, public calcTabTransfer {
public:
    // `document` (not owned) must outlive the adapter.
    explicit TolvaneCalcSelection(TolvaneCadDoc& document) : m_document(document) {}

    // The selected vectors on visible, unlocked layers, later copies of the same path dropped and
    // flattened to Z 0; null when nothing usable is selected.
    std::unique_ptr<zdContourGroup> SelectedContours() override;
    const calcTabTransfer* Tabs() override { return this; }
    // Width above 0: a band of constant width; 0: the outline's per-point widths (its Z).
    void ShowToolpathPreview(const GUID& toolpath, std::unique_ptr<zdContourGroup> outline,
                             double width) override;

    bool SourceHasTabs() const override;
    bool TransferTabs(zdContourGroup& paths, double offset, double searchWidth, double thickness, bool tabs3d,
                      double cutterRadius) const override;

private:
    TolvaneCadDoc& m_document;
};
