#include "app/AppDocumentFrame.h"

#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/gui/gxCadViewWidget.h"
#include "machining/mcToolpathManager.h"

#include <QMdiArea>
#include <QMdiSubWindow>

AppDocumentFrame::AppDocumentFrame(TolvaneApp& app) : m_app(app) {}

AppDocumentFrame::~AppDocumentFrame() {
    // The view goes first: it must not paint a document that is being destroyed.
    if (m_view && m_document) {
        m_document->RemoveView(&m_view->View());
        m_view->View().SetDocument(nullptr);
    }
    delete m_child.data();
    m_document.reset();
}

bool AppDocumentFrame::CreateNew(MainFrame* frame) {
    m_document = std::make_unique<TolvaneCadDoc>(this);
    if (frame) {
        auto* view = new gxCadViewWidget;
        view->View().SetDocument(m_document.get());
        m_document->AddView(&view->View());
        m_view = view;
        m_child = frame->MdiArea()->addSubWindow(view);
        m_child->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    if (!m_document->OnNewDocument())
        return false;
    if (m_child) {
        m_child->setWindowTitle(m_document->GetTitle());
        m_child->showMaximized();
    }
    return true;
}

gxCadViewWidget* AppDocumentFrame::ViewWidget() const {
    return m_view.data();
}

void AppDocumentFrame::PostCommand(int commandId) {
    if (MainFrame* frame = m_app.GetMainFrame())
        frame->PostCommand(commandId);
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

void AppDocumentFrame::CloseForms() {
    MainFrame* frame = m_app.GetMainFrame();
    if (!frame)
        return;
    frame->CloseDrawingForm(false);
    if (TolvaneAppToolbox* toolbox = frame->ToolpathToolbox())
        toolbox->RemoveActiveForm();
}

void AppDocumentFrame::CloseDocument(TolvaneCadDoc&) {
    // Asked from inside the document's own command: it goes once that has returned.
    m_app.DropDocumentLater();
}

void AppDocumentFrame::UpdateSelectionStatus() {
    if (MainFrame* frame = m_app.GetMainFrame())
        frame->UpdateSelectionStatus();
}

void AppDocumentFrame::OnDocumentDestroyed() {
    // The job's toolpaths belong to the application but end with the document.
    GetAppToolpathManager().DeleteAllToolpaths();
    m_app.CloseToolpathForm();
}
