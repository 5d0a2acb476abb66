/*
 * Checks what starting the program does with the tool database in the user's folder: the one in
 * the program folder is copied when the user has none, and one that exists is left alone. Start
 * does this work, so both tests lay out their files on disk before calling it and read the user's
 * file back afterwards.
 */
#include "machining/mcEndMillTool.h"
#include "machining/mcMachineDataManager.h"
#include "machining/mcToolDatabaseFile.h"
#include "machining/mcToolGroupMarker.h"
#include "support/AppTestHarness.h"
#include "util/utAppFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace ToolDatabaseStartupTest {

// The tool stands between a start and an end marker, which is what puts it in the group; read
// back, it is entry 1 of three and its group path is "Metric (mm)".
QByteArray ShippedDatabase() {
    mcToolEntries entries;
    auto group = std::make_unique<mcToolGroupMarker>(TOOL_GROUP_START, mcToolData());
    group->SetName(QStringLiteral("Metric (mm)"));
    entries.push_back(std::move(group));
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 6;
    entries.push_back(std::make_unique<mcEndMillTool>(data));
    entries.push_back(std::make_unique<mcToolGroupMarker>(TOOL_GROUP_END, mcToolData()));
    return mcToolDatabaseFile::ToBytes(entries);
}

bool Put(const QString& path, const QByteArray& bytes) {
    // QFile does not create folders, so the open below would fail without this.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty bytes, the same as an empty file.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ToolDatabaseStartup, FirstStartCopiesTheShippedDatabase) {
    AppTestHarness harness;
    ASSERT_TRUE(Put(QDir(harness.ProgramFolder()).filePath(QStringLiteral("data/ToolDatabase/tools.tool_db")),
                    ShippedDatabase()));
    ASSERT_TRUE(harness.Start());
    const QString userPath = GetAppMachineDataManager().GetToolDatabasePath();
    EXPECT_EQ(userPath, QDir(utGetToolDatabaseFolder()).filePath(QStringLiteral("tools.tool_db")));
    mcToolEntries read;
    ASSERT_TRUE(mcToolDatabaseFile::FromBytes(Read(userPath), read).Complete());
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1]->GetData().GetGroupPath(), QStringLiteral("Metric (mm)"));
}

TEST(ToolDatabaseStartup, UsersDatabaseIsNeverReplaced) {
    AppTestHarness harness;
    ASSERT_TRUE(Put(QDir(harness.ProgramFolder()).filePath(QStringLiteral("data/ToolDatabase/tools.tool_db")),
                    ShippedDatabase()));
    const QString userPath = QDir(utGetToolDatabaseFolder()).filePath(QStringLiteral("tools.tool_db"));
    // This text is no tool database, so the test also covers a user's file that could not be
    // loaded.
    ASSERT_TRUE(Put(userPath, QByteArray("years of tuned numbers")));
    ASSERT_TRUE(harness.Start());
    EXPECT_EQ(Read(userPath), QByteArray("years of tuned numbers"));
}

} // namespace ToolDatabaseStartupTest
