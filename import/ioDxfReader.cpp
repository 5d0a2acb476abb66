#include "import/ioDxfReader.h"

#include "import/odaAuditInfo.h"

#include <QBuffer>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <numbers>
#include <string_view>
#include <utility>

namespace {

// The records of the clean text the drawing keeps; the rest (section and table markers) pass.
enum class RecordKind {
    Other,
    Layer,
    Block,
    EndBlock,
    Line,
    Circle,
    Arc,
    Ellipse,
    Polyline,
    Vertex,
    SeqEnd,
    Spline,
    Insert
};

RecordKind KindOf(std::string_view type) {
    static constexpr std::pair<std::string_view, RecordKind> kKinds[] = {
        {"LINE", RecordKind::Line},     {"ARC", RecordKind::Arc},           {"CIRCLE", RecordKind::Circle},
        {"VERTEX", RecordKind::Vertex}, {"POLYLINE", RecordKind::Polyline}, {"SEQEND", RecordKind::SeqEnd},
        {"INSERT", RecordKind::Insert}, {"ELLIPSE", RecordKind::Ellipse},   {"SPLINE", RecordKind::Spline},
        {"LAYER", RecordKind::Layer},   {"BLOCK", RecordKind::Block},       {"ENDBLK", RecordKind::EndBlock},
    };
    for (const auto& [name, kind] : kKinds)
        if (type == name)
            return kind;
    return RecordKind::Other;
}

std::string_view SkipBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    return text.substr(i);
}

// The leading number of a value as a stream reads it (blanks and a plus sign before it, anything
// after it ignored; a decimal comma read as a point); 0 when none starts the text.  The scanner
// has checked every number the clean text holds.
double RealOf(std::string_view text) {
    text = SkipBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    if (text.find(',') == std::string_view::npos) {
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }
    std::string dotted(text);
    for (char& c : dotted)
        if (c == ',')
            c = '.';
    std::from_chars(dotted.data(), dotted.data() + dotted.size(), value);
    return value;
}

// The leading decimal integer of a value (blanks and a sign before it); 0 when none.
int IntOf(std::string_view text) {
    text = SkipBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return int(value);
}

// The group codes the builder reads (DrawingBuilder below asks for no other); every other code of
// a record is passed over.
constexpr int kReadCodes[] = {2,  8,  10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32,  33,  40, 41,
                              42, 44, 45, 50, 51, 62, 67, 70, 71, 72, 73, 74, 210, 220, 230};
constexpr int kMaxCode = 1100;
// Each read code's place in a record's table, -1 for the rest: the table holds only the codes
// read, so a reader's tables are a few hundred bytes, not one entry per possible code.
constexpr auto kSlotOfCode = [] {
    std::array<int8_t, kMaxCode> slots{};
    slots.fill(-1);
    int8_t next = 0;
    for (const int code : kReadCodes)
        slots[size_t(code)] = next++;
    return slots;
}();
constexpr size_t kReadCodeCount = std::size(kReadCodes);

constexpr int SlotOf(int code) {
    return code >= 0 && code < kMaxCode ? kSlotOfCode[size_t(code)] : -1;
}

// A code the builder asks for, checked by the compiler: a code missing from kReadCodes does not
// compile, rather than reading as always absent.
struct ReadCode {
    consteval ReadCode(int code) : slot(SlotOf(code)) {
        if (slot < 0)
            throw "a code the builder reads is listed in kReadCodes";
    }
    int slot;
};

// The groups of the record being read that the builder reads, by code (the last of a code
// counts), and the numbered items of a spline, which repeat their codes.  Codes are looked up by a
// generation stamp, so that starting a record clears nothing.
class RecordGroups {
public:
    void Start(RecordKind kind) {
        m_kind = kind;
        if (++m_generation == 0) { // after four billion records: stamps start again
            m_stamps.fill(0);
            m_generation = 1;
        }
        m_knots.clear();
        m_controls.clear();
        m_weights.clear();
        m_fits.clear();
        m_knotCount = m_controlCount = m_fitCount = 0;
        m_controlAt = m_weightAt = m_fitAt = -1;
    }
    RecordKind Kind() const { return m_kind; }

    void Add(int code, std::string_view value) {
        if (m_kind == RecordKind::Spline && AddSplineItem(code, value))
            return;
        const int slot = SlotOf(code);
        if (slot < 0)
            return;
        m_values[size_t(slot)] = value;
        m_stamps[size_t(slot)] = m_generation;
    }

