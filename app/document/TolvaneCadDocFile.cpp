// The document's side of the project file: which objects make up the job, and what saving and
// opening do to the document around the file itself.
#include "app/document/ProjectFile.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneCadDocHost.h"
#include "app/document/TolvaneComponentPreviews.h"
#include "app/document/TolvaneDocModelHost.h"
#include "app/document/TolvaneDocStrings.h"
#include "app/document/job/AppJob.h"
#include "cad/gxAppMonitor.h"

#include "cad/gxGuideLineManager.h"
#include "cad/gxSnapGrid.h"
#include "calc/calcDefaultPosData.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpathManager.h"
#include "model/TolvaneModelManager.h"
#include "util/uiFileLoadSaveProgress.h"
#include "util/utBackgroundWork.h"
#include "util/utFileDialogFolders.h"
#include "util/utMessageBox.h"
#include "util/utUiHooks.h"
#include "util/zdProgress.h"

#include <QFileInfo>

namespace {
constexpr const char* kProjectFilter = "Gravix Files (*.gvx)";
constexpr const char* kProjectSuffix = "gvx";
} // namespace

ProjectJob TolvaneCadDoc::ProjectJobView() {
    ProjectJob job;
    job.block = &GetAppMaterialBlock();
    job.documentParameters = this;
    job.layers = &m_layers;
    job.toolpaths = &GetAppToolpathManager();
    job.positionData = &calcEnsureDefaultPosData(utJobContext::InUnits(IsJobInMM()));
    job.shading = &GetAppShadingSettings();
    job.guideLines = m_guides.get();
    job.snapGrid = m_snapGrid.get();
    if (!m_saveSizes)
        m_saveSizes = std::make_unique<ProjectSaveSizes>();
    job.saveSizes = m_saveSizes.get();
    job.guideLinesClass = &gxGuideLineManager::classInfo;
    job.snapGridClass = &gxSnapGrid::classInfo;
    job.adoptGuideLines = [this](std::unique_ptr<SerialObject> guides) {
        m_guides.reset(static_cast<gxGuideLineManager*>(guides.release()));
    };
    job.adoptSnapGrid = [this](std::unique_ptr<SerialObject> grid) {
        m_snapGrid.reset(static_cast<gxSnapGrid*>(grid.release()));
    };
    job.models = m_models.get();
    job.adoptModels = [this](std::unique_ptr<TolvaneModelManager> models) {
        AdoptModelManager(std::move(models));
    };
    // The drawing is about to be replaced: nothing may point into it any more.
    job.beforeCommit = [this] {
        ClearSelection();
        ActivateSelectTool(false, false);
    };
    return job;
}

void TolvaneCadDoc::AdoptModelManager(std::unique_ptr<TolvaneModelManager> models) {
    // The read drawing brings its own previews: the old tree's end must not touch them.
    m_componentPreviews->Detach();
    // The simulation grid belongs to the manager that goes.
    ResetSimulation();
    m_models = models ? std::move(models) : std::make_unique<TolvaneModelManager>();
    m_models->SetHost(m_modelHost.get());
    m_componentPreviews->Follow(*m_models);
    // A file may name wrong parents or counts; the tree mends what it can.
    m_models->VerifyReferenceCounts();
    m_models->UpdateRootBounds();
}

bool TolvaneCadDoc::WriteNativeFile(const QString& path) {
    // The component being edited lives outside the tree: the file could not hold it.
    if (m_models->HasActiveComponent()) {
        utMessageBox(TolvaneDocString(kDocModellingActiveId), 0x80);
        return false;
    }
    ProjectJob job = ProjectJobView();
    // Written off the GUI thread, which keeps answering; the working counter keeps the job from
    // changing meanwhile.  Cancel leaves the old file; a file written to its end counts even when
    // Cancel came too late to stop it.
    ProjectWriteOptions options;
    options.progress = [](int percent) { return zdProgress::ReportPercent(percent); };
    ProjectFileOutcome outcome;
    gxAppMonitor::NotifyAll(gxAppMonitor::kDocumentSaving, this, path);
    utBackgroundWork::Run(QString::fromLatin1(uiFileLoadSaveProgress::kTitle),
                          [&] { outcome = ProjectFile::Write(path, job, options); });
    if (!outcome.ok)
        return false;
    gxAppMonitor::NotifyAll(gxAppMonitor::kDocumentSaved, this, path);
    SetPathName(QFileInfo(path).absoluteFilePath());
    SetDocumentName();
    SetModifiedFlag(false);
    m_host->OnDocumentSaved(m_pathName);
    return true;
}

bool TolvaneCadDoc::ReadNativeFile(const QString& path) {
    ProjectJob job = ProjectJobView();
    m_lastFileOutcome = std::make_unique<ProjectFileOutcome>(ProjectFile::Read(path, job));
    if (!m_lastFileOutcome->ok)
        return false;
    m_undo.ClearAll();
    SetPathName(QFileInfo(path).absoluteFilePath());
    SetDocumentName();
    // A job with toolpaths opens with its material simulation.
    if (GetAppToolpathManager().GetCount() > 0 && HasMaterialBlock())
        SimulateToolpath();
    if (!m_models->IsEmpty() || m_models->GetWorkingModelDrawableIfAny() || m_models->GetCompositeModel())
        m_models->UpdateCompositeModel(false, false);
    m_host->PostCommand(kDocCmdShow3dView);
    m_host->PostCommand(kDocCmdSetDocumentName);
    m_host->PostCommand(kDocCmdShow2dView);
    SetModifiedFlag(false);
    // A file without a material size opens without a block: the user sets the job up.
    if (!m_lastFileOutcome->hasMaterialBlock)
        m_host->ShowJobSetupForOpenedDrawing(*this);
    RedrawDrawingView(true);
    return true;
}

bool TolvaneCadDoc::CheckProjectFile(const QString& path) {
    // A job of no parts: every stream is read into fresh objects and nothing is handed over.
    ProjectJob nowhere;
    nowhere.guideLinesClass = &gxGuideLineManager::classInfo;
    nowhere.snapGridClass = &gxSnapGrid::classInfo;
    return ProjectFile::Read(path, nowhere).ok;
}

bool TolvaneCadDoc::SaveDocument() {
    // Only a project file of our own is written over; a job opened from a drawing asks where.
    if (!m_pathName.isEmpty() && m_pathName.right(4).toLower().contains(QStringLiteral(".gvx")))
        return WriteNativeFile(m_pathName);
    return SaveDocumentAs();
}

bool TolvaneCadDoc::SaveDocumentAs() {
    utFileDialogOptions options;
    options.mode = utFileDialogOptions::Mode::Save;
    options.filter = QString::fromLatin1(kProjectFilter);
    options.defaultSuffix = QString::fromLatin1(kProjectSuffix);
    if (!m_pathName.isEmpty()) {
        const QFileInfo info(m_pathName);
        options.folder = info.absolutePath();
        options.fileName =
            info.completeBaseName() + QStringLiteral(".") + QString::fromLatin1(kProjectSuffix);
    } else {
        options.fileName = m_title;
    }
    const QString chosen = utChooseFile(nullptr, utFileKind::kJob, options);
    if (chosen.isEmpty())
        return false;
    return WriteNativeFile(chosen);
}

void TolvaneCadDoc::OnFileSave(int) {
    SaveDocument();
}

void TolvaneCadDoc::OnFileSaveAs(int) {
    SaveDocumentAs();
}
