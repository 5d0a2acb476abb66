// The DXF fixture table: small drawings written by ezdxf, each with the contours, layers and
// extents it must give.
#include "ImportTestSupport.h"

#include "import/ioAciColours.h"
#include "import/odaDwgImporter.h"
#include "platform/Archive.h"

#include <QDir>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>

using namespace importtest;

namespace {

// Imports small DXF drawings and checks the layers, contours, extents, colours and stored bytes
// that arrive. The table test runs the same checks on each row of kCases and then the row's own
// extra check, so a further drawing usually needs just a row. The tests after it cover failures,
// drawings held in memory, colour mapping, skipped entities and the agreement of packed contours
// with their span objects. Layers and contours are reached through the importer's layer manager,
// so the importer must outlive their use.
constexpr double kExtentsTolerance = 1e-3;

struct LayerExpectation {
    const char* layer;
    int contours;
    int closed; // how many of them are closed
};

// One row of the table. The four numbers bound the whole drawing, not one layer: in
// extrusion_down_arc_insert.dxf the -11 comes from INS and the -5 from ARC. A null extra means
// that the common checks are enough.
struct FixtureCase {
    const char* file;
    std::vector<LayerExpectation> layers; // every layer holding objects
    double minX, minY, maxX, maxY;
    std::function<void(const odaDwgImporter&)> extra;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FixtureCase. Failures then show the file name instead of a dump of the object's bytes.
void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.file;
}

class DxfFixtureTable : public ::testing::TestWithParam<FixtureCase> {};

// Gives null when no layer has the name. The match is case-sensitive, which the layers.dxf row
// relies on when it expects no "WALLS" beside "Walls".
const gxCadLayer* Layer(const odaDwgImporter& importer, const char* name) {
    return importer.GetLayerManager()->FindLayerByName(QString::fromUtf8(name));
}

// The layer must exist, since the pointer is dereferenced unchecked; the table test has already
// matched the layer names when it calls extra. An index past the last contour throws from at() and
// fails the test.
int SpanCount(const odaDwgImporter& importer, const char* layer, int index = 0) {
    return Contours(*Layer(importer, layer)).at(size_t(index))->GetSpanCount();
}

// The tol given to Points is also the error allowed in the radius. A drawing without contours
// would pass here unchecked, so the row's contour count has to rule that out.
void ExpectAllPointsAtRadius(const odaDwgImporter& importer, double cx, double cy, double radius,
                             double tol) {
    for (const gxCadContour* c : AllContours(*importer.GetLayerManager()))
        for (const gePoint2& p : Points(*c, tol))
            EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy), radius, tol) << p.x << ", " << p.y;
}