    std::string_view Text(ReadCode code, std::string_view fallback) const {
        return Has(code) ? m_values[size_t(code.slot)] : fallback;
    }
    double Real(ReadCode code, double fallback) const {
        return Has(code) ? RealOf(m_values[size_t(code.slot)]) : fallback;
    }
    int Int(ReadCode code, int fallback) const {
        return Has(code) ? IntOf(m_values[size_t(code.slot)]) : fallback;
    }

    const std::vector<double>& Knots() const { return m_knots; }
    int KnotCount() const { return m_knotCount; }
    const std::vector<gePoint3>& Controls() const { return m_controls; }
    const std::vector<double>& Weights() const { return m_weights; }
    const std::vector<gePoint3>& Fits() const { return m_fits; }

private:
    // A spline's counts come before its items (the scanner writes them so); items beyond a
    // count are dropped, a control point's later coordinates and weights fill the last one.
    bool AddSplineItem(int code, std::string_view value) {
        auto setCoordinate = [](gePoint3& p, int axis, double v) {
            (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = v;
        };
        switch (code) {
        case 72:
            m_knotCount = std::max(0, IntOf(value));
            m_knots.clear();
            return true;
        case 73:
            m_controlCount = std::max(0, IntOf(value));
            m_controls.assign(size_t(m_controlCount), gePoint3(0.0, 0.0, 0.0));
            m_weights.assign(size_t(m_controlCount), 1.0);
            m_controlAt = m_weightAt = -1;
            return true;
        case 74:
            m_fitCount = std::max(0, IntOf(value));
            m_fits.assign(size_t(m_fitCount), gePoint3(0.0, 0.0, 0.0));
            m_fitAt = -1;
            return true;
        case 40:
            if (int(m_knots.size()) < m_knotCount)
                m_knots.push_back(RealOf(value));
            return true;
        case 10:
        case 20:
        case 30:
            if (code == 10 && m_controlAt < m_controlCount - 1)
                ++m_controlAt;
            if (m_controlAt >= 0 && m_controlAt < m_controlCount)
                setCoordinate(m_controls[size_t(m_controlAt)], code / 10 - 1, RealOf(value));
            return true;
        case 11:
        case 21:
        case 31:
            if (code == 11 && m_fitAt < m_fitCount - 1)
                ++m_fitAt;
            if (m_fitAt >= 0 && m_fitAt < m_fitCount)
                setCoordinate(m_fits[size_t(m_fitAt)], (code - 1) / 10 - 1, RealOf(value));
            return true;
        case 41:
            if (m_weightAt < m_controlCount - 1)
                ++m_weightAt;
            if (m_weightAt >= 0 && m_weightAt < m_controlCount)
                m_weights[size_t(m_weightAt)] = RealOf(value);
            return true;
        default:
            return false;
        }
    }

    bool Has(ReadCode code) const { return m_stamps[size_t(code.slot)] == m_generation; }

    RecordKind m_kind = RecordKind::Other;
    uint32_t m_generation = 1;
    std::array<uint32_t, kReadCodeCount> m_stamps{};
    std::array<std::string_view, kReadCodeCount> m_values{};
    int m_knotCount = 0, m_controlCount = 0, m_fitCount = 0;
    int m_controlAt = -1, m_weightAt = -1, m_fitAt = -1;
    std::vector<double> m_knots, m_weights;
    std::vector<gePoint3> m_controls, m_fits;
};

// Builds the drawing from the clean text's records: each record is complete when the next one
// starts, and then becomes a layer, a block boundary or an entity.
class DrawingBuilder {
public:
    DrawingBuilder(ioDxfDrawing& drawing, odaAuditInfo* audit) : m_drawing(drawing), m_audit(audit) {}

