/*
 * Checks the binary form of a tool list and the database object that opens and saves it. The first
 * tests turn entries into bytes, change or cut those bytes, and read them back to check status,
 * markers and group paths. The later ones share a fixture that puts a small valid file into a
 * temporary folder; they open it through mcToolDatabase, change Entries() and call Save. There
 * Open settles whether the database is read-only, and a later Save must obey that and leave the
 * bytes on disk alone. A RecordingSink gathers the messages, so what the user is told is checked
 * too.
 */
#include "machining/mcToolDatabaseFile.h"
#include "machining/mcToolDatabase.h"
#include "mcToolDbTestSupport.h"
#include "platform/Archive.h"
#include "support/ByteFixture.h"
#include "support/utTestFolders.h"
#include "support/utWriteFailures.h"

#include <QDir>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace mcToolDatabaseFileTest {

using namespace mcToolDbTestSupport;
using namespace mcToolGroups;

// The object's own data as the archive writes it after its class tag.
QByteArray BodyOf(mcTool& tool) {
    // Calls Serialize directly, so neither a file header nor a class tag comes before the data;
    // the expected bytes add those by hand.
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    tool.Serialize(ar);
    return bytes;
}

TEST(mcToolDatabaseFile, OneEmptyGroupGivesTheDocumentedBytes) {
    mcToolEntries entries;
    entries.push_back(Start(QStringLiteral("New Group")));
    entries.push_back(End());
    // Numbers are little-endian: 1100 is 0x0011, the 17 letters of mcToolGroupMarker, and 0180 is
    // 0x8001. The class name is spelt out once, so the second marker has to refer back to it.
    const QByteArray expected = Hex("03000000 02000000") + // version 3, two entries
                                Hex("FFFF 0100 1100") +    // new class, schema 1, 17 characters
                                QByteArray("mcToolGroupMarker") + BodyOf(*entries[0]) +
                                Hex("0180") + // the class again: 0x8000 | index 1
                                BodyOf(*entries[1]);
    EXPECT_EQ(mcToolDatabaseFile::ToBytes(entries).toHex(), expected.toHex());
}

TEST(mcToolDatabaseFile, OlderVersionsReadTheSameAndLaterOnesAreRefused) {
    mcToolEntries entries;
    entries.push_back(Mill(6));
    const QByteArray bytes = mcToolDatabaseFile::ToBytes(entries);
    for (int32_t version : {1, 2, 3}) {
        QByteArray file = bytes;
        // The version is a little-endian 32-bit number, so changing its lowest byte is enough:
        // 03000000 becomes 01000000.
        file[0] = char(version);
        mcToolEntries read;
        EXPECT_TRUE(mcToolDatabaseFile::FromBytes(file, read).Complete()) << version;
        EXPECT_EQ(read.size(), 1u) << version;
    }
    QByteArray later = bytes;
    later[0] = 4;
    mcToolEntries read;
    EXPECT_EQ(mcToolDatabaseFile::FromBytes(later, read).status, mcToolDbStatus::LaterVersion);
    // A refused file must give no entries at all, although the bytes after the version are
    // unchanged and readable.
    EXPECT_TRUE(read.empty());
}

TEST(mcToolDatabaseFile, LaterVersionIsReportedWithItsMessage) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tools.tool_db"));
    // Version 4 with a count of zero: the version alone must cause the refusal.
    ASSERT_TRUE(WriteFile(path, Hex("04000000 00000000")));
    RecordingSink sink;
    mcToolEntries read;
    EXPECT_EQ(mcToolDatabaseFile::Load(path, read, &sink).status, mcToolDbStatus::LaterVersion);
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].text,
              QStringLiteral("ERROR: Tooldatabase written by later version of program"));
}

TEST(mcToolDatabaseFile, ZeroCountLoadsAnEmptyList) {
    mcToolEntries read;
    EXPECT_TRUE(mcToolDatabaseFile::FromBytes(Hex("03000000 00000000"), read).Complete());
    EXPECT_TRUE(read.empty());
}

