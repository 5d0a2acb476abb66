/*
 * Checks DWG export on drawings built in memory. MakeDwgBytes turns a drawing into file bytes,
 * which then take one of two paths: through the program's own import, where contours, layers and
 * units are compared with what was written, or through Layout, which parses the raw bytes and
 * checks addresses, sentinels and CRCs. A separate test hands contours built without any file to
 * ioDwgReadBack::Compare, to show that the comparison notices small differences. Drawings supplies
 * the cases shared by the import and layout tests. Finish has to run after a drawing's layers are
 * in place, because it gathers the extents from them.
 */
#include "import/ioDwgExport.h"

#include "ImportTestSupport.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "import/ioAciColours.h"
#include "import/ioDwgBitWriter.h"
#include "import/ioDwgConverter.h"
#include "import/ioDwgFileWriter.h"
#include "import/ioDwgReadBack.h"
#include "import/ioDxfExport.h"
#include "import/odaDwgImporter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

namespace ioDwgExportTest {

// Drawings built straight as the exporter collects them.
ioExportPolyline Polyline(std::vector<gePoint2> points, std::vector<double> bulges, bool closed) {
    ioExportPolyline p;
    p.points = std::move(points);
    // The size is taken from p.points, since the argument was moved from on the line above. An
    // empty list means straight segments throughout: one zero bulge per point.
    p.bulges = bulges.empty() ? std::vector<double>(p.points.size(), 0.0) : std::move(bulges);
    p.closed = closed;
    return p;
}

// Four quarter arcs starting at the rightmost point. Circle(5, 5, 10) visits (15, 5), (5, 15),
// (-5, 5) and (5, -5). Clockwise flips both the bulge sign and the vertical direction; flipping
// only one of them would bend the arcs the wrong way for the order of the points.
ioExportPolyline Circle(double cx, double cy, double r, bool clockwise = false) {
    const double b = clockwise ? -kZdQuarterCircleBulge : kZdQuarterCircleBulge;
    const double s = clockwise ? -1.0 : 1.0;
    return Polyline({{cx + r, cy}, {cx, cy + s * r}, {cx - r, cy}, {cx, cy - s * r}}, {b, b, b, b}, true);
}

// Merges the vertices only, not the arcs between them. For a circle that is still its full box,
// because its four vertices are its extreme points. The update time is a constant, so it does not
// depend on when the tests run.
void Finish(ioExportDrawing& d) {
    for (const ioExportLayer& layer : d.layers)
        for (const ioExportPolyline& p : layer.polylines)
            for (const gePoint2& q : p.points)
                d.extents.Merge(q);
    d.updatedJulianDay = 2461000.25;
}

// How many contours the import makes: an open polyline that starts where the open one before it
// on its layer ends continues it.
int ContoursRead(const ioExportDrawing& d) {
    int n = 0;
    for (const ioExportLayer& layer : d.layers)
        for (size_t k = 0; k < layer.polylines.size(); ++k) {
            const ioExportPolyline& p = layer.polylines[k];
            // Compares with the polyline written just before, so a chain of several open pieces
            // counts once. The "Kinds" layer has eight polylines, and the last starts at (40, 0)
            // where the seventh ends, which gives seven contours.
            const bool continues = k > 0 && !p.closed && !layer.polylines[k - 1].closed &&
                                   layer.polylines[k - 1].points.back() == p.points.front();
            n += continues ? 0 : 1;
        }
    return n;
}

// A drawing with the label that SCOPED_TRACE prints when an expectation on it fails.
struct Case {
    const char* name;
    ioExportDrawing drawing;
};

// Returned by value, so a test can add cases of its own without changing what the others see.
std::vector<Case> Drawings() {
    std::vector<Case> cases;
    {
        ioExportDrawing d;
        d.layers.push_back(
            {"Kinds",
             0x0000FF,
             {Polyline({{0, 0}, {10, 0}, {10, 5}, {3.25, 7.125}}, {}, false),
              Polyline({{0, 0}, {10, 0}, {10, 10}}, {0.5, -0.25, 0.0}, false), Circle(5, 5, 10),
              Circle(50, 5, 10, true), Polyline({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {}, true),
              Polyline({{0, 0}, {1e-6, 1e-6}}, {}, false),
              // continued by the next, which the import joins to it
              Polyline({{30, 0}, {40, 0}}, {}, false), Polyline({{40, 0}, {40, 10}}, {0.75, 0}, false)}});
        Finish(d);
        cases.push_back({"each kind", d});
    }
    {
        ioExportDrawing d;
        d.layers.push_back({"Outside", 0x00CC66, {Polyline({{0, 0}, {1, 1}}, {}, false)}});
        // Layer "0" is given here after another layer. The layout test expects one table object
        // fewer for a drawing that brings its own layer "0".
        d.layers.push_back({"0", 0x00FFFF, {Circle(0, 0, 1)}});
        // Accented letters and a degree sign here, and characters outside Latin-1 in the next
        // layer, have to survive the trip: the import test finds layers by their exact name.
        d.layers.push_back({"Ébauche à 45°", 0x808080, {Polyline({{-1, -1}, {-2, -3}, {5, 1}}, {}, true)}});
        d.layers.push_back({"\u5C42 \u0394 layer", 0x4080FF, {Polyline({{7, 7}, {8, 9}}, {}, false)}});
        d.layers.push_back({"Pockets and more", 0x112233, {Polyline({{3, 3}, {4, 4}}, {1.0}, false)}});
        Finish(d);
        cases.push_back({"several layers", d});
    }
    {
        ioExportDrawing d;
        // The import must report this drawing as not in millimetres yet leave its unit scale at 1,
        // and the layout test expects a measurement of 0 in the template.
        d.inMM = false;
        d.layers.push_back(
            {"Inches", 0x0000FF, {Circle(1.5, 2.25, 0.125), Polyline({{0, 0}, {0.1, 0.3}}, {}, false)}});
        Finish(d);
        cases.push_back({"inch drawing", d});
    }
    {
        // With no layers, Finish merges no point and the extents keep their initial state. The
        // file must still be complete, with its table objects and an object map.
        ioExportDrawing d;
        Finish(d);
        cases.push_back({"empty drawing", d});
    }
    {
        ioExportDrawing d;
        // Needs full double precision. Near 1e9 neighbouring doubles are about 1.2e-7 apart, so
        // the 0.001 step survives, while floats there are 64 apart and would lose it.
        d.layers.push_back(
            {"Far",
             0x0000FF,
             {Polyline({{1e9, -1e9}, {1e9 + 0.001, -1e9 + 0.002}, {-3.5e11, 7.25e11}}, {0, 0.3, 0}, false),
              Circle(-2.5e8, 4.75e8, 1.5e-3)}});
        Finish(d);
        cases.push_back({"huge coordinates", d});
    }
    {
        ioExportDrawing d;
        // Five layers of 700 give 3500 polylines, enough for the object map to need more than one
        // page. Every third item is a circle, and odd k makes a polyline closed or a circle
        // clockwise. Two open polylines never stand next to each other, so none are joined on
        // import.
        for (int l = 0; l < 5; ++l) {
            ioExportLayer layer{"Layer " + std::to_string(l), uint32_t(0x10 * l), {}};
            for (int k = 0; k < 700; ++k) {
                const double x = k * 1.5, y = l * 20.0;
                layer.polylines.push_back(
                    k % 3 ? Polyline({{x, y}, {x + 1, y}, {x + 1, y + 1.0 / (k + 1)}}, {}, k % 2)
                          : Circle(x, y, 0.5 + k * 1e-3, k % 2));
            }
            d.layers.push_back(std::move(layer));
        }
        Finish(d);
        cases.push_back({"many entities", d});
    }
    return cases;
}

// A polyline too long for the DWG import is written as consecutive pieces that read back, each
// starting where the last ended; shorter ones stay whole.
TEST(ioDwgExport, PolylinesTooLongForTheImportAreWrittenInPieces) {
    ASSERT_TRUE(ioDwgConverter().IsAvailable()) << "run `npm ci` in import/dwg";
    // Points 0.01 apart in x with y alternating between 0 and 1, and an arc on every fifth
    // segment.
    auto zigzag = [](size_t n, bool closed) {
        ioExportPolyline p;
        for (size_t k = 0; k < n; ++k) {
            p.points.emplace_back(double(k) * 0.01, (k % 2) ? 1.0 : 0.0);
            p.bulges.push_back(k % 5 == 0 ? 0.25 : 0.0);
        }
        // The last point of an open polyline starts no segment. With 20001 points the last index
        // is 20000, a multiple of 5, so the loop would have left a bulge of 0.25 there.
        if (!closed)
            p.bulges.back() = 0.0;
        p.closed = closed;
        return p;
    };
    ioExportDrawing d;
    d.layers.push_back({"Long",
                        0xFF,
                        {zigzag(kIoDwgMaxPolylinePoints, false), zigzag(45001, true),
                         zigzag(kIoDwgMaxPolylinePoints + 1, false)}});
    Finish(d);
    // The split result is a separate drawing. d keeps its long polylines, as the source for the
    // expectations and for the failing check at the end.
    const ioExportDrawing held = ioDwgSplitLongPolylines(d);
    const auto& pieces = held.layers[0].polylines;
    // 20000 | 45001 closed = 45001 segments = 19999 + 19999 + 5003 | 20001 = 19999 + 1 segments.
    ASSERT_EQ(pieces.size(), 6u);
    // Counted in points, one more than the segments of a piece. The closed polyline leaves 45001 -
    // 2 * 19999 = 5003 segments for its last piece, hence 5004 points.
    const size_t sizes[] = {20000, 20000, 20000, 5004, 20000, 2};
    for (size_t k = 0; k < pieces.size(); ++k) {
        EXPECT_EQ(pieces[k].points.size(), sizes[k]) << k;
        EXPECT_FALSE(pieces[k].closed);
        // A piece's last point is also the first point of the next piece, and the bulge of the
        // segment leaving it belongs to that next piece.
        EXPECT_EQ(pieces[k].bulges.back(), 0.0);
    }
    EXPECT_EQ(pieces[1].points.front(), d.layers[0].polylines[1].points.front());
    EXPECT_EQ(pieces[2].points.front(), pieces[1].points.back());
    // The first piece of the closed polyline covers source vertices 0 to 19999, so vertex 19999 is
    // where the second one starts.
    EXPECT_EQ(pieces[2].bulges.front(), d.layers[0].polylines[1].bulges[19999]);
    EXPECT_EQ(pieces[3].points.back(), d.layers[0].polylines[1].points.front()); // closed round
    EXPECT_EQ(ioDwgReadBack().Check(MakeDwgBytes(held), held).toStdString(), "");
    // Whole, the long ones do not read back.
    EXPECT_TRUE(ioDwgReadBack().Check(MakeDwgBytes(d), d).contains(QStringLiteral("instead of 3")));
}

// Every drawing reads back through the program's own DWG import as written, in its units.
TEST(ioDwgExport, EveryDrawingReadsBackEntityByEntityThroughOurImport) {
    // Stops at once with a hint when the converter is not installed. The layout test has no such
    // condition, since it parses the bytes itself.
    ASSERT_TRUE(ioDwgConverter().IsAvailable()) << "run `npm ci` in import/dwg";
    for (const Case& c : Drawings()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = MakeDwgBytes(c.drawing);
        // The version tag of the R2000 format, which opens the file as plain ASCII.
        ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "AC1015");
        EXPECT_EQ(ioDwgReadBack().Check(bytes, c.drawing), QString());

        // And independently of the comparison: the polylines, layers and units as read.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("drawing.dwg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        // Flushes QFile's buffer before the importer opens the same file by name; otherwise it
        // could find the file incomplete.
        file.close();
        odaDwgImporter importer;
        ASSERT_TRUE(importer.Import(file.fileName(), odaImportOptions{}))
            << importer.ErrorText().toStdString();
        EXPECT_EQ(int(importtest::AllContours(*importer.GetLayerManager()).size()), ContoursRead(c.drawing));
        EXPECT_EQ(importer.ImportedInMM(), c.drawing.inMM);
        // Expected for millimetres and inches alike: coordinates come back in the drawing's own
        // units, not converted.
        EXPECT_EQ(importer.UnitScale(), 1.0);
        // Each layer in the colour of its nearest ACI (the release has no true colours; the import
        // shows ACI 7 black, and layers are never white).
        for (const ioExportLayer& layer : c.drawing.layers) {
            // Points into the importer's layer manager, so it is valid only while the importer
            // lives.
            const gxCadLayer* read = nullptr;
            for (const auto& l : importer.GetLayerManager()->Layers())
                if (l->GetName() == QString::fromStdString(layer.name))
                    read = l.get();
            ASSERT_NE(read, nullptr) << layer.name;
            // The expected colour takes the same detour as the file, to the nearest ACI and back
            // to RGB. Comparing with the layer's own colour would fail for one that is not in the
            // palette.
            EXPECT_EQ(ioRgbOfColourRef(uint32_t(read->GetColour())),
                      ioAciToRgb(ioNearestAci(ioRgbOfColourRef(layer.colour))))
                << layer.name;
        }
    }
}

// The comparison itself finds a moved vertex, a changed bulge, a closed contour, a lost one and a
// renamed layer; an open polyline continued by the next one reads back as one contour.
TEST(ioDwgExport, TheReadBackComparisonFindsEveryDifference) {
    // Finish is not called, because no file is written here: Compare gets its contours straight
    // from the lambda below.
    ioExportDrawing written;
    written.layers.push_back(
        {"A", 0, {Polyline({{0, 0}, {10, 0}, {10, 10}}, {0.0, 0.5, 0.0}, false), Circle(0, 0, 3)}});
    auto read = [](const ioExportDrawing& d) {
        auto manager = std::make_unique<gxCadLayerManager>();
        for (const ioExportLayer& l : d.layers) {
            auto layer = std::make_unique<gxCadLayer>(QString::fromStdString(l.name));
            for (const ioExportPolyline& p : l.polylines) {
                auto c = std::make_unique<zdContour>(0.001);
                c->AppendPoint(p.points[0]);
                // A closed polyline has as many segments as points, an open one has one fewer. The
                // modulo below brings the last segment of a closed one back to the first point:
                // for a circle of four points, k = 3 leads to point 0.
                const size_t spans = p.closed ? p.points.size() : p.points.size() - 1;
                for (size_t k = 0; k < spans; ++k) {
                    const gePoint2& to = p.points[(k + 1) % p.points.size()];
                    if (p.bulges[k] == 0.0)
                        c->LineTo(to);
                    else
                        c->ArcTo(to, p.bulges[k]);
                }
                layer->AddObject(new gxCadContour(std::move(c)), false);
            }
            manager->AddLayer(std::move(layer), -1);
        }
        return manager;
    };
    // The unchanged drawing must compare as equal, or the differences found below would prove
    // nothing. The manager returned by read lives until the end of the full expression, so the
    // reference to it is valid throughout Compare.
    EXPECT_EQ(ioDwgReadBack::Compare(*read(written), written), QString());
    ioExportDrawing joined = written; // as the import makes of two polylines that continue
    joined.layers[0].polylines[0].points.push_back({20, 10});
    // The old last bulge, 0, now belongs to the new segment from (10, 10) to (20, 10), and the one
    // added here becomes the unused last entry.
    joined.layers[0].polylines[0].bulges.push_back(0.0);
    ioExportDrawing continued = written;
    // Inserted directly after the polyline it continues. Behind the circle it would no longer
    // follow an open polyline that ends at its start.
    continued.layers[0].polylines.insert(continued.layers[0].polylines.begin() + 1,
                                         Polyline({{10, 10}, {20, 10}}, {}, false));
    EXPECT_EQ(ioDwgReadBack::Compare(*read(joined), continued), QString());
    // Here the read side lacks the segment to (20, 10), so accepting a continuation must not hide
    // a missing one.
    EXPECT_NE(ioDwgReadBack::Compare(*read(written), continued), QString());
    // One edit and the text its message must contain. The lambdas below capture nothing, which
    // lets them convert to a plain function pointer.
    struct Change {
        const char* name;
        void (*apply)(ioExportDrawing&);
        const char* says;
    };
    // The edits go to the side that is read, while the written side stays as it was. Moves of 1e-6
    // must be noticed, so the tolerance has to stay below that. A moved first point is reported as
    // vertex 0 and a later one as the end of the segment that leads to it: point 2 is the end of
    // segment 1.
    const Change changes[] = {
        {"start moved", [](ioExportDrawing& d) { d.layers[0].polylines[0].points[0].x -= 1e-6; },
         "vertex 0 moved"},
        {"moved", [](ioExportDrawing& d) { d.layers[0].polylines[0].points[1].y += 1e-6; },
         "the end of segment 0 moved"},
        {"end moved", [](ioExportDrawing& d) { d.layers[0].polylines[0].points[2].y += 1e-6; },
         "the end of segment 1 moved"},
        {"bulge", [](ioExportDrawing& d) { d.layers[0].polylines[0].bulges[1] = 0.25; },
         "bulge of segment 1"},
        {"closed", [](ioExportDrawing& d) { d.layers[0].polylines[0].closed = true; },
         "an open polyline came back closed"},
        {"lost", [](ioExportDrawing& d) { d.layers[0].polylines.pop_back(); },
         "holds 1 polylines instead of 2"},
        {"renamed", [](ioExportDrawing& d) { d.layers[0].name = "B"; }, "layer \"A\" is missing"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each change, so that edits do not add up and each message can be traced
        // to its own cause.
        ioExportDrawing changed = written;
        c.apply(changed);
        EXPECT_TRUE(ioDwgReadBack::Compare(*read(changed), written).contains(QString::fromLatin1(c.says)))
            << ioDwgReadBack::Compare(*read(changed), written).toStdString();
    }
}

// A reader of the byte layout, independent of the writer's code.
class Layout {
public:
    // Keeps a reference, not a copy: the byte vector must outlive the Layout.
    explicit Layout(const std::vector<uint8_t>& bytes) : b(bytes) {}
    // Little-endian. The top byte is widened to unsigned before the shift, because shifting a
    // value of 0x80 or more by 24 would run into the sign bit of int.
    uint32_t RL(size_t at) const {
        return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
    }
    uint16_t RS(size_t at) const { return uint16_t(b[at] | b[at + 1] << 8); }
    // The object map stores its page sizes and page CRCs high byte first, unlike the other numbers
    // read here.
    uint16_t RSBigEndian(size_t at) const { return uint16_t(b[at] << 8 | b[at + 1]); }
    uint16_t Crc(size_t from, size_t to) const { return ioDwgCrc(b.data() + from, to - from, kIoDwgCrcSeed); }
    bool SentinelAt(size_t at, const std::array<uint8_t, 16>& s) const {
        // The length is tested first, so a wrong address near the end gives false instead of a
        // read past the buffer.
        return at + 16 <= b.size() && std::memcmp(b.data() + at, s.data(), 16) == 0;
    }
    // An MS, UMC or MC at `at`; `at` moves past it.
    uint32_t MS(size_t& at) const {
        // Each word carries 15 bits, lowest first, and its high bit says that another follows. The
        // bytes 01 80 01 00 are the words 0x8001 and 0x0001, which give 1 + (1 << 15) = 32769.
        uint32_t value = 0;
        for (int shift = 0;; shift += 15) {
            const uint16_t word = RS(at);
            at += 2;
            value |= uint32_t(word & 0x7FFF) << shift;
            if (!(word & 0x8000))
                return value;
        }
    }
    // Seven bits a byte, lowest first, with the high bit set while more follow: 0x82 0x01 gives 2
    // + (1 << 7) = 130.
    uint64_t UMC(size_t& at) const {
        uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            const uint8_t byte = b[at++];
            value |= uint64_t(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return value;
        }
    }
    // Like UMC, but signed: the last byte gives only six bits to the value and uses 0x40 as the
    // sign. 0x81 0x41 gives 1 + (1 << 7) = 129, negated to -129.
    int64_t MC(size_t& at) const {
        int64_t value = 0;
        for (int shift = 0;; shift += 7) {
            const uint8_t byte = b[at++];
            if (byte & 0x80) {
                value |= int64_t(byte & 0x7F) << shift;
                continue;
            }
            value |= int64_t(byte & 0x3F) << shift;
            return (byte & 0x40) ? -value : value;
        }
    }
    const std::vector<uint8_t>& b;
};

constexpr std::array<uint8_t, 16> kHeaderEnd = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                                0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};
constexpr std::array<uint8_t, 16> kVariablesBegin = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                                     0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
constexpr std::array<uint8_t, 16> kVariablesEnd = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                                   0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
constexpr std::array<uint8_t, 16> kClassesBegin = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                                   0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
constexpr std::array<uint8_t, 16> kClassesEnd = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A,
                                                 0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};

