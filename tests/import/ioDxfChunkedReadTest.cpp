// A DXF file is read a chunk at a time: what the import holds of the file while it reads, and
// lines and records that fall across the chunks.
#include "ImportTestSupport.h"

#include "import/ioDxfReader.h"
#include "import/ioDxfScanner.h"
#include "import/odaAuditInfo.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

using namespace importtest;

namespace ioDxfChunkedReadTest {
namespace {

QByteArray Line(int i, const QByteArray& ending = "\n") {
    const QByteArray n = QByteArray::number(i);
    QByteArray line = "0\nLINE\n8\nL" + QByteArray::number(i % 5) + "\n10\n" + n + ".25\n20\n-" + n +
                      "\n11\n" + n + "\n21\n3\n";
    return ending == "\n" ? line : line.replace("\n", ending);
}

// Comment groups of short lines, `bytes` of them in all (at least two groups' worth of endings).
QByteArray Comments(qint64 bytes, const QByteArray& ending) {
    const qint64 overhead = 3 + 2 * ending.size(); // "999", its ending and the comment's
    constexpr qint64 kMostComment = 900;
    QByteArray out;
    while (bytes > 0) {
        // The last two groups share what is left, so that neither is shorter than its endings.
        const qint64 comment = bytes - overhead > 2 * kMostComment ? kMostComment
                               : bytes - overhead > kMostComment   ? (bytes - 2 * overhead) / 2
                                                                   : bytes - overhead;
        out += "999" + ending + QByteArray(comment, 'x') + ending;
        bytes -= overhead + comment;
    }
    return out;
}

QByteArray Drawing(const QByteArray& entities) {
    return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// A device whose reading fails part way, as a file on a failing disk or a vanished share does.
class FailingDevice : public QIODevice {
public:
    FailingDevice(QByteArray text, qint64 failAt) : m_text(std::move(text)), m_failAt(failAt) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 most) override {
        if (m_at >= m_failAt)
            return -1;
        const qint64 n = std::min({most, m_failAt - m_at, qint64(m_text.size()) - m_at});
        std::memcpy(data, m_text.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_text;
    qint64 m_failAt;
    qint64 m_at = 0;
};

} // namespace

// The import of a file used to read it whole first (and the clean copy of it whole beside it):
// a drawing's file cost its size again in memory while it was read.  Now the reading holds a
// chunk of the file and a piece of the clean copy, whatever the file's size.
#if !defined(__SANITIZE_ADDRESS__)
// What the heap held at most above its start while a drawing of `lines` lines was read from a
// file, small blocks and mapped ones, sampled at every progress report of the reading (one a
// megabyte).
struct ReadingHeap {
    double most = 0.0;
    int samples = 0;
    qint64 fileBytes = 0;
    size_t contours = 0;
};
ReadingHeap MeasureReadingHeap(int lines) {
    ReadingHeap measured;
    QByteArray entities;
    entities.reserve(qsizetype(lines) * 64);
    for (int i = 0; i < lines; ++i)
        entities += Line(i);
    const QByteArray text = Drawing(entities);
    entities = QByteArray();
    QTemporaryDir folder;
    EXPECT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("big.dxf"));
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(text), text.size());
    }
    measured.fileBytes = text.size();
    auto heapBytes = [] {
        const struct mallinfo2 info = ::mallinfo2();
        return double(info.uordblks) + double(info.hblkhd);
    };
    const double before = heapBytes();
    odaImportOptions options;
    options.progress = [&](int percent) {
        if (percent < 60) { // the reading's share of the bar
            measured.most = std::max(measured.most, heapBytes() - before);
            ++measured.samples;
        }
        return true;
    };
    odaDwgImporter importer;
    EXPECT_TRUE(importer.Import(path, options)) << importer.ErrorText().toStdString();
    measured.contours = AllContours(*importer.GetLayerManager()).size();
    return measured;
}
#endif

TEST(ioDxfChunkedRead, AFileIsNeverHeldWhole) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the general heap's figures mean nothing under AddressSanitizer";
#else
    constexpr int kLines = 400000; // about 22 MB of text
    const ReadingHeap measured = MeasureReadingHeap(kLines);
    EXPECT_EQ(measured.contours, size_t(kLines));
    ASSERT_GT(measured.samples, 10);
    EXPECT_LT(measured.most, double(measured.fileBytes) / 4)
        << "of a file of " << measured.fileBytes << " bytes";
#endif
}

// The reading's buffers (the bytes read and the clean text for the records) live until the
// reading ends, when the drawing's records are all made: the import's peak of memory.  They are
// kept small, whatever the file's size.
TEST(ioDxfChunkedRead, TheReadingsBuffersStaySmall) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the general heap's figures mean nothing under AddressSanitizer";
#else
    constexpr int kLines = 100000;
    const ReadingHeap measured = MeasureReadingHeap(kLines);
    EXPECT_EQ(measured.contours, size_t(kLines));
    ASSERT_GT(measured.samples, 3);
    EXPECT_LT(measured.most, 1024.0 * 1024) << "bytes of heap while reading";
#endif
}

