#include "forms/toolpath/uiToolpathForms.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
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
template <class Form> void RegisterModelForm(TolvaneFormHost& host, int commandId, const char* editingName) {
    TolvaneFormHost::FormSpec entry;
    entry.make = [&host] { return new Form(host, true); };
    entry.dialogId = Form::kDialogId;
    entry.titleStringId = Form::kTitleStringId;
    entry.iconId = Form::kDialogId;
    entry.needsMaterialThickness = true;
    host.RegisterToolpathForm(commandId, entry);
    calcAppEditingForms().Register(QString::fromLatin1(editingName), [&host](mcToolpath& toolpath) {
        auto* form = new Form(host, true);
        if (!form->LoadFromToolpath(&toolpath)) {
            delete form;
            return false;
        }
        return uiMachiningTemplateDialog::ShowInToolpathToolbox(host, form, Form::kDialogId,
                                                                Form::kTitleStringId, Form::kDialogId);
    });
}

// "Toolpath Dicing" shows the one tiling window (made on first use, owned by the main frame).
class ToolpathTilingCommand : public CommandTarget {
public:
    explicit ToolpathTilingCommand(TolvaneFormHost& host) : m_host(host) {}
    bool UpdateCommand(int id, CommandUpdate& update) override {
        if (id != kToolpathTilingCommand)
            return false;
        update.Enable(!IsAppWorking() && m_host.OpenDocument() != nullptr);
        return true;
    }
    bool RunCommand(int id) override {
        if (id != kToolpathTilingCommand)
            return false;
        TolvaneCadDoc* document = m_host.OpenDocument();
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
                m_host.DialogParent());
            tiling->setWindowFlag(Qt::Tool);
        }
        // One window serves every job: it takes the units of the job it is shown for.
        tiling->UpdateUnitLabels(GetAppMaterialBlock().IsInMM());
        tiling->ShowForm();
        return true;
    }

private:
    TolvaneFormHost& m_host;
};
} // namespace

