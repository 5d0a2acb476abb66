/*
 * Runs a folder reader against real temporary directory trees, and its static name and path
 * helpers against tables of cases. A tree test fills the fixture's directory, calls SetFolder to
 * collect the folders, then ReadFiles to collect the matching entries from them. Folders and
 * entries are separate lists held in the reader: sorting reorders them in place, and repeated
 * reads add to the entries until they are cleared. Scan order depends on the file system, so tests
 * sort before comparing unless the order itself is being tested.
 */
#include "util/utDirRead.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

namespace DirReadTest {

namespace {

// GoogleTest builds a new fixture object for each test, so no test sees files left by another;
// QTemporaryDir deletes its directory when it is destroyed.
class utDirReadTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so nothing runs against a
    // directory that could not be created.
    void SetUp() override { ASSERT_TRUE(temp.isValid()); }

    QString Root() const { return temp.path(); }
    // Opening a file does not create its parent folders, so call MakeFolder first for a nested
    // path. A failed ASSERT returns only from this helper; the calling test goes on.
    void MakeFile(const QString& relative, qint64 size = 0) {
        QFile file(temp.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
        ASSERT_TRUE(file.resize(size));
    }
    // mkpath also creates missing parents: "b/inner" makes both "b" and "b/inner".
    void MakeFolder(const QString& relative) { ASSERT_TRUE(QDir(Root()).mkpath(relative)); }

    // The names relative to the root, in list order.
    std::vector<std::string> Files(const utDirRead& reader) const {
        std::vector<std::string> names;
        // GetFile counts from 1, so the loop includes the count itself. Cutting Root().size() + 1
        // characters removes the root and the separator after it, leaving "sub/low.gvx" for a file
        // in a subfolder.
        for (unsigned i = 1; i <= reader.GetFileCount(); ++i)
            names.push_back(reader.GetFile(i).path.mid(Root().size() + 1).toStdString());
        return names;
    }
    std::vector<std::string> Folders(const utDirRead& reader) const {
        std::vector<std::string> names;
        for (unsigned i = 1; i <= reader.GetFolderCount(); ++i)
            names.push_back(reader.GetFolder(i).path == Root()
                                ? std::string("<root>")
                                : reader.GetFolder(i).path.mid(Root().size() + 1).toStdString());
        return names;
    }
    // Compares bytes, so '.' and '<' come before letters and capitals before small letters:
    // ".hidden.nc", "PART2.NC", "part.nc".
    static std::vector<std::string> Sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }

    QTemporaryDir temp;
};

using V = std::vector<std::string>;

} // namespace

// The name's extension may not be longer than the pattern's unless the pattern has a wildcard
// there: "ncx" fails "*.nc", but "gvx" passes "*.gv*". A name without an extension passes, while
// an empty name or pattern fails.
TEST(utDirReadMatch, MatchesExtensionRejectsLongerExtensions) {
    struct Case {
        const char* name;
        const char* pattern;
        bool expected;
    } cases[] = {
        {"part.ncx", "*.nc", false}, // found only through a short alias on Windows
        {"part.NC", "*.nc", true},   {"part", "*.nc", true},
        {"part.nc", "*.*", true},    {"a.b.toolx", "*.tool", false},
        {"x.gvx", "*", true},        {"x.gvx", "*.gv*", true},
        {"", "*.nc", false},         {"part.nc", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utDirRead::MatchesExtension(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)),
                  c.expected)
            << c.name << " / " << c.pattern;
}

