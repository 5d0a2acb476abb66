#include "import/ioDxfReader.h"

#include "import/odaAuditInfo.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <cmath>
#include <cstdlib>
#include <exception>
#include <istream>
#include <new>
#include <sstream>
#include <streambuf>
#include <utility>

namespace {

// The clean text as a stream, read where it is (an istringstream would copy it whole).
class TextInPlace : public std::streambuf {
public:
    explicit TextInPlace(const std::string& text) {
        char* begin = const_cast<char*>(text.data());
        setg(begin, begin, begin + text.size());
    }
};

// Keeps what the vectoriser needs of dxflib's callbacks.  dxflib reports an entity when the
// next one starts, so the groups it does not hand on (vertex flags, face indices, polyline
// elevation) are caught from the raw groups of the entity just ended.
class DrawingBuilder : public DL_CreationAdapter {
public:
    DrawingBuilder(ioDxfDrawing& drawing, odaAuditInfo* audit) : m_drawing(drawing), m_audit(audit) {}

    void processCodeValuePair(unsigned int code, const std::string& value) override {
        if (code == 0) {
            m_ended = m_current;
            m_current = RawGroups();
            m_current.vertex = value == "VERTEX";
            // dxflib drops face records (flag 128 without 64): take them here.
            const int flags = m_ended.ints[0];
            ioDxfEntity* polyline = Polyline();
            if (m_ended.vertex && (flags & 128) && !(flags & 64) && polyline && (polyline->flags & 64))
                polyline->faces.push_back(
                    {m_ended.ints[1], m_ended.ints[2], m_ended.ints[3], m_ended.ints[4]});
            return;
        }
        if (code >= 70 && code <= 74)
            m_current.ints[code - 70] = std::atoi(value.c_str());
        else if (code == 30)
            m_current.z = std::atof(value.c_str());
    }

    void addLayer(const DL_LayerData& data) override {
        ioDxfLayer layer;
        layer.name = data.name;
        layer.colourIndex = attributes.getColor();
        layer.frozen = (data.flags & 1) != 0;
        layer.off = data.off || layer.colourIndex < 0;
        m_drawing.layers.push_back(std::move(layer));
    }

    void addBlock(const DL_BlockData& data) override {
        const std::string key = ioDxfDrawing::BlockKey(data.name);
        if (m_drawing.blocks.count(key) && m_audit)
            m_audit->ReportError(QStringLiteral("Block"), QString::fromUtf8(data.name.c_str()),
                                 QStringLiteral("block names are unique"),
                                 QStringLiteral("later definition kept"));
        ioDxfBlock& block = m_drawing.blocks[key];
        block = ioDxfBlock();
        block.name = data.name;
        block.base = gePoint3(data.bpx, data.bpy, data.bpz);
        m_block = &block;
    }
    void endBlock() override { m_block = nullptr; }

    void addLine(const DL_LineData& d) override {
        ioDxfEntity& e = Start(ioDxfEntityKind::Line);
        e.points = {gePoint3(d.x1, d.y1, d.z1), gePoint3(d.x2, d.y2, d.z2)};
    }
    void addCircle(const DL_CircleData& d) override {
        ioDxfEntity& e = Start(ioDxfEntityKind::Circle);
        e.points = {gePoint3(d.cx, d.cy, d.cz)};
        e.radius = d.radius;
    }
    void addArc(const DL_ArcData& d) override {
        ioDxfEntity& e = Start(ioDxfEntityKind::Arc);
        e.points = {gePoint3(d.cx, d.cy, d.cz)};
        e.radius = d.radius;
        e.startAngle = d.angle1;
        e.endAngle = d.angle2;
    }
    void addEllipse(const DL_EllipseData& d) override {
        ioDxfEntity& e = Start(ioDxfEntityKind::Ellipse);
        e.points = {gePoint3(d.cx, d.cy, d.cz)};
        e.majorAxis = geVector3(d.mx, d.my, d.mz);
        e.ratio = d.ratio;
        e.startAngle = d.angle1;
        e.endAngle = d.angle2;
    }
    void addPolyline(const DL_PolylineData& d) override {
        ioDxfEntity& e = Start(ioDxfEntityKind::Polyline);
        e.flags = d.flags;
        e.elevation = m_ended.z;
        m_polyline = Index();
    }
    void addVertex(const DL_VertexData& d) override {
        ioDxfEntity* e = Polyline();
        if (!e)
            return;
        e->points.emplace_back(d.x, d.y, d.z);
        e->bulges.push_back(d.bulge);
    }
    void endSequence() override { m_polyline = kNone; }