TEST(mcToolDatabaseFile, NestedGroupsGiveGroupPaths) {
    // Mill sets no group path, so the paths checked below have to come from the markers around
    // each tool. Indices: 0 Metric, 1 tool, 2 End Mills, 3 tool, 4 and 5 the two ends, 6 a tool
    // outside both groups.
    mcToolEntries entries;
    entries.push_back(Start(QStringLiteral("Metric (mm)")));
    entries.push_back(Mill(3, 1));
    entries.push_back(Start(QStringLiteral("End Mills")));
    entries.push_back(Mill(6, 2));
    entries.push_back(End());
    entries.push_back(End());
    entries.push_back(Mill(12, 3));
    mcToolEntries read;
    ASSERT_TRUE(mcToolDatabaseFile::FromBytes(mcToolDatabaseFile::ToBytes(entries), read).Complete());
    ASSERT_EQ(read.size(), 7u);
    EXPECT_EQ(read[1]->GetData().GetGroupPath(), QStringLiteral("Metric (mm)"));
    EXPECT_EQ(read[3]->GetData().GetGroupPath(), QStringLiteral("Metric (mm) | End Mills"));
    EXPECT_EQ(read[6]->GetData().GetGroupPath(), QString());
    // The search from 0 has to allow for the nested start at 2 and pass over its end at 4.
    EXPECT_EQ(FindGroupEnd(read, 0), 5);
    EXPECT_EQ(FindGroupEnd(read, 2), 4);
    // The innermost open group wins, so 3 belongs to 2 and not to 0. Both groups are closed before
    // index 6, hence -1.
    EXPECT_EQ(FindGroupStart(read, 3), 2);
    EXPECT_EQ(FindGroupStart(read, 1), 0);
    EXPECT_EQ(FindGroupStart(read, 6), -1);
}

TEST(mcToolDatabaseFile, EveryTruncationFailsCleanlyAndKeepsTheEntriesBeforeIt) {
    mcToolEntries entries;
    entries.push_back(Start(QStringLiteral("G")));
    entries.push_back(Mill(3, 1));
    entries.push_back(Mill(6, 2));
    entries.push_back(End());
    const QByteArray bytes = mcToolDatabaseFile::ToBytes(entries);
    // Stops one byte short of the whole, so each length cuts into the header or an entry.
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        mcToolEntries read;
        const mcToolDbLoadReport report = mcToolDatabaseFile::FromBytes(bytes.left(length), read);
        EXPECT_EQ(report.status, mcToolDbStatus::ReadError) << length;
        // The fourth entry is incomplete at every length, so no more than three may be counted.
        EXPECT_LE(report.entriesRead, 3) << length;
    }
}

// One marker list and what loading should turn it into. An end with no open group is dropped, and
// a start left open gets an end at the back of the list; each drop or addition is one repair. ETST
// takes two: the first E goes, leaving TST, and an E is added, giving TSTE.
struct MarkerCase {
    const char* name;
    const char* layout; // S start, E end, T tool
    int repairs;
    const char* balanced;
};

QString Layout(const mcToolEntries& entries) {
    QString text;
    for (const auto& e : entries)
        text += IsStart(e.get()) ? QLatin1Char('S') : IsEnd(e.get()) ? QLatin1Char('E') : QLatin1Char('T');
    return text;
}

TEST(mcToolDatabaseFile, UnbalancedMarkersAreBalancedAndReported) {
    const MarkerCase cases[] = {
        {"balanced", "STSTEE", 0, "STSTEE"},       {"stray end first", "ETST", 2, "TSTE"},
        {"unclosed groups", "SSTT", 2, "SSTTEE"},  {"end alone", "E", 1, ""},
        {"stray end between", "STEET", 1, "STET"},
    };
    for (const MarkerCase& c : cases) {
        mcToolEntries entries;
        // Builds the list as written, balanced or not. ToBytes stores it unrepaired, as the repair
        // count after loading shows.
        for (char k : std::string(c.layout))
            entries.push_back(k == 'S' ? Start(QStringLiteral("G")) : k == 'E' ? End() : Mill(3));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("import.tool"));
        ASSERT_TRUE(WriteFile(path, mcToolDatabaseFile::ToBytes(entries)));
        RecordingSink sink;
        mcToolEntries read;
        const mcToolDbLoadReport report = mcToolDatabaseFile::Load(path, read, &sink);
        // Repaired markers do not make the load a failure: the status stays complete and the
        // repairs are counted apart.
        EXPECT_TRUE(report.Complete()) << c.name;
        EXPECT_EQ(report.markerRepairs, c.repairs) << c.name;
        EXPECT_EQ(Layout(read), QString::fromLatin1(c.balanced)) << c.name;
        EXPECT_EQ(sink.Has("ToolDbMarkersRepairedText"), c.repairs > 0) << c.name;
        for (int i = 0; i < int(read.size()); ++i) {
            if (IsStart(read[size_t(i)].get())) {
                EXPECT_GE(FindGroupEnd(read, i), 0) << c.name;
            }
        }
    }
}

