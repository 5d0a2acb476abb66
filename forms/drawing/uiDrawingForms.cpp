#include "forms/drawing/uiDrawingForms.h"

#include "app/TolvaneApp.h"
#include "forms/drawing/SheetForm.h"
#include "machining/mcMaterialBlock.h"

void uiRegisterDrawingForms(TolvaneApp& app) {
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
}
