/*
 * Turns the vectors of a layer manager into the bytes of one DXF or DWG file. The drawing is
 * collected once, and the polyline count, the emptiness test and the output all come from that
 * collection. For DXF, DxfTextOf passes it section by section through dxflib into a writer that
 * keeps the text in memory; for DWG, the bytes are built and then checked by reading them back.
 * Only finished bytes go to disk. The order of the dxflib calls is the order of the sections in
 * the file, so the helpers cannot be rearranged freely.
 */
#include "import/ioDxfExport.h"

#include "import/ioAciColours.h"
#include "import/ioDwgExport.h"
#include "import/ioDwgReadBack.h"
#include "import/ioExportDrawing.h"

#include <QSaveFile>

#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

// dxflib's DL_Dxf writes through a DL_WriterA, which streams to a file as it goes and cannot
// report a failed write.  This one collects the text instead (dxflib opens the null device for
// the stream it never uses), so the caller writes the finished drawing in one checked piece.
class DxfTextWriter : public DL_WriterA {
public:
    explicit DxfTextWriter(DL_Codes::version version) : DL_WriterA("/dev/null", version) {}

    void dxfReal(int gc, double value) const override {
        GroupCode(gc);
        char buffer[64];
        // The shortest fixed-point text that reads back to the same double.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        m_text.append(buffer, size_t(result.ptr - buffer));
        // A whole number comes out of to_chars without a point, so 5.0 arrives as 5 and becomes
        // 5.0 here, while 0.25 is left as it is.
        if (std::string_view(buffer, size_t(result.ptr - buffer)).find('.') == std::string_view::npos)
            m_text.append(".0");
        m_text.push_back('\n');
    }
    void dxfInt(int gc, int value) const override {
        GroupCode(gc);
        m_text.append(std::to_string(value));
        m_text.push_back('\n');
    }
    void dxfHex(int gc, int value) const override {
        GroupCode(gc);
        char buffer[16];
        // The cast makes a negative value print as its unsigned bit pattern rather than with a
        // minus sign. The digits come out in lower case, so 255 arrives as ff and the loop raises
        // it to FF.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, unsigned(value), 16);
        for (char* c = buffer; c != result.ptr; ++c)
            m_text.push_back(char(std::toupper(static_cast<unsigned char>(*c))));
        m_text.push_back('\n');
    }
    // A null pointer still writes a value line, an empty one: DXF is read as pairs of lines, and a
    // code without its value would put every later pair out of step.
    void dxfString(int gc, const char* value) const override {
        dxfString(gc, std::string(value ? value : ""));
    }
    void dxfString(int gc, const std::string& value) const override {
        GroupCode(gc);
        m_text.append(value);
        m_text.push_back('\n');
    }

    const std::string& Text() const { return m_text; }

private:
    // Group codes right-aligned in three columns, as AutoCAD writes them.
    void GroupCode(int gc) const {
        if (gc < 10)
            m_text.append("  ");
        else if (gc < 100)
            m_text.push_back(' ');
        m_text.append(std::to_string(gc));
        m_text.push_back('\n');
    }

    // Mutable because dxflib declares the write methods const, and appending here is how they
    // write.
    mutable std::string m_text;
};

// The comparison is exact, case included, so "acad2000" falls through to Release 12.
DL_Codes::version VersionOf(const QString& name) {
    static const char* const kRelease2000Names[] = {"ACAD13", "ACAD14", "ACAD2000", "ACAD2004", "ACAD2007"};
    for (const char* known : kRelease2000Names)
        if (name == QLatin1String(known))
            return DL_Codes::AC1015;
    return DL_Codes::AC1009;
}

// A polyline of the drawing: closed by the flag, or ended by its last vertex.
void WritePolyline(DL_Dxf& dxf, DxfTextWriter& writer, const ioExportPolyline& polyline,
                   const DL_Attributes& attributes) {
    // The vertex count goes out ahead of the vertices, as an LWPOLYLINE states it up front. The
    // loop reads bulges in step with points, so there must be a bulge for each point, 0 for a
    // straight span.
    dxf.writePolyline(writer, DL_PolylineData(int(polyline.points.size()), 0, 0, polyline.closed ? 1 : 0),
                      attributes);
    for (size_t k = 0; k < polyline.points.size(); ++k)
        dxf.writeVertex(writer,
                        DL_VertexData(polyline.points[k].x, polyline.points[k].y, 0.0, polyline.bulges[k]));
    dxf.writePolylineEnd(writer);
}

