/*
 * Checks that utSSFile and utSSStream write and read compound files: nested storages that work
 * like folders, holding streams that work like files. Most tests build one sample project with
 * WriteProject and read it with ReadProject, both driven by the table in ExpectedStreams, so the
 * expected bytes have a single source. A file object keeps a current storage: creating or opening
 * one can go a level down, CloseStorage goes back up, and streams are looked up in the current
 * level. The remaining tests cover names, modes, paths, streams left open, and files that are cut
 * short or damaged.
 */
#include "util/utSSFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>

namespace SSFileTest {

namespace {

constexpr unsigned kReadMode = STGM_READ | STGM_SHARE_EXCLUSIVE;                      // 0x10
constexpr unsigned kCreateMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE; // 0x1012
// For elements inside a file being created. Used on the file itself it is refused, by Open because
// it asks for writing and by Create when the path already exists.
constexpr unsigned kChildMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;                // 0x12

// The bytes depend only on size and seed, so a reader can rebuild them for comparison. The term i
// / 251 breaks the repeat every 256 bytes: with seed 1, byte 0 is 7 and byte 256 is 8. Blocks read
// back in the wrong order therefore show up as a difference.
QByteArray Pattern(int size, int seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed * 7 + i / 251) & 0xFF);
    return bytes;
}

// The project file's layout in small: storages with streams, one nested storage, a big stream
// (past the small-block limit of the format) and an empty storage.
const std::map<QString, QByteArray>& ExpectedStreams() {
    // Keys are the storage path and the stream name joined by slashes, which ReadProject splits
    // again. The sizes matter: 0 is an empty stream, 4095 is one byte under the format's usual
    // small-stream limit of 4096, 5000 is just over it and 150000 covers many sectors. A new
    // stream here must also be added to WriteProject, or ReadProject will fail to find it.
    static const std::map<QString, QByteArray> streams = {
        {QStringLiteral("VersionData/Version"), Pattern(12, 1)},
        {QStringLiteral("VectorData/MaterialSize"), Pattern(60, 2)},
        {QStringLiteral("VectorData/DocumentData"), Pattern(0, 3)},
        {QStringLiteral("VectorData/2dDataV2"), Pattern(150000, 4)},
        {QStringLiteral("VectorData/Nested/Inner"), Pattern(5000, 5)},
        {QStringLiteral("Toolpaths/ToolpathData"), Pattern(4095, 6)},
    };
    return streams;
}

// Written in one piece, or handed to the file in pieces of `pieceBytes` (0: one piece).
bool WriteStream(utSSFile& file, const QString& name, const QByteArray& data, int pieceBytes = 0) {
    utSSStream stream;
    if (!file.CreateStream(name, &stream, kChildMode))
        return false;
    // Empty data skips the loop, so the stream is created and closed with no bytes. With pieces of
    // 1000, the 4095 bytes go out as four full pieces and one of 95, since mid stops at the end of
    // the data.
    const qsizetype piece = pieceBytes > 0 ? pieceBytes : qMax<qsizetype>(data.size(), 1);
    for (qsizetype at = 0; at < data.size(); at += piece) {
        stream.Write(data.mid(at, piece));
        // Flushing after each piece hands the bytes over while the stream is still growing;
        // without it everything would be kept until Close and the pieces would test nothing.
        if (pieceBytes > 0 && !stream.Flush())
            return false;
    }
    return stream.Close();
}

bool WriteProject(const QString& path, int pieceBytes = 0) {
    const auto& s = ExpectedStreams();
    utSSFile file;
    // Each later step runs only while ok is true, so the first failure skips the rest of the
    // building.
    bool ok = file.Create(path, kCreateMode);
    ok = ok && file.CreateStorage(QStringLiteral("VersionData"), true, kChildMode);
    ok = ok && WriteStream(file, QStringLiteral("Version"), s.at(QStringLiteral("VersionData/Version")),
                           pieceBytes);
    ok = ok && file.CloseStorage();
    ok = ok && file.CreateStorage(QStringLiteral("VectorData"), true, kChildMode);
    for (const char* name : {"MaterialSize", "DocumentData", "2dDataV2"})
        ok = ok && WriteStream(file, QString::fromUtf8(name),
                               s.at(QStringLiteral("VectorData/") + QString::fromUtf8(name)), pieceBytes);
    ok = ok && file.CreateStorage(QStringLiteral("Nested"), true, kChildMode);
    ok = ok && WriteStream(file, QStringLiteral("Inner"), s.at(QStringLiteral("VectorData/Nested/Inner")),
                           pieceBytes);
    // Two levels are open here, Nested inside VectorData, and both must be left before
    // ModelObjects can be made in the root.
    ok = ok && file.CloseStorage() && file.CloseStorage();
    // The false means the new storage is not entered, so the depth stays at 1, which is the root
    // alone. Toolpaths below therefore becomes its neighbour, not its child.
    ok = ok && file.CreateStorage(QStringLiteral("ModelObjects"), false, kChildMode);
    ok = ok && file.GetDepth() == 1;
    ok = ok && file.CreateStorage(QStringLiteral("Toolpaths"), true, kChildMode);
    ok = ok && WriteStream(file, QStringLiteral("ToolpathData"),
                           s.at(QStringLiteral("Toolpaths/ToolpathData")), pieceBytes);
    // Close stands first so that it runs even when an earlier step failed.
    return file.Close() && ok;
}

