#include "forms/drawing/uiDrawingForms.h"

#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "forms/drawing/SheetForm.h"
#include "forms/drawing/uiFitVectorsForm.h"
#include "forms/drawing/uiGeometrySelectorDialog.h"
#include "forms/drawing/uiTextAutoLayoutForm.h"
#include "forms/drawing/uiToolDialogs.h"
#include "machining/mcMaterialBlock.h"
#include "util/utUiHooks.h"

void uiRegisterDrawingForms(TolvaneApp& app) {
    TolvaneCadDoc::SetGeometrySelectorRunner([&app](TolvaneCadDoc& document, gxGeometryFilter& filter) {
        uiGeometrySelectorDialog dialog(document, filter, false, app.GetMainFrame());
        return utGetUiHooks().DoModal(&dialog) == IDOK;
    });
    app.RegisterJobSetupForm([](const JobSetupRequest& request) -> utTaskPanelDlg* {
        if (SheetForm::IsOpen())
            return nullptr;
        SheetFormOptions options;
        switch (request.origin) {
        case JobSetupOrigin::Command:
            options = SheetFormOptions::ForCommand();
            break;
        case JobSetupOrigin::NewDocument:
            options = SheetFormOptions::ForNewDocument();
            break;
        case JobSetupOrigin::OpenedWithoutMaterial:
            options = SheetFormOptions::ForOpenedFile(request.imported);
            break;
        }
        return new SheetForm(&GetAppMaterialBlock(), request.document, options);
    });

    // "Draw Text" opens the box form for one selected block laid out in a box, "Draw Text Within
    // A Vector Box" the plain form for one laid out at an anchor; otherwise each opens its own.
    auto openText = [&app](int commandId) {
        bool blockInBox = false;
        const bool oneBlock = uiTextAutoLayoutForm::GetSelectedTextMode(&blockInBox);
        const bool autoLayout = oneBlock ? blockInBox : commandId == kTextDrawTextInBoxCommand;
        TolvaneApp::DrawingFormOpening opening;
        opening.form = new uiTextAutoLayoutForm(app.GetTolvaneCadDoc(), autoLayout);
        opening.dialogId = autoLayout ? kTextAutoLayoutDialogId : kTextPlainDialogId;
        opening.titleStringId = autoLayout ? kTextAutoLayoutTitleId : kTextPlainTitleId;
        opening.iconId = opening.dialogId;
        return opening;
    };
    app.RegisterDrawingForm(kTextDrawTextCommand, openText);
    app.RegisterDrawingForm(kTextDrawTextInBoxCommand, openText);

    app.RegisterDrawingForm(kFitVectorsCommand, [&app](int) {
        TolvaneApp::DrawingFormOpening opening;
        opening.form = new uiFitVectorsForm(app.GetTolvaneCadDoc());
        opening.dialogId = kFitVectorsDialogId;
        opening.titleStringId = kFitVectorsTitleId;
        opening.iconId = kFitVectorsDialogId;
        return opening;
    });
    uiRegisterToolDialogs(app);
}