// Runs between dxf.writeHeader, which leaves the HEADER section open, and the caller's sectionEnd.
// Each variable is its name under group 9 followed by its values. A job in millimetres gives
// $MEASUREMENT 1 (metric) and $INSUNITS 4, one in inches gives 0 and 1.
void WriteHeaderVariables(DxfTextWriter& w, const ioExportDrawing& drawing) {
    const bool jobInMM = drawing.inMM;
    const geBox2& extents = drawing.extents;
    w.dxfString(9, "$MEASUREMENT");
    w.dxfInt(70, jobInMM ? 1 : 0);
    w.dxfString(9, "$INSUNITS");
    w.dxfInt(70, jobInMM ? 4 : 1);
    w.dxfString(9, "$EXTMIN");
    w.dxfReal(10, extents.min.x);
    w.dxfReal(20, extents.min.y);
    w.dxfReal(30, 0.0);
    w.dxfString(9, "$EXTMAX");
    w.dxfReal(10, extents.max.x);
    w.dxfReal(20, extents.max.y);
    w.dxfReal(30, 0.0);
    w.dxfString(9, "$TDCREATE");
    w.dxfReal(40, drawing.createdJulianDay);
    w.dxfString(9, "$TDUPDATE");
    w.dxfReal(40, drawing.updatedJulianDay);
}

