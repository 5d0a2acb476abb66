// The application's share of the open job: opening, importing, closing and dropping it, the
// recent-file list and printing.
#include "app/App3dViewFrame.h"
#include "app/AppDocumentFrame.h"
#include "app/AppPrinting.h"
#include "app/AppScriptRunner.h"
#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/StartupSteps.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/NewDocumentRequest.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "cad/gxAppMonitor.h"
#include "cad/gxCadLayerMonitor.h"
#include "cad/gxCadTool.h"
#include "cad/zeEntityGroup.h"
#include "geometry/zdContourGroup.h"
#include "import/PScriptImporter.h"
#include "import/gui/odaAuditDialog.h"
#include "import/ioDrawingFiles.h"
#include "import/ioSiblingFiles.h"
#include "import/odaDwgImporter.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpathManager.h"
#include "util/AppDefaults.h"
#include "util/gui/utVirtualKey.h"
#include "util/utAppServices.h"
#include "util/utFileDialogFolders.h"
#include "util/utMessageBox.h"
#include "util/utProfile.h"
#include "util/utUiHooks.h"
#include "view3d/gui/z3dGraphicsViewWidget.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace {
// The list is stored under this section as File1, File2 and so on, with File1 the most recent.
constexpr const char* kRecentFileSection = "Recent File List";
// SaveWindowLayout stores the frames under these three names and RestoreViewFrameLayout looks them
// up by the same ones; a layout saved under another name would not be found.
constexpr const char* kMainWindowLayoutName = "MainWindow";
constexpr const char* k2dViewLayoutName = "2dView";
constexpr const char* k3dViewLayoutName = "3dView";

// A view frame's state: its rectangle in the MDI area's client coordinates.
zwmState ViewFrameState(const char* name, const QMdiSubWindow& frame) {
    zwmState state(QString::fromLatin1(name));
    state.visible = frame.isVisible();
    state.maximised = frame.isMaximized();
    state.rectangle = z3dScreenRectOf(frame.geometry());
    return state;
}

void PlaceViewFrame(QMdiSubWindow* frame, const zwmState& state) {
    if (!frame)
        return;
    // A maximised or minimised frame goes back to normal first, so that the rectangle applies to
    // the normal window. Of the stored state only the rectangle is used here, not its visible or
    // maximised flags.
    if (frame->isMaximized() || frame->isMinimized())
        frame->showNormal();
    frame->setGeometry(z3dQRectOf(state.rectangle));
}

// The rows of a recover read, in the audit report dialog over the main window.
void ShowImportAuditRows(const odaAuditReportList& rows) {
    odaAuditDialog::ShowIfAny(rows, nullptr);
}
} // namespace

void TolvaneApp::SaveWindowLayout() {
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    // Without an open job nothing is saved, and the layout stored earlier stays as it is.
    if (!document)
        return;
    if (m_mainFrame && document->IsPaneLayoutSavable())
        m_mainFrame->SavePaneLayout();
    document->SaveDialogLayout(m_windowLayout);
    SaveLayerDialogLayout();
    // Each registered part may leave out its save or restore function. All of them write into the
    // shared m_windowLayout, which reaches the profile only with the Save at the end, so a new
    // part has to be added before that call.
    for (const TolvaneFormHost::WindowLayoutPart& part : m_windowLayoutParts)
        if (part.save)
            part.save(m_windowLayout);
    // With the preference off, the entries for the main window and the two views are not updated;
    // whatever m_windowLayout already holds for them is written again.
    if (m_mainFrame && AppDefaults::GetWindowPreserveViewLayout()) {
        zwmState mainWindow(QString::fromLatin1(kMainWindowLayoutName));
        mainWindow.visible = m_mainFrame->isVisible();
        mainWindow.maximised = m_mainFrame->isMaximized();
        // The outer frame is stored, because RestoreViewFrameLayout compares its size with
        // frameGeometry() too; storing the inner geometry would make the sizes differ.
        mainWindow.rectangle = z3dScreenRectOf(m_mainFrame->frameGeometry());
        m_windowLayout.Update(mainWindow);
        if (QMdiSubWindow* frame = m_documentFrame ? m_documentFrame->Child() : nullptr)
            m_windowLayout.Update(ViewFrameState(k2dViewLayoutName, *frame));
        if (QMdiSubWindow* frame = m_3dView ? m_3dView->Child() : nullptr)
            m_windowLayout.Update(ViewFrameState(k3dViewLayoutName, *frame));
    }
    m_windowLayout.Save(QString::fromLatin1(kWindowLayoutSection));
}

