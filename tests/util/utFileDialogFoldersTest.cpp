/*
 * Checks in which folder a file dialog opens: a folder named by the caller first, then the folder
 * of the last file chosen for that kind, then the documents folder. The fixture clears the
 * settings and uses a temporary home, and StartOf plays one dialog through the recording hooks.
 */
#include "util/utFileDialogFolders.h"
#include "support/utRecordingHooks.h"
#include "support/utTestFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace utFileDialogFoldersTest {

namespace {
class FileDialogFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // Remembered folders live in the settings, so without this one test's choices would move
        // the start of the next one's dialogs.
        utClearSettings();
        QDir(utUseTemporaryHome()).mkpath(QStringLiteral("Documents"));
        jobs = folders.path() + QStringLiteral("/jobs");
        drawings = folders.path() + QStringLiteral("/drawings");
        QDir().mkpath(jobs);
        QDir().mkpath(drawings);
    }
    // The folder the next dialog of `kind` starts in, after it answers `answer`.
    QString StartOf(const char* kind, const QString& answer = QString(), const QString& folder = QString()) {
        // An empty answer stands for a cancelled dialog. The folder returned is where this dialog
        // began, so the effect of `answer` shows only in the next call for the same kind.
        hooks.fileAnswers = {answer};
        utFileDialogOptions options;
        options.folder = folder;
        EXPECT_EQ(utChooseFile(nullptr, kind, options), answer);
        return hooks.fileDialogs.back().folder;
    }

    utRecordingHooks hooks;
    QTemporaryDir folders;
    QString jobs, drawings;
};
} // namespace

TEST_F(FileDialogFolders, TheDocumentsFolderIsTheHomesDocumentsOrTheHomeItself) {
    EXPECT_EQ(utDocumentsFolder(), utUseTemporaryHome() + QStringLiteral("/Documents"));
    QDir(utUseTemporaryHome() + QStringLiteral("/Documents")).removeRecursively();
    EXPECT_EQ(utDocumentsFolder(), QDir::homePath());
}

TEST_F(FileDialogFolders, EachKindStartsWhereItsLastFileWasChosen) {
    const QString documents = utDocumentsFolder();
    EXPECT_EQ(StartOf(utFileKind::kJob, jobs + QStringLiteral("/sign.gvx")), documents)
        << "nothing chosen yet";
    // Still the documents folder, although a job was just chosen elsewhere: the kinds do not share
    // their memory.
    EXPECT_EQ(StartOf(utFileKind::kImportVectors, drawings + QStringLiteral("/logo.dxf")), documents);
    const struct {
        const char* kind;
        QString start;
    } cases[] = {
        {utFileKind::kJob, jobs},
        {utFileKind::kImportVectors, drawings},
        {utFileKind::kImportBitmap, documents},
        {utFileKind::kToolpaths, documents},
    };
    // These dialogs are all cancelled, so the loop reads the remembered folders without changing
    // them.
    for (const auto& c : cases)
        EXPECT_EQ(StartOf(c.kind), c.start) << c.kind;
    EXPECT_EQ(StartOf(utFileKind::kJob), jobs) << "a cancelled dialog keeps the kind's folder";
}

TEST_F(FileDialogFolders, ANamedFolderWinsAndAFolderGoneIsForgotten) {
    StartOf(utFileKind::kJob, jobs + QStringLiteral("/sign.gvx"));
    // The named folder applies to this one dialog. It is cancelled, so `jobs` is still the
    // remembered folder when it is removed below.
    EXPECT_EQ(StartOf(utFileKind::kJob, QString(), drawings), drawings);
    QDir(jobs).removeRecursively();
    EXPECT_EQ(utLastFileFolder(utFileKind::kJob), QString());
    EXPECT_EQ(StartOf(utFileKind::kJob), utDocumentsFolder());
}

} // namespace utFileDialogFoldersTest