// Writes the whole TABLES section. writeVPort, writeView, writeUcs and writeDimStyle each write a
// complete table, so only the tables opened by a table call here, and the block records, need a
// tableEnd after them.
void WriteTables(DL_Dxf& dxf, DxfTextWriter& w, const std::vector<ioExportLayer>& layers, bool release2000) {
    w.sectionTables();
    dxf.writeVPort(w);
    w.tableLinetypes(4);
    dxf.writeLinetype(w, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
    dxf.writeLinetype(w, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
    dxf.writeLinetype(w, DL_LinetypeData("CONTINUOUS", "Solid line", 0, 0, 0.0));
    dxf.writeLinetype(w, DL_LinetypeData("Continuous2", "Solid Line", 0, 0, 0.0));
    w.tableEnd();

    const bool hasLayerZero =
        std::any_of(layers.begin(), layers.end(), [](const ioExportLayer& l) { return l.name == "0"; });
    // The table states its number of layers before listing them, so the count has to allow for the
    // layer "0" added below: layers A and B alone announce 3, while "0" and A announce 2.
    w.tableLayers(int(layers.size()) + (hasLayerZero ? 0 : 1));
    if (!hasLayerZero)
        dxf.writeLayer(w, DL_LayerData("0", 0), DL_Attributes("", 7, 0, "CONTINUOUS", 1.0));
    for (const ioExportLayer& layer : layers) {
        // One colour is given in two forms, the nearest index and the full 24 bits, both taken
        // from the same rgb so that they cannot disagree by more than the palette's coarseness.
        const uint32_t rgb = ioRgbOfColourRef(layer.colour);
        dxf.writeLayer(w, DL_LayerData(layer.name, 0),
                       DL_Attributes("", ioNearestAci(rgb), int(rgb), 0, "CONTINUOUS"));
    }
    w.tableEnd();
    w.tableStyle(1);
    dxf.writeStyle(w, DL_StyleData("Standard", 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", ""));
    w.tableEnd();
    dxf.writeView(w);
    dxf.writeUcs(w);
    w.tableAppid(1);
    dxf.writeAppid(w, "ACAD");
    w.tableEnd();
    dxf.writeDimStyle(w, 1, 1, 1, 1, 1);
    if (release2000) { // Release 12 has no block records
        dxf.writeBlockRecord(w);
        w.tableEnd();
    }
    w.sectionEnd();
}

// The blocks are empty: the polylines go straight into the ENTITIES section. For Release 2000 the
// names have to agree with the block records dxflib writes in WriteTables.
void WriteBlocks(DL_Dxf& dxf, DxfTextWriter& w, bool release2000) {
    w.sectionBlocks();
    for (const char* name : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
        if (!release2000 && std::string_view(name) == "*Paper_Space0")
            continue;
        dxf.writeBlock(w, DL_BlockData(name, 0, 0.0, 0.0, 0.0));
        dxf.writeEndBlock(w, name);
    }
    w.sectionEnd();
}

} // namespace

// Tries each index and keeps the smallest squared distance over red, green and blue. From 0x102030
// to black that is 16*16 + 32*32 + 48*48 = 3584. The strict comparison leaves a tie with the
// lowest index. Index 0 and 256 are not tried, since they mean by block and by layer rather than a
// colour.
int ioNearestAci(uint32_t rgb) {
    int best = 7;
    long bestDistance = std::numeric_limits<long>::max();
    // Signed, because the differences below can be negative.
    const long r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    for (int index = 1; index <= 255; ++index) {
        const uint32_t c = ioAciToRgb(index);
        const long dr = long((c >> 16) & 0xFF) - r, dg = long((c >> 8) & 0xFF) - g, db = long(c & 0xFF) - b;
        const long distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = index;
        }
    }
    return best;
}

ioExportSelection ioDxfExportOptions::Selection() const {
    ioExportSelection selection;
    // Written as a test for more than 0, so a NaN tolerance takes the default as well. With no
    // tolerance given, a job in inches gets 0.0002.
    selection.tolerance = tolerance > 0.0 ? tolerance : jobInMM ? kDefaultToleranceMM : kDefaultToleranceInch;
    selection.inMM = jobInMM;
    selection.selectedOnly = selectedOnly;
    return selection;
}

namespace {
// Builds the complete DXF text. The release must reach both dxf and the writer before anything is
// written, and release2000 is then handed on so that the tables, blocks and objects agree with it.
QByteArray DxfTextOf(const ioDxfExportOptions& options, const ioExportDrawing& drawing) {
    const DL_Codes::version version = VersionOf(options.version);
    DL_Dxf dxf;
    // DL_Dxf takes its release only from out(), which also opens a stream we do not use.
    delete dxf.out("/dev/null", version);
    DxfTextWriter w(version);
    w.dxfString(999, kIoDxfExportComment);
    dxf.writeHeader(w);
    WriteHeaderVariables(w, drawing);
    w.sectionEnd();
    const bool release2000 = version == DL_Codes::AC1015;
    WriteTables(dxf, w, drawing.layers, release2000);
    WriteBlocks(dxf, w, release2000);

    w.sectionEntities();
    for (const ioExportLayer& layer : drawing.layers) {
        // Colour 256 and line type BYLAYER leave the look to the layer's table entry, and the
        // first -1 says there is no true colour of its own. The layer name must be the one
        // WriteTables listed.
        const DL_Attributes attributes(layer.name, 256, -1, -1, "BYLAYER");
        for (const ioExportPolyline& polyline : layer.polylines)
            WritePolyline(dxf, w, polyline, attributes);
    }
    w.sectionEnd();
    if (release2000) { // the objects section came with Release 13
        dxf.writeObjects(w);
        dxf.writeObjectsEnd(w);
    }
    w.dxfEOF();
    return QByteArray(w.Text().data(), qsizetype(w.Text().size()));
}
} // namespace

// Always gives DXF text, whatever asDwg says. The count is stored before the emptiness test, so a
// caller that passes a pointer gets it even when the text is empty.
QByteArray MakeDxfText(const ioDxfExportOptions& options, gxCadLayerManager& layers, int* polylines) {
    const ioExportDrawing drawing = CollectExportDrawing(options.Selection(), layers);
    if (polylines)
        *polylines = drawing.PolylineCount();
    return drawing.layers.empty() ? QByteArray() : DxfTextOf(options, drawing);
}

// Each failure returns early with error set and written still false. The polyline count is filled
// in before the later steps can fail, so callers must look at written, not at the count, to know
// whether there is a file.
ioDxfExportResult ExportSelectionToDxf(const QString& path, const ioDxfExportOptions& options,
                                       gxCadLayerManager& layers) {
    ioDxfExportResult result;
    if (path.isEmpty() || options.version.isEmpty()) {
        result.error = QStringLiteral("No file name or version was given for the drawing export");
        return result;
    }
    const ioExportDrawing drawing = CollectExportDrawing(options.Selection(), layers);
    result.polylines = drawing.PolylineCount();
    if (drawing.layers.empty()) {
        result.error =
            options.selectedOnly
                ? QStringLiteral("There are no selected vectors on visible, unlocked layers to export")
                : QStringLiteral("There are no vectors to export");
        return result;
    }
    QByteArray bytes;
    if (options.asDwg) {
        // The bytes are made from the split drawing, so the check has to compare against that one
        // too; the unsplit drawing could differ in its polylines. The count in the result stays
        // that of the unsplit drawing.
        const ioExportDrawing held = ioDwgSplitLongPolylines(drawing);
        const std::vector<uint8_t> dwg = MakeDwgBytes(held);
        const QString problem = ioDwgReadBack(options.converterDir).Check(dwg, held);
        if (!problem.isEmpty()) {
            result.error = QStringLiteral("The DWG file was not written: reading it back to check it "
                                          "failed (%1). Export DXF instead.")
                               .arg(problem);
            return result;
        }
        bytes = QByteArray(reinterpret_cast<const char*>(dwg.data()), qsizetype(dwg.size()));
    } else {
        bytes = DxfTextOf(options, drawing);
    }
    QSaveFile file(path);
    // The tests run in order and stop at the first failure, so a short write never reaches commit.
    // A QSaveFile destroyed without a commit drops its temporary file and leaves an existing
    // target as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        result.error = file.errorString();
        return result;
    }
    result.written = true;
    return result;
}
