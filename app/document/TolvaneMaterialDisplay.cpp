/*
 * Shows the material block and the origin on construction and hides them again in Restore, going
 * by two flags that record which of them had to be switched on.
 */
#include "app/document/TolvaneMaterialDisplay.h"

#include "app/document/TolvaneCadDoc.h"
#include "util/AppDefaults.h"
#include "util/utAppServices.h"

TolvaneMaterialDisplay::TolvaneMaterialDisplay() {
    TolvaneCadDoc* document = GetAppTolvaneCadDoc();
    m_blockWasHidden = document && !document->IsMaterialBlockVisible();
    m_originWasHidden = !AppDefaults::Get3dViewDrawOrigin();
    if (m_blockWasHidden)
        document->ShowMaterialBlock(true, true);
    if (m_originWasHidden)
        AppDefaults::Set3dViewDrawOrigin(true);
    if (m_blockWasHidden || m_originWasHidden)
        RedrawApp3dView();
}

void TolvaneMaterialDisplay::Restore() {
    if (m_restored)
        return;
    // Set before anything is hidden, so the destructor's call after an explicit Restore does
    // nothing.
    m_restored = true;
    TolvaneCadDoc* document = GetAppTolvaneCadDoc();
    if (m_blockWasHidden && document)
        document->ShowMaterialBlock(false, true);
    if (m_originWasHidden)
        AppDefaults::Set3dViewDrawOrigin(false);
    RedrawApp3dView();
}
