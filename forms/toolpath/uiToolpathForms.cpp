/*
 * Fills the host's tables with factories, so a form is built only when its command runs or a
 * stored toolpath is opened. New toolpaths go through a FormSpec registered under a command id,
 * while stored ones go through calcAppEditingForms(), keyed by an editing name, where the form
 * loads the toolpath before it is shown. The tiling window takes neither path: a command target
 * creates it once and shows it again afterwards. The lambdas and the command target hold the host
 * by reference, so it must outlive both sets of registrations.
 */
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
// A stored toolpath of a form's kind opened again on its own values.
template <class Form> void RegisterEditingForm(TolvaneFormHost& host, const char* editingName) {
    // The name is converted to a QString now and only the host is captured, so editingName need
    // not live beyond this call.
    calcAppEditingForms().Register(QString::fromLatin1(editingName), [&host](mcToolpath& toolpath) {
        auto* form = new Form(host, true);
        // Loading comes before showing, so a toolpath the form rejects never replaces what is in
        // the toolbox. The form has not been handed on at that point, hence the delete here; false
        // reports that nothing was opened.
        if (!form->LoadFromToolpath(&toolpath)) {
            delete form;
            return false;
        }
        // The form is passed on here and not touched again, even if the result is false. kDialogId
        // serves as both dialog id and icon id.
        return uiMachiningTemplateDialog::ShowInToolpathToolbox(host, form, Form::kDialogId,
                                                                Form::kTitleStringId, Form::kDialogId);
    });
}

// A strategy form behind its command, new toolpaths from it, and stored ones of its kind opened
// again on their own values.
template <class Form>
void RegisterStrategyForm(TolvaneFormHost& host, int commandId, const char* editingName,
                          bool needsMaterialThickness) {
    // Form must have a (host, bool) constructor, LoadFromToolpath and the two static ids. A form
    // built with other arguments, such as the pocket or tab form, has to be registered by hand.
    TolvaneFormHost::FormSpec entry;
    entry.make = [&host] { return new Form(host, true); };
    entry.dialogId = Form::kDialogId;
    entry.titleStringId = Form::kTitleStringId;
    entry.iconId = Form::kDialogId;
    entry.needsMaterialThickness = needsMaterialThickness;
    host.RegisterToolpathForm(commandId, entry);
    RegisterEditingForm<Form>(host, editingName);
}

// "Toolpath Dicing" shows the one tiling window (made on first use, owned by the main frame).
class ToolpathTilingCommand : public CommandTarget {
public:
    explicit ToolpathTilingCommand(TolvaneFormHost& host) : m_host(host) {}
    bool UpdateCommand(int id, CommandUpdate& update) override {
        // False leaves any other id to the remaining command targets.
        if (id != kToolpathTilingCommand)
            return false;
        update.Enable(!IsAppWorking() && m_host.OpenDocument() != nullptr);
        return true;
    }
    bool RunCommand(int id) override {
        if (id != kToolpathTilingCommand)
            return false;
        TolvaneCadDoc* document = m_host.OpenDocument();
        // The conditions of UpdateCommand are tested again, so a command that arrives after the
        // enabled state has gone stale does nothing. True still claims it as handled.
        if (!document || IsAppWorking())
            return true;
        uiToolpathDicerDialog* tiling = uiToolpathDicerDialog::Instance();
        if (!tiling) {
            // The manager reference and the redraw callback are fixed here for the window's whole
            // life; only the units are refreshed on later runs.
            tiling = new uiToolpathDicerDialog(
                GetAppToolpathManager(), GetAppMaterialBlock().IsInMM(),
                [] {
                    // The document is looked up at each redraw instead of capturing the local
                    // pointer, because the window outlasts the job it was first opened for. With
                    // no document open, only the 3D view is redrawn.
                    if (TolvaneCadDoc* open = GetAppTolvaneCadDoc())
                        open->RedrawDrawingView(true);
                    RedrawApp3dView();
                },
                m_host.DialogParent());
            // A QWidget with a parent is otherwise embedded in it; Qt::Tool makes it a floating
            // window. It is set only on creation because Qt hides a widget whose window flags
            // change.
            tiling->setWindowFlag(Qt::Tool);
        }
        // One window serves every job: it takes the units of the job it is shown for.
        tiling->UpdateUnitLabels(GetAppMaterialBlock().IsInMM());
        // Shown after the units are set, so the values filled in are formatted for the current
        // job.
        tiling->ShowForm();
        return true;
    }

private:
    TolvaneFormHost& m_host;
};
} // namespace

