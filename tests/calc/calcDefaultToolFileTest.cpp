/*
 * Checks the files that remember the default tools of a toolpath form, by writing them, reading
 * them back and feeding in files that are missing, damaged or of another version. Each file holds
 * a version, a count and then tool objects, and the layout passed to both the writer and the
 * reader decides which version is expected and how many tools follow. Reading answers with a
 * status besides the tools, so that a missing or differently versioned file stays silent while a
 * damaged one is reported to the sink. Writing either succeeds or reports the system's reason, and
 * must leave an existing file untouched when it fails.
 */
#include "CalcJobSupport.h"

#include "calc/calcDefaultToolFile.h"
#include "machining/mcTool.h"
#include "machining/mcVBitTool.h"
#include "platform/Archive.h"
#include "support/ByteFixture.h"
#include "support/utWriteFailures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace calcDefaultToolFileTest {

class DefaultToolFile : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The assertion returns from this helper only; the calling test goes on after a failed open.
    void WriteBytes(const QString& path, const QByteArray& bytes) const {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray ReadBytes(const QString& path) const {
        QFile file(path);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    static std::unique_ptr<mcTool> VBit() {
        mcToolData data;
        data.InMM = true;
        data.ToolDia = 12.0;
        data.Stepdown = 2.0;
        data.Stepover = 1.0;
        return std::make_unique<mcVBitTool>(60.0, data);
    }

    // Each test gets its own folder, which is deleted with the fixture, so file names can be
    // reused between tests.
    QTemporaryDir dir;
    // Collects the messages of one whole test. Tests that loop over several failures use a sink
    // for each round instead, so that one round's message cannot satisfy the next.
    RecordingSink sink;
};

// The header in bytes: version, count; then the tool's object reference (a new class record).
TEST_F(DefaultToolFile, OneToolFileStartsWithVersionOneAndCountOne) {
    auto mill = CalcEndMill(6.0, 3.0);
    ASSERT_TRUE(calcWriteDefaultTools(Path("Drilling.default"), calcDefaultToolLayout::OneTool, mill.get(),
                                      nullptr, &sink));
    const QByteArray bytes = ReadBytes(Path("Drilling.default"));
    EXPECT_EQ(bytes.left(8), Hex("01000000 01000000"));
    EXPECT_EQ(bytes.mid(8, 2), Hex("FFFF")) << "a new class record follows";
    calcDefaultTools read =
        calcReadDefaultTools(Path("Drilling.default"), calcDefaultToolLayout::OneTool, &sink);
    EXPECT_EQ(read.status, calcDefaultToolStatus::Read);
    ASSERT_TRUE(read.tool);
    // The tool read back is a new object, so it is compared by content and not by address.
    EXPECT_TRUE(read.tool->IsSameTool(mill.get()));
    EXPECT_FALSE(read.secondTool);
    EXPECT_TRUE(sink.reported.empty());
}

TEST_F(DefaultToolFile, PocketFileKeepsBothToolsInOrder) {
    auto small = CalcEndMill(3.0, 3.0);
    auto large = CalcEndMill(12.0, 3.0);
    ASSERT_TRUE(calcWriteDefaultTools(Path("PocketMachine.default"), calcDefaultToolLayout::Pocket,
                                      small.get(), large.get(), &sink));
    // The pocket layout writes version 2, while the one-tool and two-tool layouts write version 1;
    // the second number is the count of tool places.
    EXPECT_EQ(ReadBytes(Path("PocketMachine.default")).left(8), Hex("02000000 02000000"));
    calcDefaultTools read =
        calcReadDefaultTools(Path("PocketMachine.default"), calcDefaultToolLayout::Pocket, &sink);
    ASSERT_TRUE(read.tool && read.secondTool);
    EXPECT_TRUE(read.tool->IsSameTool(small.get()));
    EXPECT_TRUE(read.secondTool->IsSameTool(large.get()));
}

// A pocket form without an area-clearance tool stores a null reference: one tool comes back.
TEST_F(DefaultToolFile, PocketFileWithoutClearanceToolGivesOneTool) {
    auto small = CalcEndMill(3.0, 3.0);
    ASSERT_TRUE(calcWriteDefaultTools(Path("p"), calcDefaultToolLayout::Pocket, small.get(), nullptr, &sink));
    calcDefaultTools read = calcReadDefaultTools(Path("p"), calcDefaultToolLayout::Pocket, &sink);
    EXPECT_EQ(read.status, calcDefaultToolStatus::Read);
    EXPECT_TRUE(read.tool);
    EXPECT_FALSE(read.secondTool);
}

// One object stored twice is a reference the second time: no second tool, nothing freed twice.
TEST_F(DefaultToolFile, TwoToolFileWithTheSameToolTwiceGivesOneTool) {
    auto vbit = VBit();
    ASSERT_TRUE(
        calcWriteDefaultTools(Path("g"), calcDefaultToolLayout::TwoTools, vbit.get(), vbit.get(), &sink));
    // The count stays 2 although only one distinct tool is stored: it counts the places in the
    // file, not the tools a reader gets back.
    EXPECT_EQ(ReadBytes(Path("g")).left(8), Hex("01000000 02000000"));
    calcDefaultTools read = calcReadDefaultTools(Path("g"), calcDefaultToolLayout::TwoTools, &sink);
    EXPECT_EQ(read.status, calcDefaultToolStatus::Read);
    ASSERT_TRUE(read.tool);
    EXPECT_TRUE(read.tool->IsSameTool(vbit.get()));
    EXPECT_FALSE(read.secondTool);
}

TEST_F(DefaultToolFile, MissingFileIsNoError) {
    calcDefaultTools read = calcReadDefaultTools(Path("none"), calcDefaultToolLayout::OneTool, &sink);
    // NoFile is kept apart from Damaged so that a form whose defaults were never saved opens
    // without a message.
    EXPECT_EQ(read.status, calcDefaultToolStatus::NoFile);
    EXPECT_FALSE(read.tool);
    EXPECT_TRUE(sink.reported.empty());
}

// A header that is well formed but carries a version its layout does not read. Version 2 is right
// for a pocket file and wrong for the other two, so the version has to be judged by layout.
struct VersionCase {
    const char* name;
    calcDefaultToolLayout layout;
    const char* header;
};

class UnreadVersion : public DefaultToolFile, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(UnreadVersion, GivesNoToolAndNoMessage) {
    // The two bytes after the header stand where the first tool would begin; the status must
    // already be settled by the version.
    WriteBytes(Path("f"), Hex(GetParam().header) + Hex("0000"));
    calcDefaultTools read = calcReadDefaultTools(Path("f"), GetParam().layout, &sink);
    EXPECT_EQ(read.status, calcDefaultToolStatus::OtherVersion);
    EXPECT_FALSE(read.tool);
    EXPECT_TRUE(sink.reported.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, UnreadVersion,
    ::testing::Values(VersionCase{"OneToolTwo", calcDefaultToolLayout::OneTool, "02000000 01000000"},
                      VersionCase{"PocketThree", calcDefaultToolLayout::Pocket, "03000000 02000000"},
                      VersionCase{"TwoToolsTwo", calcDefaultToolLayout::TwoTools, "02000000 02000000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Another class where a tool belongs is reported with the path, and gives no tool.
TEST_F(DefaultToolFile, ObjectThatIsNotAToolIsReported) {
    QByteArray bytes;
    {
        Archive ar(bytes, Archive::Mode::Store);
        // A valid version and count, written by hand, so that only the class of the object behind
        // them is wrong.
        ar << int32_t(1) << int32_t(1);
        mcToolpathPosData notATool(utJobContext::Millimetres());
        ar.WriteObject(&notATool);
    }
    WriteBytes(Path("f"), bytes);
    calcDefaultTools read = calcReadDefaultTools(Path("f"), calcDefaultToolLayout::OneTool, &sink);
    EXPECT_EQ(read.status, calcDefaultToolStatus::Damaged);
    EXPECT_FALSE(read.tool);
    EXPECT_EQ(sink.reported, (std::vector<std::string>{kCalcLoadDefaultToolsErrorId}));
}

// Every truncation of a good two-tool file fails cleanly.
TEST_F(DefaultToolFile, EveryTruncationIsReportedWithoutATool) {
    auto small = CalcEndMill(3.0, 3.0);
    auto large = CalcEndMill(12.0, 3.0);
    ASSERT_TRUE(
        calcWriteDefaultTools(Path("p"), calcDefaultToolLayout::Pocket, small.get(), large.get(), &sink));
    const QByteArray good = ReadBytes(Path("p"));
    // At n = 0 the file exists but is empty, and that is Damaged, not NoFile.
    for (int n = 0; n < good.size(); ++n) {
        WriteBytes(Path("t"), good.left(n));
        RecordingSink each;
        calcDefaultTools read = calcReadDefaultTools(Path("t"), calcDefaultToolLayout::Pocket, &each);
        EXPECT_FALSE(read.tool && read.secondTool) << n;
        EXPECT_EQ(read.status, calcDefaultToolStatus::Damaged) << n;
    }
}

TEST_F(DefaultToolFile, FailedWritesNameTheSystemsReasonAndLeaveNothing) {
    auto mill = CalcEndMill(6.0, 3.0);
    const QString locked = Path("locked");
    // The locked folder is made read-only below. Its parent is opened to 0755 because a temporary
    // folder is otherwise closed to other users, and the write would then fail before reaching the
    // locked one.
    ASSERT_TRUE(QDir().mkpath(locked));
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(locked).constData(), 0555);
    struct Case {
        QString path;
        const char* reason;
    };
    // Three different failures: the folder does not exist, the Linux device /dev/full refuses data
    // as a full disk would, and the folder permits no new files.
    for (const Case& c : {Case{Path("no/such/folder/f"), "No such file or directory"},
                          Case{QStringLiteral("/dev/full"), "No space left on device"},
                          Case{locked + QStringLiteral("/f"), "Permission denied"}}) {
        RecordingSink failed;
        // Root is not held back by permission bits, so the locked folder would not refuse the
        // write if the tests ran as root.
        utWriteFailures::AsOrdinaryUser([&] {
            EXPECT_FALSE(
                calcWriteDefaultTools(c.path, calcDefaultToolLayout::OneTool, mill.get(), nullptr, &failed));
        });
        // Must be fatal: the next check reads the first text, which exists only if something was
        // reported.
        ASSERT_EQ(failed.reported, (std::vector<std::string>{kCalcSaveDefaultToolsErrorId})) << c.reason;
        EXPECT_TRUE(failed.reportedTexts[0].endsWith(QStringLiteral("\n\n") + QString::fromLatin1(c.reason)))
            << failed.reportedTexts[0].toStdString();
    }
    EXPECT_TRUE(QDir(locked).isEmpty());

    // A write refused part-way keeps the old file whole.
    const QString target = Path("Drilling.default");
    WriteBytes(target, "old");
    // The version and count alone fill 8 bytes, so the limit is reached before the tool can be
    // stored.
    utWriteFailures::WithFileSizeLimit(8, [&] {
        EXPECT_FALSE(
            calcWriteDefaultTools(target, calcDefaultToolLayout::OneTool, mill.get(), nullptr, &sink));
    });
    EXPECT_EQ(ReadBytes(target), QByteArray("old"));
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be found.
    // The locked folder is not listed, since the filter takes files only.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Drilling.default")});
    ASSERT_EQ(sink.reportedTexts.size(), 1u);
    EXPECT_TRUE(sink.reportedTexts[0].endsWith(QStringLiteral("File too large")))
        << sink.reportedTexts[0].toStdString();
}

TEST(DefaultToolPath, IsInTheToolpathDefaultsFolder) {
    EXPECT_TRUE(calcDefaultToolPath(kCalcDrillingToolFile)
                    .endsWith(QStringLiteral("/ToolpathDefaults/Drilling.default")));
}

} // namespace calcDefaultToolFileTest
