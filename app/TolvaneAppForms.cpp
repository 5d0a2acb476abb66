// The application's forms: the toolpath, job-setup and drawing forms the form libraries register,
// shown in the toolboxes of the main frame.
#include "app/AppFormHost.h"
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcRotaryWrapping.h"
#include "util/gui/utTaskPanelDlg.h"
#include "util/utAppServices.h"
#include "util/utMessageBox.h"
#include "util/utUiHooks.h"

#include <algorithm>

namespace {
constexpr int kWrappedDrawingQuestionId = 863;

// The toolpath commands that open a form in the toolpath toolbox (and beep without a document).
constexpr int kToolpathFormCommands[] = {32894, 32896, 33029, 33067, 33059, 33137, 33239, 33241,
                                         33243, 33213, 33203, 32904, 32902, 32957, 32913, 33063};

// An id outside the list makes OnToolpathCommand return without the beep.
bool IsToolpathFormCommand(int id) {
    return std::find(std::begin(kToolpathFormCommands), std::end(kToolpathFormCommands), id) !=
           std::end(kToolpathFormCommands);
}
} // namespace

void TolvaneApp::ShowToolpathsTab() {
    if (m_mainFrame)
        m_mainFrame->ShowToolpathsPane(true);
}

void TolvaneApp::SetStartupTasksMode(bool on) {
    if (!m_mainFrame)
        return;
    // The active form goes before the layout changes. The saved panes come back only when startup
    // mode is switched off.
    if (TolvaneAppToolbox* drawing = m_mainFrame->DrawingToolbox())
        drawing->RemoveActiveForm();
    m_mainFrame->ShowStartupLayout(on);
    if (!on)
        m_mainFrame->RestorePaneLayout();
}

// True tells the caller to stop because wrapped drawing is still on; false means that it is off,
// either from the start or after a Yes. With ask false the method neither asks nor switches
// anything off, it just reports.
bool TolvaneApp::AskSwitchOffWrappedDrawing(bool ask) {
    if (!IsWrappedDrawingOn())
        return false;
    if (!ask || utMessageBox(m_strings.Text(kWrappedDrawingQuestionId), MB_YESNO | MB_USERICON) != IDYES)
        return true;
    ResetRotaryWrapping();
    RedrawApp3dView();
    return false;
}

void TolvaneApp::CloseToolpathForm() {
    if (!m_mainFrame)
        return;
    TolvaneAppToolbox* toolbox = m_mainFrame->ToolpathToolbox();
    toolbox->RemoveActiveForm();
    // With two or more groups left in the toolbox the commands are not shown again.
    if (toolbox->Groups().size() < 2)
        m_mainFrame->ShowToolpathCommands(true);
}

TolvaneFormHost& TolvaneApp::FormHost() {
    // One host for the whole program, made on the first call.
    static AppFormHost host;
    return host;
}

void TolvaneApp::RegisterToolpathForm(int commandId, TolvaneFormHost::FormSpec spec) {
    // Registering the same command again replaces its earlier form.
    m_toolpathForms[commandId] = std::move(spec);
}

QPixmap TolvaneApp::ToolpathFormPicture(int iconId) const {
    // Matches the form's own icon or the icon of one of its parts. A match whose command has no
    // picture does not end the search; a null picture comes back when nothing fits.
    for (const auto& [command, spec] : m_toolpathForms)
        if (spec.iconId == iconId ||
            std::find(spec.partIconIds.begin(), spec.partIconIds.end(), iconId) != spec.partIconIds.end())
            if (QPixmap picture = TolvaneAppToolbox::CommandPicture(command); !picture.isNull())
                return picture;
    return QPixmap();
}

void TolvaneApp::RegisterMaterialSetupForm(TolvaneFormHost::MaterialFormSpec spec) {
    m_materialSetupForm = std::move(spec);
}