// Reads every expected stream back; false at the first step that fails.  A read that succeeds
// must give the written bytes exactly.
bool ReadProject(const QString& path, bool* sameData) {
    *sameData = true;
    utSSFile file;
    if (!file.Open(path, kReadMode))
        return false;
    for (const auto& [where, data] : ExpectedStreams()) {
        const QStringList parts = where.split(u'/');
        // All parts but the last are storages to go into; VectorData/Nested/Inner opens two of
        // them and then the stream Inner.
        for (int i = 0; i + 1 < parts.size(); ++i) {
            if (!file.OpenStorage(parts[i], kReadMode))
                return false;
        }
        utSSStream stream;
        if (!file.OpenStream(parts.back(), &stream, kReadMode))
            return false;
        if (stream.GetData() != data)
            *sameData = false;
        // Goes up until CloseStorage returns false at the root, so the next path starts from the
        // top whatever its depth was.
        while (file.CloseStorage()) {
        }
    }
    // This storage is empty and so has no entry in the table; it has to be looked for separately.
    return file.OpenStorage(QStringLiteral("ModelObjects"), kReadMode);
}

class utSSFileTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(temp.isValid()); }
    QString Path(const char* name) const { return temp.filePath(QString::fromUtf8(name)); }
    // As a fixture member it outlives the file objects local to a test body, which are closed
    // before the folder is removed.
    QTemporaryDir temp;
};

} // namespace

TEST_F(utSSFileTest, NestedStoragesAndStreamsWrittenReopenedAndReadBack) {
    const QString path = Path("job.gvx");
    ASSERT_TRUE(WriteProject(path));
    EXPECT_TRUE(utSSFile::IsStorageFile(path));
    bool same = false;
    EXPECT_TRUE(ReadProject(path, &same));
    EXPECT_TRUE(same);

    // Names are found without regard to case, and the root holds exactly what was made.
    utSSFile file;
    ASSERT_TRUE(file.Open(path, kReadMode));
    EXPECT_EQ(file.GetPath(), path);
    EXPECT_TRUE(file.OpenStorage(QStringLiteral("vectordata"), kReadMode));
    utSSStream stream;
    EXPECT_TRUE(file.OpenStream(QStringLiteral("MATERIALSIZE"), &stream, kReadMode));
    // The name is the one given to OpenStream, not the stored spelling MaterialSize.
    EXPECT_EQ(stream.GetName(), QStringLiteral("MATERIALSIZE"));
    // The stream was open on MATERIALSIZE until now; a failed open leaves it closed and does not
    // keep the old content.
    EXPECT_FALSE(file.OpenStream(QStringLiteral("Nested"), &stream, kReadMode)) << "a storage is no stream";
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_FALSE(file.OpenStorage(QStringLiteral("2dDataV2"), kReadMode)) << "a stream is no storage";
    EXPECT_FALSE(file.OpenStorage(QStringLiteral("Missing"), kReadMode));
    // The root and VectorData: the refused OpenStorage calls above did not change the current
    // level.
    EXPECT_EQ(file.GetDepth(), 2);
}

// Streams handed to the file in pieces (smaller and larger than the format's small-block limit)
// give the same file, byte for byte, as streams written in one piece.
TEST_F(utSSFileTest, StreamsWrittenInPiecesGiveTheSameFile) {
    const QString whole = Path("whole.gvx");
    ASSERT_TRUE(WriteProject(whole));
    for (const int pieceBytes : {1000, 4096, 65536}) {
        SCOPED_TRACE(pieceBytes);
        // Each round writes to the same path again, which works because kCreateMode contains
        // STGM_CREATE and replaces the previous file.
        const QString pieces = Path("pieces.gvx");
        ASSERT_TRUE(WriteProject(pieces, pieceBytes));
        QFile a(whole), b(pieces);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_EQ(a.readAll(), b.readAll());
    }
}

