// Truncated and corrupted DXF files give an audit or a clear message, never a crash: every
// truncation of a small drawing, and a fixed seeded set of byte mutations of a larger one, in
// both reading modes.
#include "ImportTestSupport.h"

#include <QFile>

#include <random>

using namespace importtest;

namespace {

// A small drawing touching every kind of entity the reader keeps.
const QByteArray kSmallDrawing =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nCUT\n70\n0\n62\n1\n0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n"
    "0\nCIRCLE\n8\n0\n10\n1\n20\n1\n40\n0.5\n0\nENDBLK\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLWPOLYLINE\n8\nCUT\n90\n3\n70\n1\n10\n0\n20\n0\n42\n0.5\n10\n10\n20\n0\n10\n10\n20\n5\n"
    "0\nARC\n8\nCUT\n10\n5\n20\n5\n40\n2\n50\n0\n51\n90\n"
    "0\nELLIPSE\n8\nCUT\n10\n0\n20\n0\n11\n3\n21\n0\n40\n0.5\n41\n0\n42\n6.283185307\n"
    "0\nSPLINE\n8\nCUT\n70\n8\n71\n2\n72\n6\n73\n3\n74\n0\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n"
    "10\n0\n20\n0\n10\n5\n20\n5\n10\n10\n20\n0\n"
    "0\nINSERT\n8\nCUT\n2\nB\n10\n20\n20\n0\n41\n-1\n50\n30\n"
    "0\nPOLYLINE\n8\nCUT\n66\n1\n70\n0\n0\nVERTEX\n8\nCUT\n10\n0\n20\n20\n42\n1\n0\nVERTEX\n8\nCUT\n10\n3\n20"
    "\n20\n"
    "0\nSEQEND\n0\nENDSEC\n0\nEOF\n";

// One read in each mode: success, or failure with a message.  A recover read of damaged data
// either repairs it (and lists what it did) or says why not.
void ReadBothWays(const QByteArray& bytes, const std::string& label) {
    for (const bool recover : {false, true}) {
        odaDwgImporter importer;
        odaImportOptions options;
        options.recover = recover;
        const bool ok = importer.ImportDxfData(bytes, options);
        if (!ok) {
            EXPECT_FALSE(importer.ErrorText().isEmpty()) << label << (recover ? " recover" : " normal");
            EXPECT_EQ(importer.GetLayerManager(), nullptr) << label;
        } else {
            EXPECT_NE(importer.GetLayerManager(), nullptr) << label;
        }
        if (!recover) {
            EXPECT_TRUE(importer.AuditReports().empty()) << label;
        }
    }
}

TEST(ioDxfCorruptInput, SmallDrawingReadsWhole) {
    odaDwgImporter importer;
    ASSERT_TRUE(importer.ImportDxfData(kSmallDrawing, {})) << importer.ErrorText().toStdString();
    EXPECT_EQ(AllContours(*importer.GetLayerManager()).size(), 6u);
}

TEST(ioDxfCorruptInput, EveryTruncationGivesAnAuditOrAMessage) {
    for (qsizetype length = 0; length < kSmallDrawing.size(); ++length) {
        const QByteArray cut = kSmallDrawing.left(length);
        ReadBothWays(cut, "length " + std::to_string(length));
        // Without its EOF the file is damaged: a normal read says so, a recover read reports it.
        // (Cutting only the last line break leaves a whole file.)
        if (length == kSmallDrawing.size() - 1)
            continue;
        odaDwgImporter normal;
        EXPECT_FALSE(normal.ImportDxfData(cut, {})) << length;
        odaDwgImporter recovered;
        odaImportOptions options;
        options.recover = true;
        if (recovered.ImportDxfData(cut, options)) {
            EXPECT_FALSE(recovered.AuditReports().empty()) << length;
        }
    }
}

TEST(ioDxfCorruptInput, SeededMutationsGiveAnAuditOrAMessage) {
    QFile file(Fixture("nested_blocks.dxf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    std::mt19937 random(20261214u);
    const char* replacements[] = {"\n", "-", "9", "1e308", "99999999999", "nan", "0\nINSERT\n2\nMID\n",
                                  "\r", "\0"};
#ifdef __SANITIZE_ADDRESS__
    const int kMutations = 300;
#else
    const int kMutations = 1500;
#endif
    for (int n = 0; n < kMutations; ++n) {
        QByteArray bytes = original;
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const qsizetype at = qsizetype(random() % uint32_t(bytes.size()));
            switch (random() % 4) {
            case 0:
                bytes[at] = char(random() % 256);
                break;
            case 1:
                bytes.remove(at, qsizetype(1 + random() % 64));
                break;
            case 2:
                bytes.insert(
                    at, bytes.mid(qsizetype(random() % uint32_t(bytes.size())), qsizetype(random() % 200)));
                break;
            default: {
                const char* r = replacements[random() % std::size(replacements)];
                bytes.replace(at, qsizetype(random() % 8),
                              QByteArray(r, qsizetype(std::max<size_t>(1, strlen(r)))));
                break;
            }
            }
        }
        ReadBothWays(bytes, "mutation " + std::to_string(n));
    }
}

} // namespace
