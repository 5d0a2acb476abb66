/*
 * Forwards the toolpath calculations' requests to the document, holding nothing but a reference to
 * it. Only the selection is reworked on the way: it leaves as a cleaned group that the caller
 * owns.
 */
#include "app/document/TolvaneCalcSelection.h"

#include "app/document/TolvaneCadDoc.h"
#include "cad/gxCadToolpathPreview.h"
#include "geometry/zdContourGroup.h"

std::unique_ptr<zdContourGroup> TolvaneCalcSelection::SelectedContours() {
    std::unique_ptr<zdContourGroup> contours = m_document.GetSelectionContours(nullptr, false);
    if (!contours)
        return nullptr;
    // Duplicates go before the emptiness test, so the test judges the very group the caller would
    // get.
    contours->RemoveDuplicates(m_document.GetDuplicateTolerance());
    contours->SetZHeight(0.0);
    if (contours->IsEmpty())
        return nullptr;
    return contours;
}

void TolvaneCalcSelection::ShowToolpathPreview(const GUID& toolpath, std::unique_ptr<zdContourGroup> outline,
                                               double width) {
    TolvanePreviewParameters parameters;
    // A width of 6 gives the constant kind; 0, and a negative width as well, gives the variable
    // kind.
    parameters.kind =
        width > 0.0 ? gxCadToolpathPreview::kConstantWidth : gxCadToolpathPreview::kVariableWidth;
    parameters.toolWidth = width;
    parameters.inMM = m_document.IsJobInMM();
    m_document.CreateToolpathPreview(std::move(outline), toolpath, parameters);
}

bool TolvaneCalcSelection::SourceHasTabs() const {
    return m_document.SelectionHasTabs();
}

bool TolvaneCalcSelection::TransferTabs(zdContourGroup& paths, double offset, double searchWidth,
                                        double thickness, bool tabs3d, double cutterRadius) const {
    return m_document.ApplyVectorTabs(&paths, offset, searchWidth, thickness, tabs3d ? 1 : 0, cutterRadius);
}