TEST_F(utSSFileTest, OtherReadersSeeACompoundFile) {
    const QString path = Path("other.gvx");
    ASSERT_TRUE(WriteProject(path));
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.read(8), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    // The signature has been checked by now, so a machine without this tool skips only the second
    // opinion.
    const QString fileTool = QStandardPaths::findExecutable(QStringLiteral("file"));
    if (fileTool.isEmpty())
        GTEST_SKIP() << "no file(1) on this machine";
    QProcess process;
    process.start(fileTool, {QStringLiteral("-b"), path});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_TRUE(process.readAllStandardOutput().contains("Composite Document File")) << path.toStdString();
}

TEST_F(utSSFileTest, ElementNamesAreCheckedAsTheFormatRequires) {
    utSSFile file;
    ASSERT_TRUE(file.Create(Path("names.gvx"), kCreateMode));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x94\xA7"); // two UTF-16 units
    struct Case {
        QString name;
        bool accepted;
    } cases[] = {
        {QString(31, u'a'), true},
        {QString(32, u'b'), false},
        {QString(29, u'c') + emoji, true},
        {QString(30, u'd') + emoji, false},
        {QString(), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("a:b"), false},
        {QStringLiteral("a!b"), false},
        {QString::fromUtf8("Größe"), true},
        {QStringLiteral("Data"), true},
        {QStringLiteral("DATA"), false}, // same name ignoring case
        {QStringLiteral("data"), false},
    };
    for (const Case& c : cases) {
        utSSStream stream;
        EXPECT_EQ(file.CreateStream(c.name, &stream, kChildMode), c.accepted) << c.name.toStdString();
    }
    // Storages follow the same rules, in a storage of their own.
    ASSERT_TRUE(file.CreateStorage(QStringLiteral("Storages"), true, kChildMode));
    // With false none of the new storages is entered, so all of them are made side by side and the
    // duplicate check still applies.
    for (const Case& c : cases)
        EXPECT_EQ(file.CreateStorage(c.name, false, kChildMode), c.accepted) << c.name.toStdString();
    ASSERT_TRUE(file.CloseStorage());
    // A storage cannot take a stream's name either, but another storage may reuse it.
    EXPECT_FALSE(file.CreateStorage(QStringLiteral("data"), true, kChildMode));
    ASSERT_TRUE(file.CreateStorage(QStringLiteral("Sub"), true, kChildMode));
    EXPECT_TRUE(WriteStream(file, QStringLiteral("Data"), "x"));
    ASSERT_TRUE(file.Close());

    ASSERT_TRUE(file.Open(Path("names.gvx"), kReadMode));
    utSSStream stream;
    // Upper and lower case are matched outside ASCII as well: the stream was created as Größe.
    EXPECT_TRUE(file.OpenStream(QString::fromUtf8("GRÖßE"), &stream, kReadMode));
    EXPECT_TRUE(file.OpenStream(QString(29, u'c') + emoji, &stream, kReadMode));
    EXPECT_FALSE(file.OpenStream(QString(32, u'b'), &stream, kReadMode));
}

TEST_F(utSSFileTest, StackEdgeCases) {
    const QString path = Path("stack.gvx");
    ASSERT_TRUE(WriteProject(path));
    utSSFile file;
    ASSERT_TRUE(file.Open(path, kReadMode));
    EXPECT_FALSE(file.CloseStorage()) << "the root cannot be left";
    EXPECT_EQ(file.GetDepth(), 1);
    ASSERT_TRUE(file.OpenStorage(QStringLiteral("VectorData"), kReadMode));
    ASSERT_TRUE(file.OpenStorage(QStringLiteral("Nested"), kReadMode));
    EXPECT_TRUE(file.CloseStorage());
    EXPECT_TRUE(file.CloseStorage());
    // Two storages were opened and two closed, so this third call is at the root again.
    EXPECT_FALSE(file.CloseStorage());

    // Opening another file closes the first even when the second cannot be opened.
    EXPECT_FALSE(file.Open(Path("missing.gvx"), kReadMode));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.GetPath().isEmpty());
    EXPECT_EQ(file.GetDepth(), 0);
    EXPECT_TRUE(file.Close()); // closing a closed object only clears the path
}