    void Add(int code, std::string_view value) {
        if (code != 0) {
            m_groups.Add(code, value);
            return;
        }
        Finish();
        m_groups.Start(KindOf(value));
    }
    // The end of a piece of text: its last record is read, and nothing refers to the piece on.
    void EndPiece() {
        Finish();
        m_groups.Start(RecordKind::Other);
    }
    void Finish() {
        const RecordGroups& g = m_groups;
        switch (g.Kind()) {
        case RecordKind::Layer:
            AddLayer(g);
            break;
        case RecordKind::Block:
            AddBlock(g);
            break;
        case RecordKind::EndBlock:
            m_block = nullptr;
            m_polyline = nullptr;
            break;
        case RecordKind::Line: {
            ioDxfEntity& e = Start(ioDxfEntityKind::Line, g);
            e.points = {gePoint3(g.Real(10, 0.0), g.Real(20, 0.0), g.Real(30, 0.0)),
                        gePoint3(g.Real(11, 0.0), g.Real(21, 0.0), g.Real(31, 0.0))};
            break;
        }
        case RecordKind::Circle:
        case RecordKind::Arc: {
            const bool arc = g.Kind() == RecordKind::Arc;
            ioDxfEntity& e = Start(arc ? ioDxfEntityKind::Arc : ioDxfEntityKind::Circle, g);
            e.points = {gePoint3(g.Real(10, 0.0), g.Real(20, 0.0), g.Real(30, 0.0))};
            e.radius = g.Real(40, 0.0);
            if (arc) {
                e.startAngle = g.Real(50, 0.0);
                e.endAngle = g.Real(51, 0.0);
            }
            break;
        }
        case RecordKind::Ellipse: {
            ioDxfEntity& e = Start(ioDxfEntityKind::Ellipse, g);
            e.points = {gePoint3(g.Real(10, 0.0), g.Real(20, 0.0), g.Real(30, 0.0))};
            e.majorAxis = geVector3(g.Real(11, 0.0), g.Real(21, 0.0), g.Real(31, 0.0));
            e.ratio = g.Real(40, 1.0);
            e.startAngle = g.Real(41, 0.0);
            e.endAngle = g.Real(42, 2.0 * std::numbers::pi);
            break;
        }
        case RecordKind::Polyline: {
            ioDxfEntity& e = Start(ioDxfEntityKind::Polyline, g);
            e.flags = g.Int(70, 0);
            e.elevation = g.Real(30, 0.0);
            m_polyline = &e;
            break;
        }
        case RecordKind::Vertex:
            AddVertex(g);
            break;
        case RecordKind::SeqEnd:
            m_polyline = nullptr;
            break;
        case RecordKind::Spline:
            AddSpline(g);
            break;
        case RecordKind::Insert:
            AddInsert(g);
            break;
        case RecordKind::Other:
            break;
        }
    }

private:
    void AddLayer(const RecordGroups& g) {
        const std::string_view name = g.Text(2, {});
        if (name.empty())
            return;
        ioDxfLayer layer;
        layer.name = std::string(name);
        layer.colourIndex = g.Int(62, 256);
        layer.frozen = (g.Int(70, 0) & 1) != 0;
        layer.off = layer.colourIndex < 0;
        m_drawing.layers.push_back(std::move(layer));
    }

    void AddBlock(const RecordGroups& g) {
        const std::string name(g.Text(2, {}));
        if (name.empty())
            return;
        const std::string key = ioDxfDrawing::BlockKey(name);
        if (m_drawing.blocks.count(key) && m_audit)
            m_audit->ReportError(QStringLiteral("Block"), QString::fromUtf8(name.c_str()),
                                 QStringLiteral("block names are unique"),
                                 QStringLiteral("later definition kept"));
        ioDxfBlock& block = m_drawing.blocks[key];
        block = ioDxfBlock();
        block.name = name;
        block.base = gePoint3(g.Real(10, 0.0), g.Real(20, 0.0), g.Real(30, 0.0));
        m_block = &block;
        // Vertices after a block starts belong to no polyline read before it (whose record the
        // redefinition of a block may even have dropped).
        m_polyline = nullptr;
    }

    void AddVertex(const RecordGroups& g) {
        const int flags = g.Int(70, 0);
        ioDxfEntity* polyline = m_polyline;
        // A face record of a polyface mesh (flag 128 without 64) names vertices: no point.
        if ((flags & 128) && !(flags & 64)) {
            if (polyline && (polyline->flags & 64))
                polyline->faces.push_back({g.Int(71, 0), g.Int(72, 0), g.Int(73, 0), g.Int(74, 0)});
            return;
        }
        if (!polyline)
            return;
        polyline->points.emplace_back(g.Real(10, 0.0), g.Real(20, 0.0), g.Real(30, 0.0));
        polyline->bulges.push_back(g.Real(42, 0.0));
    }

