/*
 * Hands out the objects shared by the whole job: block, manager and parameter list are function
 * statics built at their first call, while the document is a plain pointer that this code neither
 * makes nor deletes.
 */
#include "app/document/job/AppJob.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadToolpathOutline.h"
#include "cad/gxCadToolpathPreview.h"
#include "geometry/z3dDrawableList.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpathManager.h"
#include "util/utAppServices.h"
#include "util/utJobContext.h"
#include "util/utParameterList.h"

namespace {
gxCadDocument* g_appDocument = nullptr;
}

mcMaterialBlock& GetAppMaterialBlock() {
    static mcMaterialBlock block(utJobContext::FromApp(), [](bool inMM) { SetAppInMM(inMM); });
    return block;
}

gxCadDocument* GetAppCadDocument() {
    return g_appDocument;
}

void SetAppCadDocument(gxCadDocument* document) {
    g_appDocument = document;
}

mcToolpathManager& GetAppToolpathManager() {
    static mcToolpathManager manager(&z3dDrawableList::GetGlobal());
    // This static's initializer runs once, after the manager is constructed, so the links are in
    // place before the first caller gets the manager.
    static const bool previewsLinked = [] {
        manager.SetMaterialBlock(&GetAppMaterialBlock());
        gxCadToolpathPreview::SetToolpathLookup(manager.MakePreviewLookup());
        gxCadToolpathOutline::SetToolpathTransformer(manager.MakeOutlineTransformer());
        return true;
    }();
    (void)previewsLinked;
    return manager;
}

utParameterList& GetAppPostParameters() {
    static utParameterList parameters;
    return parameters;
}