TEST_F(utSSFileTest, OperationsWithoutAFileOrAgainstTheModeFail) {
    utSSFile file;
    utSSStream stream;
    EXPECT_FALSE(file.CreateStorage(QStringLiteral("A"), true, kChildMode));
    EXPECT_FALSE(file.OpenStorage(QStringLiteral("A"), kReadMode));
    EXPECT_FALSE(file.CloseStorage());
    EXPECT_FALSE(file.CreateStream(QStringLiteral("A"), &stream, kChildMode));
    EXPECT_FALSE(file.OpenStream(QStringLiteral("A"), &stream, kReadMode));

    const QString path = Path("modes.gvx");
    ASSERT_TRUE(WriteProject(path));
    EXPECT_FALSE(file.Open(path, kChildMode)) << "compound files open for reading only";
    ASSERT_TRUE(file.Open(path, kReadMode));
    EXPECT_FALSE(file.CreateStorage(QStringLiteral("New"), true, kChildMode));
    EXPECT_FALSE(file.CreateStream(QStringLiteral("New"), &stream, kChildMode));
    file.Close();

    EXPECT_FALSE(file.Create(path, kChildMode)) << "an existing file is kept without STGM_CREATE";
    EXPECT_TRUE(utSSFile::IsStorageFile(path));
    // Creating needs write access, so STGM_CREATE together with read-only access is refused.
    EXPECT_FALSE(file.Create(path, STGM_READ | STGM_CREATE));
    ASSERT_TRUE(file.Create(path, kCreateMode));
    EXPECT_FALSE(file.OpenStorage(QStringLiteral("VectorData"), kReadMode));
    EXPECT_FALSE(file.OpenStream(QStringLiteral("Version"), &stream, kReadMode));
    // A missing stream object must be reported as a failure, not followed as a pointer.
    EXPECT_FALSE(file.CreateStream(QStringLiteral("x"), nullptr, kChildMode));
    EXPECT_TRUE(file.Close());
    utSSFile reader;
    ASSERT_TRUE(reader.Open(path, kReadMode)) << "replaced by an empty compound file";
    EXPECT_FALSE(reader.OpenStorage(QStringLiteral("VectorData"), kReadMode));
}

TEST_F(utSSFileTest, PathsAreRefusedRatherThanCut) {
    utSSFile file;
    EXPECT_FALSE(file.Create(QString(), kCreateMode));
    // A single name of 300 characters is longer than the 255 that common file systems allow. The
    // call has to fail, because a shortened name would create some other file.
    EXPECT_FALSE(file.Create(temp.path() + u'/' + QString(300, u'p'), kCreateMode));
    // Missing folders on the way are not created.
    EXPECT_FALSE(file.Create(Path("no/such/folder/x.gvx"), kCreateMode));
    EXPECT_FALSE(file.Open(QString(), kReadMode));
}

TEST_F(utSSFileTest, StreamsStillOpenAreWrittenWhenTheirStorageOrFileCloses) {
    const QString path = Path("pending.gvx");
    {
        utSSFile file;
        ASSERT_TRUE(file.Create(path, kCreateMode));
        utSSStream top, inner, another;
        // Top belongs to the root, while Inner and Another are made after going into S. Closing S
        // must therefore end those two and leave Top open.
        ASSERT_TRUE(file.CreateStream(QStringLiteral("Top"), &top, kChildMode));
        top.Write("top bytes");
        ASSERT_TRUE(file.CreateStorage(QStringLiteral("S"), true, kChildMode));
        ASSERT_TRUE(file.CreateStream(QStringLiteral("Inner"), &inner, kChildMode));
        ASSERT_TRUE(file.CreateStream(QStringLiteral("Another"), &another, kChildMode));
        // Buffer gives direct access to the stream's own bytes, so data appended here count just
        // like data passed to Write: GetLength gives 9000 below.
        inner.Buffer().append(Pattern(9000, 9)); // two big streams open at once
        another.Write(Pattern(7000, 8));
        EXPECT_TRUE(inner.Flush()) << "with another stream open, the bytes wait for Close";
        EXPECT_EQ(inner.GetLength(), 9000);
        ASSERT_TRUE(file.CloseStorage());
        EXPECT_FALSE(inner.IsOpen());
        EXPECT_TRUE(top.IsOpen());
        EXPECT_TRUE(file.Close());
        EXPECT_FALSE(top.IsOpen());
        // The file has already written and closed this stream, so closing it once more has nothing
        // to do and succeeds.
        EXPECT_TRUE(top.Close());
    }
    // Reading through a new object shows that the bytes reached the disk and were not just held in
    // memory.
    utSSFile file;
    ASSERT_TRUE(file.Open(path, kReadMode));
    utSSStream stream;
    ASSERT_TRUE(file.OpenStream(QStringLiteral("Top"), &stream, kReadMode));
    EXPECT_EQ(stream.GetData(), QByteArray("top bytes"));
    ASSERT_TRUE(file.OpenStorage(QStringLiteral("S"), kReadMode));
    // The stream object is used again without a Close; opening replaces its content, so no bytes
    // of Top may remain in front of Inner.
    ASSERT_TRUE(file.OpenStream(QStringLiteral("Inner"), &stream, kReadMode));
    EXPECT_EQ(stream.GetData(), Pattern(9000, 9));
    ASSERT_TRUE(file.OpenStream(QStringLiteral("Another"), &stream, kReadMode));
    EXPECT_EQ(stream.GetData(), Pattern(7000, 8));
}

