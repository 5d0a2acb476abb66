#include "app/AppDocumentFrame.h"
#include "app/AppMdiTab.h"
#include "app/document/job/AppJob.h"
#include "import/odaDwgImporter.h"

#include "app/AppClipboard.h"
#include "app/AppDocumentFrameHost.h"
#include "app/AppSelectionMenu.h"
#include "app/MainFrame.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/gui/gxCadViewWidget.h"
#include "cad/gxCadTool.h"
#include "cad/gxToolCommand.h"
#include "machining/mcToolpathManager.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {
constexpr int kDrawingPictureCommand = 32974; // "Show Drawing Tab": shapes in a folder

// The child window's close box asks the document instead of closing the window: the document
// decides (save question, refusal while working) and closes through File > Close.
class ChildCloseFilter : public QObject {
public:
    ChildCloseFilter(QObject* parent, TolvaneCadDoc* document) : QObject(parent), m_document(document) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        m_document->CanCloseFrame();
        return true;
    }

private:
    TolvaneCadDoc* m_document;
};
} // namespace

namespace {
// The 2D view as a command target: the ids of its own command map, always enabled.
class AppCadViewCommands : public CommandTarget {
public:
    explicit AppCadViewCommands(QPointer<gxCadViewWidget>& view) : m_view(view) {}
    bool UpdateCommand(int id, CommandUpdate&) override { return m_view && gxCadView::HandlesCommand(id); }
    bool RunCommand(int id) override { return m_view && m_view->View().RunCommand(id); }

private:
    QPointer<gxCadViewWidget>& m_view;
};
} // namespace

AppDocumentFrame::AppDocumentFrame(AppDocumentFrameHost& app)
    : m_app(app), m_viewCommands(std::make_unique<AppCadViewCommands>(m_view)) {}

AppDocumentFrame::~AppDocumentFrame() {
    // The view goes first: it must not paint a document that is being destroyed, and the
    // active tool gives back a capture or tip it holds in it.
    if (m_view && m_document) {
        if (gxCadTool* tool = m_document->GetActiveTool())
            tool->Deactivate(&m_view->View());
        m_document->RemoveView(&m_view->View());
        m_view->View().SetDocument(nullptr);
    }
    delete m_child.data();
    m_document.reset();
}

void AppDocumentFrame::MakeDocument(MainFrame* frame) {
    m_document = std::make_unique<TolvaneCadDoc>(this);
    if (frame) {
        auto* view = new gxCadViewWidget;
        view->View().SetDocument(m_document.get());
        m_document->AddView(&view->View());
        m_view = view;
        m_child = frame->MdiArea()->addSubWindow(view);
        // The window wears the drawing's picture of the toolbox, not the toolkit's own logo.
        m_child->setWindowIcon(QIcon(TolvaneAppToolbox::CommandPicture(kDrawingPictureCommand)));
        m_child->setAttribute(Qt::WA_DeleteOnClose, false);
        m_child->installEventFilter(new ChildCloseFilter(m_child, m_document.get()));
    }
}

void AppDocumentFrame::ShowChild() {
    if (m_child) {
        m_child->setWindowTitle(m_document->GetTitle());
        AppShowMaximisedTab(*m_child);
    }
}

bool AppDocumentFrame::CreateNew(MainFrame* frame) {
    MakeDocument(frame);
    if (!m_document->OnNewDocument())
        return false;
    ShowChild();
    return true;
}

bool AppDocumentFrame::OpenExisting(MainFrame* frame, const QString& path) {
    MakeDocument(frame);
    if (!m_document->ReadNativeFile(path))
        return false;
    ShowChild();
    // The opened job leaves the start-up tasks for the drawing tab, toolpaths collapsed.
    m_app.SetStartupTasksMode(false);
    if (frame)
        frame->ShowDrawingPane(true, false);
    return true;
}

bool AppDocumentFrame::OpenDrawing(MainFrame* frame, const QString& path, odaDwgImporter& drawing) {
    MakeDocument(frame);
    // As an opened project: the drawing tab, where the job's setup form then shows.
    m_app.SetStartupTasksMode(false);
    if (frame)
        frame->ShowDrawingPane(true, false);
    m_document->OpenReadDrawing(path, drawing);
    ShowChild();
    return true;
}

bool AppDocumentFrame::OpenPostScript(MainFrame* frame, const QString& path,
                                      TolvanePostScriptDrawing& drawing) {
    MakeDocument(frame);
    m_app.SetStartupTasksMode(false);
    if (frame)
        frame->ShowDrawingPane(true, false);
    m_document->OpenReadPostScript(path, drawing);
    ShowChild();
    return true;
}

void AppDocumentFrame::ShowJobSetupForOpenedDrawing(TolvaneCadDoc& document) {
    JobSetupRequest request;
    request.origin = JobSetupOrigin::OpenedWithoutMaterial;
    request.document = &document;
    request.imported = true;
    m_app.ShowJobSetupForm(request);
}

