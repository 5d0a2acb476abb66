#include "import/ioDxfExport.h"

#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "import/ioAciColours.h"

#include <QDateTime>
#include <QSaveFile>

#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The creation date every exported drawing states: 19 March 2009, 12:00, as a Julian day.
constexpr double kCreationJulianDay = 2454910.0;
constexpr double kUnixEpochJulianDay = 2440587.5;
constexpr double kMillisecondsPerDay = 86400000.0;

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
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, unsigned(value), 16);
        for (char* c = buffer; c != result.ptr; ++c)
            m_text.push_back(char(std::toupper(static_cast<unsigned char>(*c))));
        m_text.push_back('\n');
    }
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

    mutable std::string m_text;
};

DL_Codes::version VersionOf(const QString& name) {
    static const char* const kRelease2000Names[] = {"ACAD13", "ACAD14", "ACAD2000", "ACAD2004", "ACAD2007"};
    for (const char* known : kRelease2000Names)
        if (name == QLatin1String(known))
            return DL_Codes::AC1015;
    return DL_Codes::AC1009;
}

double JulianDayNow() {
    return kUnixEpochJulianDay + double(QDateTime::currentMSecsSinceEpoch()) / kMillisecondsPerDay;
}

// COLORREF (red in the low byte) as 0xRRGGBB.
uint32_t RgbOf(COLORREF colour) {
    return (uint32_t(colour & 0xFF) << 16) | (uint32_t(colour) & 0xFF00) | ((uint32_t(colour) >> 16) & 0xFF);
}

// One drawing layer and the contours to write on it.
struct ExportLayer {
    std::string name;
    COLORREF colour = 0;
    std::unique_ptr<zdContourGroup> contours;
};

std::vector<ExportLayer> CollectLayers(const ioDxfExportOptions& options, double tolerance,
                                       gxCadLayerManager& layers, geBox2& extents) {
    std::vector<ExportLayer> out;
    for (const auto& layer : layers.Layers()) {
        if (options.selectedOnly && (!layer->IsVisible() || layer->IsLocked()))
            continue;
        auto group = std::make_unique<zdContourGroup>();
        for (gxCadObject* object : layer->Objects()) {
            if (options.selectedOnly && !object->IsStateFlagSet(kGxStateSelected))
                continue;
            bool allComplete = true;
            object->AddContourCopy(*group, tolerance, &allComplete);
        }
        group->Smash(tolerance, true);
        if (group->IsEmpty())
            continue;
        group->ExtendBoundingBox2D(extents);
        out.push_back({layer->GetName().toStdString(), layer->GetColour(), std::move(group)});
    }
    return out;
}

// A contour as one polyline: a vertex at every span's start (arcs' bulges on theirs), closed by
// the flag or ended by a last vertex at the contour's end.
bool WritePolyline(DL_Dxf& dxf, DxfTextWriter& writer, const zdContour& contour,
                   const DL_Attributes& attributes) {
    if (contour.IsEmpty() || (contour.Count() == 1 && contour.GetFirstSpan()->Type() == zdSpanType::Point))
        return false;
    const bool closed = contour.IsClosed();
    const int vertices = contour.Count() + (closed ? 0 : 1);
    dxf.writePolyline(writer, DL_PolylineData(vertices, 0, 0, closed ? 1 : 0), attributes);
    contour.ForEachSpan([&](const zdSpan& span) {
        const double bulge = span.IsArcType() ? static_cast<const zdArcSpan&>(span).Bulge() : 0.0;
        dxf.writeVertex(writer, DL_VertexData(span.StartPoint3D().x, span.StartPoint3D().y, 0.0, bulge));
    });
    if (!closed)
        dxf.writeVertex(writer, DL_VertexData(contour.EndPoint3D().x, contour.EndPoint3D().y, 0.0, 0.0));
    dxf.writePolylineEnd(writer);
    return true;
}

void WriteHeaderVariables(DxfTextWriter& w, bool jobInMM, const geBox2& extents) {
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
    w.dxfReal(40, kCreationJulianDay);
    w.dxfString(9, "$TDUPDATE");
    w.dxfReal(40, JulianDayNow());
}