// Each row gives the file, then {layer, contours, closed} for each filled layer, then minX, minY,
// maxX, maxY. For example {"HOLES", 1, 1} with 7, 17, 13, 23 is one closed circle of radius 3
// about (10, 20).
const FixtureCase kCases[] = {
    {"lw_closed_repeat.dxf",
     {{"CUT", 1, 1}},
     0,
     0,
     10,
     5,
     [](const odaDwgImporter& i) { EXPECT_EQ(SpanCount(i, "CUT"), 4); }},
    {"lw_closed_open_end.dxf",
     {{"CUT", 1, 1}},
     0,
     0,
     10,
     5,
     [](const odaDwgImporter& i) { EXPECT_EQ(SpanCount(i, "CUT"), 4); }},
    // A half circle below the first edge (positive bulge: anticlockwise), then straight back.
    {"lw_bulges.dxf",
     {{"CUT", 1, 1}},
     0,
     -5,
     10,
     0,
     [](const odaDwgImporter& i) {
         // The half circle and the straight line back. The edge is 10 long, so the radius is 5,
         // which gives the row its lowest y of -5.
         EXPECT_EQ(SpanCount(i, "CUT"), 2);
         // The extents alone would also fit a half circle broken into short lines; this shows that
         // it stayed an arc.
         EXPECT_TRUE(Contours(*Layer(i, "CUT"))[0]->GetContour()->ContainsArcs());
     }},
    // Extrusion (0, 0, -1) mirrors x; the negated bulge keeps the arc below the edge.
    {"lw_extrusion_down.dxf",
     {{"CUT", 1, 1}},
     -3,
     -1,
     -1,
     2,
     [](const odaDwgImporter& i) { EXPECT_EQ(SpanCount(i, "CUT"), 4); }},
    // The arc (5, 0) r 1 from 0 to 90 degrees in its OCS runs from (-6, 0) to (-5, 1); the unit
    // square inserted at OCS (10, 0) covers x -11..-10.
    {"extrusion_down_arc_insert.dxf",
     {{"ARC", 1, 0}, {"INS", 1, 1}},
     -11,
     0,
     -5,
     1,
     [](const odaDwgImporter& i) {
         const gxCadContour* arc = Contours(*Layer(i, "ARC"))[0];
         // Mirroring turns the sense of the arc round but keeps its ends in order: OCS (6, 0) is
         // still the start, now at x -6, and OCS (5, 1) is still the end, at y 1.
         EXPECT_NEAR(arc->GetStartPoint().x, -6.0, 1e-9);
         EXPECT_NEAR(arc->GetEndPoint().y, 1.0, 1e-9);
         const geBox2 box = Contours(*Layer(i, "INS"))[0]->GetContour()->BoundingBox2D();
         EXPECT_NEAR(box.min.x, -11.0, 1e-9);
         EXPECT_NEAR(box.max.x, -10.0, 1e-9);
     }},
    {"circle_height.dxf",
     {{"HOLES", 1, 1}},
     7,
     17,
     13,
     23,
     [](const odaDwgImporter& i) {
         const gxCadContour* c = Contours(*Layer(i, "HOLES"))[0];
         EXPECT_EQ(c->GetSpanCount(), 4);
         // The circle's height of 5 is kept as a property of the object, while its geometry lies
         // flat at z 0, as the range below shows.
         EXPECT_DOUBLE_EQ(c->GetDouble(QStringLiteral("DXF_Z"), -1.0), 5.0);
         // Both start at 1, so the zeros expected below must have been written by GetZRange.
         double lo = 1, hi = 1;
         ASSERT_TRUE(c->GetContour()->GetZRange(lo, hi));
         EXPECT_EQ(lo, 0.0);
         EXPECT_EQ(hi, 0.0);
     }},
    {"lines_rectangle.dxf",
     {{"A", 1, 1}},
     0,
     0,
     4,
     3,
     [](const odaDwgImporter& i) { EXPECT_EQ(SpanCount(i, "A"), 4); }},
    // Touching lines are not joined across a change of layer.
    {"lines_two_layers.dxf", {{"A", 1, 0}, {"B", 1, 0}}, 0, 0, 4, 3, nullptr},
    // LEAF in MID (at (1, 0), scale 2, 90 degrees) in model space at (100, 0) with x scale -1, on
    // PARTS: the line runs (99, 0)-(99, 2) and the half circle bulges out to x = 98.
    {"nested_blocks.dxf", {{"PARTS", 2, 0}}, 98, 0, 99, 2, nullptr},
    {"array_insert.dxf", {{"ARRAY", 6, 6}}, 0, 0, 21, 21, nullptr},
    {"release_R12.dxf", {{"EDGE", 3, 0}, {"HOLES", 1, 1}}, 0, 0, 20, 15, nullptr},
    {"release_R2000.dxf", {{"EDGE", 3, 0}, {"HOLES", 1, 1}}, 0, 0, 20, 15, nullptr},
    {"release_R2004.dxf", {{"EDGE", 3, 0}, {"HOLES", 1, 1}}, 0, 0, 20, 15, nullptr},
    {"release_R2007.dxf", {{"EDGE", 3, 0}, {"HOLES", 1, 1}}, 0, 0, 20, 15, nullptr},
    {"release_R2010.dxf", {{"EDGE", 3, 0}, {"HOLES", 1, 1}}, 0, 0, 20, 15, nullptr},
    {"release_R2013.dxf", {{"EDGE", 3, 0}, {"HOLES", 1, 1}}, 0, 0, 20, 15, nullptr},
    {"release_R2018.dxf", {{"EDGE", 3, 0}, {"HOLES", 1, 1}}, 0, 0, 20, 15, nullptr},
    {"inch_rectangle.dxf",
     {{"0", 1, 1}},
     0,
     0,
     2,
     1,
     [](const odaDwgImporter& i) {
         EXPECT_EQ(i.DrawingUnits(), odaDrawingUnits::Inches);
         EXPECT_FALSE(i.ImportedInMM());
         // The tolerance is in the contour's own unit, so an inch import has a much smaller number
         // than a millimetre one would need: 0.00004 in is about 0.001 mm.
         EXPECT_DOUBLE_EQ(Contours(*Layer(i, "0"))[0]->GetContour()->Tolerance(), 0.00004);
     }},
    {"ellipse.dxf",
     {{"CURVES", 1, 1}},
     -10,
     -5,
     10,
     5,
     [](const odaDwgImporter& i) {
         // Dividing by the half axes maps the ellipse to the unit circle. A distance of 0.001
         // grows most along the short axis, where it becomes 0.001 / 5 = 0.0002, and that is the
         // error allowed.
         for (const gePoint2& p : Points(*Contours(*Layer(i, "CURVES"))[0], 0.001))
             EXPECT_NEAR(std::hypot(p.x / 10.0, p.y / 5.0), 1.0, 0.001 / 5.0);
     }},
    {"spline_fit_points.dxf",
     {{"CURVES", 1, 0}},
     0,
     0,
     30,
     10,
     [](const odaDwgImporter& i) {
         // The points are taken to 0.001, yet each fit point must be met to 1e-9. Passing near a
         // fit point is therefore not enough; the curve's own points have to include it.
         const auto pts = Points(*Contours(*Layer(i, "CURVES"))[0], 0.001);
         for (const gePoint2 fit : {gePoint2(0, 0), gePoint2(10, 10), gePoint2(20, 0), gePoint2(30, 10)}) {
             // Starts far above the limit, so a curve that gives no points fails instead of
             // passing.
             double nearest = 1e9;
             for (const gePoint2& p : pts)
                 nearest = std::min(nearest, std::hypot(p.x - fit.x, p.y - fit.y));
             EXPECT_LT(nearest, 1e-9) << fit.x << ", " << fit.y;
         }
     }},
    {"spline_rational.dxf",
     {{"CURVES", 1, 0}},
     0,
     0,
     10,
     10,
     [](const odaDwgImporter& i) { ExpectAllPointsAtRadius(i, 0, 0, 10, 0.001); }},
    // A triangular face is a closed outline of three edges.
    {"polyface_triangle.dxf",
     {{"MESH", 1, 1}},
     0,
     0,
     4,
     3,
     [](const odaDwgImporter& i) { EXPECT_EQ(SpanCount(i, "MESH"), 3); }},
    // "WALLS" lands on the table's "Walls"; "Ghost" gets its own layer; frozen, switched-off
    // and paper-space entities stay out.
    {"layers.dxf",
     {{"Walls", 1, 0}, {"Ghost", 1, 0}},
     0,
     0,
     1,
     5,
     [](const odaDwgImporter& i) { EXPECT_EQ(Layer(i, "WALLS"), nullptr); }},
    {"codepage_1251.dxf", {{"Стены", 1, 0}}, 0, 0, 1, 0, nullptr},
};