// Every section starts and ends where its locator says, with its sentinels, and every CRC in the
// file (header, sections, object map pages, each object) checks.
TEST(ioDwgExport, SectionsSitWhereTheLocatorsSayAndEveryCrcChecks) {
    std::vector<Case> cases = Drawings();
    {
        // Handles of three bytes, and an object larger than a modular short's first word.
        ioExportDrawing d;
        // With 70000 polylines the handles pass 65535, the largest that two bytes can hold.
        ioExportLayer layer{"Dense", 0, {}};
        for (int k = 0; k < 70000; ++k)
            layer.polylines.push_back(Polyline({{k * 0.5, 0.0}, {k * 0.5, 1.0}}, {}, false));
        ioExportPolyline big;
        for (size_t k = 0; k < kIoDwgMaxPolylinePoints; ++k) {
            big.points.emplace_back(std::sin(double(k)) * 1e3, std::cos(double(k) * 1.1) * 1e3);
            big.bulges.push_back(k % 2 ? 0.0 : 0.1);
        }
        layer.polylines.push_back(big);
        d.layers.push_back(std::move(layer));
        Finish(d);
        cases.push_back({"large", std::move(d)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = MakeDwgBytes(c.drawing);
        const Layout f(bytes);
        // The offsets below assume exactly five locators, so any other count ends the test here.
        ASSERT_EQ(f.RL(0x15), 5u);
        // A locator takes nine bytes: its number, then a four-byte address and a four-byte size.
        // The CRC therefore sits at 25 + 45 = 70, the sentinel at 72 and the first section at 88.
        const size_t crcAt = 0x19 + 5 * 9;
        EXPECT_EQ(f.Crc(0, crcAt), f.RS(crcAt));
        EXPECT_TRUE(f.SentinelAt(crcAt + 2, kHeaderEnd));
        struct Locator {
            uint32_t address, size;
        };
        std::vector<Locator> at;
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(bytes[0x19 + 9 * size_t(k)], k);
            at.push_back({f.RL(0x19 + 9 * size_t(k) + 1), f.RL(0x19 + 9 * size_t(k) + 5)});
            // Widened before adding, so that a wrong address and size cannot wrap round 32 bits
            // and pass.
            EXPECT_LE(size_t(at.back().address) + at.back().size, bytes.size());
        }
        EXPECT_EQ(at[0].address, crcAt + 2 + 16); // the variables follow the file header
        // The framed sections: sentinel, size, data, CRC of size and data, sentinel.
        const std::pair<std::array<uint8_t, 16>, std::array<uint8_t, 16>> frames[] = {
            {kVariablesBegin, kVariablesEnd}, {kClassesBegin, kClassesEnd}};
        for (int k = 0; k < 2; ++k) {
            const Locator& s = at[size_t(k)];
            EXPECT_TRUE(f.SentinelAt(s.address, frames[k].first));
            const uint32_t size = f.RL(s.address + 16);
            EXPECT_EQ(s.size, size + 16 + 4 + 2 + 16);
            // The CRC starts at the size field and ends with the data, leaving out the sentinels.
            // For the empty classes section it covers just the four size bytes.
            EXPECT_EQ(f.Crc(s.address + 16, s.address + 20 + size), f.RS(s.address + 20 + size));
            EXPECT_TRUE(f.SentinelAt(s.address + s.size - 16, frames[k].second));
        }
        EXPECT_EQ(f.RL(at[1].address + 16), 0u); // no classes
        // The object map: pages of at most 2032 bytes, then an empty one.
        size_t page = at[2].address;
        int pages = 0;
        std::vector<std::pair<uint64_t, int64_t>> objects;
        for (;; ++pages) {
            // The page size includes its own two bytes but not the CRC, so a page without entries
            // has size 2, and that page ends the map.
            const uint16_t size = f.RSBigEndian(page);
            ASSERT_LE(size, kIoDwgMapPageBytes);
            EXPECT_EQ(f.Crc(page, page + size), f.RSBigEndian(page + size));
            if (size == 2)
                break;
            size_t p = page + 2;
            // Entries are differences from the one before, and both sums start again from zero on
            // every page. Carrying them over would spoil each page after the first.
            uint64_t handle = 0;
            int64_t address = 0;
            while (p < page + size) {
                handle += f.UMC(p);
                address += f.MC(p);
                objects.emplace_back(handle, address);
            }
            // Entries fill the page exactly; one that ran over into the CRC would leave p beyond
            // the end.
            EXPECT_EQ(p, page + size);
            page += size + 2;
        }
        // page still points at the empty last page, whose size and CRC take four bytes.
        EXPECT_EQ(page + 4, size_t(at[2].address) + at[2].size);
        // The closing empty page is not counted, since the loop breaks before the increment. More
        // than 1000 polylines must need several pages, and fewer must fit in one.
        EXPECT_EQ(pages > 1, c.drawing.PolylineCount() > 1000);
        EXPECT_EQ(at[3].address, at[2].address + at[2].size); // free space right after the map
        // 25 table objects, plus a layer "0" when the drawing has none of its own. "each kind" has
        // one layer and eight polylines, so 26 + 1 + 8 = 35 objects.
        const size_t tables = 25 + (std::any_of(c.drawing.layers.begin(), c.drawing.layers.end(),
                                                [](const ioExportLayer& l) { return l.name == "0"; })
                                        ? 0
                                        : 1);
        ASSERT_EQ(objects.size(), tables + c.drawing.layers.size() + size_t(c.drawing.PolylineCount()));
        EXPECT_GT(f.RL(at[3].address + 4), 0u);
        EXPECT_EQ(f.RL(at[3].address + 4), objects.size());
        // Each object: MS size, data, CRC of both; one after the other up to the map.
        size_t expected = objects.front().second;
        for (size_t k = 0; k < objects.size(); ++k) {
            EXPECT_EQ(objects[k].first, k + 1); // handles 1, 2, 3, ... in order
            size_t p = size_t(objects[k].second);
            // Objects lie in handle order without gaps: each starts right after the CRC of the one
            // before.
            EXPECT_EQ(p, expected);
            // MS moves p on to the data, so p + size is where the CRC sits. The CRC itself is
            // taken from the object's address, which includes the size field.
            const uint32_t size = f.MS(p);
            ASSERT_LE(p + size + 2, bytes.size());
            EXPECT_EQ(f.Crc(size_t(objects[k].second), p + size), f.RS(p + size));
            expected = p + size + 2;
        }
        // The last object must end exactly where the object map begins.
        EXPECT_EQ(expected, at[2].address);
        // The template: no description, then the measurement.
        EXPECT_EQ(at[4].size, 4u);
        EXPECT_EQ(f.RS(at[4].address + 2), c.drawing.inMM ? 1 : 0);
        // The template is the last section, and nothing follows it.
        EXPECT_EQ(size_t(at[4].address) + 4, bytes.size());
    }
}

} // namespace ioDwgExportTest