void TolvaneApp::RestoreWindowLayout() {
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    if (!document || !m_mainFrame)
        return;
    // When no layout can be loaded, the active drawing form is removed and the drawing pane is
    // shown instead.
    if (m_windowLayout.Load(QString::fromLatin1(kWindowLayoutSection))) {
        m_mainFrame->RestorePaneLayout();
        document->RestoreDialogLayout(m_windowLayout);
        RestoreLayerDialogLayout();
        for (const TolvaneFormHost::WindowLayoutPart& part : m_windowLayoutParts)
            if (part.restore)
                part.restore(m_windowLayout);
        // The view frames come last, after the panes and dialogs around them have been put back.
        RestoreViewFrameLayout();
        return;
    }
    if (TolvaneAppToolbox* drawing = m_mainFrame->DrawingToolbox())
        drawing->RemoveActiveForm();
    m_mainFrame->ShowDrawingPane(true, false);
}

void TolvaneApp::RestoreViewFrameLayout() {
    if (!AppDefaults::GetWindowPreserveViewLayout())
        return;
    // Only into a main window of the size they were saved in, and never from a maximised view.
    const zwmState* mainWindow = m_windowLayout.Find(QString::fromLatin1(kMainWindowLayoutName));
    const zwmState* view2d = m_windowLayout.Find(QString::fromLatin1(k2dViewLayoutName));
    const zwmState* view3d = m_windowLayout.Find(QString::fromLatin1(k3dViewLayoutName));
    // All three entries must be there. Only the size of the main window counts, not its position:
    // saved at 1600 x 900 and now 1280 x 800, the views stay where they are, but a window of the
    // same size that was merely moved gets them back.
    if (!mainWindow || !view2d || !view3d || view2d->maximised || view3d->maximised ||
        z3dQRectOf(mainWindow->rectangle).size() != m_mainFrame->frameGeometry().size())
        return;
    // Cascading moves the frames itself, so it has to come before they are placed; afterwards it
    // would undo the restored rectangles.
    m_mainFrame->MdiArea()->cascadeSubWindows();
    PlaceViewFrame(m_documentFrame ? m_documentFrame->Child() : nullptr, *view2d);
    PlaceViewFrame(m_3dView ? m_3dView->Child() : nullptr, *view3d);
}

TolvaneCadDoc* TolvaneApp::OpenDocumentFile(const QString& path) {
    return OpenProjectFile(path) ? GetTolvaneCadDoc() : nullptr;
}

AppPrinting& TolvaneApp::Printing() {
    // Made on first use and then kept, so later print commands work with the same object.
    if (!m_printing)
        m_printing = std::make_unique<AppPrinting>();
    return *m_printing;
}

void TolvaneApp::OnFilePrintSetup(int) {
    Printing().PageSetup(GetMainWindow());
}

void TolvaneApp::SetCadDoc(QObject* document) {
    // GetTolvaneCadDoc finds the job through m_documentFrame, not through this pointer. The frame
    // must therefore be in place before this is called with a new document, or the layer monitors
    // are not attached. When a job is dropped the argument is null, and nothing is attached even
    // if the frame is still there.
    m_cadDoc = document;
    // The layer panel and dialogs made without layers follow the open job's.
    if (TolvaneCadDoc* job = GetTolvaneCadDoc(); job && document)
        gxCadLayerMonitor::AttachAllToManager(job->GetLayerManager());
}