TEST_P(DxfFixtureTable, GivesItsContoursLayersAndExtents) {
    const FixtureCase& c = GetParam();
    odaDwgImporter importer;
    // Stops the test on failure, because a failed import has no layer manager for the next line to
    // dereference.
    ASSERT_TRUE(importer.Import(Fixture(c.file), {})) << importer.ErrorText().toStdString();
    const gxCadLayerManager& result = *importer.GetLayerManager();

    std::map<QString, LayerExpectation> expected;
    for (const LayerExpectation& e : c.layers)
        expected[QString::fromUtf8(e.layer)] = e;
    std::vector<QString> filled = FilledLayers(result);
    // Together with the lookup of each name below, equal counts mean the two sets of layers are
    // the same. The loop alone would miss an expected layer that never arrived.
    EXPECT_EQ(filled.size(), expected.size());
    for (const QString& name : filled) {
        const auto it = expected.find(name);
        // Must be an ASSERT: going on would dereference the end iterator.
        ASSERT_NE(it, expected.end()) << "unexpected layer " << name.toStdString();
        const auto contours = Contours(*result.FindLayerByName(name));
        EXPECT_EQ(int(contours.size()), it->second.contours) << name.toStdString();
        // IsClosed adds 1 for each closed contour, so a row such as {"EDGE", 3, 0} asks for three
        // contours that are all open.
        int closed = 0;
        for (const gxCadContour* k : contours)
            closed += k->IsClosed();
        EXPECT_EQ(closed, it->second.closed) << name.toStdString();
    }
    const geBox2 box = importer.Extents();
    // An invalid box has no corners worth comparing, so the test stops before reading them.
    ASSERT_FALSE(box.IsInvalid());
    EXPECT_NEAR(box.min.x, c.minX, kExtentsTolerance);
    EXPECT_NEAR(box.min.y, c.minY, kExtentsTolerance);
    EXPECT_NEAR(box.max.x, c.maxX, kExtentsTolerance);
    EXPECT_NEAR(box.max.y, c.maxY, kExtentsTolerance);
    // Runs last, when the layers are known to be the expected ones, so the row's check may
    // dereference them. Calling an empty std::function would throw, hence the test.
    if (c.extra)
        c.extra(importer);
}