    void addSpline(const DL_SplineData& d) override {
        ioDxfEntity& e = Start(ioDxfEntityKind::Spline);
        e.flags = d.flags;
        e.spline = std::make_unique<ioDxfSplineData>();
        ioDxfSplineData& s = *e.spline;
        s.degree = int(d.degree);
        s.hasStartTangent = std::hypot(d.tangentStartX, d.tangentStartY) > 0.0;
        s.hasEndTangent = std::hypot(d.tangentEndX, d.tangentEndY) > 0.0;
        s.startTangent = geVector3(d.tangentStartX, d.tangentStartY, d.tangentStartZ);
        s.endTangent = geVector3(d.tangentEndX, d.tangentEndY, d.tangentEndZ);
        m_spline = Index();
    }
    void addControlPoint(const DL_ControlPointData& d) override {
        if (ioDxfEntity* e = Spline()) {
            e->points.emplace_back(d.x, d.y, d.z);
            e->spline->weights.push_back(d.w);
        }
    }
    void addFitPoint(const DL_FitPointData& d) override {
        if (ioDxfEntity* e = Spline())
            e->spline->fitPoints.emplace_back(d.x, d.y, d.z);
    }
    void addKnot(const DL_KnotData& d) override {
        if (ioDxfEntity* e = Spline())
            e->spline->knots.push_back(d.k);
    }

    void addInsert(const DL_InsertData& d) override {
        ioDxfEntity& e = Start(ioDxfEntityKind::Insert);
        e.points = {gePoint3(d.ipx, d.ipy, d.ipz)};
        e.insert = std::make_unique<ioDxfInsertData>();
        ioDxfInsertData& i = *e.insert;
        i.block = d.name;
        i.scaleX = d.sx;
        i.scaleY = d.sy;
        i.rotationDegrees = d.angle;
        i.columns = d.cols;
        i.rows = d.rows;
        i.columnSpacing = d.colSp;
        i.rowSpacing = d.rowSp;
    }

private:
    struct RawGroups {
        int ints[5] = {0, 0, 0, 0, 0}; // groups 70..74
        double z = 0.0;                // group 30
        bool vertex = false;           // a VERTEX record
    };
    static constexpr size_t kNone = size_t(-1);

    ioDxfEntityList& Container() { return m_block ? m_block->entities : m_drawing.entities; }
    size_t Index() { return Container().size() - 1; }

    ioDxfEntity& Start(ioDxfEntityKind kind) {
        m_spline = kNone;
        if (kind != ioDxfEntityKind::Polyline)
            m_polyline = kNone;
        ioDxfEntity& e = Container().emplace_back();
        e.kind = kind;
        e.layer = attributes.getLayer();
        e.paperSpace = attributes.isInPaperSpace();
        if (const DL_Extrusion* x = getExtrusion()) {
            const double* dir = x->getDirection();
            const geVector3 n(dir[0], dir[1], dir[2]);
            if (n.Length() > 0.0)
                e.normal = n;
        }
        return e;
    }
    ioDxfEntity* Polyline() {
        auto& c = Container();
        return m_polyline < c.size() && c[m_polyline].kind == ioDxfEntityKind::Polyline ? &c[m_polyline]
                                                                                        : nullptr;
    }
    ioDxfEntity* Spline() {
        auto& c = Container();
        return m_spline < c.size() && c[m_spline].kind == ioDxfEntityKind::Spline && c[m_spline].spline
                   ? &c[m_spline]
                   : nullptr;
    }

    ioDxfDrawing& m_drawing;
    odaAuditInfo* m_audit;
    ioDxfBlock* m_block = nullptr;
    size_t m_polyline = kNone;
    size_t m_spline = kNone;
    RawGroups m_current, m_ended;
};

} // namespace

ioDxfReader::ioDxfReader(odaAuditInfo* audit, bool recover, ioDxfScanner::Progress progress)
    : m_audit(audit), m_recover(recover), m_progress(std::move(progress)) {}

bool ioDxfReader::Read(const QByteArray& bytes, ioDxfDrawing& drawing) {
    m_error.clear();
    m_cancelled = false;
    drawing = ioDxfDrawing();
    ioDxfScanner scanner(m_audit, m_recover, m_progress);
    const bool scanned = scanner.Scan(bytes);
    m_skipped = scanner.SkippedEntities();
    m_cancelled = scanner.Cancelled();
    m_notADrawing = scanner.NotADrawing();
    if (!scanned) {
        m_error = scanner.ErrorText();
        return false;
    }
    drawing.header = scanner.Header();
    try {
        // dxflib reads the clean text one group at a time, and the builder is shown each raw
        // group first (dxflib's stream reading does not pass them on).  The clean text holds
        // whole pairs of short lines only, so the two walks stay in step.
        const std::string& text = scanner.CleanText();
        DrawingBuilder builder(drawing, m_audit);
        DL_Dxf dxf;
        std::istringstream nothing;
        dxf.in(nothing, &builder); // sets dxflib's reading state up
        TextInPlace in(text);
        std::istream stream(&in);
        size_t at = 0;
        auto nextLine = [&](std::string& line) {
            const size_t end = text.find('\n', at);
            if (end == std::string::npos)
                return false;
            line.assign(text, at, end - at);
            at = end + 1;
            return true;
        };
        std::string codeText, value;
        while (nextLine(codeText) && nextLine(value)) {
            builder.processCodeValuePair(unsigned(std::atoi(codeText.c_str())), value);
            dxf.readDxfGroups(stream, &builder);
        }
    } catch (const std::bad_alloc&) {
        m_error = QStringLiteral("Not enough memory to read the DXF file.");
        return false;
    } catch (const std::exception& e) {
        m_error = QStringLiteral("The DXF file could not be read: %1").arg(QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}
