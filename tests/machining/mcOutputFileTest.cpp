// The machine file's writer: a full disk or a folder that refuses the file is reported with the
// system's reason, and the target is left as it was.
#include "machining/mcOutputFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace mcOutputFileTest {

TEST(mcOutputFile, FailedWritesReportTheSystemsReason) {
    mcOutputFile full;
    ASSERT_TRUE(full.Open(QStringLiteral("/dev/full")));
    full.Write(std::string(3 * mcOutputFile::kBlockSize, 'G'));
    EXPECT_FALSE(full.Commit());
    EXPECT_EQ(full.GetErrorText(), QStringLiteral("No space left on device"));
    struct stat device {};
    ASSERT_EQ(::stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));

    QTemporaryDir folder;
    mcOutputFile missing;
    EXPECT_FALSE(missing.Open(folder.filePath(QStringLiteral("no/such/folder/part.nc"))));
    EXPECT_EQ(missing.GetErrorText(), QStringLiteral("No such file or directory"));
}

TEST(mcOutputFile, CommitReplacesTheTargetAndDiscardKeepsIt) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("part.nc"));
    mcOutputFile file;
    ASSERT_TRUE(file.Open(path));
    file.Write("G0 X0\n");
    ASSERT_TRUE(file.Commit());
    mcOutputFile discarded;
    ASSERT_TRUE(discarded.Open(path));
    discarded.Write("G0 X9\n");
    discarded.Discard();
    QFile read(path);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("G0 X0\n"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("part.nc")});
}

} // namespace mcOutputFileTest