// Names each instance after its file, so a single drawing can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Ezdxf, DxfFixtureTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FixtureCase>& info) {
                             std::string name = info.param.file;
                             // Cuts at the first dot: "release_R12.dxf" becomes "release_R12".
                             // GoogleTest needs the names to be unique, so two files must not
                             // differ merely after the first dot or in characters that become
                             // underscores.
                             name = name.substr(0, name.find('.'));
                             for (char& ch : name)
                                 if (!std::isalnum((unsigned char)ch))
                                     ch = '_';
                             return name;
                         });

TEST(odaDwgImporter, MissingFileFailsAndLeavesNoLayers) {
    odaDwgImporter importer;
    EXPECT_FALSE(importer.Import(QStringLiteral("/nonexistent/drawing.dxf"), {}));
    EXPECT_EQ(importer.Status(), odaImportStatus::CannotOpen);
    EXPECT_EQ(importer.GetLayerManager(), nullptr);
    EXPECT_FALSE(importer.ErrorText().isEmpty());
    // The same importer is used again, so the status checked next must have been replaced by this
    // second failure. An empty path is told apart from a file that can't be opened.
    EXPECT_FALSE(importer.Import(QString(), {}));
    EXPECT_EQ(importer.Status(), odaImportStatus::NoPath);
}

TEST(odaDwgImporter, DrawingWithEmptyLayerTableLandsOnLayerZero) {
    const QByteArray dxf =
        "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n0\n0\nENDSEC\n0\nEOF\n";
    odaDwgImporter importer;
    ASSERT_TRUE(importer.ImportDxfData(dxf, {}));
    // The entity names no layer: it is on "0", made on first use; the empty fallback layer
    // "DXF Data" is not kept.
    EXPECT_EQ(FilledLayers(*importer.GetLayerManager()), std::vector<QString>{QStringLiteral("0")});
    // GetCount includes empty layers, which FilledLayers leaves out, so this is the check that
    // would notice a fallback layer left behind.
    EXPECT_EQ(importer.GetLayerManager()->GetCount(), 1);
}

