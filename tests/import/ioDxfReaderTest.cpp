// The reader assembles the drawing from the scanner's clean text itself; dxflib, which it used
// before, stays here as the reference: both must give the same drawing, entity for entity, for
// every fixture and for records with groups missing, repeated or out of range.
#include "import/ioDxfReader.h"
#include "ImportTestSupport.h"
#include "geometry/zdSpanPool.h"
#include "import/ioDxfScanner.h"
#include "import/odaAuditInfo.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <limits>
#include <malloc.h>
#include <sstream>
#include <streambuf>

namespace ioDxfReaderTest {

namespace {

// The clean text as a stream, read where it is (an istringstream would copy it whole).
class TextInPlace : public std::streambuf {
public:
    // setg takes plain char pointers, hence the const_cast; only a get area is set, so the text is
    // read and not written. The view's text must outlive the stream. At its end the base class
    // reports end of file, at once for an empty text.
    explicit TextInPlace(std::string_view text) {
        char* begin = const_cast<char*>(text.data());
        setg(begin, begin, begin + text.size());
    }
};

// Keeps what the vectoriser needs of dxflib's callbacks.  dxflib reports an entity when the
// next one starts, so the groups it does not hand on (vertex flags, face indices, polyline
// elevation) are caught from the raw groups of the entity just ended.
class ReferenceBuilder : public DL_CreationAdapter {
public:
    // The drawing is held by reference and must outlive the builder. The audit may be null, and
    // then a repeated block name goes unreported.
    ReferenceBuilder(ioDxfDrawing& drawing, odaAuditInfo* audit) : m_drawing(drawing), m_audit(audit) {}

    void processCodeValuePair(unsigned int code, const std::string& value) override {
        if (code == 0) {
            // A group 0 starts the next record, so the groups gathered so far become those of the
            // ended one and gathering starts from zeros. The callbacks that dxflib makes for the
            // ended record come after this and must read m_ended, as m_current already belongs to
            // its successor.
            m_ended = m_current;
            m_current = RawGroups();
            m_current.vertex = value == "VERTEX";
            // dxflib drops face records (flag 128 without 64): take them here.
            const int flags = m_ended.ints[0];
            // Only a polyface mesh (flag 64) takes faces. A vertex with flags 192 is 128 + 64, a
            // point, and comes through addVertex; one with 128 alone and groups 71 to 73 of 1, -2,
            // 3 becomes the face {1, -2, 3, 0}, signs kept and the missing group 74 read as 0.
            ioDxfEntity* polyline = m_polyline;
            if (m_ended.vertex && (flags & 128) && !(flags & 64) && polyline && (polyline->flags & 64))
                polyline->faces.push_back(
                    {m_ended.ints[1], m_ended.ints[2], m_ended.ints[3], m_ended.ints[4]});
            return;
        }
        // Group 70 goes to ints[0] and 74 to ints[4]. A repeated group overwrites the earlier one,
        // so the last counts, and atoi turns text that is no number into 0.
        if (code >= 70 && code <= 74)
            m_current.ints[code - 70] = std::atoi(value.c_str());
        else if (code == 30)
            m_current.z = std::atof(value.c_str());
    }

