// The sample jobs shipped in the program folder, opened by the commands 33400 on.
#include "app/TolvaneApp.h"
#include "util/utAppServices.h"
#include "util/utFFL_FileList.h"

#include <QDir>

namespace {
constexpr int kMostSampleFiles = 30;
} // namespace

void TolvaneApp::BuildSampleFileList() {
    m_sampleFiles = std::make_unique<utFFL_FileList>();
    const QString folder = QDir(GetProgramFolder()).filePath(QStringLiteral("Sample Files/Trial Files"));
    m_sampleFiles->BuildFileList(folder, {QStringLiteral("*.gvx")}, false, kFirstSampleFileCommand,
                                 kMostSampleFiles);
}

void TolvaneApp::OnSampleFile(int id) {
    if (IsAppWorking() || !m_sampleFiles)
        return;
    const QString path = m_sampleFiles->FindPathById(id);
    if (!path.isEmpty())
        OpenDocumentFile(path);
}
