/*
 * Passes the form libraries' requests on to the application object or its main frame. It holds no
 * state: App() and Frame() look both up again on every call, so a request follows whichever
 * application is current. Requests made while the needed object is absent are dropped, not queued,
 * and queries then answer null, an empty string or false.
 */
#include "app/AppFormHost.h"

#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "util/gui/utTaskPanelDlg.h"
#include "util/gui/utVirtualKey.h"
#include "view3d/gui/z3dGraphicsViewWidget.h"

#include <QMenuBar>

TolvaneApp* AppFormHost::App() {
    return TolvaneApp::Instance();
}

// Null in two cases: no application, or an application whose main frame is not made yet. Callers
// need only one test for both.
MainFrame* AppFormHost::Frame() {
    TolvaneApp* app = App();
    return app ? app->GetMainFrame() : nullptr;
}

// The registrations must come after the application exists. An earlier one is lost without any
// report, and the spec, factory or command target handed over is simply destroyed.
void AppFormHost::RegisterToolpathForm(int commandId, FormSpec spec) {
    if (TolvaneApp* app = App())
        app->RegisterToolpathForm(commandId, std::move(spec));
}

void AppFormHost::RegisterMaterialSetupForm(MaterialFormSpec spec) {
    if (TolvaneApp* app = App())
        app->RegisterMaterialSetupForm(std::move(spec));
}

void AppFormHost::RegisterJobSetupForm(JobSetupFactory factory) {
    if (TolvaneApp* app = App())
        app->RegisterJobSetupForm(std::move(factory));
}

void AppFormHost::RegisterDrawingForm(int commandId, DrawingFormFactory factory) {
    if (TolvaneApp* app = App())
        app->RegisterDrawingForm(commandId, std::move(factory));
}

void AppFormHost::RegisterCommands(std::unique_ptr<CommandTarget> target) {
    if (TolvaneApp* app = App())
        app->RegisterCommands(std::move(target));
}

void AppFormHost::AddWindowLayoutPart(WindowLayoutPart part) {
    if (TolvaneApp* app = App())
        app->AddWindowLayoutPart(std::move(part));
}

// Unlike the registrations above, this needs the main frame and not just the application, so it
// has to come later in the start-up.
void AppFormHost::SetToolpathListPanel(std::function<QWidget*()> make) {
    if (MainFrame* frame = Frame())
        frame->SetToolpathListPanel(make);
}

QMenuBar* AppFormHost::MenuBar() const {
    MainFrame* frame = Frame();
    return frame ? frame->menuBar() : nullptr;
}

QAction* AppFormHost::CommandAction(int id, const QString& text) {
    TolvaneApp* app = App();
    return app ? app->Registry().Action(id, text) : nullptr;
}

void AppFormHost::WatchMenu(QMenu* menu) {
    if (TolvaneApp* app = App())
        app->Registry().WatchMenu(menu);
}

TolvaneCadDoc* AppFormHost::OpenDocument() const {
    TolvaneApp* app = App();
    return app ? app->GetTolvaneCadDoc() : nullptr;
}

QString AppFormHost::Text(unsigned id) const {
    TolvaneApp* app = App();
    return app ? app->Strings().Text(id) : QString();
}

QString AppFormHost::UnitsText() const {
    TolvaneApp* app = App();
    return app ? app->GetUnitsText() : QString();
}

QString AppFormHost::ProgramFolder() const {
    TolvaneApp* app = App();
    return app ? app->GetProgramFolder() : QString();
}

// With no frame the parent is null, which Qt takes as a top-level dialog.
QWidget* AppFormHost::DialogParent() const {
    return Frame();
}

void AppFormHost::PostCommand(int commandId) {
    if (MainFrame* frame = Frame())
        frame->PostCommand(commandId);
}

void AppFormHost::AddFormAccelerators(utTaskPanelDlg& form) {
    struct Shortcut {
        int virtualKey;
        bool control;
        bool shift;
        int commandId;
    };
    // Each row is key, Ctrl, Shift, command. Function keys count from VK_F1, so VK_F1 + 1 is F2
    // and VK_F1 + 11 is F12. Every combination of modifiers needs its own row: F6 appears twice to
    // work with and without Shift, and Page Down (VK_NEXT) three times, plain, with Ctrl and with
    // Ctrl+Shift, all giving 57651.
    static const Shortcut kShortcuts[] = {
        {'Z', true, false, 57643},         {'Y', true, false, 57644},
        {VK_NEXT, false, false, 57651},    {VK_NEXT, true, false, 57651},
        {VK_NEXT, true, true, 57651},      {VK_PRIOR, false, false, 57652},
        {VK_PRIOR, true, false, 57652},    {VK_PRIOR, true, true, 57652},
        {VK_F1 + 1, false, false, 32918},  {VK_F1 + 2, false, false, 32917},
        {VK_F1 + 3, false, false, 33151},  {VK_F1 + 5, false, false, 33047},
        {VK_F1 + 5, false, true, 33047},   {VK_F1 + 7, false, false, 33189},
        {VK_F1 + 8, false, false, 32938},  {VK_F1 + 10, false, false, 32974},
        {VK_F1 + 11, false, false, 32915}, {'L', true, false, 33259},
    };
    for (const Shortcut& s : kShortcuts)
        form.AddAccelerator(s.virtualKey, s.control, s.shift, s.commandId);
}