    void addLayer(const DL_LayerData& data) override {
        ioDxfLayer layer;
        layer.name = data.name;
        layer.colourIndex = attributes.getColor();
        // Bit 1 of the layer flags means frozen. A layer is off by a negative colour index, so
        // group 62 of -3 turns it off.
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
        // A second definition under the same key starts from an empty block; without this its
        // entities would be added to those of the first. m_block points into the container, but it
        // is replaced whenever another block is added, so it is not used across a later insertion.
        block = ioDxfBlock();
        block.name = data.name;
        block.base = gePoint3(data.bpx, data.bpy, data.bpz);
        m_block = &block;
        m_polyline = m_spline = nullptr;
    }
    void endBlock() override {
        // Entities after this go to the drawing's own list again. The open polyline and spline are
        // closed as well, so that a stray vertex or knot cannot land in the finished block.
        m_block = nullptr;
        m_polyline = m_spline = nullptr;
    }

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
        // The elevation is group 30 of the POLYLINE record itself, which the raw groups of the
        // ended record still hold; dxflib's polyline data does not give it.
        e.elevation = m_ended.z;
        // The pointer lets the vertices that follow find their polyline. Start clears it for
        // another kind of entity and this line replaces it for another polyline, so it does not
        // outlive a further append to the list.
        m_polyline = &e;
    }
    void addVertex(const DL_VertexData& d) override {
        ioDxfEntity* e = m_polyline;
        // A vertex outside a polyline is dropped. Points and bulges are pushed together, so the
        // same index in both means the same vertex.
        if (!e)
            return;
        e->points.emplace_back(d.x, d.y, d.z);
        e->bulges.push_back(d.bulge);
    }
    void endSequence() override { m_polyline = nullptr; }

    void addSpline(const DL_SplineData& d) override {
        ioDxfEntity& e = Start(ioDxfEntityKind::Spline);
        e.flags = d.flags;
        e.spline = std::make_unique<ioDxfSplineData>();
        ioDxfSplineData& s = *e.spline;
        s.degree = int(d.degree);
        // A tangent counts as given only if it has a length in the XY plane: (1, 0, 0) sets the
        // flag, while (0, 0, 1) does not. The vector itself is stored either way.
        s.hasStartTangent = std::hypot(d.tangentStartX, d.tangentStartY) > 0.0;
        s.hasEndTangent = std::hypot(d.tangentEndX, d.tangentEndY) > 0.0;
        s.startTangent = geVector3(d.tangentStartX, d.tangentStartY, d.tangentStartZ);
        s.endTangent = geVector3(d.tangentEndX, d.tangentEndY, d.tangentEndZ);
        m_spline = &e;
    }
    void addControlPoint(const DL_ControlPointData& d) override {
        // Control points, fit points and knots arrive one callback at a time after addSpline and
        // are ignored when no spline is open. Each control point brings its weight, so weights and
        // points have the same length.
        if (ioDxfEntity* e = m_spline) {
            e->points.emplace_back(d.x, d.y, d.z);
            e->spline->weights.push_back(d.w);
        }
    }
    void addFitPoint(const DL_FitPointData& d) override {
        if (ioDxfEntity* e = m_spline)
            e->spline->fitPoints.emplace_back(d.x, d.y, d.z);
    }
    void addKnot(const DL_KnotData& d) override {
        if (ioDxfEntity* e = m_spline)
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
        // Columns and rows describe a grid of copies: groups 70 and 71 of 3 and 2 with spacings 44
        // and 45 of 5 and 6 mean three columns 5 apart and two rows 6 apart. The Z scale is not
        // kept, so it is not compared.
        i.columns = d.cols;
        i.rows = d.rows;
        i.columnSpacing = d.colSp;
        i.rowSpacing = d.rowSp;
    }

private:
    // Set back to these defaults at each group 0, so a group left out of a record reads as zero
    // and not as the value of the record before.
    struct RawGroups {
        int ints[5] = {0, 0, 0, 0, 0}; // groups 70..74
        double z = 0.0;                // group 30
        bool vertex = false;           // a VERTEX record
    };
    // While a block is open its entities collect in the block, otherwise in the drawing.
    ioDxfEntityList& Container() { return m_block ? m_block->entities : m_drawing.entities; }