TEST(odaDwgImporter, WhiteLayerBecomesBlack) {
    odaDwgImporter importer;
    ASSERT_TRUE(importer.Import(Fixture("layers.dxf"), {}));
    // ezdxf writes layer "0" white (ACI 7).
    const gxCadLayer* zero = importer.GetLayerManager()->FindLayerByName(QStringLiteral("0"));
    ASSERT_NE(zero, nullptr);
    // ioAciToRgb(7) itself gives white, as a test below shows, so the change to black is made by
    // the importer and not by the colour mapping.
    EXPECT_EQ(zero->GetColour(), kGxBlack);
}

} // namespace

namespace {

// A dimension draws through its block: its extension and dimension lines arrive (its text is
// skipped and counted).
TEST(odaDwgImporter, DimensionsDrawThroughTheirBlocks) {
    odaDwgImporter importer;
    odaImportOptions options;
    // Asks for the audit rows, which the end of the test searches for the summary of skipped
    // entities.
    options.recover = true;
    ASSERT_TRUE(importer.Import(Fixture("dimension.dxf"), options)) << importer.ErrorText().toStdString();
    const gxCadLayer* dims = importer.GetLayerManager()->FindLayerByName(QStringLiteral("DIMS"));
    ASSERT_NE(dims, nullptr);
    // A lower bound, as the number of lines that make up the block is the choice of the program
    // that wrote it.
    EXPECT_GE(Contours(*dims).size(), 2u);
    const geBox2 box = importer.Extents();
    // A whole unit of slack: this checks that the block was placed where the dimension is, not the
    // exact reach of its lines.
    EXPECT_NEAR(box.min.x, 0.0, 1.0);
    EXPECT_NEAR(box.max.x, 10.0, 1.0);
    EXPECT_NEAR(box.max.y, 5.0, 1.0);
    EXPECT_GE(importer.SkippedEntities(), 1);
    bool summary = false;
    // The summary has to be a row that is not an error, since a skipped text doesn't spoil the
    // import.
    for (const odaAuditReport& r : importer.AuditReports())
        summary = summary || (!r.error && r.name.contains(QStringLiteral("skipped")));
    EXPECT_TRUE(summary);
}

TEST(ioAciToRgb, MapsTheStandardColours) {
    // The result is laid out as 0xRRGGBB, so index 1 is pure red and index 5 pure blue.
    EXPECT_EQ(ioAciToRgb(1), 0xFF0000u);
    EXPECT_EQ(ioAciToRgb(5), 0x0000FFu);
    EXPECT_EQ(ioAciToRgb(-3), 0x00FF00u); // a switched-off layer keeps its colour
    EXPECT_EQ(ioAciToRgb(7), 0xFFFFFFu);
    // In DXF, 0 means "by block" and 256 "by layer". Neither is a colour of its own, and both give
    // the same white as 7.
    EXPECT_EQ(ioAciToRgb(0), 0xFFFFFFu);
    EXPECT_EQ(ioAciToRgb(256), 0xFFFFFFu);
    EXPECT_EQ(ioAciToRgb(8), 0x808080u);
    EXPECT_EQ(ioAciToRgb(9), 0xC0C0C0u);
}

TEST(odaDwgImporter, LayerTableColoursComeThrough) {
    odaDwgImporter importer;
    ASSERT_TRUE(importer.Import(Fixture("dimension.dxf"), {}));
    // ezdxf gives new layers colour 7 (white): black on our sheet.
    EXPECT_EQ(importer.GetLayerManager()->FindLayerByName(QStringLiteral("DIMS"))->GetColour(), kGxBlack);
    // A layer table with no entities: layer RED with colour number 1 in group 62. The layer must
    // arrive even though nothing lies on it.
    const QByteArray red =
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nRED\n70\n0\n62\n1\n0\nENDTAB\n"
        "0\nENDSEC\n0\nEOF\n";
    // A second import into the same importer; the layers looked up next are those of this drawing.
    ASSERT_TRUE(importer.ImportDxfData(red, {}));
    EXPECT_EQ(importer.GetLayerManager()->FindLayerByName(QStringLiteral("RED"))->GetColour(),
              gxRGB(255, 0, 0));
}

// An imported drawing's vectors of lines and arcs hold their spans packed, and give the boxes and
// stored bytes their span objects give.
TEST(odaDwgImporter, ImportedContoursAreCompactedAndAnswerAsTheirSpans) {
    const QDir folder(QStringLiteral(GRAVIX_IMPORT_FIXTURE_DIR));
    // Takes in each DXF file in the folder, so a fixture added for the table is also tested here
    // and must import with default options.
    const QStringList names = folder.entryList({QStringLiteral("*.dxf")}, QDir::Files, QDir::Name);
    // A wrong or empty folder would let the loop below pass without checking anything.
    ASSERT_GE(names.size(), 20);
    // Gives the bytes a contour writes when stored. Serialize needs a contour it may change, so
    // the loop passes its clones and not the importer's const object.
    auto stored = [](zdContour& contour) {
        QByteArray bytes;
        Archive ar(bytes, Archive::Mode::Store);
        contour.Serialize(ar);
        return bytes;
    };
    int compacted = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        odaDwgImporter importer;
        ASSERT_TRUE(importer.Import(folder.filePath(name), {}));
        for (const gxCadContour* object : AllContours(*importer.GetLayerManager())) {
            const zdContour& contour = *object->GetContour();
            // Contours with Bezier curves and single points are expected to keep their span
            // objects; the rest must be packed.
            const bool curvesOrPoint = contour.ContainsBeziers() || contour.IsSinglePoint();
            EXPECT_EQ(contour.IsCompact(), !curvesOrPoint);
            compacted += contour.IsCompact();
            // Two clones, so that one can be unpacked and the other have its box dropped while the
            // imported contour keeps the box it came with.
            std::unique_ptr<zdContour> packed = contour.Clone();
            std::unique_ptr<zdContour> spans = contour.Clone();
            // Both measured afresh: the span objects' own walk against the packed one.
            spans->EditSpans([](zdSpan&) {});
            packed->InvalidateBoundingBox();
            // The empty edit above is there to make the clone give up its packed form. Were it
            // still packed, the comparisons below would set the packed form against itself.
            ASSERT_FALSE(spans->IsCompact());
            // Compares bits and not values, so even 0.0 against -0.0 fails. This line checks the
            // box the imported contour answers with; the next checks one measured again from the
            // packed form.
            EXPECT_EQ(std::memcmp(&contour.BoundingBox2D(), &spans->BoundingBox2D(), sizeof(geBox2)), 0);
            EXPECT_EQ(std::memcmp(&packed->BoundingBox2D(), &spans->BoundingBox2D(), sizeof(geBox2)), 0);
            // Held in variables because memcmp needs their addresses.
            const double packedArea = packed->GetSignedArea(), spansArea = spans->GetSignedArea();
            EXPECT_EQ(std::memcmp(&packedArea, &spansArea, sizeof(double)), 0);
            // What is stored must not depend on the form in memory: a packed contour and its
            // unpacked twin write the same bytes.
            EXPECT_EQ(stored(*packed), stored(*spans));
        }
    }
    // Makes sure that the packed form was really exercised. If nothing were packed, the
    // comparisons above would prove little.
    EXPECT_GT(compacted, 20);
}

} // namespace