TEST(mcToolDatabaseFile, CutCopyAndInsertMoveWholeGroups) {
    // Starts as 0 T, 1 S, 2 T, 3 E, 4 T. Naming a start marker takes the whole run up to its end,
    // here 1 to 3.
    mcToolEntries entries;
    entries.push_back(Mill(1, 1));
    entries.push_back(Start(QStringLiteral("G")));
    entries.push_back(Mill(2, 2));
    entries.push_back(End());
    entries.push_back(Mill(3, 3));
    mcToolEntries out;
    EXPECT_FALSE(CutEntries(entries, 3, out)) << "an end marker alone is never cut";
    ASSERT_TRUE(CopyEntries(entries, 1, out));
    EXPECT_EQ(Layout(out), QStringLiteral("STE"));
    // The copy consists of new tools, so changing it cannot change the list it came from.
    EXPECT_NE(out[1].get(), entries[2].get());
    // With true the group goes after index 4, so it begins at 5, and that index is returned.
    EXPECT_EQ(InsertEntries(entries, out, 4, true), 5);
    EXPECT_EQ(Layout(entries), QStringLiteral("TSTETSTE"));
    ASSERT_TRUE(CutEntries(entries, 1, out));
    EXPECT_EQ(Layout(entries), QStringLiteral("TTSTE"));
    // An index past the list is refused and out keeps its entries, which the next call inserts.
    // Index -1 with false puts them at the front.
    EXPECT_EQ(InsertEntries(entries, out, 99, false), -1);
    EXPECT_EQ(InsertEntries(entries, out, -1, false), 0);
    EXPECT_EQ(Layout(entries), QStringLiteral("STETTSTE"));
}

// Save and the opened database -----------------------------------------------------------------

class mcToolDatabaseFiles : public ::testing::Test {
protected:
    void SetUp() override {
        utClearSettings();
        // Damaged paths are remembered for the rest of the run, beyond the life of one database
        // object, so they are forgotten here to keep the tests independent.
        mcToolDatabase::ForgetDamagedPaths();
        path = dir.filePath(QStringLiteral("ToolDatabase/tools.tool_db"));
        // QFile does not create missing folders, so this has to come before WriteFile.
        QDir().mkpath(dir.filePath(QStringLiteral("ToolDatabase")));
        mcToolEntries entries;
        entries.push_back(Start(QStringLiteral("Metric (mm)")));
        entries.push_back(Mill(3, 1));
        entries.push_back(Mill(6, 2));
        entries.push_back(End());
        original = mcToolDatabaseFile::ToBytes(entries);
        ASSERT_TRUE(WriteFile(path, original));
    }
    // Deletes the folder and its files when the fixture is destroyed, which is after the databases
    // local to a test have gone.
    QTemporaryDir dir;
    QString path;
    // The bytes SetUp put on disk. Tests compare the file with them, shorten them to make a
    // damaged file, and take their size as a measure.
    QByteArray original;
    RecordingSink sink;
};