void AppFormHost::EnableWindows(bool enable) {
    if (MainFrame* frame = Frame())
        frame->EnableWindows(enable);
}

void AppFormHost::UpdateSelectionStatus() {
    if (MainFrame* frame = Frame())
        frame->UpdateSelectionStatus();
}

utTaskPanelDlg* AppFormHost::OpenJobSetupForm() const {
    MainFrame* frame = Frame();
    if (!frame)
        return nullptr;
    // The job setup form can be in either toolbox. The drawing toolbox is asked first and wins if
    // both show one; a toolbox showing some other form is passed over by its dialog id.
    for (TolvaneAppToolbox* toolbox : {frame->DrawingToolbox(), frame->StartupToolbox()})
        if (toolbox && toolbox->GetActiveDialogId() == kJobSetupDialogId)
            return toolbox->GetActiveForm();
    return nullptr;
}

void AppFormHost::UpdateWrappedDisplay() {
    if (TolvaneApp* app = App())
        app->UpdateCadDocWrappedDisplay();
}

// Ownership of the form moves to the toolbox only on success. On every false return the unique_ptr
// still holds it and deletes it, so the caller must not keep a pointer to the form after a
// failure.
bool AppFormHost::ShowToolpathForm(std::unique_ptr<utTaskPanelDlg> form, int dialogId, int titleStringId,
                                   int iconId, bool hideCommandGroups) {
    MainFrame* frame = Frame();
    TolvaneAppToolbox* toolbox = frame ? frame->ToolpathToolbox() : nullptr;
    // Clear() stands last so that a null form or a missing toolbox leaves the form now open
    // untouched. When Clear() itself returns false, the request ends before the commands are
    // hidden.
    if (!form || !toolbox || !toolbox->Clear())
        return false;
    if (hideCommandGroups) {
        frame->ShowToolpathCommands(false);
        // App() needs no null test here, because a frame was found and it can only come from the
        // application.
        toolbox->SetFormIcon(iconId, App()->ToolpathFormPicture(iconId));
    }
    // The toolbox gets a plain pointer while the unique_ptr still owns the form, which keeps the
    // failure path free of leaks.
    if (!toolbox->ShowForm(form.get(), dialogId, titleStringId, iconId))
        return false;
    form.release(); // the toolbox owns it now
    // The pane is brought up only once the form is in place, so a refused form does not open it.
    frame->ShowToolpathsPane(true);
    return true;
}

void AppFormHost::CloseToolpathForm() {
    if (TolvaneApp* app = App())
        app->CloseToolpathForm();
}

utTaskPanelDlg* AppFormHost::ActiveDrawingForm() const {
    MainFrame* frame = Frame();
    return frame ? frame->DrawingToolbox()->GetActiveForm() : nullptr;
}

void AppFormHost::CloseDrawingForm(bool showCommands) {
    if (MainFrame* frame = Frame())
        frame->CloseDrawingForm(showCommands);
}

void AppFormHost::CloseForm(utTaskPanelDlg& form) {
    if (MainFrame* frame = Frame())
        frame->CloseForm(&form);
}

void AppFormHost::SetStartupPanelShowsTasks(bool showsTasks) {
    if (TolvaneApp* app = App())
        app->SetStartupPanelShowsTasks(showsTasks);
}

void AppFormHost::CloseStartupForm() {
    if (MainFrame* frame = Frame())
        frame->StartupToolbox()->RemoveActiveForm();
}

void AppFormHost::SetStartupTasksMode(bool on) {
    if (TolvaneApp* app = App())
        app->SetStartupTasksMode(on);
}

void AppFormHost::ShowStartupLayout(bool on) {
    if (MainFrame* frame = Frame())
        frame->ShowStartupLayout(on);
}

z3dGraphicsView* AppFormHost::View3d() const {
    TolvaneApp* app = App();
    return app ? app->Get3dView(false) : nullptr;
}

void AppFormHost::Activate3dView() {
    TolvaneApp* app = App();
    // Skipped when the 3D view is already the active one, so repeated calls do not activate it
    // again.
    if (app && !app->Is3dViewActive())
        app->Activate3dView();
}

void AppFormHost::SaveShadedImage() {
    TolvaneApp* app = App();
    // The conditional folds a missing application and a missing 3D view into one null test; either
    // way no image is saved.
    if (z3dGraphicsViewWidget* view = app ? app->Get3dView(false) : nullptr)
        view->OnSaveShadedImage();
}

bool AppFormHost::ShowCalculatedToolpath(bool ctrlHeld) {
    TolvaneApp* app = App();
    // False also stands for a missing application, so a caller cannot tell that case from the
    // application's own false.
    return app ? app->ShowCalculatedToolpath(ctrlHeld) : false;
}

void AppFormHost::OpenSimulationForm() {
    if (TolvaneApp* app = App())
        app->OpenSimulationForm();
}