// Once the process had freed a large block (as any long session has), the reading's freed buffers
// stayed resident in the heap while the drawing was built from the records, and so counted in the
// import's peak.  Now they are given back before the drawing grows: at the drawing's first
// progress report, nothing of the heap is left for the system to take back.
TEST(ioDxfChunkedRead, TheReadingsFreedBuffersAreGivenBackBeforeTheDrawingGrows) {
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
    GTEST_SKIP() << "measures glibc's own heap";
#else
    // A freed large block raises glibc's threshold for mapping blocks of their own.
    void* large = std::malloc(std::size_t(24) << 20);
    ASSERT_NE(large, nullptr);
    std::memset(large, 1, std::size_t(24) << 20);
    std::free(large);
    constexpr int kLines = 60000;
    QByteArray entities;
    for (int i = 0; i < kLines; ++i)
        entities += Line(i);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("drawing.dxf"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write(Drawing(entities)), 0);
    }
    auto residentBytes = [] {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return 0.0;
        return statm.readAll().split(' ').value(1).toDouble() * double(::sysconf(_SC_PAGESIZE));
    };
    double releasable = -1.0;
    odaImportOptions options;
    options.progress = [&](int percent) {
        if (percent > 60 && releasable < 0.0) { // the drawing's first report
            const double held = residentBytes();
            ::malloc_trim(0);
            releasable = held - residentBytes();
        }
        return true;
    };
    odaDwgImporter importer;
    ASSERT_TRUE(importer.Import(path, options)) << importer.ErrorText().toStdString();
    EXPECT_EQ(AllContours(*importer.GetLayerManager()).size(), size_t(kLines));
    ASSERT_GE(releasable, 0.0) << "the drawing made no progress report";
    EXPECT_LT(releasable, 256.0 * 1024) << "bytes of freed buffers still resident";
#endif
}

// Lines and line endings across the first chunk's end: a carriage return and its line feed on
// either side, the chunk ending in a code, just after one, in a value.  Every case reads every
// record whole.
TEST(ioDxfChunkedRead, RecordsAcrossChunksAreReadWhole) {
    const qint64 chunk = ioDxfScanner::kChunkBytes;
    struct Case {
        const char* what;
        QByteArray ending;
        qint64 firstLineAt; // where the first LINE record starts, from the chunk's end
    };
    // The first record: "0", "LINE", "8", "L0", then "10" from its 12th byte (LF endings), its
    // value "0.25" ending in the 25th (CR LF endings).
    const Case cases[] = {
        {"a comment's CR LF split by the chunk", "\r\n", 1},
        {"a value's CR LF split by the chunk", "\r\n", -25},
        {"a chunk ending after the CR LF", "\r\n", 0},
        {"a chunk ending in the middle of a code", "\n", -13},
        {"a chunk ending just after a code's line feed", "\n", -15},
        {"a chunk ending in a value", "\n", -17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray head =
            "0" + c.ending + "SECTION" + c.ending + "2" + c.ending + "ENTITIES" + c.ending;
        // Comments in front of the records put the first one where the case asks.
        QByteArray text = head + Comments(chunk + c.firstLineAt - head.size(), c.ending);
        ASSERT_EQ(text.size(), chunk + c.firstLineAt);
        for (int i = 0; i < 20; ++i)
            text += Line(i, c.ending);
        text += "0" + c.ending + "ENDSEC" + c.ending + "0" + c.ending + "EOF" + c.ending;
        ioDxfReader reader(nullptr, false);
        ioDxfDrawing drawing;
        ASSERT_TRUE(reader.Read(text, drawing)) << reader.ErrorText().toStdString();
        ASSERT_EQ(drawing.entities.size(), 20u);
        int i = 0;
        for (const ioDxfEntity& e : drawing.entities) {
            ASSERT_EQ(e.points.size(), 2u);
            EXPECT_EQ(e.points[0].x, i + 0.25) << i;
            EXPECT_EQ(e.points[0].y, -i) << i;
            EXPECT_EQ(std::string_view(e.layer), "L" + std::to_string(i % 5)) << i;
            ++i;
        }
    }
}

// A line longer than a chunk is shortened like any overlong line, its whole length reported, and
// the read goes on after it; a normal read stops at it.  The buffer never grows for it.
TEST(ioDxfChunkedRead, ALineLongerThanAChunkIsShortened) {
    const qint64 length = 3 * ioDxfScanner::kChunkBytes + 17;
    const QByteArray text = Drawing(Line(0) + "999\n" + QByteArray(length, 'y') + "\n" + Line(1));
    {
        odaAuditReportCollector collector;
        odaAuditInfo audit(&collector);
        ioDxfReader reader(&audit, true);
        ioDxfDrawing drawing;
        ASSERT_TRUE(reader.Read(text, drawing)) << reader.ErrorText().toStdString();
        EXPECT_EQ(drawing.entities.size(), 2u);
        bool reported = false;
        for (const odaAuditReport& r : collector.Reports())
            reported = reported || r.value == QStringLiteral("%1 bytes").arg(length);
        EXPECT_TRUE(reported);
    }
    ioDxfReader normal(nullptr, false);
    ioDxfDrawing drawing;
    EXPECT_FALSE(normal.Read(text, drawing));
    EXPECT_TRUE(normal.ErrorText().contains(QStringLiteral("%1 bytes").arg(length)))
        << normal.ErrorText().toStdString();
    EXPECT_TRUE(drawing.entities.empty());
}

// A device that fails part way ends the read with a message, in either mode, and leaves no half
// drawing behind.
TEST(ioDxfChunkedRead, AFailingDeviceEndsTheReadWithAMessage) {
    QByteArray entities;
    for (int i = 0; i < 60000; ++i)
        entities += Line(i);
    const QByteArray text = Drawing(entities);
    for (const bool recover : {false, true}) {
        SCOPED_TRACE(recover ? "recover" : "normal");
        FailingDevice device(text, text.size() / 2);
        ioDxfReader reader(nullptr, recover);
        ioDxfDrawing drawing;
        EXPECT_FALSE(reader.Read(device, drawing));
        EXPECT_TRUE(reader.ErrorText().contains(QStringLiteral("could not be read")))
            << reader.ErrorText().toStdString();
        EXPECT_TRUE(drawing.entities.empty());
    }
}

} // namespace ioDxfChunkedReadTest