bool AppDocumentFrame::SaveDocument(TolvaneCadDoc& document) {
    return document.SaveDocument();
}

void AppDocumentFrame::UpdateTitle() {
    if (!m_document)
        return;
    m_document->SetDocumentName();
    if (m_child)
        m_child->setWindowTitle(m_document->GetTitle());
}

gxCadViewWidget* AppDocumentFrame::ViewWidget() const {
    return m_view.data();
}

void AppDocumentFrame::ShowAndActivateView() {
    if (!m_child)
        return;
    AppShowMaximisedTab(*m_child);
    m_child->mdiArea()->setActiveSubWindow(m_child);
    m_child->raise();
    if (m_view)
        m_view->setFocus();
}

CommandTarget* AppDocumentFrame::ViewCommandTarget() {
    return m_view ? m_viewCommands.get() : nullptr;
}

void AppDocumentFrame::PostCommand(int commandId) {
    if (MainFrame* frame = m_app.GetMainFrame())
        frame->PostCommand(commandId);
}

bool AppDocumentFrame::PostToolCommand(const gxToolCommand& command) {
    if (!m_document)
        return false;
    switch (command.kind) {
    case gxToolRequest::Command:
        if (command.commandId == kGxCmdMirror) {
            // Ctrl mirrors a copy, Shift flips about the job's centre line.
            TolvaneMirrorOptions options;
            options.copy = (command.keyFlags & MK_CONTROL) != 0;
            options.aboutJobCentre = (command.keyFlags & MK_SHIFT) != 0;
            return m_document->MirrorSelection(command.mirror, options);
        }
        PostCommand(command.commandId);
        return true;
    case gxToolRequest::SelectionMenu: {
        const QPoint screen = m_view ? m_view->viewport()->mapToGlobal(command.pixel) : command.pixel;
        AppRunSelectionMenu({m_app.Router(), m_app.Strings(), m_app.GetMainFrame()}, *m_document, screen,
                            m_view ? &m_view->View() : nullptr, command.pixel);
        return true;
    }
    case gxToolRequest::GuideProperties:
        return m_document->ShowGuideProperties(command.id, m_view ? &m_view->View() : nullptr);
    case gxToolRequest::EditToolpath:
        return m_app.EditToolpathById(command.id);
    }
    return false;
}

bool AppDocumentFrame::HasClipboardScript() const {
    return m_app.HasClipboardScript();
}

bool AppDocumentFrame::RunClipboardScript() {
    return m_app.RunClipboardScript();
}

TolvaneDocClipboard* AppDocumentFrame::Clipboard() {
    if (!m_clipboard)
        m_clipboard = std::make_unique<AppSystemClipboard>();
    return m_clipboard.get();
}

void AppDocumentFrame::ShowJobSetup(TolvaneCadDoc& document) {
    // Without the job-setup form (a program built without the drawing forms) the job keeps the
    // stored new-job block, and the drawing commands show at once instead of after the form.
    if (!m_app.ShowNewDocumentJobSetup(document))
        m_app.SetStartupTasksMode(false);
}

void AppDocumentFrame::ShowDrawingTab() {
    m_app.SetStartupTasksMode(false);
}

void AppDocumentFrame::CloseToolpathForm() {
    m_app.CloseToolpathForm();
}

void AppDocumentFrame::ResetDrawingToolbox() {
    MainFrame* frame = m_app.GetMainFrame();
    if (!frame || !frame->DrawingToolbox())
        return;
    frame->DrawingToolbox()->Clear();
    frame->ShowDrawingCommands();
}

void AppDocumentFrame::CloseForms() {
    MainFrame* frame = m_app.GetMainFrame();
    if (!frame)
        return;
    frame->CloseDrawingForm(false);
    if (TolvaneAppToolbox* toolbox = frame->ToolpathToolbox())
        toolbox->RemoveActiveForm();
}

void AppDocumentFrame::CloseDocument(TolvaneCadDoc&) {
    m_app.SaveWindowLayout(); // the job's window layout is kept for the next job
    // Asked from inside the document's own command: it goes once that has returned.
    m_app.DropDocumentLater();
}

void AppDocumentFrame::UpdateSelectionStatus() {
    if (MainFrame* frame = m_app.GetMainFrame())
        frame->UpdateSelectionStatus();
}

bool AppDocumentFrame::IsJobSetupOpen() const {
    return m_app.IsJobSetupOpen();
}

void AppDocumentFrame::OnDocumentDestroyed() {
    m_app.OnCadDocDestroyed();
}

const mcMachineProperties* AppDocumentFrame::GetMachineProperties() const {
    return m_app.GetMachineProperties();
}

std::optional<bool>* AppDocumentFrame::SessionDrawingUnitsInMM() {
    return &m_app.UndeclaredDrawingUnitsInMM();
}

void AppDocumentFrame::OnDocumentSaved(const QString& path) {
    m_app.AddToRecentFiles(path);
}
