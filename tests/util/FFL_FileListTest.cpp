/*
 * Builds file lists from a small temporary directory and checks their order, ids and lookups.
 * BuildFileList takes a folder, patterns, a subfolder flag, the first id and a maximum count; it
 * returns the number of entries, which are then read by index or by id.
 */
#include "util/utFFL_FileList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace FFL_FileListTest {

namespace {
class utFFL_FileListTest : public ::testing::Test {
protected:
    // Three files, of which two match "*.gvx"; the tests' expected counts rest on this set.
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        for (const char* name : {"b.gvx", "A.gvx", "c.txt"})
            Touch(QString::fromUtf8(name));
    }
    void Touch(const QString& relative) {
        QFile file(temp.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QTemporaryDir temp;
};
} // namespace

TEST_F(utFFL_FileListTest, MatchingFilesInNameOrderWithRisingIds) {
    utFFL_FileList list;
    // A maximum of 0 means no limit. Ids rise by one from the given start, so the two files get
    // 100 and 101.
    EXPECT_EQ(list.BuildFileList(temp.path(), {QStringLiteral("*.gvx")}, false, 100, 0), 2);
    const utFFL_FileData* first = list.GetEntry(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->fileName, QStringLiteral("A.gvx"));
    EXPECT_EQ(first->name, QStringLiteral("A"));
    EXPECT_EQ(first->extension, QStringLiteral(".gvx"));
    EXPECT_EQ(first->path, temp.filePath(QStringLiteral("A.gvx")));
    EXPECT_EQ(first->id, 100);
    EXPECT_EQ(list.GetEntry(1)->fileName, QStringLiteral("b.gvx"));
    EXPECT_EQ(list.GetEntry(1)->id, 101);
    // Indexes count from 0, and one past the end answers null.
    EXPECT_EQ(list.GetEntry(2), nullptr);
}

TEST_F(utFFL_FileListTest, MaxCountStopsTheBuild) {
    utFFL_FileList list;
    EXPECT_EQ(list.BuildFileList(temp.path(), {QStringLiteral("*.gvx")}, false, 100, 1), 1);
    EXPECT_EQ(list.GetEntry(0)->fileName, QStringLiteral("A.gvx"));
}

TEST_F(utFFL_FileListTest, PatternsInOrderThenSortedAndSubfoldersByPath) {
    ASSERT_TRUE(QDir(temp.path()).mkpath(QStringLiteral("Sub")));
    Touch(QStringLiteral("Sub/a.txt"));
    utFFL_FileList list;
    // Two .gvx files, c.txt and Sub/a.txt make four. The result is ordered by folder and name, not
    // by pattern, and "*.GVX" matches small letters too.
    EXPECT_EQ(list.BuildFileList(temp.path(), {QStringLiteral("*.txt"), QStringLiteral("*.GVX")}, true, 1, 0),
              4);
    QStringList names;
    for (int i = 0; i < list.GetCount(); ++i)
        names << list.GetEntry(i)->fileName;
    EXPECT_EQ(names, (QStringList{"A.gvx", "b.gvx", "c.txt", "a.txt"})); // root sorts before root/Sub
    // Ids follow the sorted order, so the file in Sub, sorted last, has id 4.
    EXPECT_EQ(list.FindPathById(4), temp.filePath(QStringLiteral("Sub/a.txt")));
}

TEST_F(utFFL_FileListTest, FindPathByIdAndEmptyInputs) {
    utFFL_FileList list;
    EXPECT_EQ(list.BuildFileList(QString(), {QStringLiteral("*.gvx")}, false, 1, 0), 0);
    EXPECT_EQ(list.BuildFileList(temp.path(), {}, false, 1, 0), 0);
    // The limit of 30 is not reached: two files take ids 33400 and 33401, and 33402 finds an empty
    // path.
    list.BuildFileList(temp.path(), {QStringLiteral("*.gvx")}, false, 33400, 30);
    EXPECT_EQ(list.FindPathById(33401), temp.filePath(QStringLiteral("b.gvx")));
    EXPECT_TRUE(list.FindPathById(33402).isEmpty());
    list.DeleteAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.FindPathById(33400).isEmpty());
}

} // namespace FFL_FileListTest