    // Common start of an entity in the open list, with the layer and paper space flag dxflib holds
    // for the record it is reporting. A new entity ends an open spline, and an open polyline too
    // unless it is itself a polyline, in which case addPolyline sets the pointer anew.
    ioDxfEntity& Start(ioDxfEntityKind kind) {
        m_spline = nullptr;
        if (kind != ioDxfEntityKind::Polyline)
            m_polyline = nullptr;
        ioDxfEntity& e = Container().emplace_back();
        e.kind = kind;
        e.layer = attributes.getLayer();
        e.paperSpace = attributes.isInPaperSpace();
        if (const DL_Extrusion* x = getExtrusion()) {
            const double* dir = x->getDirection();
            const geVector3 n(dir[0], dir[1], dir[2]);
            // A direction of length zero names no plane, so the entity keeps its default normal.
            if (n.Length() > 0.0)
                e.normal = n;
        }
        return e;
    }
    ioDxfDrawing& m_drawing;
    odaAuditInfo* m_audit;
    ioDxfBlock* m_block = nullptr;
    // The open POLYLINE and SPLINE records of the current list, or null.
    ioDxfEntity* m_polyline = nullptr;
    ioDxfEntity* m_spline = nullptr;
    RawGroups m_current, m_ended;
};

// The drawing dxflib makes of the scanner's clean text.
bool ReferenceRead(const QByteArray& bytes, ioDxfDrawing& drawing) {
    ioDxfScanner scanner(nullptr, true);
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    std::string text;
    // The pieces are joined, because dxflib reads one continuous stream. A scan that fails ends
    // here with the drawing untouched.
    if (!scanner.Scan(source, [&text](std::string_view piece) { text += piece; }))
        return false;
    // The header comes from the scanner, since the builder takes no header variables from dxflib.
    drawing.header = scanner.Header();
    ReferenceBuilder builder(drawing, nullptr);
    DL_Dxf dxf;
    // A run over an empty stream puts DL_Dxf into its starting state, with no record open, before
    // the groups are fed to it one by one.
    std::istringstream nothing;
    dxf.in(nothing, &builder);
    TextInPlace in(text);
    std::istream stream(&in);
    size_t at = 0;
    // A last line without its newline is not returned, so the loop below ends there.
    auto nextLine = [&](std::string& line) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return false;
        line.assign(text, at, end - at);
        at = end + 1;
        return true;
    };
    std::string codeText, value;
    // Two cursors walk the same text in step, a pair per turn. The builder must see the pair
    // first: at a group 0 it moves the finished record's groups to m_ended, and only then may
    // dxflib read that pair and report the record. The other way round, elevations would come from
    // the record before.
    while (nextLine(codeText) && nextLine(value)) {
        builder.processCodeValuePair(unsigned(std::atoi(codeText.c_str())), value);
        dxf.readDxfGroups(stream, &builder);
    }
    return true;
}

void ExpectSamePoints(const ioDxfArray<gePoint3>& a, const ioDxfArray<gePoint3>& b) {
    // The sizes must agree before indexing; a failed ASSERT leaves only this helper and the caller
    // goes on. Coordinates are compared exactly, as both readers should turn the same text into
    // the same double.
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].x, b[k].x) << k;
        EXPECT_EQ(a[k].y, b[k].y) << k;
        EXPECT_EQ(a[k].z, b[k].z) << k;
    }
}

