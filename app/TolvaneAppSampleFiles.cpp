// The sample jobs shipped in the program folder, opened by the commands 33400 on.
#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "util/utAppServices.h"
#include "util/utFFL_FileList.h"

#include <QDir>

namespace {
constexpr int kMostSampleFiles = 30;
constexpr int kSampleGroupToolbarId = 128;
} // namespace

// Runs before the main frame is created, since FillSampleFilesGroup reads this list;
// kMostSampleFiles caps it at 30 entries.
void TolvaneApp::BuildSampleFileList() {
    m_sampleFiles = std::make_unique<utFFL_FileList>();
    const QString folder = QDir(GetProgramFolder()).filePath(QStringLiteral("Sample Files/Trial Files"));
    m_sampleFiles->BuildFileList(folder, {QStringLiteral("*.gvx")}, false, kFirstSampleFileCommand,
                                 kMostSampleFiles);
}

void TolvaneApp::OnSampleFile(int id) {
    if (IsAppWorking() || !m_sampleFiles)
        return;
    // An id without an entry gives an empty path, and nothing is opened.
    const QString path = m_sampleFiles->FindPathById(id);
    if (!path.isEmpty())
        OpenDocumentFile(path);
}

// Returns false only when the toolbox refuses the group; having no samples counts as success and
// adds no group.
bool MainFrame::FillSampleFilesGroup() {
    const utFFL_FileList* samples = m_app.SampleFiles();
    if (!samples || samples->GetCount() == 0)
        return true;
    TolvaneAppToolbox* toolbox = StartupToolbox();
    const std::vector<int> none;
    if (!toolbox->AddCommandGroup(kSampleGroupToolbarId, kSampleFilesGroupId, &none))
        return false;
    // Emptied first, so that filling the group again does not list a sample twice.
    toolbox->RemoveGroupItems(kSampleFilesGroupId);
    for (int i = 0; i < samples->GetCount(); ++i) {
        const utFFL_FileData* sample = samples->GetEntry(i);
        // The link carries the entry's own id, the key by which OnSampleFile finds the path again.
        toolbox->AddLinkItem(kSampleFilesGroupId, sample->id, sample->name, sample->path);
    }
    return true;
}