bool TolvaneApp::SaveAllModified() {
    // Goes further than saving: a job that is saved, or whose changes are given up, is also
    // dropped. True means that no job is left open.
    return CloseCadDoc(true) && !HasCadDoc();
}

TolvaneCadDoc* TolvaneApp::GetTolvaneCadDoc() const {
    return m_documentFrame ? m_documentFrame->Document() : nullptr;
}

bool TolvaneApp::CloseCadDoc(bool closeDocument) {
    // The drawing form is closed before anything else, even if it then turns out that no job is
    // open.
    if (m_mainFrame)
        m_mainFrame->CloseDrawingForm(false);
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    if (!document)
        return true;
    // The job's window layout is kept for the next job.
    SaveWindowLayout();
    // False means that the user kept the job open, and callers must stop there. The drawing
    // commands are shown again because the form was closed above. The window layout has been saved
    // by then, whatever the answer.
    if (!document->AskToSaveChanges()) {
        if (m_mainFrame)
            m_mainFrame->ShowDrawingCommands();
        return false;
    }
    // With closeDocument false the job has been through the save question but stays open.
    if (closeDocument)
        DropDocument();
    return true;
}

void TolvaneApp::DropDocumentLater() {
    if (!m_documentFrame)
        return;
    // Out of reach at once, so that a File > New before the deletion is not dropped instead.
    m_closingFrames.push_back(std::move(m_documentFrame));
    Close3dView();
    SetCadDoc(nullptr);
    if (m_mainFrame)
        m_mainFrame->ShowStartupLayout(true);
    // A zero timer fires once control is back in the event loop, so the frames are destroyed after
    // the running command has returned. Passing this as context stops the timer from firing if the
    // application object goes first.
    QTimer::singleShot(0, this, [this] { m_closingFrames.clear(); });
}

void TolvaneApp::DropDocument() {
    if (!m_documentFrame)
        return;
    // The document pointer is cleared and the 3D view closed while the document still exists; only
    // then does the reset destroy the frame.
    SetCadDoc(nullptr);
    Close3dView();
    m_documentFrame.reset();
    if (m_mainFrame)
        m_mainFrame->ShowStartupLayout(true);
}

void TolvaneApp::OnSetDocumentName(int) {
    if (m_documentFrame)
        m_documentFrame->UpdateTitle();
}

void TolvaneApp::OnFileNew(int) {
    if (!IsAppWorking())
        CreateNewDocument();
}

bool TolvaneApp::CreateNewDocument() {
    // If the user keeps the old job, nothing has been created and its toolpaths are untouched.
    if (!CloseCadDoc(true))
        return false;
    // A job closed moments ago may not be gone yet: its toolpaths are not the new job's.
    GetAppToolpathManager().DeleteAllToolpaths();
    // The frame stays in a local until CreateNew succeeds. If it fails, the half-made frame is
    // deleted on return and no job is open, since the old one has already been closed.
    auto frame = std::make_unique<AppDocumentFrame>(*this);
    if (!frame->CreateNew(m_mainFrame.get()))
        return false;
    m_documentFrame = std::move(frame);
    // The frame is in its member first, then the document is set, then the monitors are told, so
    // that a monitor asking for the current job gets the new one.
    SetCadDoc(m_documentFrame->Document());
    gxAppMonitor::NotifyAll(gxAppMonitor::kDocumentCreated, m_documentFrame->Document());
    return true;
}

QString TolvaneApp::RunScriptFile(const QString& path) {
    return AppScriptRunner(*this, ScriptTimings().scriptCancelAfterMs).RunScriptFile(path);
}

bool TolvaneApp::HasClipboardScript() const {
    return GetMainWindow() && AppScriptRunner::HasClipboardScript();
}

