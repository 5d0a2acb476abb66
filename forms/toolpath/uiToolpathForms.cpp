#include "forms/toolpath/uiToolpathForms.h"

#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "calc/calc3dMachining.h"
#include "calc/calcEditingForms.h"
#include "calc/calcFluting.h"
#include "calc/calcPrism.h"
#include "calc/calcQuickEngrave.h"
#include "calc/calcTexture.h"
#include "forms/toolpath/CSimulationForm.h"
#include "forms/toolpath/CToolpathListDialog.h"
#include "forms/toolpath/ToolpathPosForm.h"
#include "forms/toolpath/ToolpathSaveForm.h"
#include "forms/toolpath/ToolpathSummaryForm.h"
#include "forms/toolpath/uiBevelCarveForm.h"
#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiFinishMachineForm.h"
#include "forms/toolpath/uiFlutingForm.h"
#include "forms/toolpath/uiGravixForm.h"
#include "forms/toolpath/uiImportedToolpathForm.h"
#include "forms/toolpath/uiInlayForm.h"
#include "forms/toolpath/uiPocketMachineForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "forms/toolpath/uiQuickEngraveDialog.h"
#include "forms/toolpath/uiRoughMachineForm.h"
#include "forms/toolpath/uiTabForm.h"
#include "forms/toolpath/uiTemplateMissingLayersDialog.h"
#include "forms/toolpath/uiTextureForm.h"
#include "forms/toolpath/uiToolpathControlLayout.h"
#include "forms/toolpath/uiToolpathDialogData.h"
#include "forms/toolpath/uiToolpathDicerDialog.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpathManager.h"
#include "util/utAppServices.h"

namespace {
// A 3D form behind its command, and a stored toolpath of its kind opened again on its own values.
template <class Form> void RegisterModelForm(TolvaneApp& app, int commandId, const char* editingName) {
    TolvaneApp::FormSpec entry;
    entry.make = [] { return new Form(true); };
    entry.dialogId = Form::kDialogId;
    entry.titleStringId = Form::kTitleStringId;
    entry.iconId = Form::kDialogId;
    entry.needsMaterialThickness = true;
    app.RegisterToolpathForm(commandId, entry);
    calcAppEditingForms().Register(QString::fromLatin1(editingName), [](mcToolpath& toolpath) {
        auto* form = new Form(true);
        if (!form->LoadFromToolpath(&toolpath)) {
            delete form;
            return false;
        }
        return uiMachiningTemplateDialog::ShowInToolpathToolbox(form, Form::kDialogId, Form::kTitleStringId,
                                                                Form::kDialogId);
    });
}

// "Toolpath Dicing" shows the one tiling window (made on first use, owned by the main frame).
class ToolpathTilingCommand : public CommandTarget {
public:
    explicit ToolpathTilingCommand(TolvaneApp& app) : m_app(app) {}
    bool UpdateCommand(int id, CommandUpdate& update) override {
        if (id != kToolpathTilingCommand)
            return false;
        update.Enable(!IsAppWorking() && m_app.GetTolvaneCadDoc() != nullptr);
        return true;
    }
    bool RunCommand(int id) override {
        if (id != kToolpathTilingCommand)
            return false;
        TolvaneCadDoc* document = m_app.GetTolvaneCadDoc();
        if (!document || IsAppWorking())
            return true;
        uiToolpathDicerDialog* tiling = uiToolpathDicerDialog::Instance();
        if (!tiling) {
            tiling = new uiToolpathDicerDialog(
                GetAppToolpathManager(), GetAppMaterialBlock().IsInMM(),
                [] {
                    if (TolvaneCadDoc* open = GetAppTolvaneCadDoc())
                        open->RedrawDrawingView(true);
                    RedrawApp3dView();
                },
                m_app.GetMainFrame());
            tiling->setWindowFlag(Qt::Tool);
        }
        // One window serves every job: it takes the units of the job it is shown for.
        tiling->UpdateUnitLabels(GetAppMaterialBlock().IsInMM());
        tiling->ShowForm();
        return true;
    }

private:
    TolvaneApp& m_app;
};
} // namespace