void TolvaneApp::OnToolpathCommand(int id) {
    if (IsAppWorking() || !IsToolpathFormCommand(id))
        return;
    if (!HasCadDoc()) {
        utBeep(kNoDocumentBeepHz, kNoDocumentBeepMs);
        return;
    }
    const auto it = m_toolpathForms.find(id);
    if (it == m_toolpathForms.end() || !m_mainFrame)
        return;
    // A copy, because the material form may take its place below and the registered entry has to
    // stay unchanged.
    TolvaneFormHost::FormSpec spec = it->second;
    // Strategies calculate on the flat job: wrapped drawing goes off first, or nothing opens.
    if (spec.needsMaterialThickness && AskSwitchOffWrappedDrawing(true))
        return;
    if (spec.needsMaterialThickness && !(GetAppMaterialBlock().GetThickness() > 0.0) &&
        m_materialSetupForm.make) {
        const TolvaneFormHost::MaterialFormSpec& material = m_materialSetupForm;
        spec = TolvaneFormHost::FormSpec{};
        // Captures the registered material form by reference, which is enough as this local spec
        // is used up before the method returns. The id passed on is that of the command the user
        // picked.
        spec.make = [&material, id] { return material.make(id); };
        spec.dialogId = material.dialogId;
        spec.titleStringId = material.titleStringId;
        spec.iconId = material.iconId;
        spec.keepCommandGroups = true;
    }
    TolvaneAppToolbox* toolbox = m_mainFrame->ToolpathToolbox();
    // The toolbox can refuse to clear; then the new form is not even made.
    if (!toolbox->Clear())
        return;
    // The command's own form wears the command's toolbox picture in its caption.
    if (spec.iconId == it->second.iconId)
        toolbox->SetFormIcon(spec.iconId, TolvaneAppToolbox::CommandPicture(id));
    m_mainFrame->ShowToolpathCommands(spec.keepCommandGroups);
    std::unique_ptr<utTaskPanelDlg> form(spec.make());
    if (form && toolbox->ShowForm(form.get(), spec.dialogId, spec.titleStringId, spec.iconId))
        form.release();
    m_mainFrame->ShowToolpathsPane(true);
}

void TolvaneApp::OnJobSetup(int) {
    if (IsAppWorking() || !m_mainFrame)
        return;
    JobSetupRequest request;
    request.origin = JobSetupOrigin::Command;
    // Passed on as found, so the factory gets null when no job is open.
    request.document = GetTolvaneCadDoc();
    if (ShowJobSetupForm(request))
        m_mainFrame->ShowDrawingPane(false, true);
}

bool TolvaneApp::ShowJobSetupForm(const JobSetupRequest& request) {
    if (!m_mainFrame || !m_jobSetupFactory)
        return false;
    // The form is made before a toolbox is cleared, so a factory that returns nothing leaves the
    // panes as they were.
    std::unique_ptr<utTaskPanelDlg> form(m_jobSetupFactory(request));
    if (!form)
        return false;
    TolvaneAppToolbox* toolbox = nullptr;
    // A new document's setup goes into the startup toolbox; otherwise it takes over the drawing
    // toolbox, which may refuse to clear.
    if (request.origin == JobSetupOrigin::NewDocument) {
        m_mainFrame->PrepareStartupToolbox(false, kJobSetupStartupTopMargin);
        toolbox = m_mainFrame->StartupToolbox();
    } else {
        toolbox = m_mainFrame->DrawingToolbox();
        if (!toolbox->Clear())
            return false;
    }
    if (!toolbox->ShowForm(form.get(), kJobSetupDialogId, kJobSetupTitleStringId, kJobSetupIconId))
        return false;
    form.release();
    return true;
}

bool TolvaneApp::IsJobSetupOpen() const {
    if (!m_mainFrame)
        return false;
    // Both toolboxes are searched, because ShowJobSetupForm can have put the form in either.
    for (const TolvaneAppToolbox* toolbox : {m_mainFrame->StartupToolbox(), m_mainFrame->DrawingToolbox()})
        if (toolbox && toolbox->GetActiveDialogId() == kJobSetupDialogId)
            return true;
    return false;
}

bool TolvaneApp::ShowNewDocumentJobSetup(TolvaneCadDoc& document) {
    JobSetupRequest request;
    request.origin = JobSetupOrigin::NewDocument;
    request.document = &document;
    return ShowJobSetupForm(request);
}