void ExpectSameVector(const geVector3& a, const geVector3& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

void ExpectSameEntities(const ioDxfEntityList& ours, const ioDxfEntityList& reference) {
    ASSERT_EQ(ours.size(), reference.size());
    // The reference list is walked by an iterator beside ours; the size check above keeps it from
    // running past the end.
    auto other = reference.begin();
    size_t k = 0;
    for (const ioDxfEntity& a : ours) {
        SCOPED_TRACE(::testing::Message() << "entity " << k++);
        const ioDxfEntity& b = *other++;
        EXPECT_EQ(int(a.kind), int(b.kind));
        EXPECT_EQ(a.layer, b.layer);
        ExpectSameVector(a.normal, b.normal);
        EXPECT_EQ(a.paperSpace, b.paperSpace);
        ExpectSamePoints(a.points, b.points);
        EXPECT_EQ(a.radius, b.radius);
        EXPECT_EQ(a.startAngle, b.startAngle);
        EXPECT_EQ(a.endAngle, b.endAngle);
        ExpectSameVector(a.majorAxis, b.majorAxis);
        EXPECT_EQ(a.ratio, b.ratio);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.elevation, b.elevation);
        EXPECT_EQ(a.bulges, b.bulges);
        EXPECT_EQ(a.faces, b.faces);
        // Both must have spline data or both lack it before either is looked into, or a null
        // pointer would be followed. The insert data below is guarded in the same way.
        ASSERT_EQ(bool(a.spline), bool(b.spline));
        if (a.spline) {
            EXPECT_EQ(a.spline->degree, b.spline->degree);
            EXPECT_EQ(a.spline->knots, b.spline->knots);
            EXPECT_EQ(a.spline->weights, b.spline->weights);
            ExpectSamePoints(a.spline->fitPoints, b.spline->fitPoints);
            ExpectSameVector(a.spline->startTangent, b.spline->startTangent);
            ExpectSameVector(a.spline->endTangent, b.spline->endTangent);
            EXPECT_EQ(a.spline->hasStartTangent, b.spline->hasStartTangent);
            EXPECT_EQ(a.spline->hasEndTangent, b.spline->hasEndTangent);
        }
        ASSERT_EQ(bool(a.insert), bool(b.insert));
        if (a.insert) {
            EXPECT_EQ(a.insert->block, b.insert->block);
            EXPECT_EQ(a.insert->scaleX, b.insert->scaleX);
            EXPECT_EQ(a.insert->scaleY, b.insert->scaleY);
            EXPECT_EQ(a.insert->rotationDegrees, b.insert->rotationDegrees);
            EXPECT_EQ(a.insert->columns, b.insert->columns);
            EXPECT_EQ(a.insert->rows, b.insert->rows);
            EXPECT_EQ(a.insert->columnSpacing, b.insert->columnSpacing);
            EXPECT_EQ(a.insert->rowSpacing, b.insert->rowSpacing);
        }
    }
}

// The reference and ours compared; answers ours for the caller's own checks.
ioDxfDrawing ExpectSameDrawing(const QByteArray& bytes) {
    ioDxfDrawing ours, reference;
    ioDxfReader reader(nullptr, true);
    // EXPECT is used here because gtest's ASSERT returns without a value and so cannot stand in a
    // function that returns the drawing.
    EXPECT_TRUE(reader.Read(bytes, ours)) << reader.ErrorText().toStdString();
    EXPECT_TRUE(ReferenceRead(bytes, reference));
    EXPECT_EQ(ours.layers.size(), reference.layers.size());
    if (ours.layers.size() != reference.layers.size() || ours.blocks.size() != reference.blocks.size())
        return ours;
    for (size_t k = 0; k < ours.layers.size(); ++k) {
        EXPECT_EQ(ours.layers[k].name, reference.layers[k].name);
        EXPECT_EQ(ours.layers[k].colourIndex, reference.layers[k].colourIndex) << ours.layers[k].name;
        EXPECT_EQ(ours.layers[k].frozen, reference.layers[k].frozen) << ours.layers[k].name;
        EXPECT_EQ(ours.layers[k].off, reference.layers[k].off) << ours.layers[k].name;
    }
    EXPECT_EQ(ours.blocks.size(), reference.blocks.size());
    for (const auto& [key, block] : ours.blocks) {
        SCOPED_TRACE("block " + key);
        // Equal counts do not mean equal keys. A missing key is reported and skipped, since at()
        // would throw and end the comparison of the remaining blocks.
        if (!reference.blocks.count(key)) {
            ADD_FAILURE() << "no such block in the reference";
            continue;
        }
        const ioDxfBlock& other = reference.blocks.at(key);
        EXPECT_EQ(block.name, other.name);
        ExpectSamePoints({block.base}, {other.base});
        ExpectSameEntities(block.entities, other.entities);
    }
    ExpectSameEntities(ours.entities, reference.entities);
    return ours;
}