void uiRegisterToolpathForms(TolvaneFormHost& host) {
    uiRegisterToolpathTemplateCommands(host);
    host.RegisterCommands(std::make_unique<ToolpathTilingCommand>(host));
    TolvaneFormHost::FormSpec preview;
    preview.make = [&host] { return new CSimulationForm(host, GetAppToolpathManager(), true); };
    preview.dialogId = CSimulationForm::kDialogId;
    preview.titleStringId = CSimulationForm::kTitleStringId;
    preview.iconId = CSimulationForm::kDialogId;
    host.RegisterToolpathForm(kSimulateToolpathsCommand, preview);

    host.AddWindowLayoutPart({[](zwmStateList& store) { uiSaveToolpathControlLayout(store); },
                              [](zwmStateList& store) { uiRestoreToolpathControlLayout(store); }});
    TolvaneFormHost::MaterialFormSpec material;
    material.make = [&host](int nextCommand) {
        auto* form = new ToolpathPosForm(host, true);
        form->SetNextCommand(nextCommand);
        return form;
    };
    material.dialogId = ToolpathPosForm::kDialogId;
    material.titleStringId = ToolpathPosForm::kTitleStringId;
    material.iconId = ToolpathPosForm::kDialogId;
    host.RegisterMaterialSetupForm(material);

    TolvaneFormHost::FormSpec setup;
    setup.make = [&host] { return new ToolpathPosForm(host, true); };
    setup.dialogId = ToolpathPosForm::kDialogId;
    setup.titleStringId = ToolpathPosForm::kTitleStringId;
    setup.iconId = ToolpathPosForm::kDialogId;
    setup.keepCommandGroups = true;
    host.RegisterToolpathForm(kSetupMaterialCommand, setup);

    TolvaneFormHost::FormSpec save;
    save.make = [&host] { return new ToolpathSaveForm(host, GetAppToolpathManager(), nullptr, true); };
    save.dialogId = ToolpathSaveForm::kDialogId;
    save.titleStringId = ToolpathSaveForm::kTitleStringId;
    save.iconId = ToolpathSaveForm::kDialogId;
    host.RegisterToolpathForm(kSaveToolpathCommand, save);

    TolvaneFormHost::FormSpec profile;
    profile.make = [&host] { return new uiProfileMachineForm(host, true); };
    profile.dialogId = uiProfileMachineForm::kDialogId;
    profile.titleStringId = uiProfileMachineForm::kTitleStringId;
    profile.iconId = uiProfileMachineForm::kDialogId;
    profile.needsMaterialThickness = true;
    host.RegisterToolpathForm(kProfileToolpathCommand, profile);
    // A stored profile opens its form again on its own values.
    calcAppEditingForms().Register(QString::fromLatin1(kProfileFormName), [&host](mcToolpath& toolpath) {
        auto* form = new uiProfileMachineForm(host, true);
        if (!form->LoadFromToolpath(&toolpath)) {
            delete form;
            return false;
        }
        // The stored mode (an inlay's) gives the dialog, title and icon.
        return uiProfileMachineForm::Show(form);
    });

    // Pocket: new pockets, and stored pockets opened again on their own values.
    TolvaneFormHost::FormSpec pocket;
    pocket.make = [&host] { return new uiPocketMachineForm(host, POCKET_NORMAL, true); };
    pocket.dialogId = uiPocketMachineForm::kDialogId;
    pocket.titleStringId = uiPocketMachineForm::kTitleStringId;
    pocket.iconId = uiPocketMachineForm::kDialogId;
    pocket.needsMaterialThickness = true;
    host.RegisterToolpathForm(kPocketToolpathCommand, pocket);
    calcAppEditingForms().Register(QString::fromLatin1(kPocketFormName), [&host](mcToolpath& toolpath) {
        auto* form = new uiPocketMachineForm(host, POCKET_NORMAL, true);
        if (!form->LoadFromToolpath(&toolpath)) {
            delete form;
            return false;
        }
        return uiMachiningTemplateDialog::ShowInToolpathToolbox(
            host, form, uiPocketMachineForm::kDialogId, form->GetCaptionStringId(), form->GetBitmapId());
    });

    // Drilling: new drillings, and stored ones opened again on their own values.
    TolvaneFormHost::FormSpec drilling;
    drilling.make = [&host] { return new uiDrillForm(host, true); };
    drilling.dialogId = uiDrillForm::kDialogId;
    drilling.titleStringId = uiDrillForm::kTitleStringId;
    drilling.iconId = uiDrillForm::kDialogId;
    drilling.needsMaterialThickness = true;
    host.RegisterToolpathForm(kDrillingToolpathCommand, drilling);
    calcAppEditingForms().Register(QString::fromLatin1(kDrillFormName), [&host](mcToolpath& toolpath) {
        auto* form = new uiDrillForm(host, true);
        if (!form->LoadFromToolpath(&toolpath)) {
            delete form;
            return false;
        }
        return uiMachiningTemplateDialog::ShowInToolpathToolbox(
            host, form, uiDrillForm::kDialogId, uiDrillForm::kTitleStringId, uiDrillForm::kDialogId);
    });

    // Fluting: new flutes, and stored ones opened again on their own values.
    TolvaneFormHost::FormSpec fluting;
    fluting.make = [&host] { return new uiFlutingForm(host, true); };
    fluting.dialogId = uiFlutingForm::kDialogId;
    fluting.titleStringId = uiFlutingForm::kTitleStringId;
    fluting.iconId = uiFlutingForm::kDialogId;
    host.RegisterToolpathForm(kFlutingToolpathCommand, fluting);
    calcAppEditingForms().Register(QString::fromLatin1(kCalcFlutingEditingDialog), [&host](
                                                                                       mcToolpath& toolpath) {
        auto* form = new uiFlutingForm(host, true);
        if (!form->LoadFromToolpath(&toolpath)) {
            delete form;
            return false;
        }
        return uiMachiningTemplateDialog::ShowInToolpathToolbox(
            host, form, uiFlutingForm::kDialogId, uiFlutingForm::kTitleStringId, uiFlutingForm::kDialogId);
    });

    // Prism carving: new prisms, and stored ones opened again on their own values.
    TolvaneFormHost::FormSpec prism;
    prism.make = [&host] { return new uiBevelCarveForm(host, true); };
    prism.dialogId = uiBevelCarveForm::kDialogId;
    prism.titleStringId = uiBevelCarveForm::kTitleStringId;
    prism.iconId = uiBevelCarveForm::kDialogId;
    host.RegisterToolpathForm(kPrismToolpathCommand, prism);
    calcAppEditingForms().Register(
        QString::fromLatin1(kCalcPrismEditingDialog), [&host](mcToolpath& toolpath) {
            auto* form = new uiBevelCarveForm(host, true);
            if (!form->LoadFromToolpath(&toolpath)) {
                delete form;
                return false;
            }
            return uiMachiningTemplateDialog::ShowInToolpathToolbox(host, form, uiBevelCarveForm::kDialogId,
                                                                    uiBevelCarveForm::kTitleStringId,
                                                                    uiBevelCarveForm::kDialogId);
        });

    // Textures: new ones, and stored ones opened again on their own values.
    TolvaneFormHost::FormSpec texture;
    texture.make = [&host] { return new uiTextureForm(host, true); };
    texture.dialogId = uiTextureForm::kDialogId;
    texture.titleStringId = uiTextureForm::kTitleStringId;
    texture.iconId = uiTextureForm::kDialogId;
    host.RegisterToolpathForm(kTextureToolpathCommand, texture);
    calcAppEditingForms().Register(QString::fromLatin1(kCalcTextureEditingDialog), [&host](
                                                                                       mcToolpath& toolpath) {
        auto* form = new uiTextureForm(host, true);
        if (!form->LoadFromToolpath(&toolpath)) {
            delete form;
            return false;
        }
        return uiMachiningTemplateDialog::ShowInToolpathToolbox(
            host, form, uiTextureForm::kDialogId, uiTextureForm::kTitleStringId, uiTextureForm::kDialogId);
    });

    // Quick engrave: calculated and saved from one panel; stored engravings open it again.
    TolvaneFormHost::FormSpec quick;
    quick.make = [&host] { return new uiQuickEngraveDialog(host, true); };
    quick.dialogId = uiQuickEngraveDialog::kDialogId;
    quick.titleStringId = uiQuickEngraveDialog::kTitleStringId;
    quick.iconId = uiQuickEngraveDialog::kDialogId;
    host.RegisterToolpathForm(kQuickEngraveCommand, quick);
    calcAppEditingForms().Register(
        QString::fromLatin1(kCalcQuickEngraveEditingDialog), [&host](mcToolpath& toolpath) {
            auto* form = new uiQuickEngraveDialog(host, true);
            if (!form->LoadFromToolpath(&toolpath)) {
                delete form;
                return false;
            }
            return uiMachiningTemplateDialog::ShowInToolpathToolbox(
                host, form, uiQuickEngraveDialog::kDialogId, uiQuickEngraveDialog::kTitleStringId,
                uiQuickEngraveDialog::kDialogId);
        });

    RegisterModelForm<uiRoughMachineForm>(host, kRoughMachineCommand, kCalcRoughingEditingDialog);
    RegisterModelForm<uiFinishMachineForm>(host, kFinishMachineCommand, kCalcFinishingEditingDialog);

    // Inlays: a launcher of the profile and pocket forms in their inlay modes.
    TolvaneFormHost::FormSpec inlay;
    inlay.make = [&host] { return new uiInlayForm(host, true); };
    inlay.dialogId = uiInlayForm::kDialogId;
    inlay.titleStringId = uiInlayForm::kTitleStringId;
    inlay.iconId = uiInlayForm::kDialogId;
    inlay.partIconIds = {uiProfileMode(PROFILE_MALE_INLAY).iconId,
                         uiProfileMode(PROFILE_STEPPED_MALE_INLAY).iconId,
                         uiProfileMode(PROFILE_FEMALE_INLAY).iconId, uiPocketMachineForm::kInlayBitmapId};
    host.RegisterToolpathForm(kInlayCommand, inlay);

    // Toolpaths made elsewhere, and any toolpath edited with Shift and Ctrl held.
    calcAppEditingForms().Register(QString::fromLatin1(kCalcImportedToolpathForm), [&host](
                                                                                       mcToolpath& toolpath) {
        auto* form = new uiImportedToolpathForm(host, true);
        if (!form->LoadFromToolpath(&toolpath)) {
            delete form;
            return false;
        }
        return uiMachiningTemplateDialog::ShowInToolpathToolbox(host, form, uiImportedToolpathForm::kDialogId,
                                                                uiImportedToolpathForm::kTitleStringId,
                                                                uiImportedToolpathForm::kDialogId);
    });

    TolvaneFormHost::FormSpec carving;
    carving.make = [&host] { return new uiGravixForm(host, true); };
    carving.dialogId = uiGravixForm::kDialogId;
    carving.titleStringId = uiGravixForm::kTitleStringId;
    carving.iconId = uiGravixForm::kDialogId;
    carving.needsMaterialThickness = true;
    host.RegisterToolpathForm(kVCarveToolpathCommand, carving);
    // A stored carving, or its flat-area toolpath, opens the form again on the carving's values.
    calcAppEditingForms().Register(QString::fromLatin1(kGravixEditingName), [&host](mcToolpath& toolpath) {
        auto* form = new uiGravixForm(host, true);
        if (!form->LoadFromToolpath(&toolpath)) {
            delete form;
            return false;
        }
        return uiMachiningTemplateDialog::ShowInToolpathToolbox(
            host, form, uiGravixForm::kDialogId, uiGravixForm::kTitleStringId, uiGravixForm::kDialogId);
    });

    // "Toolpath Timing": the estimated machining times under the toolbox's command groups.
    TolvaneFormHost::FormSpec summary;
    summary.make = [&host] { return new ToolpathSummaryForm(host, GetAppToolpathManager(), true); };
    summary.dialogId = ToolpathSummaryForm::kDialogId;
    summary.titleStringId = ToolpathSummaryForm::kTitleStringId;
    summary.iconId = ToolpathSummaryForm::kDialogId;
    summary.keepCommandGroups = true;
    host.RegisterToolpathForm(kToolpathSummaryCommand, summary);

    // "Add tabs to selected vectors": the tab form on its own, closing to the command groups.
    TolvaneFormHost::FormSpec tabs;
    tabs.make = [&host] { return new uiTabForm(host, nullptr); };
    tabs.dialogId = uiTabForm::kDialogId;
    tabs.titleStringId = uiTabForm::kTitleStringId;
    tabs.iconId = uiTabForm::kDialogId;
    host.RegisterToolpathForm(kAddTabsCommand, tabs);

    // The toolpath pane lists the job's toolpaths above its toolbox.
    host.SetToolpathListPanel([] {
        auto* panel = new CToolpathListDialog(GetAppToolpathManager());
        panel->Create(nullptr);
        return panel;
    });
}