// "*.*" also takes names without a dot, "abc.*" takes plain "abc", and "*." takes only names
// without an extension. A '?' stands for one character, so "a12.pp" fails "a?.pp".
TEST(utDirReadMatch, WindowsWildcardsIgnoreCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool expected;
    } cases[] = {
        {"Readme", "*.*", true},       {"a.b.c", "*.*", true},
        {".hidden", "*.*", true},      {"Sample.GVX", "*.gvx", true},
        {"sample.gvx", "*.GvX", true}, {"sample.gvx2", "*.gvx", false},
        {"abc", "abc.*", true},        {"abcd", "abc.*", false},
        {"abc", "*.", true},           {"abc.txt", "*.", false},
        {"a1.pp", "a?.pp", true},      {"a12.pp", "a?.pp", false},
        {"Mach3.pp", "mach*", true},   {"x", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utDirRead::MatchesPattern(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)),
                  c.expected)
            << c.name << " / " << c.pattern;
}

// Both kinds of slash are stripped, however many there are, but a lone "/" stays. A trailing blank
// goes only when it follows a separator: "/data/fonts/ " loses it, "/data/x " keeps it.
TEST(utDirReadMatch, StrippingTrailingSeparators) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/data/fonts/", "/data/fonts"},
        {"/data/fonts///", "/data/fonts"},
        {"C:\\", "C:"},
        {"C:\\Fonts\\\\", "C:\\Fonts"},
        {"/data/fonts/ ", "/data/fonts"},
        {"/data/x ", "/data/x "},
        {"/", "/"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utDirRead::StripTrailingSeparators(QString::fromUtf8(c.path)),
                  QString::fromUtf8(c.expected))
            << c.path;
}

TEST_F(utDirReadTest, SubfoldersComeBeforeTheirParentAndTheRootLast) {
    MakeFolder(QStringLiteral("b/inner"));
    MakeFolder(QStringLiteral("a"));
    utDirRead reader;
    // The added slash shows that GetRoot answers the path with its trailing separator removed.
    EXPECT_TRUE(reader.SetFolder(Root() + u'/', true));
    EXPECT_EQ(reader.GetRoot(), Root());
    const V folders = Folders(reader);
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_EQ(folders.back(), "<root>");
    // A name that is not in the list gives the list's size, so a missing "b/inner" would fail the
    // comparison below.
    const auto at = [&](const char* name) {
        return std::find(folders.begin(), folders.end(), name) - folders.begin();
    };
    EXPECT_LT(at("b/inner"), at("b"));
    // Sorting by path turns the order round: a parent's path is a prefix of its children's, so it
    // now comes first.
    reader.SortFolders();
    EXPECT_EQ(Folders(reader), (V{"<root>", "a", "b", "b/inner"}));
    EXPECT_EQ(reader.GetSetCount(), 1);
}

TEST_F(utDirReadTest, ReadFilesFiltersByKindPatternAndExtensionLength) {
    MakeFile(QStringLiteral("part.nc"));
    MakeFile(QStringLiteral("part.NC2"));
    MakeFile(QStringLiteral("PART2.NC"));
    MakeFile(QStringLiteral("noext"));
    MakeFile(QStringLiteral(".hidden.nc"));
    MakeFolder(QStringLiteral("folder.nc"));

    utDirRead reader;
    reader.SetFolder(Root(), false);
    // "part.NC2" fails because its extension is longer, "PART2.NC" passes because case is ignored,
    // and the folder "folder.nc" is left out because only files are asked for.
    EXPECT_TRUE(reader.ReadFiles(QStringLiteral("*.nc"), true, false));
    EXPECT_EQ(Sorted(Files(reader)), (V{".hidden.nc", "PART2.NC", "part.nc"}));

    // Without clearing, the next read would add its five entries to the three already held.
    reader.ClearFiles();
    EXPECT_TRUE(reader.ReadFiles("*.*", true, false));
    EXPECT_EQ(Sorted(Files(reader)), (V{".hidden.nc", "PART2.NC", "noext", "part.NC2", "part.nc"}));

    reader.ClearFiles();
    reader.ReadFiles(QStringLiteral("*.*"), false, true);
    ASSERT_EQ(Files(reader), (V{"folder.nc"}));
    EXPECT_EQ(reader.GetFile(1).isFolder, 1);
    EXPECT_TRUE(reader.GetFile(1).attributes & utDirRead::kAttributeFolder);
}