void uiRegisterToolpathForms(TolvaneApp& app) {
    uiRegisterToolpathTemplateCommands(app);
    app.RegisterCommands(std::make_unique<ToolpathTilingCommand>(app));
    TolvaneApp::FormSpec preview;
    preview.make = [] { return new CSimulationForm(GetAppToolpathManager(), true); };
    preview.dialogId = CSimulationForm::kDialogId;
    preview.titleStringId = CSimulationForm::kTitleStringId;
    preview.iconId = CSimulationForm::kDialogId;
    app.RegisterToolpathForm(kSimulateToolpathsCommand, preview);

    app.AddWindowLayoutPart({[](zwmStateList& store) { uiSaveToolpathControlLayout(store); },
                             [](zwmStateList& store) { uiRestoreToolpathControlLayout(store); }});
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

    TolvaneApp::FormSpec profile;
    profile.make = [] { return new uiProfileMachineForm(true); };
    profile.dialogId = uiProfileMachineForm::kDialogId;
    profile.titleStringId = uiProfileMachineForm::kTitleStringId;
    profile.iconId = uiProfileMachineForm::kDialogId;
    profile.needsMaterialThickness = true;
    app.RegisterToolpathForm(kProfileToolpathCommand, profile);
    // A stored profile opens its form again on its own values.
    calcAppEditingForms().Register(QString::fromLatin1(kProfileFormName), [](mcToolpath& toolpath) {
        auto* form = new uiProfileMachineForm(true);
        if (!form->LoadFromToolpath(&toolpath)) {
            delete form;
            return false;
        }
        // The stored mode (an inlay's) gives the dialog, title and icon.
        return uiProfileMachineForm::Show(form);
    });

    // Pocket: new pockets, and stored pockets opened again on their own values.
    TolvaneApp::FormSpec pocket;
    pocket.make = [] { return new uiPocketMachineForm(POCKET_NORMAL, true); };
    pocket.dialogId = uiPocketMachineForm::kDialogId;
    pocket.titleStringId = uiPocketMachineForm::kTitleStringId;
    pocket.iconId = uiPocketMachineForm::kDialogId;
    pocket.needsMaterialThickness = true;
    app.RegisterToolpathForm(kPocketToolpathCommand, pocket);
    calcAppEditingForms().Register(QString::fromLatin1(kPocketFormName), [](mcToolpath& toolpath) {
        auto* form = new uiPocketMachineForm(POCKET_NORMAL, true);
        if (!form->LoadFromToolpath(&toolpath)) {
            delete form;
            return false;
        }
        return uiMachiningTemplateDialog::ShowInToolpathToolbox(
            form, uiPocketMachineForm::kDialogId, form->GetCaptionStringId(), form->GetBitmapId());
    });

    // Drilling: new drillings, and stored ones opened again on their own values.
    TolvaneApp::FormSpec drilling;
    drilling.make = [] { return new uiDrillForm(true); };
    drilling.dialogId = uiDrillForm::kDialogId;
    drilling.titleStringId = uiDrillForm::kTitleStringId;
    drilling.iconId = uiDrillForm::kDialogId;
    drilling.needsMaterialThickness = true;
    app.RegisterToolpathForm(kDrillingToolpathCommand, drilling);
    calcAppEditingForms().Register(QString::fromLatin1(kDrillFormName), [](mcToolpath& toolpath) {
        auto* form = new uiDrillForm(true);
        if (!form->LoadFromToolpath(&toolpath)) {
            delete form;
            return false;
        }
        return uiMachiningTemplateDialog::ShowInToolpathToolbox(
            form, uiDrillForm::kDialogId, uiDrillForm::kTitleStringId, uiDrillForm::kDialogId);
    });

    // Fluting: new flutes, and stored ones opened again on their own values.
    TolvaneApp::FormSpec fluting;
    fluting.make = [] { return new uiFlutingForm(true); };
    fluting.dialogId = uiFlutingForm::kDialogId;
    fluting.titleStringId = uiFlutingForm::kTitleStringId;
    fluting.iconId = uiFlutingForm::kDialogId;
    app.RegisterToolpathForm(kFlutingToolpathCommand, fluting);
    calcAppEditingForms().Register(QString::fromLatin1(kCalcFlutingEditingDialog), [](mcToolpath& toolpath) {
        auto* form = new uiFlutingForm(true);
        if (!form->LoadFromToolpath(&toolpath)) {
            delete form;
            return false;
        }
        return uiMachiningTemplateDialog::ShowInToolpathToolbox(
            form, uiFlutingForm::kDialogId, uiFlutingForm::kTitleStringId, uiFlutingForm::kDialogId);
    });

    // Prism carving: new prisms, and stored ones opened again on their own values.
    TolvaneApp::FormSpec prism;
    prism.make = [] { return new uiBevelCarveForm(true); };
    prism.dialogId = uiBevelCarveForm::kDialogId;
    prism.titleStringId = uiBevelCarveForm::kTitleStringId;
    prism.iconId = uiBevelCarveForm::kDialogId;
    app.RegisterToolpathForm(kPrismToolpathCommand, prism);
    calcAppEditingForms().Register(QString::fromLatin1(kCalcPrismEditingDialog), [](mcToolpath& toolpath) {
        auto* form = new uiBevelCarveForm(true);
        if (!form->LoadFromToolpath(&toolpath)) {
            delete form;
            return false;
        }
        return uiMachiningTemplateDialog::ShowInToolpathToolbox(
            form, uiBevelCarveForm::kDialogId, uiBevelCarveForm::kTitleStringId, uiBevelCarveForm::kDialogId);
    });

    // Textures: new ones, and stored ones opened again on their own values.
    TolvaneApp::FormSpec texture;
    texture.make = [] { return new uiTextureForm(true); };
    texture.dialogId = uiTextureForm::kDialogId;
    texture.titleStringId = uiTextureForm::kTitleStringId;
    texture.iconId = uiTextureForm::kDialogId;
    app.RegisterToolpathForm(kTextureToolpathCommand, texture);
    calcAppEditingForms().Register(QString::fromLatin1(kCalcTextureEditingDialog), [](mcToolpath& toolpath) {
        auto* form = new uiTextureForm(true);
        if (!form->LoadFromToolpath(&toolpath)) {
            delete form;
            return false;
        }
        return uiMachiningTemplateDialog::ShowInToolpathToolbox(
            form, uiTextureForm::kDialogId, uiTextureForm::kTitleStringId, uiTextureForm::kDialogId);
    });

    // Quick engrave: calculated and saved from one panel; stored engravings open it again.
    TolvaneApp::FormSpec quick;
    quick.make = [] { return new uiQuickEngraveDialog(true); };
    quick.dialogId = uiQuickEngraveDialog::kDialogId;
    quick.titleStringId = uiQuickEngraveDialog::kTitleStringId;
    quick.iconId = uiQuickEngraveDialog::kDialogId;
    app.RegisterToolpathForm(kQuickEngraveCommand, quick);
    calcAppEditingForms().Register(
        QString::fromLatin1(kCalcQuickEngraveEditingDialog), [](mcToolpath& toolpath) {
            auto* form = new uiQuickEngraveDialog(true);
            if (!form->LoadFromToolpath(&toolpath)) {
                delete form;
                return false;
            }
            return uiMachiningTemplateDialog::ShowInToolpathToolbox(form, uiQuickEngraveDialog::kDialogId,
                                                                    uiQuickEngraveDialog::kTitleStringId,
                                                                    uiQuickEngraveDialog::kDialogId);
        });

    RegisterModelForm<uiRoughMachineForm>(app, kRoughMachineCommand, kCalcRoughingEditingDialog);
    RegisterModelForm<uiFinishMachineForm>(app, kFinishMachineCommand, kCalcFinishingEditingDialog);

    // Inlays: a launcher of the profile and pocket forms in their inlay modes.
    TolvaneApp::FormSpec inlay;
    inlay.make = [] { return new uiInlayForm(true); };
    inlay.dialogId = uiInlayForm::kDialogId;
    inlay.titleStringId = uiInlayForm::kTitleStringId;
    inlay.iconId = uiInlayForm::kDialogId;
    inlay.partIconIds = {uiProfileMode(PROFILE_MALE_INLAY).iconId,
                         uiProfileMode(PROFILE_STEPPED_MALE_INLAY).iconId,
                         uiProfileMode(PROFILE_FEMALE_INLAY).iconId, uiPocketMachineForm::kInlayBitmapId};
    app.RegisterToolpathForm(kInlayCommand, inlay);

    // Toolpaths made elsewhere, and any toolpath edited with Shift and Ctrl held.
    calcAppEditingForms().Register(QString::fromLatin1(kCalcImportedToolpathForm), [](mcToolpath& toolpath) {
        auto* form = new uiImportedToolpathForm(true);
        if (!form->LoadFromToolpath(&toolpath)) {
            delete form;
            return false;
        }
        return uiMachiningTemplateDialog::ShowInToolpathToolbox(form, uiImportedToolpathForm::kDialogId,
                                                                uiImportedToolpathForm::kTitleStringId,
                                                                uiImportedToolpathForm::kDialogId);
    });

    TolvaneApp::FormSpec carving;
    carving.make = [] { return new uiGravixForm(true); };
    carving.dialogId = uiGravixForm::kDialogId;
    carving.titleStringId = uiGravixForm::kTitleStringId;
    carving.iconId = uiGravixForm::kDialogId;
    carving.needsMaterialThickness = true;
    app.RegisterToolpathForm(kVCarveToolpathCommand, carving);
    // A stored carving, or its flat-area toolpath, opens the form again on the carving's values.
    calcAppEditingForms().Register(QString::fromLatin1(kGravixEditingName), [](mcToolpath& toolpath) {
        auto* form = new uiGravixForm(true);
        if (!form->LoadFromToolpath(&toolpath)) {
            delete form;
            return false;
        }
        return uiMachiningTemplateDialog::ShowInToolpathToolbox(
            form, uiGravixForm::kDialogId, uiGravixForm::kTitleStringId, uiGravixForm::kDialogId);
    });

    // "Toolpath Timing": the estimated machining times under the toolbox's command groups.
    TolvaneApp::FormSpec summary;
    summary.make = [] { return new ToolpathSummaryForm(GetAppToolpathManager(), true); };
    summary.dialogId = ToolpathSummaryForm::kDialogId;
    summary.titleStringId = ToolpathSummaryForm::kTitleStringId;
    summary.iconId = ToolpathSummaryForm::kDialogId;
    summary.keepCommandGroups = true;
    app.RegisterToolpathForm(kToolpathSummaryCommand, summary);

    // "Add tabs to selected vectors": the tab form on its own, closing to the command groups.
    TolvaneApp::FormSpec tabs;
    tabs.make = [] { return new uiTabForm(nullptr); };
    tabs.dialogId = uiTabForm::kDialogId;
    tabs.titleStringId = uiTabForm::kTitleStringId;
    tabs.iconId = uiTabForm::kDialogId;
    app.RegisterToolpathForm(kAddTabsCommand, tabs);

    // The toolpath pane lists the job's toolpaths above its toolbox.
    if (MainFrame* frame = app.GetMainFrame())
        frame->SetToolpathListPanel([] {
            auto* panel = new CToolpathListDialog(GetAppToolpathManager());
            panel->Create(nullptr);
            return panel;
        });
}