// Each form gets its own fresh spec, so a flag set for one, such as needsMaterialThickness, cannot
// carry over to the next.
void uiRegisterToolpathForms(TolvaneFormHost& host) {
    uiRegisterToolpathTemplateCommands(host);
    host.RegisterCommands(std::make_unique<ToolpathTilingCommand>(host));
    TolvaneFormHost::FormSpec preview;
    // The toolpath manager is fetched inside the lambda, when the form is opened, not at
    // registration. The save, timing and list panel factories do the same.
    preview.make = [&host] { return new CSimulationForm(host, GetAppToolpathManager(), true); };
    preview.dialogId = CSimulationForm::kDialogId;
    preview.titleStringId = CSimulationForm::kTitleStringId;
    preview.iconId = CSimulationForm::kDialogId;
    host.RegisterToolpathForm(kSimulateToolpathsCommand, preview);

    // Save comes first, restore second. Both lambdas have the same signature, so swapping them
    // would still compile.
    host.AddWindowLayoutPart({[](zwmStateList& store) { uiSaveToolpathControlLayout(store); },
                              [](zwmStateList& store) { uiRestoreToolpathControlLayout(store); }});
    TolvaneFormHost::MaterialFormSpec material;
    material.make = [&host](int nextCommand) {
        auto* form = new ToolpathPosForm(host, true);
        // Set before the form is returned, so it already knows which command to go on to. The
        // kSetupMaterialCommand form below is the same class with no next command.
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
    // Set only here and for the timing form.
    setup.keepCommandGroups = true;
    host.RegisterToolpathForm(kSetupMaterialCommand, setup);

    TolvaneFormHost::FormSpec save;
    save.make = [&host] { return new ToolpathSaveForm(host, GetAppToolpathManager(), nullptr, true); };
    save.dialogId = ToolpathSaveForm::kDialogId;
    save.titleStringId = ToolpathSaveForm::kTitleStringId;
    save.iconId = ToolpathSaveForm::kDialogId;
    host.RegisterToolpathForm(kSaveToolpathCommand, save);

    // Registered by hand because reopening ends in the form's own Show, not in
    // ShowInToolpathToolbox with fixed ids.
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
        // Must precede Show, which depends on the mode read from the toolpath.
        if (!form->LoadFromToolpath(&toolpath)) {
            delete form;
            return false;
        }
        // The stored mode (an inlay's) gives the dialog, title and icon.
        return uiProfileMachineForm::Show(form);
    });

    // Pocket: new pockets, and stored pockets opened again on their own values.
    TolvaneFormHost::FormSpec pocket;
    // The constructor takes a pocket mode between the host and the flag, so RegisterStrategyForm
    // cannot build this form.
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
        // Caption and icon are asked of the form after loading, so they reflect its loaded state;
        // the dialog id is the same for every pocket.
        return uiMachiningTemplateDialog::ShowInToolpathToolbox(
            host, form, uiPocketMachineForm::kDialogId, form->GetCaptionStringId(), form->GetBitmapId());
    });

    // The last argument is needsMaterialThickness: true for drilling, roughing, finishing and
    // V-carving, false for fluting, prism, texture and quick engrave.
    RegisterStrategyForm<uiDrillForm>(host, kDrillingToolpathCommand, kDrillFormName, true);
    RegisterStrategyForm<uiFlutingForm>(host, kFlutingToolpathCommand, kCalcFlutingEditingDialog, false);
    RegisterStrategyForm<uiBevelCarveForm>(host, kPrismToolpathCommand, kCalcPrismEditingDialog, false);
    RegisterStrategyForm<uiTextureForm>(host, kTextureToolpathCommand, kCalcTextureEditingDialog, false);
    // Quick engrave: calculated and saved from one panel; stored engravings open it again.
    RegisterStrategyForm<uiQuickEngraveDialog>(host, kQuickEngraveCommand, kCalcQuickEngraveEditingDialog,
                                               false);
    RegisterStrategyForm<uiRoughMachineForm>(host, kRoughMachineCommand, kCalcRoughingEditingDialog, true);
    RegisterStrategyForm<uiFinishMachineForm>(host, kFinishMachineCommand, kCalcFinishingEditingDialog, true);

    // Inlays: a launcher of the profile and pocket forms in their inlay modes.
    TolvaneFormHost::FormSpec inlay;
    // The launcher has no editing entry of its own; a stored inlay profile reopens through the
    // kProfileFormName handler above.
    inlay.make = [&host] { return new uiInlayForm(host, true); };
    inlay.dialogId = uiInlayForm::kDialogId;
    inlay.titleStringId = uiInlayForm::kTitleStringId;
    inlay.iconId = uiInlayForm::kDialogId;
    inlay.partIconIds = {uiProfileMode(PROFILE_MALE_INLAY).iconId,
                         uiProfileMode(PROFILE_STEPPED_MALE_INLAY).iconId,
                         uiProfileMode(PROFILE_FEMALE_INLAY).iconId, uiPocketMachineForm::kInlayBitmapId};
    host.RegisterToolpathForm(kInlayCommand, inlay);

    // Toolpaths made elsewhere, and any toolpath edited with Shift and Ctrl held.
    RegisterEditingForm<uiImportedToolpathForm>(host, kCalcImportedToolpathForm);

    // A stored carving, or its flat-area toolpath, opens the form again on the carving's values.
    RegisterStrategyForm<uiGravixForm>(host, kVCarveToolpathCommand, kGravixEditingName, true);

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
    // The second argument is a pointer, not the flag the other forms take, and tabs have no
    // editing entry.
    tabs.make = [&host] { return new uiTabForm(host, nullptr); };
    tabs.dialogId = uiTabForm::kDialogId;
    tabs.titleStringId = uiTabForm::kTitleStringId;
    tabs.iconId = uiTabForm::kDialogId;
    host.RegisterToolpathForm(kAddTabsCommand, tabs);

    // The toolpath pane lists the job's toolpaths above its toolbox.
    host.SetToolpathListPanel([] {
        auto* panel = new CToolpathListDialog(GetAppToolpathManager());
        // Create runs before the panel is returned, so the host never receives one that is only
        // constructed.
        panel->Create(nullptr);
        return panel;
    });
}