TEST_F(utDirReadTest, EntriesCarrySizeTimesAndAttributes) {
    MakeFile(QStringLiteral("seven.bin"), 7);
    MakeFile(QStringLiteral(".dot"), 1);
    utDirRead reader;
    reader.SetFolder(Root(), false);
    reader.ReadFiles(QStringLiteral("*"), true, false);
    // '.' sorts before letters, so ".dot" becomes entry 1 and "seven.bin" entry 2.
    reader.SortEntries(utDirRead::kSortAlpha, false);
    ASSERT_EQ(reader.GetFileCount(), 2u);
    const utFileEntry& seven = reader.GetFile(2);
    EXPECT_EQ(seven.size, 7u);
    EXPECT_EQ(seven.isFolder, 0);
    EXPECT_EQ(seven.spareTime, 0u);
    // 100-ns ticks since 1601: a file written now lies after 2020-01-01 (132223104000000000).
    EXPECT_GT(seven.lastWriteTime, 132223104000000000ull);
    EXPECT_GT(seven.creationTime, 132223104000000000ull);
    EXPECT_TRUE(reader.GetFile(1).attributes & utDirRead::kAttributeHidden);
}

// Index 0 and the index after the last both answer an entry with an empty path, for files and
// folders alike, so a loop must run from 1 to the count.
TEST_F(utDirReadTest, IndexAccessIsOneBased) {
    MakeFile(QStringLiteral("only.txt"));
    utDirRead reader;
    reader.SetFolder(Root(), false);
    reader.ReadFiles(QStringLiteral("*.txt"), true, false);
    EXPECT_TRUE(reader.GetFile(0).path.isEmpty());
    EXPECT_TRUE(reader.GetFile(1).path.endsWith(QStringLiteral("/only.txt")));
    EXPECT_TRUE(reader.GetFile(2).path.isEmpty());
    EXPECT_TRUE(reader.GetFolder(0).path.isEmpty());
    EXPECT_EQ(reader.GetFolder(1).path, Root());
    EXPECT_TRUE(reader.GetFolder(2).path.isEmpty());
}

// The three keys give three different orders, so a sort by the wrong key shows: names give A, b,
// c; ages give c, A, b; sizes 10, 20, 30 give A, c, b.
TEST_F(utDirReadTest, SortingByNameDateAndSize) {
    MakeFile(QStringLiteral("b.txt"), 30);
    MakeFile(QStringLiteral("A.txt"), 10);
    MakeFile(QStringLiteral("c.txt"), 20);
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-10);
    const char* byAge[] = {"c.txt", "A.txt", "b.txt"}; // oldest first
    for (int i = 0; i < 3; ++i) {
        QFile file(temp.filePath(QString::fromUtf8(byAge[i])));
        // ReadWrite keeps the contents; WriteOnly alone would truncate the file and lose the size
        // that the later sorts need.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Steps of a whole minute keep the order even on file systems that store times coarsely.
        ASSERT_TRUE(file.setFileTime(base.addSecs(i * 60), QFileDevice::FileModificationTime));
    }
    utDirRead reader;
    reader.SetFolder(Root(), false);
    reader.ReadFiles(QStringLiteral("*.txt"), true, false);
    const V scanOrder = Files(reader);
    // kSortNone leaves the list alone even with the descending flag set.
    EXPECT_TRUE(reader.SortEntries(utDirRead::kSortNone, true));
    EXPECT_EQ(Files(reader), scanOrder);
    reader.SortEntries(utDirRead::kSortAlpha, false);
    EXPECT_EQ(Files(reader), (V{"A.txt", "b.txt", "c.txt"}));
    reader.SortEntries(utDirRead::kSortAlpha, true);
    EXPECT_EQ(Files(reader), (V{"c.txt", "b.txt", "A.txt"}));
    reader.SortEntries(utDirRead::kSortWriteDate, false);
    EXPECT_EQ(Files(reader), (V{"c.txt", "A.txt", "b.txt"}));
    reader.SortEntries(utDirRead::kSortSize, false);
    EXPECT_EQ(Files(reader), (V{"A.txt", "c.txt", "b.txt"}));
    reader.SortEntries(utDirRead::kSortSize, true);
    EXPECT_EQ(Files(reader), (V{"b.txt", "c.txt", "A.txt"}));
}