// Groups as DXF text, a pair a line each way.
QByteArray Groups(std::initializer_list<std::pair<int, const char*>> groups) {
    // {{0, "LINE"}, {8, "0"}} gives "0\nLINE\n8\n0\n". Each call ends on a whole pair, so the
    // results can be joined with + in any order the drawing needs.
    QByteArray text;
    for (const auto& [code, value] : groups)
        text += QByteArray::number(code) + "\n" + value + "\n";
    return text;
}

} // namespace

// A big drawing holds all its records at once when its reading ends: a record's small fields
// (kind, paper space, flags) share one word.
TEST(ioDxfReader, ARecordsSmallFieldsShareAWord) {
    // At this bound a million records take at most 216 MB, not counting the arrays they point to.
    // A new field that pushes the size over it should first look for room beside the small ones.
    EXPECT_LE(sizeof(ioDxfEntity), 216u);
}

TEST(ioDxfReader, EveryFixtureGivesTheDrawingDxflibGives) {
    const QDir folder(QStringLiteral(GRAVIX_IMPORT_FIXTURE_DIR));
    const QStringList names = folder.entryList({QStringLiteral("*.dxf")}, QDir::Files, QDir::Name);
    // Guards against a wrong or empty fixture folder, with which the loop would compare nothing
    // and the test would still pass.
    ASSERT_GE(names.size(), 20);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ExpectSameDrawing(file.readAll());
    }
}

