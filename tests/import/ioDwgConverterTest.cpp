// DWG files (LibreDWG's public test data) through the converter process: each imports as its
// reference DXF does.
#include "ImportTestSupport.h"

#include "import/ioDwgConverter.h"
#include "import/odaAuditInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

using namespace importtest;

namespace {

struct Summary {
    std::map<QString, int> contoursPerLayer;
    geBox2 extents;
};

// Layers without objects are left out, so that one which only one of the two imports creates does
// not count as a difference.
Summary Summarise(const odaDwgImporter& importer) {
    Summary s;
    for (const auto& layer : importer.GetLayerManager()->Layers())
        if (!layer->IsEmpty())
            s.contoursPerLayer[layer->GetName()] = int(Contours(*layer).size());
    s.extents = importer.Extents();
    return s;
}

class DwgMatchesReference : public ::testing::TestWithParam<const char*> {};

TEST_P(DwgMatchesReference, ImportsAsItsReferenceDxf) {
    // A missing converter fails the test and does not skip it; the message says how to install it.
    ASSERT_TRUE(ioDwgConverter().IsAvailable()) << "run `npm ci` in import/dwg";
    const QString base = QStringLiteral("dwg/") + QString::fromLatin1(GetParam());
    odaDwgImporter fromDxf;
    ASSERT_TRUE(fromDxf.Import(TestData((base + QStringLiteral(".dxf")).toUtf8().constData()), {}))
        << fromDxf.ErrorText().toStdString();
    odaDwgImporter fromDwg;
    ASSERT_TRUE(fromDwg.Import(TestData((base + QStringLiteral(".dwg")).toUtf8().constData()), {}))
        << fromDwg.ErrorText().toStdString();
    const Summary a = Summarise(fromDxf), b = Summarise(fromDwg);
    // Two empty maps would be equal too, so this makes sure that there was something to compare.
    EXPECT_FALSE(a.contoursPerLayer.empty());
    EXPECT_EQ(a.contoursPerLayer, b.contoursPerLayer);
    // The corners of an invalid box mean nothing, so both boxes are checked before the tolerance
    // is taken from one of them.
    ASSERT_FALSE(a.extents.IsInvalid());
    ASSERT_FALSE(b.extents.IsInvalid());
    // The tolerance grows with the drawing's width: 1e-6 for widths up to 1, and 0.0005 for a
    // width of 500.
    const double tol = 1e-6 * std::max(1.0, a.extents.max.x - a.extents.min.x);
    EXPECT_NEAR(a.extents.min.x, b.extents.min.x, tol);
    EXPECT_NEAR(a.extents.min.y, b.extents.min.y, tol);
    EXPECT_NEAR(a.extents.max.x, b.extents.max.x, tol);
    EXPECT_NEAR(a.extents.max.y, b.extents.max.y, tol);
}

// Each name stands for a pair of files, the DWG and the DXF it is measured against.
INSTANTIATE_TEST_SUITE_P(LibreDwgData, DwgMatchesReference, ::testing::Values("sample_2000", "sample_2018"));

// LibreDWG's R11 reading drops the vertices of the file's one POLYLINE (it writes the POLYLINE
// without VERTEX records); everything else matches its reference.
TEST(ioDwgConverter, R11DrawingMatchesItsReferenceButForThePolyline) {
    ASSERT_TRUE(ioDwgConverter().IsAvailable()) << "run `npm ci` in import/dwg";
    odaDwgImporter fromDxf, fromDwg;
    ASSERT_TRUE(fromDxf.Import(TestData("dwg/r11_entities-2d.dxf"), {}));
    ASSERT_TRUE(fromDwg.Import(TestData("dwg/r11_entities-2d.dwg"), {})) << fromDwg.ErrorText().toStdString();
    const Summary a = Summarise(fromDxf), b = Summarise(fromDwg);
    // The reference has its objects on one layer, so comparing layer "0" below covers the whole
    // drawing.
    ASSERT_EQ(a.contoursPerLayer.size(), 1u);
    EXPECT_EQ(b.contoursPerLayer.at(QStringLiteral("0")), a.contoursPerLayer.at(QStringLiteral("0")) - 1);
    // One contour fewer can only shrink the extents, so they are tested for lying within the
    // reference's and not for being equal.
    EXPECT_GE(b.extents.min.x, a.extents.min.x - 1e-6);
    EXPECT_LE(b.extents.max.x, a.extents.max.x + 1e-6);
}

TEST(ioDwgConverter, WithoutTheConverterTheImportSuggestsDxf) {
    // A folder that exists but holds no converter script stands for an installation without the
    // converter.
    QTemporaryDir empty;
    odaDwgImporter importer;
    odaImportOptions options;
    options.converterDir = empty.path();
    EXPECT_FALSE(importer.Import(TestData("dwg/2018_Line.dwg"), options));
    EXPECT_EQ(importer.Status(), odaImportStatus::ConverterMissing);
    EXPECT_TRUE(importer.ErrorText().contains(QStringLiteral("DWG converter")));
    EXPECT_TRUE(importer.ErrorText().contains(QStringLiteral("DXF")));
}

TEST(ioDwgConverter, ErrorBitsBecomeAuditRows) {
    odaAuditReportCollector collector;
    odaAuditInfo audit(&collector);
    // Three bits are set, so three rows are expected, the one for bit 1 first.
    ioDwgConverter::ReportErrorBits(1 | 64 | 2048, audit);
    ASSERT_EQ(collector.Reports().size(), 3u);
    EXPECT_EQ(collector.Reports()[0].value, QStringLiteral("1"));
    EXPECT_EQ(collector.Reports()[2].defaultValue, QStringLiteral("not read"));
}

// A damaged DWG (its second half cut off) gives a message or an audit, never a crash.
TEST(ioDwgConverter, TruncatedDwgGivesAMessageOrAnAudit) {
    ASSERT_TRUE(ioDwgConverter().IsAvailable());
    QFile file(TestData("dwg/sample_2000.dwg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QTemporaryDir dir;
    const QString cut = dir.filePath(QStringLiteral("cut.dwg"));
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Keeps the first 20000 bytes, so the header is still there and the reading fails further on.
    out.write(file.readAll().left(20000));
    // Closed before the import, which opens the file by its path, so that buffered bytes are on
    // disk by then.
    out.close();
    odaDwgImporter importer;
    odaImportOptions options;
    options.recover = true;
    // Either outcome is accepted, but neither may be silent: success needs audit rows and failure
    // needs a text.
    if (importer.Import(cut, options)) {
        EXPECT_FALSE(importer.AuditReports().empty());
    } else {
        EXPECT_FALSE(importer.ErrorText().isEmpty());
    }
}

// The shipped converter script over a stand-in for the LibreDWG package, whose conversion writes
// part of a DXF and then ends as the case says: a conversion that broke off or met a critical
// error is a failure, whatever it left behind.
class FakeLibreDwg {
public:
    // `ending`: JavaScript run after the partial DXF is written, inside dwg_write_dxf.
    explicit FakeLibreDwg(const QString& ending) {
        // Lays out a converter folder in a temporary directory: the script, a package of the name
        // it imports, and a drawing. Node.js looks for packages in node_modules beside the
        // importing script, so the copied script finds this package and not an installed one.
        const QDir root(m_dir.path());
        const QString source = QDir(QStringLiteral(GRAVIX_SHIPPED_DATA_DIR))
                                   .filePath(QStringLiteral("../import/dwg/dwg2dxf.mjs"));
        // The steps are joined by &&, so the first failure skips the rest and leaves m_ok false.
        // The package file declares an ES module, which the export in index.js needs. The ending
        // takes the place of %1, after the partial DXF was stored, so even an ending that throws
        // leaves output behind. "AC1015" is the version mark that opens a DWG of release 2000;
        // here it is the whole drawing, 6 bytes.
        m_ok = QFile::copy(source, root.filePath(QStringLiteral("dwg2dxf.mjs"))) &&
               root.mkpath(QStringLiteral("node_modules/@mlightcad/libredwg-web")) &&
               Write(QStringLiteral("node_modules/@mlightcad/libredwg-web/package.json"),
                     R"({"name": "@mlightcad/libredwg-web", "type": "module", "exports": "./index.js"})") &&
               Write(QStringLiteral("node_modules/@mlightcad/libredwg-web/index.js"),
                     QStringLiteral(R"(const files = new Map();
const FS = {
  writeFile: (name, data) => files.set(name, data),
  analyzePath: (name) => ({ exists: files.has(name) }),
  readFile: (name) => files.get(name),
};
export const LibreDwg = {
  create: async () => ({ wasmInstance: { FS, dwg_write_dxf: (input, output) => {
    files.set(output, new TextEncoder().encode(['  0', 'SECTION', '  2', 'ENTITIES', ''].join(String.fromCharCode(10))));
    %1
  } } }),
};
)")
                         .arg(ending)) &&
               Write(QStringLiteral("in.dwg"), "AC1015");
    }
    // To be asserted before the folder is used: a constructor cannot report a failed copy or write
    // through a result.
    bool Ok() const { return m_ok; }
    QString Dir() const { return m_dir.path(); }

private:
    // Compares the number of UTF-8 bytes, not of characters. The file is closed when the QFile
    // goes out of scope on return.
    bool Write(const QString& name, const QString& text) {
        QFile file(QDir(m_dir.path()).filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
    }
    // Deletes the folder with everything in it, the converted output included, so the object must
    // outlive the converter that works there.
    QTemporaryDir m_dir;
    bool m_ok = false;
};

TEST(ioDwgConverter, ConversionThatBreaksOffOrCannotReadIsAFailure) {
    // The error bits are what the conversion returned; -1 stands for a run that threw and returned
    // none. Bit 1 still lets the conversion count, 2048 does not.
    const struct {
        const char* name;
        const char* ending;
        ioDwgConversion expected;
        int errorBits;
    } cases[] = {
        {"throws midway", "throw new Error('memory access out of bounds');", ioDwgConversion::Failed, -1},
        {"critical error bits", "return 2048;", ioDwgConversion::Failed, 2048},
        {"minor error bits", "return 1;", ioDwgConversion::Converted, 1},
        {"no error", "return 0;", ioDwgConversion::Converted, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLibreDwg fake{QString::fromLatin1(c.ending)};
        ASSERT_TRUE(fake.Ok());
        ioDwgConverter converter(fake.Dir());
        ASSERT_TRUE(converter.IsAvailable()) << "needs Node.js";
        const QString dxf = QDir(fake.Dir()).filePath(QStringLiteral("out.dxf"));
        odaAuditReportCollector collector;
        odaAuditInfo audit(&collector);
        EXPECT_EQ(converter.Convert(QDir(fake.Dir()).filePath(QStringLiteral("in.dwg")), dxf, &audit),
                  c.expected)
            << converter.ErrorText().toStdString();
        EXPECT_EQ(converter.ErrorBits(), c.errorBits);
        // The text is empty exactly when the conversion succeeded.
        EXPECT_EQ(converter.ErrorText().isEmpty(), c.expected == ioDwgConversion::Converted);
    }
}

// Cancel while the converter works: the converter stops at once (not at its time limit), nothing
// is written, and an import that asked reports itself cancelled.
TEST(ioDwgConverter, CancelWhileConvertingStopsTheConverterAndWritesNothing) {
    // An endless loop: the conversion cannot finish by itself, so nothing but the cancel or the
    // time limit can end it.
    FakeLibreDwg fake{QStringLiteral("for (;;) {}")};
    ASSERT_TRUE(fake.Ok());
    ioDwgConverter converter(fake.Dir());
    ASSERT_TRUE(converter.IsAvailable()) << "needs Node.js";
    const QString dwg = QDir(fake.Dir()).filePath(QStringLiteral("in.dwg"));
    const QString dxf = QDir(fake.Dir()).filePath(QStringLiteral("out.dxf"));
    int asked = 0;
    // The callback is asked again and again while the child runs and says yes the fifth time. That
    // asked is still 5 afterwards shows that the answer was taken at once.
    EXPECT_EQ(converter.Convert(dwg, dxf, nullptr, [&asked] { return ++asked == 5; }),
              ioDwgConversion::Cancelled)
        << converter.ErrorText().toStdString();
    EXPECT_EQ(asked, 5);
    EXPECT_TRUE(converter.ErrorText().contains(QStringLiteral("cancelled")));
    EXPECT_FALSE(QFileInfo::exists(dxf));

    odaDwgImporter importer;
    odaImportOptions options;
    options.converterDir = fake.Dir();
    int told = 0;
    // Here the sense is reversed: false cancels. Calls with a percentage other than 0 go on; of
    // those with 0 the first four return true and the fifth returns false.
    options.progress = [&told](int percent) { return percent != 0 || ++told < 5; };
    EXPECT_FALSE(importer.Import(dwg, options));
    EXPECT_EQ(importer.Status(), odaImportStatus::Cancelled);
    EXPECT_EQ(told, 5);
}

// The child's limits, made small: each stops the conversion with a message that names it, and
// a file above the size limit never reaches the child.
TEST(ioDwgConverter, LimitsStopTheChildWithAMessage) {
    ioDwgConverterLimits small;
    small.heapMegabytes = 64;
    // 1 << 30 bytes are 1024 MB, the figure that the message for the second case must name.
    small.addressSpaceBytes = 1ll << 30;
    // The first ending keeps ordinary arrays reachable until the 64 MB heap is full. The second
    // asks for 2 GB in a typed array, whose memory lies outside that heap, so the limit on the
    // address space has to stop it. Both have a minute of time, so that the memory limit is met
    // first; the last case has 2 s and uses no memory to speak of.
    const struct {
        const char* name;
        const char* ending;
        ioDwgConversion expected;
        const char* textPart;
        int timeoutMs;
    } cases[] = {
        {"JavaScript heap", "const keep = []; for (;;) keep.push(new Array(100000).fill(1.5));",
         ioDwgConversion::OutOfMemory, "64 MB of heap", 60000},
        {"address space", "const big = new Uint8Array(2 ** 31); big[5] = 1; return big[5] - 1;",
         ioDwgConversion::OutOfMemory, "1024 MB in all", 60000},
        {"time", "for (;;) {}", ioDwgConversion::TimedOut, "longer than 2 s", 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLibreDwg fake{QString::fromLatin1(c.ending)};
        ASSERT_TRUE(fake.Ok());
        // The limits are shared by the cases, so the time is set anew before each converter is
        // built.
        small.timeoutMs = c.timeoutMs;
        ioDwgConverter converter(fake.Dir(), small);
        ASSERT_TRUE(converter.IsAvailable()) << "needs Node.js";
        const QString dxf = QDir(fake.Dir()).filePath(QStringLiteral("out.dxf"));
        EXPECT_EQ(converter.Convert(QDir(fake.Dir()).filePath(QStringLiteral("in.dwg")), dxf, nullptr),
                  c.expected)
            << converter.ErrorText().toStdString();
        EXPECT_TRUE(converter.ErrorText().contains(QString::fromLatin1(c.textPart)))
            << converter.ErrorText().toStdString();
        // The package had stored a partial DXF by then; it must not appear as the output file.
        EXPECT_FALSE(QFileInfo::exists(dxf));
    }

    // Had the child run, this ending would give Failed. TooLarge therefore shows that the size was
    // checked before the start.
    FakeLibreDwg fake{QStringLiteral("throw new Error('the child was started');")};
    ioDwgConverterLimits tiny;
    // The drawing has 6 bytes, two more than this limit.
    tiny.maxInputBytes = 4;
    ioDwgConverter converter(fake.Dir(), tiny);
    EXPECT_EQ(converter.Convert(QDir(fake.Dir()).filePath(QStringLiteral("in.dwg")),
                                QDir(fake.Dir()).filePath(QStringLiteral("out.dxf")), nullptr),
              ioDwgConversion::TooLarge);
    EXPECT_TRUE(converter.ErrorText().contains(QStringLiteral("DXF"))) << converter.ErrorText().toStdString();
}

} // namespace