void TolvaneApp::RegisterDrawingForm(int commandId, TolvaneFormHost::DrawingFormFactory factory) {
    m_drawingForms[commandId] = std::move(factory);
}

bool TolvaneApp::ShowDrawingForm(int commandId) {
    const auto it = m_drawingForms.find(commandId);
    if (it == m_drawingForms.end() || !m_mainFrame)
        return false;
    TolvaneAppToolbox* drawing = m_mainFrame->DrawingToolbox();
    // The form shown before goes first, so that its closing (which hands the select tool back)
    // cannot undo what the new form sets up.
    if (!drawing->RemoveActiveForm())
        return false;
    const TolvaneFormHost::DrawingFormOpening opening = it->second(commandId);
    // Taken over at once, so that each early return below deletes the form.
    std::unique_ptr<utTaskPanelDlg> form(opening.form);
    if (!form)
        return false;
    // Every task-panel form fills its group: it is shown alone.
    const bool fullPanel = form->IsFilled();
    TolvaneAppToolbox* toolbox = nullptr;
    if (opening.toolbox == TolvaneFormHost::DrawingFormToolbox::Drawing) {
        toolbox = drawing;
        // Only a form that fills its panel needs the toolbox emptied; another one is shown beside
        // the command groups.
        if (fullPanel && !toolbox->Clear())
            return false;
        m_mainFrame->ShowDrawingPane(false, true);
    } else {
        toolbox = m_mainFrame->GetFormToolbox();
        if (!toolbox->RemoveActiveForm())
            return false;
        if (fullPanel) {
            // After a form that cleared the toolbox there are no groups to fold: build them.
            if (toolbox == drawing && toolbox->IsEmpty())
                m_mainFrame->ShowDrawingCommands();
            // Here the groups are folded rather than removed, so that ShowCommandGroups can bring
            // them back if the form is refused.
            toolbox->HideCommandGroups();
        }
    }
    // The form wears its command's toolbox picture in its caption.
    toolbox->SetFormIcon(opening.iconId, TolvaneAppToolbox::CommandPicture(commandId));
    if (!toolbox->ShowForm(form.get(), opening.dialogId, opening.titleStringId, opening.iconId)) {
        // The toolbox gets its commands back.
        if (opening.toolbox == TolvaneFormHost::DrawingFormToolbox::Drawing)
            m_mainFrame->ShowDrawingPane(false, false);
        else if (fullPanel)
            toolbox->ShowCommandGroups();
        return false;
    }
    form.release();
    if (opening.toolbox == TolvaneFormHost::DrawingFormToolbox::Form)
        m_mainFrame->ActivateDrawingPane();
    // Reached only once the form is showing, so a form that failed to open does not mark the job
    // as changed.
    if (opening.marksModified)
        if (TolvaneCadDoc* document = GetTolvaneCadDoc())
            document->SetModifiedFlag(true);
    return true;
}

void TolvaneApp::OnDrawingFormCommand(int id) {
    if (IsAppWorking() || !HasCadDoc())
        return;
    ShowDrawingForm(id);
}

void TolvaneApp::OnUpdateToolpathFormCommand(CommandUpdate& update) {
    // A missing job does not grey these commands: OnToolpathCommand answers that case with a beep.
    update.Enable(!IsAppWorking() && m_toolpathForms.count(update.id) != 0);
}

void TolvaneApp::OnUpdateJobSetup(CommandUpdate& update) {
    update.Enable(!IsAppWorking() && m_jobSetupFactory != nullptr && !IsJobSetupOpen());
}

void TolvaneApp::OnUpdateDrawingFormCommand(CommandUpdate& update) {
    // Tracing replaces pictures of the job: not while its setup is open.
    constexpr int kTraceBitmapCommand = 33126;
    // An open job setup greys the tracing command alone; the other drawing forms stay available.
    update.Enable(!IsAppWorking() && HasCadDoc() && m_drawingForms.count(update.id) != 0 &&
                  !(update.id == kTraceBitmapCommand && IsJobSetupOpen()));
}
