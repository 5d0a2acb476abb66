// Files replaced whole: the target changes only on Commit, a failure names the system's reason,
// a device is written in place, and the temporaries of killed saves are recognised and removed.
#include "util/utAtomicFile.h"

#include "support/utWriteFailures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace utAtomicFileTest {

using utWriteFailures::AsOrdinaryUser;

namespace {
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// The file a save is to replace.
void WriteOld(const QString& target) {
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
}

// A child that starts a file in `folder`, writes `bytes` and is killed before it commits.
void KilledWriter(const QString& target, const QByteArray& bytes) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        utAtomicFile file(target);
        if (file.Open())
            file.Write(bytes.toStdString());
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}
} // namespace

TEST(utAtomicFile, TargetChangesOnlyOnCommit) {
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("part.nc"));
    WriteOld(target);
    {
        utAtomicFile file(target);
        ASSERT_TRUE(file.Open());
        EXPECT_TRUE(utIsSaveFileName(QFileInfo(file.WrittenPath()).fileName()));
        ASSERT_TRUE(file.Write("discarded"));
        EXPECT_EQ(Bytes(target), QByteArray("old"));
    } // destroyed without Commit
    EXPECT_EQ(Bytes(target), QByteArray("old"));
    EXPECT_EQ(Entries(folder.path()), QStringList{QStringLiteral("part.nc")});

    // Starting the write-back part way neither shows the bytes at the target nor loses any.
    utAtomicFile file(target);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write("G0 X1\n"));
    file.StartWriteBack();
    EXPECT_FALSE(file.HasFailed());
    EXPECT_EQ(Bytes(target), QByteArray("old"));
    ASSERT_TRUE(file.Write("G1 X2\n"));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Bytes(target), QByteArray("G0 X1\nG1 X2\n"));
    EXPECT_EQ(Entries(folder.path()), QStringList{QStringLiteral("part.nc")});
}

// Commit asks whether to go on once the bytes are on disk, before the target is touched: told to
// stop (Cancel pressed while a large file was flushed), it leaves the target as it was and no
// temporary, and names no failure.
TEST(utAtomicFile, CommitToldToStopAfterTheFlushKeepsTheTarget) {
    for (bool goOn : {true, false}) {
        SCOPED_TRACE(goOn ? "going on" : "told to stop");
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("job.gvx"));
        WriteOld(target);
        utAtomicFile file(target);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("new"));
        int asked = 0;
        EXPECT_EQ(file.Commit([&] {
            ++asked;
            return goOn;
        }),
                  goOn);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(file.WasCancelled(), !goOn);
        EXPECT_FALSE(file.HasFailed()) << file.ErrorText().toStdString();
        EXPECT_EQ(Bytes(target), goOn ? QByteArray("new") : QByteArray("old"));
        EXPECT_EQ(Entries(folder.path()), QStringList{QStringLiteral("job.gvx")});
    }
}

TEST(utAtomicFile, ALinkKeepsPointingAtTheReplacedFile) {
    QTemporaryDir folder;
    const QString real = folder.filePath(QStringLiteral("real.nc")),
                  link = folder.filePath(QStringLiteral("link.nc"));
    ASSERT_TRUE(QFile::link(real, link));
    utAtomicFile file(link);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write("G0 X1\n"));
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Bytes(real), QByteArray("G0 X1\n"));
}

TEST(utAtomicFile, FailuresNameTheSystemsReason) {
    // A full disk: /dev/full refuses every write with ENOSPC, and stays the device it was.
    {
        utAtomicFile full(QStringLiteral("/dev/full"));
        ASSERT_TRUE(full.Open());
        full.StartWriteBack(); // a device is left alone
        EXPECT_FALSE(full.HasFailed());
        EXPECT_FALSE(full.Write(std::string(1 << 16, 'x')));
        EXPECT_FALSE(full.Commit());
        EXPECT_EQ(full.ErrorText(), QStringLiteral("No space left on device"));
        struct stat device {};
        ASSERT_EQ(::stat("/dev/full", &device), 0);
        EXPECT_TRUE(S_ISCHR(device.st_mode)) << "a device is never replaced by a file";
    }
    // A folder without write permission.
    QTemporaryDir folder;
    const QString locked = folder.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
    ::chmod(QFile::encodeName(locked).constData(), 0555);
    AsOrdinaryUser([&] {
        utAtomicFile file(locked + QStringLiteral("/part.nc"));
        EXPECT_FALSE(file.Open());
        EXPECT_EQ(file.ErrorText(), QStringLiteral("Permission denied"));
    });
    // A folder that is not there, and a folder given as the target.
    utAtomicFile missing(folder.filePath(QStringLiteral("none/part.nc")));
    EXPECT_FALSE(missing.Open());
    EXPECT_EQ(missing.ErrorText(), QStringLiteral("No such file or directory"));
    utAtomicFile directory(locked);
    EXPECT_FALSE(directory.Open());
    EXPECT_EQ(directory.ErrorText(), QStringLiteral("Is a directory"));
}