// Groups left out (defaults), given twice (the last counts), numbers written with a plus sign,
// blanks or a decimal comma, layers with odd colours, and records the reader must pass over.
TEST(ioDxfReader, MissingRepeatedAndOddGroupsGiveTheDrawingDxflibGives) {
    // Examples of what the records try: group 10 given as 1 and then 7 must leave x = 7; a circle
    // lacks its radius, an arc its end angle, an ellipse its ratio and parameters. One arc runs
    // from 350 to 10 degrees, across zero. The normal (0, 0, -1) is flipped and (0.6, 0, 0.8) is
    // tilted but of length 1. Polylines come as LWPOLYLINE, as a 3D polyline and as a polyface
    // mesh, splines by control points and by fit points.
    const QByteArray drawing =
        Groups({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}}) +
        Groups({{0, "LAYER"}, {2, "Off"}, {70, "0"}, {62, "-3"}}) +
        Groups({{0, "LAYER"}, {2, "NoColour"}, {70, "1"}}) + Groups({{0, "LAYER"}, {2, "White"}, {62, "7"}}) +
        Groups({{0, "LAYER"}, {2, "Zero"}, {62, "0"}}) +
        Groups({{0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "BLOCKS"}}) +
        Groups({{0, "BLOCK"}, {8, "0"}, {2, "Part"}, {70, "0"}, {10, "1.5"}, {20, "-2"}, {30, "0.25"}}) +
        Groups({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}}) +
        Groups({{0, "ARC"}, {8, "Off"}, {10, "2"}, {20, "2"}, {40, "1"}, {50, "30"}}) +
        Groups({{0, "ENDBLK"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}}) +
        Groups({{0, "LINE"}, {10, "+1.25"}, {20, " 2.5"}, {30, "3"}, {11, "4"}, {21, "5"}, {31, "6"}}) +
        Groups({{0, "LINE"}, {8, "NoColour"}, {10, "1"}, {10, "7"}, {20, "8"}, {67, "1"}}) +
        Groups({{0, "CIRCLE"},
                {8, "White"},
                {10, "1"},
                {20, "1"},
                {40, "2"},
                {210, "0"},
                {220, "0"},
                {230, "-1"}}) +
        Groups({{0, "CIRCLE"}, {8, "White"}, {10, "1"}, {20, "1"}, {210, "0.6"}, {220, "0"}, {230, "0.8"}}) +
        Groups({{0, "ARC"}, {8, "Zero"}, {10, "5"}, {20, "5"}, {40, "3"}, {50, "350"}, {51, "10"}}) +
        Groups({{0, "ELLIPSE"}, {10, "0"}, {20, "0"}, {11, "4"}, {21, "0"}}) +
        Groups({{0, "ELLIPSE"},
                {10, "1"},
                {20, "2"},
                {11, "0"},
                {21, "3"},
                {40, "0.5"},
                {41, "0.1"},
                {42, "2"}}) +
        Groups({{0, "LWPOLYLINE"},
                {8, "Off"},
                {90, "3"},
                {70, "1"},
                {38, "2.5"},
                {10, "0"},
                {20, "0"},
                {42, "0.5"},
                {10, "4"},
                {20, "0"},
                {10, "4"},
                {20, "4"},
                {42, "-1"}}) +
        Groups({{0, "POLYLINE"}, {66, "1"}, {70, "8"}, {10, "0"}, {20, "0"}, {30, "0"}}) +
        Groups({{0, "VERTEX"}, {70, "32"}, {10, "1"}, {20, "2"}, {30, "3"}}) +
        Groups({{0, "VERTEX"}, {70, "32"}, {10, "4"}, {20, "5"}, {30, "6"}}) + Groups({{0, "SEQEND"}}) +
        Groups(
            {{0, "POLYLINE"}, {66, "1"}, {70, "64"}, {71, "3"}, {72, "1"}, {10, "0"}, {20, "0"}, {30, "0"}}) +
        Groups({{0, "VERTEX"}, {70, "192"}, {10, "0"}, {20, "0"}, {30, "0"}}) +
        Groups({{0, "VERTEX"}, {70, "192"}, {10, "1"}, {20, "0"}, {30, "0"}}) +
        Groups({{0, "VERTEX"}, {70, "192"}, {10, "0"}, {20, "1"}, {30, "1"}}) +
        Groups({{0, "VERTEX"}, {70, "128"}, {71, "1"}, {72, "-2"}, {73, "3"}, {10, "0"}, {20, "0"}}) +
        Groups({{0, "SEQEND"}}) +
        Groups({{0, "SPLINE"}, {70, "8"}, {71, "2"}, {72, "6"}, {73, "3"}, {74, "0"}, {40, "0"}, {40, "0"},
                {40, "0"},     {40, "1"}, {40, "1"}, {40, "1"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "2"},
                {41, "0.5"},   {10, "2"}, {20, "0"}, {30, "1"}, {12, "1"}, {22, "0"}}) +
        Groups({{0, "SPLINE"},
                {71, "3"},
                {72, "0"},
                {73, "0"},
                {74, "3"},
                {11, "0"},
                {21, "0"},
                {11, "1"},
                {21, "1"},
                {31, "2"},
                {11, "2"},
                {21, "0"},
                {13, "0"},
                {23, "-1"}}) +
        Groups({{0, "INSERT"}, {8, "White"}, {2, "Part"}, {10, "10"}, {20, "10"}}) +
        Groups({{0, "INSERT"},
                {2, "part"},
                {10, "1"},
                {20, "2"},
                {41, "2"},
                {42, "-1"},
                {50, "45"},
                {70, "3"},
                {71, "2"},
                {44, "5"},
                {45, "6"}}) +
        Groups({{0, "TEXT"}, {1, "passed over"}, {10, "0"}, {20, "0"}}) +
        Groups({{0, "LINE"}, {8, "0"}, {10, "1e3"}, {20, "-0.000"}, {11, "2E-3"}, {21, "3"}}) +
        Groups({{0, "ENDSEC"}, {0, "EOF"}});
    const ioDxfDrawing ours = ExpectSameDrawing(drawing);
    // Everything but the text reached the drawing.
    EXPECT_EQ(ours.layers.size(), 4u);
    // Must hold before begin() is followed below. The block's line and arc are counted in the
    // block and not among the drawing's entities.
    ASSERT_EQ(ours.blocks.size(), 1u);
    EXPECT_EQ(ours.blocks.begin()->second.entities.size(), 2u);
    // Three lines, two circles, an arc, two ellipses, three polylines, two splines and two inserts
    // make 15. VERTEX and SEQEND records belong to their polyline and add nothing to the count.
    EXPECT_EQ(ours.entities.size(), 15u);
}