bool TolvaneApp::RunClipboardScript() {
    return HasClipboardScript() &&
           AppScriptRunner(*this, ScriptTimings().scriptCancelAfterMs).RunClipboardScript();
}

void TolvaneApp::CollectDocuments(std::vector<QObject*>& documents) const {
    // The open job goes to the front, ahead of documents already in the list.
    if (TolvaneCadDoc* document = GetTolvaneCadDoc())
        documents.insert(documents.begin(), document);
}

int TolvaneApp::GetDocumentCount() const {
    // Counts what CollectDocuments gathers, so the number and the list cannot disagree.
    std::vector<QObject*> documents;
    CollectDocuments(documents);
    return int(documents.size());
}

bool TolvaneApp::IsDocumentEditable() const {
    return GetTolvaneCadDoc() && !IsJobSetupOpen();
}

void TolvaneApp::SetCadDocModified() {
    if (TolvaneCadDoc* document = GetTolvaneCadDoc())
        document->SetModifiedFlag(true);
}

// An empty optional means that no application or job exists; a job whose path is an empty string
// still gives a value.
std::optional<QString> GetCadDocPathName() {
    const TolvaneApp* app = TolvaneApp::Instance();
    const TolvaneCadDoc* document = app ? app->GetTolvaneCadDoc() : nullptr;
    if (!document)
        return std::nullopt;
    return document->GetPathName();
}

void TolvaneApp::OnCadDocDestroyed() {
    // A closed job goes only once its command has returned: a job opened before then keeps its
    // toolpaths and panes.
    if (m_documentFrame)
        return;
    // The job's toolpaths belong to the application but end with the document.
    GetAppToolpathManager().DeleteAllToolpaths();
    CloseToolpathForm();
    if (!m_mainFrame)
        return;
    if (TolvaneAppToolbox* drawing = m_mainFrame->FindToolbox(kDrawingPaneId))
        drawing->Clear();
    m_mainFrame->ShowStartupLayout(true);
}

void TolvaneApp::ResetSelectTool() {
    if (TolvaneCadDoc* document = GetTolvaneCadDoc())
        document->ActivateSelectTool(false, false);
}

void TolvaneApp::OnFileOpen(int) {
    if (IsAppWorking())
        return;
    utFileDialogOptions options;
    options.mode = utFileDialogOptions::Mode::Open;
    options.filter = QStringLiteral(
        "Gravix and drawing files (*.gvx *.dxf *.dwg *.eps *.ai *.ps *.pdf);;Gravix Files (*.gvx);;"
        "DXF Files (*.dxf);;DWG Files (*.dwg);;PostScript and PDF Files (*.eps *.ai *.ps *.pdf)");
    options.defaultSuffix = QStringLiteral("gvx");
    // An empty path means that no file was chosen; all other checks on the file are left to
    // OpenProjectFile.
    const QString path = utChooseFile(nullptr, utFileKind::kJob, options);
    if (!path.isEmpty())
        OpenProjectFile(path);
}

void TolvaneApp::OnUpdateImportVectors(CommandUpdate& update) {
    update.Enable(!IsAppWorking() && m_documentFrame && m_documentFrame->Document() && !IsJobSetupOpen());
}