void WriteTables(DL_Dxf& dxf, DxfTextWriter& w, const std::vector<ExportLayer>& layers, bool release2000) {
    w.sectionTables();
    dxf.writeVPort(w);
    w.tableLinetypes(4);
    dxf.writeLinetype(w, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
    dxf.writeLinetype(w, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
    dxf.writeLinetype(w, DL_LinetypeData("CONTINUOUS", "Solid line", 0, 0, 0.0));
    dxf.writeLinetype(w, DL_LinetypeData("Continuous2", "Solid Line", 0, 0, 0.0));
    w.tableEnd();

    const bool hasLayerZero =
        std::any_of(layers.begin(), layers.end(), [](const ExportLayer& l) { return l.name == "0"; });
    w.tableLayers(int(layers.size()) + (hasLayerZero ? 0 : 1));
    if (!hasLayerZero)
        dxf.writeLayer(w, DL_LayerData("0", 0), DL_Attributes("", 7, 0, "CONTINUOUS", 1.0));
    for (const ExportLayer& layer : layers) {
        const uint32_t rgb = RgbOf(layer.colour);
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

int ioNearestAci(uint32_t rgb) {
    int best = 7;
    long bestDistance = std::numeric_limits<long>::max();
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

QByteArray MakeDxfText(const ioDxfExportOptions& options, gxCadLayerManager& layers, int* polylines) {
    const double tolerance = options.tolerance > 0.0 ? options.tolerance
                             : options.jobInMM       ? ioDxfExportOptions::kDefaultToleranceMM
                                                     : ioDxfExportOptions::kDefaultToleranceInch;
    geBox2 extents;
    const std::vector<ExportLayer> collected = CollectLayers(options, tolerance, layers, extents);
    if (polylines)
        *polylines = 0;
    if (collected.empty() || extents.IsInvalid())
        return {};

    const DL_Codes::version version = VersionOf(options.version);
    DL_Dxf dxf;
    // DL_Dxf takes its release only from out(), which also opens a stream we do not use.
    delete dxf.out("/dev/null", version);
    DxfTextWriter w(version);
    w.dxfString(999, kIoDxfExportComment);
    dxf.writeHeader(w);
    WriteHeaderVariables(w, options.jobInMM, extents);
    w.sectionEnd();
    const bool release2000 = version == DL_Codes::AC1015;
    WriteTables(dxf, w, collected, release2000);
    WriteBlocks(dxf, w, release2000);

    w.sectionEntities();
    int written = 0;
    for (const ExportLayer& layer : collected) {
        const DL_Attributes attributes(layer.name, 256, -1, -1, "BYLAYER");
        for (const zdContour* contour : layer.contours->Contours())
            written += WritePolyline(dxf, w, *contour, attributes) ? 1 : 0;
    }
    w.sectionEnd();
    if (release2000) { // the objects section came with Release 13
        dxf.writeObjects(w);
        dxf.writeObjectsEnd(w);
    }
    w.dxfEOF();
    if (polylines)
        *polylines = written;
    if (written == 0)
        return {};
    return QByteArray(w.Text().data(), qsizetype(w.Text().size()));
}

ioDxfExportResult ExportSelectionToDxf(const QString& path, const ioDxfExportOptions& options,
                                       gxCadLayerManager& layers) {
    ioDxfExportResult result;
    if (options.asDwg) {
        result.error = QStringLiteral("DWG export is not available; export DXF instead");
        return result;
    }
    if (path.isEmpty() || options.version.isEmpty()) {
        result.error = QStringLiteral("No file name or version was given for the DXF export");
        return result;
    }
    const QByteArray text = MakeDxfText(options, layers, &result.polylines);
    if (text.isEmpty()) {
        result.error =
            options.selectedOnly
                ? QStringLiteral("There are no selected vectors on visible, unlocked layers to export")
                : QStringLiteral("There are no vectors to export");
        return result;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        result.error = file.errorString();
        return result;
    }
    result.written = true;
    return result;
}