    void AddSpline(const RecordGroups& g) {
        ioDxfEntity& e = Start(ioDxfEntityKind::Spline, g);
        e.flags = g.Int(70, 4);
        e.spline = std::make_unique<ioDxfSplineData>();
        ioDxfSplineData& s = *e.spline;
        s.degree = g.Int(71, 3);
        const double sx = g.Real(12, 0.0), sy = g.Real(22, 0.0), ex = g.Real(13, 0.0), ey = g.Real(23, 0.0);
        s.hasStartTangent = std::hypot(sx, sy) > 0.0;
        s.hasEndTangent = std::hypot(ex, ey) > 0.0;
        s.startTangent = geVector3(sx, sy, g.Real(32, 0.0));
        s.endTangent = geVector3(ex, ey, g.Real(33, 0.0));
        e.points.assign(g.Controls().begin(), g.Controls().end());
        s.weights.assign(g.Weights().begin(), g.Weights().end());
        s.fitPoints.assign(g.Fits().begin(), g.Fits().end());
        // As many knots as the count says; missing ones are 0.
        s.knots.assign(g.Knots().begin(), g.Knots().end());
        s.knots.resize(size_t(g.KnotCount()), 0.0);
    }

    void AddInsert(const RecordGroups& g) {
        const std::string_view name = g.Text(2, {});
        if (name.empty())
            return;
        ioDxfEntity& e = Start(ioDxfEntityKind::Insert, g);
        e.points = {gePoint3(g.Real(10, 0.0), g.Real(20, 0.0), g.Real(30, 0.0))};
        e.insert = std::make_unique<ioDxfInsertData>();
        ioDxfInsertData& i = *e.insert;
        i.block = name;
        i.scaleX = g.Real(41, 1.0);
        i.scaleY = g.Real(42, 1.0);
        i.rotationDegrees = g.Real(50, 0.0);
        i.columns = g.Int(70, 1);
        i.rows = g.Int(71, 1);
        i.columnSpacing = g.Real(44, 0.0);
        i.rowSpacing = g.Real(45, 0.0);
    }

    ioDxfEntityList& Container() { return m_block ? m_block->entities : m_drawing.entities; }

    // A new entity with the record's layer, paper space flag and extrusion (OCS normal).
    ioDxfEntity& Start(ioDxfEntityKind kind, const RecordGroups& g) {
        if (kind != ioDxfEntityKind::Polyline)
            m_polyline = nullptr;
        ioDxfEntity& e = Container().emplace_back();
        e.kind = kind;
        e.layer = g.Text(8, "0");
        e.paperSpace = g.Int(67, 0) != 0;
        const geVector3 n(g.Real(210, 0.0), g.Real(220, 0.0), g.Real(230, 1.0));
        if (n.Length() > 0.0)
            e.normal = n;
        return e;
    }
    ioDxfDrawing& m_drawing;
    odaAuditInfo* m_audit;
    RecordGroups m_groups;
    ioDxfBlock* m_block = nullptr;
    // The open POLYLINE record of the current list, or null.
    ioDxfEntity* m_polyline = nullptr;
};

} // namespace

ioDxfReader::ioDxfReader(odaAuditInfo* audit, bool recover, ioDxfScanner::Progress progress)
    : m_audit(audit), m_recover(recover), m_progress(std::move(progress)) {}

bool ioDxfReader::Read(const QByteArray& bytes, ioDxfDrawing& drawing) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return Read(buffer, drawing);
}

bool ioDxfReader::Read(QIODevice& source, ioDxfDrawing& drawing) {
    m_error.clear();
    m_cancelled = false;
    drawing = ioDxfDrawing();
    ioDxfScanner scanner(m_audit, m_recover, m_progress);
    try {
        DrawingBuilder builder(drawing, m_audit);
        // Each piece of clean text holds whole records, pairs of short lines: a code line and a
        // value line.  A record's values are read where they lie, so a piece's last record is
        // finished before the next piece comes.
        const bool scanned = scanner.Scan(source, [&](std::string_view text) {
            size_t at = 0;
            auto nextLine = [&](std::string_view& line) {
                const size_t end = text.find('\n', at);
                if (end == std::string_view::npos)
                    return false;
                line = text.substr(at, end - at);
                at = end + 1;
                return true;
            };
            std::string_view codeText, value;
            while (nextLine(codeText) && nextLine(value))
                builder.Add(IntOf(codeText), value);
            builder.EndPiece();
        });
        m_skipped = scanner.SkippedEntities();
        m_cancelled = scanner.Cancelled();
        m_notADrawing = scanner.NotADrawing();
        if (!scanned) {
            m_error = scanner.ErrorText();
            drawing = ioDxfDrawing();
            return false;
        }
        drawing.header = scanner.Header();
    } catch (const std::bad_alloc&) {
        drawing = ioDxfDrawing();
        m_error = QStringLiteral("Not enough memory to read the DXF file.");
        return false;
    } catch (const std::exception& e) {
        drawing = ioDxfDrawing();
        m_error = QStringLiteral("The DXF file could not be read: %1").arg(QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}
