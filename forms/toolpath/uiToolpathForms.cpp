#include "forms/toolpath/uiToolpathForms.h"

#include "app/TolvaneApp.h"
#include "forms/toolpath/ToolpathPosForm.h"
#include "forms/toolpath/ToolpathSaveForm.h"
#include "machining/mcToolpathManager.h"

void uiRegisterToolpathForms(TolvaneApp& app) {
    TolvaneApp::MaterialFormSpec material;
    material.make = [](int nextCommand) {
        auto* form = new ToolpathPosForm(true);
        form->SetNextCommand(nextCommand);
        return form;
    };
    material.dialogId = ToolpathPosForm::kDialogId;
    material.titleStringId = ToolpathPosForm::kTitleStringId;
    material.iconId = ToolpathPosForm::kDialogId;
    app.RegisterMaterialSetupForm(material);

    TolvaneApp::FormSpec setup;
    setup.make = [] { return new ToolpathPosForm(true); };
    setup.dialogId = ToolpathPosForm::kDialogId;
    setup.titleStringId = ToolpathPosForm::kTitleStringId;
    setup.iconId = ToolpathPosForm::kDialogId;
    setup.keepCommandGroups = true;
    app.RegisterToolpathForm(kSetupMaterialCommand, setup);

    TolvaneApp::FormSpec save;
    save.make = [] { return new ToolpathSaveForm(GetAppToolpathManager(), nullptr, true); };
    save.dialogId = ToolpathSaveForm::kDialogId;
    save.titleStringId = ToolpathSaveForm::kTitleStringId;
    save.iconId = ToolpathSaveForm::kDialogId;
    app.RegisterToolpathForm(kSaveToolpathCommand, save);
}
