/*
 * Checks where the folder dialog starts and which answers BrowseForFolder accepts.
 * utRecordingHooks replaces the dialog, keeps its caption and supplies the answers; a refused
 * answer gives the same empty string as a cancelled dialog.
 */
#include "util/utFolderBrowser.h"
#include "support/utRecordingHooks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace utFolderBrowserTest {

TEST(BrowseForFolder, OpensAtThePathTheSpecialFolderOrTheCurrentOne) {
    utRecordingHooks hooks;
    utFolderBrowseOptions options;
    options.caption = QStringLiteral("Choose the output folder");
    options.startPath = QStringLiteral("/tmp/start here");
    EXPECT_EQ(utFolderBrowseStart(options), QStringLiteral("/tmp/start here"));
    // The start path goes before the special folder, so it has to be cleared before the location
    // can take effect.
    options.startPath.clear();
    options.startLocation = QStandardPaths::HomeLocation;
    EXPECT_EQ(utFolderBrowseStart(options), QDir::homePath());
    options.startLocation.reset();
    EXPECT_EQ(utFolderBrowseStart(options), QDir::currentPath());

    // No answer was prepared, which the hooks treat as a cancel. The single caption recorded below
    // shows that the utFolderBrowseStart calls opened no dialog.
    EXPECT_TRUE(BrowseForFolder(nullptr, options).isEmpty()) << "cancelled";
    EXPECT_EQ(hooks.folderDialogs, std::vector<QString>{QStringLiteral("Choose the output folder")});
}

TEST(BrowseForFolder, AcceptsOnlyAnExistingFolderThatIsNotALink) {
    utRecordingHooks hooks;
    QTemporaryDir root;
    // Three names of 120 characters and two slashes make 362, past 260 even without the root,
    // while each name stays within the usual limit of 255.
    const QString part = QString(120, QLatin1Char('x'));
    const QString folder = root.filePath(part + QLatin1Char('/') + part + QLatin1Char('/') + part);
    ASSERT_GT(folder.size(), 260);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString link = root.filePath(QStringLiteral("link"));
    // The link leads to the folder accepted above, so being a link is the only reason to refuse
    // it.
    ASSERT_TRUE(QFile::link(folder, link));
    QFile file(root.filePath(QStringLiteral("file.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));

    // The answers are used up in this order, one per call.
    hooks.folderAnswers = {folder, link, file.fileName(), root.filePath(QStringLiteral("missing"))};
    EXPECT_EQ(BrowseForFolder(nullptr, {}), folder) << "no cut at 260 characters";
    EXPECT_TRUE(BrowseForFolder(nullptr, {}).isEmpty()) << "a link";
    EXPECT_TRUE(BrowseForFolder(nullptr, {}).isEmpty()) << "a file";
    EXPECT_TRUE(BrowseForFolder(nullptr, {}).isEmpty()) << "missing";
}

} // namespace utFolderBrowserTest