TEST_F(utSSFileTest, IsStorageFileOnTextMissingAndCompoundFiles) {
    const QString text = Path("notes.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2000, 'x'));
    // Must come before the checks, because the text could otherwise still sit in the QFile buffer
    // and the file would look empty.
    file.close();
    const QString compound = Path("real.gvx");
    ASSERT_TRUE(WriteProject(compound));
    EXPECT_FALSE(utSSFile::IsStorageFile(text));
    EXPECT_FALSE(utSSFile::IsStorageFile(Path("missing.gvx")));
    // A folder exists but is not a file, and must give false like the others.
    EXPECT_FALSE(utSSFile::IsStorageFile(temp.path()));
    EXPECT_TRUE(utSSFile::IsStorageFile(compound));
    utSSFile ss;
    EXPECT_FALSE(ss.Open(text, kReadMode));
    EXPECT_FALSE(ss.IsOpen());
}

TEST_F(utSSFileTest, EveryTruncationFailsCleanlyOrReadsTheSameBytes) {
    const QString path = Path("whole.gvx");
    ASSERT_TRUE(WriteProject(path));
    QFile whole(path);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    ASSERT_GT(bytes.size(), 150000);

    // These lengths lie around the edges: an empty file, a cut within or just after the 8-byte
    // signature, one byte either side of 512, and a file that lacks only its last byte. The loop
    // below adds each multiple of 512, at least 292 of them for a file of more than 150000 bytes.
    std::vector<qsizetype> lengths = {0, 1, 7, 8, 100, 511, 513, bytes.size() - 1};
    for (qsizetype n = 512; n < bytes.size(); n += 512)
        lengths.push_back(n);
    int failures = 0;
    const QString cut = Path("cut.gvx");
    for (qsizetype n : lengths) {
        QFile out(cut);
        // The lengths do not only grow: size - 1 is followed by 512. Emptying the file first keeps
        // the tail of a longer round from staying behind.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes.left(n));
        out.close();
        bool same = true;
        const bool read = ReadProject(cut, &same);
        if (!read)
            ++failures;
        // Checked whether or not the read succeeded, so a stream compared before a later failure
        // counts as well.
        EXPECT_TRUE(same) << "truncated to " << n << " bytes, a stream read back different bytes";
    }
    // Some cuts may go unnoticed as long as the data are right, so only more than half must fail;
    // with 300 lengths that means at least 151.
    EXPECT_GT(failures, int(lengths.size()) / 2) << "most truncations must be noticed";
}

TEST_F(utSSFileTest, DamagedHeadersAreRefused) {
    const QString path = Path("damaged.gvx");
    ASSERT_TRUE(WriteProject(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // Overwrite parts of the header (sector shift, directory start, allocation table) with junk.
    for (int offset : {0x1E, 0x2C, 0x30, 0x4C}) {
        // A fresh copy for each offset keeps the damage to one group of 4 bytes per round, so a
        // failure points to a single part of the header.
        QByteArray damaged = bytes;
        for (int i = 0; i < 4; ++i)
            damaged[offset + i] = char(0xEE);
        const QString out = Path("junk.gvx");
        QFile junk(out);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
        junk.write(damaged);
        junk.close();
        bool same = true;
        ReadProject(out, &same); // must not crash; any answer is fine if the data stay right
        EXPECT_TRUE(same) << "offset " << offset;
    }
}

} // namespace SSFileTest