// A big drawing's records come from the span pool, their arrays (points, bulges, faces, spline
// data), names and an insert's data included: the vectoriser frees them as it draws, and the
// drawing's spans and objects take their memory.  What they took of the heap would stay there,
// never reused by the drawing.
TEST(ioDxfReader, RecordsLeaveNothingOnTheHeap) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the general heap serves the span pool under AddressSanitizer";
#else
    // With 1000 records and a limit of one byte each, a whole read may leave less than 1000 bytes.
    // The smallest block of glibc's 64-bit heap is 32 bytes, so even one stray allocation per
    // record goes far over the limit.
    constexpr int kRecords = 1000;
    // The entity list keeps no index of its nodes: what is left is a constant few bytes of the
    // reader's own, spread over the records.
    constexpr double kMostHeapBytesPerRecord = 1.0;
    struct Case {
        const char* what;
        QByteArray record;
    };
    // Each case repeats one kind of record, so a failure names the array or name that went to the
    // heap. The long names have 33 and 20 characters, more than the 15 a libstdc++ string keeps
    // inside itself, so a name allocated on the heap would show.
    const Case cases[] = {
        {"lines", Groups({{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}})},
        {"circles on a layer of a long name",
         Groups({{0, "CIRCLE"}, {8, "Outlines to cut through the sheet"}, {10, "1"}, {20, "2"}, {40, "3"}})},
        {"ellipses", Groups({{0, "ELLIPSE"}, {10, "0"}, {20, "0"}, {11, "4"}, {21, "0"}, {40, "0.5"}})},
        {"bulged polylines", Groups({{0, "LWPOLYLINE"},
                                     {90, "4"},
                                     {70, "1"},
                                     {10, "0"},
                                     {20, "0"},
                                     {42, "0.4"},
                                     {10, "9"},
                                     {20, "0"},
                                     {10, "9"},
                                     {20, "9"},
                                     {42, "-0.2"},
                                     {10, "0"},
                                     {20, "9"}})},
        {"polyface meshes",
         Groups({{0, "POLYLINE"}, {66, "1"}, {70, "64"}, {71, "3"}, {72, "1"}, {10, "0"}, {20, "0"}}) +
             Groups({{0, "VERTEX"}, {70, "192"}, {10, "0"}, {20, "0"}, {30, "0"}}) +
             Groups({{0, "VERTEX"}, {70, "192"}, {10, "1"}, {20, "0"}, {30, "0"}}) +
             Groups({{0, "VERTEX"}, {70, "192"}, {10, "0"}, {20, "1"}, {30, "1"}}) +
             Groups({{0, "VERTEX"}, {70, "128"}, {71, "1"}, {72, "-2"}, {73, "3"}}) +
             Groups({{0, "SEQEND"}})},
        {"rational splines with fit points",
         Groups({{0, "SPLINE"}, {70, "8"}, {71, "2"}, {72, "6"},   {73, "3"}, {74, "2"}, {40, "0"},
                 {40, "0"},     {40, "0"}, {40, "1"}, {40, "1"},   {40, "1"}, {10, "0"}, {20, "0"},
                 {41, "1"},     {10, "1"}, {20, "2"}, {41, "0.5"}, {10, "2"}, {20, "0"}, {41, "1"},
                 {11, "0"},     {21, "0"}, {11, "2"}, {21, "0"}})},
        {"inserts of a block of a long name",
         Groups({{0, "INSERT"}, {8, "0"}, {2, "Hexagon bolt M8 x 40"}, {10, "1"}, {20, "2"}, {50, "30"}})},
    };
    // The heap's figure is the whole process's, so whatever else the process takes during a read
    // counts too: each case counts its least of a few reads.  What the records themselves left
    // would be there in every one.
    constexpr int kReads = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray drawing = Groups({{0, "SECTION"}, {2, "ENTITIES"}});
        for (int i = 0; i < kRecords; ++i)
            drawing += c.record;
        drawing += Groups({{0, "ENDSEC"}, {0, "EOF"}});
        // Starts at infinity so that the first read always replaces it.
        double heldPerRecord = std::numeric_limits<double>::infinity();
        for (int attempt = 0; attempt < kReads; ++attempt) {
            // Drawing and reader are new for each attempt and still alive at the second
            // measurement, so whatever the records hold is counted.
            ioDxfDrawing read;
            ioDxfReader reader(nullptr, false);
            // Taken as double before subtracting: if the heap shrinks during the read the
            // difference is a small negative number, where the unsigned fields would wrap round to
            // a huge one.
            const double before = double(::mallinfo2().uordblks);
            ASSERT_TRUE(reader.Read(drawing, read)) << reader.ErrorText().toStdString();
            heldPerRecord = std::min(heldPerRecord, (double(::mallinfo2().uordblks) - before) / kRecords);
            // A low heap figure proves nothing if records were lost. The polyface case has six
            // more groups of records per mesh, yet must still give one entity each.
            ASSERT_EQ(read.entities.size(), size_t(kRecords));
        }
        EXPECT_LT(heldPerRecord, kMostHeapBytesPerRecord);
    }