TEST(utAtomicFile, AKilledSaveLeavesTheTargetAndNoTemporary) {
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("job.gvx"));
    KilledWriter(target, "half");
    KilledWriter(target, QByteArray());
    utAtomicFile next(target); // a named temporary of a killed save goes with the next save
    ASSERT_TRUE(next.Open());
    ASSERT_TRUE(next.Write("whole"));
    ASSERT_TRUE(next.Commit());
    EXPECT_EQ(Entries(folder.path()), QStringList{QStringLiteral("job.gvx")});
    EXPECT_EQ(Bytes(target), QByteArray("whole"));
}

namespace {
// The id of a process that has ended.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

void Touch(const QString& path, time_t modified = 0) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    if (modified) {
        const struct timespec times[2] = {{modified, 0}, {modified, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
}
} // namespace

TEST(utAtomicFile, FolderNamesStartingWithAPrefixIncludeHiddenOnes) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {".gravix-save-1-a.tmp", ".gravix-save-2-b.tmp", "gvxAbc123.tmp", "plan.gvx",
                             ".gravix-saved", "x.gravix-save-3"})
        ASSERT_TRUE(QFile(folder.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral(".gravix-save-dir")));
    QStringList saves = utFolderNamesStartingWith(folder.path(), ".gravix-save-");
    saves.sort();
    EXPECT_EQ(saves,
              QStringList({QStringLiteral(".gravix-save-1-a.tmp"), QStringLiteral(".gravix-save-2-b.tmp"),
                           QStringLiteral(".gravix-save-dir")}))
        << "the sweeps look at what each name is";
    EXPECT_EQ(utFolderNamesStartingWith(folder.path(), "gvx"),
              QStringList({QStringLiteral("gvxAbc123.tmp")}));
    EXPECT_TRUE(utFolderNamesStartingWith(folder.filePath(QStringLiteral("none")), "gvx").isEmpty());
}

TEST(utAtomicFile, StaleTemporariesAreRemovedAndOthersKept) {
    QTemporaryDir folder;
    const auto name = [](pid_t pid) { return QStringLiteral(".gravix-save-%1-aB3dE9.tmp").arg(pid); };
    const QString ended = name(EndedProcess());
    const QString ownUnheld = QStringLiteral(".gravix-save-%1-Zz0000.tmp").arg(::getpid());
    const QString ownHeld = name(::getpid());
    const QString liveRecent = name(1);
    const QString liveOld = QStringLiteral(".gravix-save-1-Old000.tmp");
    for (const QString& n : {ended, ownUnheld, ownHeld, liveRecent})
        Touch(folder.filePath(n));
    Touch(folder.filePath(liveOld), std::time(nullptr) - 86400); // before this process started
    const QStringList foreign = {QStringLiteral(".gravix-save-1-abcdef.txt"),
                                 QStringLiteral("gravix-save-1-abcdef.tmp"),
                                 QStringLiteral(".gravix-save-x-abcdef.tmp"), QStringLiteral("job.gvx")};
    for (const QString& n : foreign)
        Touch(folder.filePath(n), std::time(nullptr) - 86400);
    for (const QString& n : foreign)
        EXPECT_FALSE(utIsSaveFileName(n)) << qPrintable(n);

    const int held = ::open(QFile::encodeName(folder.filePath(ownHeld)).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0); // as a save in progress holds its file

    EXPECT_EQ(utRemoveStaleSaveFiles(folder.path()), 3);
    QStringList left = Entries(folder.path());
    left.sort();
    QStringList expected = foreign + QStringList{ownHeld, liveRecent};
    expected.sort();
    EXPECT_EQ(left, expected);
    ::close(held);
    EXPECT_EQ(utRemoveStaleSaveFiles(folder.path()), 1) << "released, it is stale";
}

} // namespace utAtomicFileTest