void TolvaneApp::OnFileImportVectors(int) {
    TolvaneCadDoc* document = m_documentFrame ? m_documentFrame->Document() : nullptr;
    if (IsAppWorking() || !document)
        return;
    utFileDialogOptions options;
    options.mode = utFileDialogOptions::Mode::Open;
    options.filter = QStringLiteral("Drawing Files (*.dxf *.dwg *.eps *.ai *.ps *.pdf);;DXF Files (*.dxf);;"
                                    "DWG Files (*.dwg);;PostScript and PDF Files (*.eps *.ai *.ps *.pdf)");
    options.defaultSuffix = QStringLiteral("dxf");
    const QString path = utChooseFile(nullptr, utFileKind::kImportVectors, options);
    if (path.isEmpty())
        return;
    const ioDrawingFileKind kind = ioDrawingFileKindOf(path);
    if (kind == ioDrawingFileKind::PostScript) {
        // Onto a layer named after the file, as one undo step; the new vectors come selected.
        zeEntityGroup made;
        // The old selection is cleared only after a successful import, so a failed one leaves it
        // alone. The group called made collects the new vectors so that just these are selected.
        if (document->ImportPostScript(path, QFileInfo(path).completeBaseName(), nullptr, &made,
                                       PostScriptOptions())) {
            document->ClearSelection();
            made.SetSelected(document, true);
        }
        return;
    }
    if (kind != ioDrawingFileKind::Dxf && kind != ioDrawingFileKind::Dwg) {
        utMessageBox(QStringLiteral("Format Not Implemented"), 0x80);
        return;
    }
    // Shift is read here, after the file dialog has closed, not when the menu command was picked.
    document->ImportVectorFile(path, utIsKeyDown(gxKey::Shift), ShowImportAuditRows);
}

PScriptConvertOptions TolvaneApp::PostScriptOptions() const {
    // Our procedure sets for files that name them, from the program folder.
    PScriptConvertOptions options;
    options.includeFolder = m_programFolder + QString::fromLatin1(kShippedPSIncludeFolder);
    options.fontFolder = PScriptFontFolder(m_programFolder);
    options.fontInstalled = PostScriptFontInstalled();
    return options;
}

void TolvaneApp::OnFileImportBitmap(int) {
    TolvaneCadDoc* document = m_documentFrame ? m_documentFrame->Document() : nullptr;
    if (IsAppWorking() || !document)
        return;
    utFileDialogOptions options;
    options.mode = utFileDialogOptions::Mode::Open;
    options.filter =
        QStringLiteral("Image Files (*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff *.pcx *.tga *.pnm);;"
                       "All Files (*)");
    const QString path = utChooseFile(nullptr, utFileKind::kImportBitmap, options);
    if (!path.isEmpty())
        document->ImportBitmap(path, true);
}

bool TolvaneApp::OpenSiblingFile(const QString& path) {
    // The sibling products' files hold toolpaths, not a job: they go into the open job, or into a
    // new one made for the material they were written for.
    if (TolvaneCadDoc* job = GetTolvaneCadDoc())
        return job->ImportSiblingFile(path);
    mcMaterialBlock block;
    // The material is read before anything is created, in the units of the current material block,
    // so an unreadable file leaves no empty job behind.
    if (!TolvaneCadDoc::ReadSiblingMaterial(path, GetAppMaterialBlock().IsInMM(), block))
        return false;
    {
        // The request is not passed to CreateNewDocument: it exists while that call runs, and the
        // braces end it before the import. The name loses just its last suffix, so "plate.v2.xyz"
        // gives "plate.v2".
        const NewDocumentRequest request(QFileInfo(path).completeBaseName(), block);
        if (!CreateNewDocument())
            return false;
    }
    TolvaneCadDoc* job = GetTolvaneCadDoc();
    return job && job->ImportSiblingFile(path);
}