#endif
}

// A big text is read and cleaned a chunk at a time and read on piece by piece: every record must
// still be read whole, however the records and lines fall about the chunks and pieces.
TEST(ioDxfReader, ABigTextReadInPiecesStillGivesEveryRecordWhole) {
    constexpr int kRecords = 300000; // about 16 MB of text: many chunks and pieces
    QByteArray drawing = Groups({{0, "SECTION"}, {2, "ENTITIES"}});
    // A record is 39 bytes long for a number of one digit and 54 for one of six, so 80 leaves room
    // to spare and the text is not copied again as it grows. The changing length also moves the
    // record boundaries about against the chunks.
    drawing.reserve(kRecords * 80);
    for (int i = 0; i < kRecords; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Record 8, for example, is a line on layer L1 from (8.125, -8.5) to (8, 7). The number is
        // in three of the four coordinates, so a line lost or joined to another record shows.
        drawing += "0\nLINE\n8\nL" + QByteArray::number(i % 7) + "\n10\n" + n + ".125\n20\n-" + n +
                   ".5\n11\n" + n + "\n21\n7\n";
    }
    drawing += Groups({{0, "ENDSEC"}, {0, "EOF"}});
    // Keeps the premise of the test: the text must be more than six chunks long. If kChunkBytes
    // grows past that, kRecords must grow with it.
    ASSERT_GT(drawing.size(), 6 * qsizetype(zdSpanPool::kChunkBytes));
    ioDxfDrawing read;
    ioDxfReader reader(nullptr, false);
    ASSERT_TRUE(reader.Read(drawing, read)) << reader.ErrorText().toStdString();
    ASSERT_EQ(read.entities.size(), size_t(kRecords));
    int i = 0, wrong = 0;
    for (const ioDxfEntity& e : read.entities) {
        const std::string layer = "L" + std::to_string(i % 7);
        // Exact comparison is right here, as whole numbers of this size with .125 or .5 added have
        // exact binary values.
        const bool same = e.kind == ioDxfEntityKind::Line && e.points.size() == 2 &&
                          std::string_view(e.layer) == layer && e.points[0].x == i + 0.125 &&
                          e.points[0].y == -(i + 0.5) && e.points[1].x == i && e.points[1].y == 7.0;
        // Each wrong record is counted, but only the first three are reported one by one, so that
        // a systematic error does not print 300000 failures. The total is checked after the loop.
        if (!same && ++wrong <= 3)
            ADD_FAILURE() << "record " << i << " read wrong";
        ++i;
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace ioDxfReaderTest