// The big file has 4294967297 bytes, whose low 32 bits are 1. A comparison cut to 32 bits would
// put it before the 2-byte file.
TEST_F(utDirReadTest, SizesAboveFourGigabytesSortByTheirWholeValue) {
    MakeFile(QStringLiteral("small.bin"), 2);
    QFile big(temp.filePath(QStringLiteral("big.bin")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    if (!big.resize((qint64(1) << 32) + 1)) // sparse: takes no disk space
        GTEST_SKIP() << "the file system cannot hold a sparse 4 GB file";
    big.close();
    utDirRead reader;
    reader.SetFolder(Root(), false);
    reader.ReadFiles(QStringLiteral("*.bin"), true, false);
    reader.SortEntries(utDirRead::kSortSize, false);
    EXPECT_EQ(Files(reader), (V{"small.bin", "big.bin"}));
    EXPECT_EQ(reader.GetFile(2).size, (uint64_t(1) << 32) + 1);
}

TEST_F(utDirReadTest, EntriesAccumulateOverFoldersAndCalls) {
    MakeFolder(QStringLiteral("sub"));
    MakeFile(QStringLiteral("top.gvx"));
    MakeFile(QStringLiteral("sub/low.gvx"));
    utDirRead reader;
    reader.SetFolder(Root(), true);
    reader.ReadFiles(QStringLiteral("*.gvx"), true, false);
    reader.ReadFiles(QStringLiteral("*.gvx"), true, false);
    // Two files read twice give four entries: a repeated read does not drop duplicates.
    EXPECT_EQ(reader.GetFileCount(), 4u);
    // Clearing the folders leaves the entries already read in place.
    EXPECT_TRUE(reader.ClearFolders());
    EXPECT_EQ(reader.GetFolderCount(), 0u);
    EXPECT_EQ(reader.GetFileCount(), 4u);
}

TEST_F(utDirReadTest, FolderLinksAreNotWalkedIntoSoCyclesEnd) {
    MakeFolder(QStringLiteral("real"));
    // The link inside "real" leads back to the root, so following it would never end. The link
    // itself is not listed as a folder either.
    ASSERT_TRUE(QFile::link(Root(), temp.filePath(QStringLiteral("real/loop"))));
    utDirRead reader;
    reader.SetFolder(Root(), true);
    EXPECT_EQ(Sorted(Folders(reader)), (V{"<root>", "real"}));
}

TEST_F(utDirReadTest, MissingFolderHasNoEntriesAndNoError) {
    utDirRead reader;
    reader.SetFolder(temp.filePath(QStringLiteral("nowhere")), true);
    // A missing folder counts as a successful read that adds nothing; callers have to look at the
    // count.
    EXPECT_TRUE(reader.ReadFiles(QStringLiteral("*.*"), true, true));
    EXPECT_EQ(reader.GetFileCount(), 0u);
}

// Leaving the block destroys both readers, so the next one is number 1 again. This holds only
// while no other reader is alive in the process.
TEST(utDirReadInstances, NumbersRestartWhenTheLastReaderGoes) {
    int first = 0;
    {
        utDirRead a;
        utDirRead b;
        first = a.GetInstanceNumber();
        EXPECT_EQ(b.GetInstanceNumber(), first + 1);
    }
    utDirRead c;
    EXPECT_EQ(c.GetInstanceNumber(), 1);
}

} // namespace DirReadTest