bool TolvaneApp::OpenProjectFile(const QString& path) {
    if (IsAppWorking())
        return false;
    if (ioSiblingKindOf(path) != ioSiblingKind::None)
        return OpenSiblingFile(path);
    // The file is read and checked before the open job closes: one that cannot be opened leaves
    // that job as it was.
    const ioDrawingFileKind kind = ioDrawingFileKindOf(path);
    // Taken while the old job is still open, because its units decide how the new drawing is read.
    const bool jobInMM = GetAppMaterialBlock().IsInMM();
    // At most one of these two is filled. A project file fills neither, and that is how the choice
    // of the opening call below tells the three cases apart.
    std::unique_ptr<odaDwgImporter> drawing;
    std::optional<TolvanePostScriptDrawing> postScript;
    switch (kind) {
    case ioDrawingFileKind::Project:
        if (!TolvaneCadDoc::CheckProjectFile(path))
            return false;
        break;
    case ioDrawingFileKind::PostScript:
        // An assignment, not a comparison: the drawing is kept for the frame and an empty result
        // stops the opening.
        if (!(postScript = TolvaneCadDoc::ReadPostScript(path, jobInMM, PostScriptOptions())))
            return false;
        break;
    // Every kind except Project and PostScript comes here, unrecognised files included, and ends
    // if ReadDrawingToOpen returns nothing.
    default:
        if (!(drawing = TolvaneCadDoc::ReadDrawingToOpen(path, utIsKeyDown(gxKey::Shift), jobInMM,
                                                         ShowImportAuditRows)))
            return false;
    }
    // This is the point of no return for the old job: if the new frame then fails to open, no job
    // is left.
    if (!CloseCadDoc(true))
        return false;
    auto frame = std::make_unique<AppDocumentFrame>(*this);
    const bool opened = drawing      ? frame->OpenDrawing(m_mainFrame.get(), path, *drawing)
                        : postScript ? frame->OpenPostScript(m_mainFrame.get(), path, *postScript)
                                     : frame->OpenExisting(m_mainFrame.get(), path);
    if (!opened)
        return false;
    m_documentFrame = std::move(frame);
    SetCadDoc(m_documentFrame->Document());
    gxAppMonitor::NotifyAll(gxAppMonitor::kDocumentOpened, m_documentFrame->Document(), path);
    // The path comes from the document rather than from the argument, so the list holds what the
    // document calls itself.
    AddToRecentFiles(m_documentFrame->Document()->GetPathName());
    // The layout saved with the last job comes back once the job shows.
    if (kind == ioDrawingFileKind::Project && m_mainFrame)
        m_mainFrame->PostCommand(kRestoreWindowLayoutCommand);
    // Notes that begin with a full stop open themselves with the job.
    const QString notes = m_documentFrame->Document()->GetString(QStringLiteral("Notes"), QString(), false);
    // Only the very first character counts: ".Use clamps" opens the notes, " .Use clamps" does
    // not. The command is posted after the layout one, not run from inside this method.
    if (notes.startsWith(QLatin1Char('.')) && m_mainFrame)
        m_mainFrame->PostCommand(kNotesCommand);
    return true;
}

void TolvaneApp::OnRecentFile(int id) {
    if (IsAppWorking())
        return;
    const QStringList files = RecentFiles();
    // The first recent-file command gives index 0, the third gives 2. The list is read afresh and
    // the range checked, since it may be shorter than the menu that sent the id.
    const int index = id - kFirstRecentFileCommandId;
    if (index >= 0 && index < files.size())
        OpenDocumentFile(files[index]);
}

QStringList TolvaneApp::RecentFiles() const {
    QStringList files;
    // The stored entries count from 1 and empty ones are skipped, so File1 and File3 with nothing
    // between them come back as positions 0 and 1.
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const QString path = utGetProfileString(QString::fromLatin1(kRecentFileSection),
                                                QStringLiteral("File%1").arg(i), QString());
        if (!path.isEmpty())
            files << path;
    }
    return files;
}

void TolvaneApp::AddToRecentFiles(const QString& path) {
    QStringList files = RecentFiles();
    // With A, B, C stored, opening B leaves A, C and then gives B, A, C. The path is removed first
    // so that it is not listed twice; the comparison is exact, so another spelling of the same
    // path counts as another file.
    files.removeAll(path);
    files.prepend(path);
    // Every slot is written: unused ones are emptied so that no old entry survives, and a path
    // beyond kRecentFileCount drops off the end.
    for (int i = 1; i <= kRecentFileCount; ++i)
        utWriteProfileString(QString::fromLatin1(kRecentFileSection), QStringLiteral("File%1").arg(i),
                             i <= files.size() ? files[i - 1] : QString());
}