TEST_F(mcToolDatabaseFiles, WriteFailureLeavesTheOldFileAndNamesTheReason) {
    mcToolDatabase database(path);
    ASSERT_TRUE(database.Open(&sink).Complete());
    for (int i = 0; i < 200; ++i)
        database.Entries().push_back(Mill(12, 3));
    // Proves the setup: the new file is over four times the original and the limit below is twice
    // it, so the write is sure to stop part-way.
    ASSERT_GT(mcToolDatabaseFile::ToBytes(database.Entries()).size(), 4 * original.size());
    // The disk fills up part-way through the new file.
    utWriteFailures::WithFileSizeLimit(rlim_t(2 * original.size()), [&] {
        EXPECT_EQ(database.Save(&sink), mcToolDatabase::SaveResult::Failed);
    });
    ASSERT_TRUE(sink.Has("ToolDbSaveFailedText"));
    EXPECT_TRUE(sink.Texts().last().endsWith(QStringLiteral("\n\nFile too large")))
        << sink.Texts().last().toStdString();
    EXPECT_EQ(FileBytes(path), original);
    // Hidden files are listed too, as a temporary file may have a name that begins with a dot. The
    // lock file is taken out of the list because the database is still open.
    QStringList files =
        QDir(dir.filePath(QStringLiteral("ToolDatabase"))).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(QStringLiteral("tools.tool_db.lock"));
    EXPECT_EQ(files, QStringList{QStringLiteral("tools.tool_db")}) << "no temporary file is left behind";
}

TEST_F(mcToolDatabaseFiles, FailedSavesNameTheSystemsReason) {
    // Built in a lambda because unique_ptr entries cannot be copied out of an initialiser list;
    // this way the list can still be const.
    const mcToolEntries entries = [] {
        mcToolEntries list;
        list.push_back(Mill(3, 1));
        return list;
    }();
    // A full disk, and a folder the user may not write into.
    const QString locked = dir.filePath(QStringLiteral("locked"));
    // QTemporaryDir makes its folder for the owner alone. It is opened to 0755 so that another
    // user can pass through it and be stopped at locked, whose 0555 allows listing but no new
    // files.
    ASSERT_TRUE(QDir().mkpath(locked));
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(locked).constData(), 0555);
    struct Case {
        QString path;
        const char* reason;
    };
    for (const Case& c : {Case{QStringLiteral("/dev/full"), "No space left on device"},
                          Case{locked + QStringLiteral("/tools.tool_db"), "Permission denied"}}) {
        RecordingSink failures;
        mcToolDbSaveReport report;
        // Root is not held back by permission bits, so the save runs as an ordinary user;
        // otherwise the second case would succeed.
        utWriteFailures::AsOrdinaryUser(
            [&] { report = mcToolDatabaseFile::Save(entries, c.path, &failures); });
        EXPECT_EQ(report.status, mcToolDbStatus::WriteFailed) << c.reason;
        EXPECT_EQ(report.reason, QString::fromLatin1(c.reason));
        ASSERT_EQ(failures.reports.size(), 1u) << c.reason;
        EXPECT_EQ(failures.reports[0].arguments.value(1), QString::fromLatin1(c.reason));
        EXPECT_TRUE(failures.reports[0].text.endsWith(QString::fromLatin1(c.reason)));
    }
    EXPECT_TRUE(QDir(locked).isEmpty());
}

TEST_F(mcToolDatabaseFiles, UnchangedDatabaseIsNotWritten) {
    mcToolDatabase database(path);
    ASSERT_TRUE(database.Open(&sink).Complete());
    // Nothing has changed since Open, so there is nothing to write; one added tool is enough to
    // cause a write.
    EXPECT_EQ(database.Save(&sink), mcToolDatabase::SaveResult::Unchanged);
    database.Entries().push_back(Mill(12, 3));
    EXPECT_EQ(database.Save(&sink), mcToolDatabase::SaveResult::Written);
    mcToolEntries read;
    ASSERT_TRUE(mcToolDatabaseFile::Load(path, read, &sink).Complete());
    EXPECT_EQ(read.size(), 5u);
}

TEST_F(mcToolDatabaseFiles, DamagedDatabaseOpensReadOnlyAndIsNeverWritten) {
    const QByteArray damaged = original.left(original.size() - 7);
    ASSERT_TRUE(WriteFile(path, damaged));
    {
        // The inner scope destroys this database before the file is mended, so the next one cannot
        // be read-only just because this one is still open.
        mcToolDatabase database(path);
        EXPECT_EQ(database.Open(&sink).status, mcToolDbStatus::ReadError);
        EXPECT_TRUE(database.IsReadOnly());
        EXPECT_TRUE(sink.Has("ToolDbLoadFailedText"));
        EXPECT_TRUE(sink.Has("ToolDbReadOnlyText"));
        EXPECT_FALSE(database.Entries().empty()) << "what was read is shown";
        // The change matters: an untouched database would have nothing to save, and the refusal
        // would not be tested.
        database.Entries().push_back(Mill(12, 3));
        EXPECT_EQ(database.Save(&sink), mcToolDatabase::SaveResult::ReadOnlyRefused);
    }
    EXPECT_EQ(FileBytes(path), damaged);
    // Mended behind the program's back: the path stays read-only for the rest of the run.
    ASSERT_TRUE(WriteFile(path, original));
    mcToolDatabase again(path);
    EXPECT_TRUE(again.Open(&sink).Complete());
    EXPECT_TRUE(again.IsReadOnly());
}

TEST_F(mcToolDatabaseFiles, LaterVersionOpensReadOnly) {
    QByteArray later = original;
    later[0] = 4;
    ASSERT_TRUE(WriteFile(path, later));
    mcToolDatabase database(path);
    EXPECT_EQ(database.Open(&sink).status, mcToolDbStatus::LaterVersion);
    EXPECT_TRUE(database.IsReadOnly());
    database.Entries().push_back(Mill(12, 3));
    EXPECT_EQ(database.Save(&sink), mcToolDatabase::SaveResult::ReadOnlyRefused);
    EXPECT_EQ(FileBytes(path), later);
}

TEST_F(mcToolDatabaseFiles, SecondOpenerIsKeptReadOnlyByTheLock) {
    mcToolDatabase first(path);
    ASSERT_TRUE(first.Open(&sink).Complete());
    EXPECT_FALSE(first.IsReadOnly());
    // A second database in the same process is shut out like one in another program, though it may
    // still read the file.
    mcToolDatabase second(path);
    EXPECT_TRUE(second.Open(&sink).Complete());
    EXPECT_TRUE(second.IsReadOnly());
    EXPECT_TRUE(sink.Has("ToolDbLockedText"));
    // Emptied so that a save that went through would show in the file's bytes.
    second.Entries().clear();
    EXPECT_EQ(second.Save(&sink), mcToolDatabase::SaveResult::ReadOnlyRefused);
    EXPECT_EQ(FileBytes(path), original);
}

TEST_F(mcToolDatabaseFiles, LockOfACrashedProgramIsTakenOver) {
    // QLockFile's form: pid, program name, host name.  No process has this pid.
    ASSERT_TRUE(WriteFile(path + QStringLiteral(".lock"),
                          QByteArray("2147480000\ngravix\n") + QSysInfo::machineHostName().toUtf8() + "\n"));
    // The lock was written a moment ago and names this machine, so it counts as stale only because
    // its process is not running. QLockFile looks up a pid just for locks from its own host.
    mcToolDatabase database(path);
    EXPECT_TRUE(database.Open(&sink).Complete());
    EXPECT_FALSE(database.IsReadOnly());
    EXPECT_FALSE(sink.Has("ToolDbLockedText"));
}

TEST_F(mcToolDatabaseFiles, MissingFileStartsAnEmptyWritableDatabase) {
    const QString fresh = dir.filePath(QStringLiteral("ToolDatabase/new.tool_db"));
    mcToolDatabase database(fresh);
    // A missing file is not a failure: the status says that nothing was opened, but there is no
    // report and the database may be saved.
    EXPECT_EQ(database.Open(&sink).status, mcToolDbStatus::NotOpened);
    EXPECT_FALSE(database.IsReadOnly());
    EXPECT_TRUE(sink.reports.empty());
    database.Entries().push_back(Mill(3));
    EXPECT_EQ(database.Save(&sink), mcToolDatabase::SaveResult::Written);
}

} // namespace mcToolDatabaseFileTest
