/*
 * Builds small drawings in memory, exports them as DXF or DWG and checks what comes out. Drawing
 * holds a layer manager that the tests fill through Layer and Add, then hand to MakeDxfText for
 * the text alone or to ExportSelectionToDxf for a file. Pairs takes the text apart into group
 * pairs, and CountEntities and Values search those. Files are read back through odaDwgImporter or
 * by ezdxf in a Python process, so a full run needs the DWG converter and python3-ezdxf installed.
 */
#include "import/ioDxfExport.h"

#include "import/ioDwgConverter.h"
#include "import/odaDwgImporter.h"

#include "ImportTestSupport.h"
#include "geometry/ContourTestSupport.h"
#include "geometry/zdArcSpan.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ioDxfExportTest {

// The group-code / value pairs of a DXF text.
std::vector<std::pair<int, std::string>> Pairs(const QByteArray& text) {
    std::vector<std::pair<int, std::string>> out;
    const QList<QByteArray> lines = text.split('\n');
    // The step of two keeps codes and values in phase, so the text passed in must start on a code
    // line. The empty piece split leaves after the last newline has no partner and is dropped:
    // "0\nEOF\n" gives three pieces and one pair. Codes are trimmed because the writer pads them,
    // as in "  1"; values are kept as written.
    for (qsizetype k = 0; k + 1 < lines.size(); k += 2)
        out.emplace_back(lines[k].trimmed().toInt(), lines[k + 1].toStdString());
    return out;
}

// Counts records by their group 0 value, so it works for table entries such as LAYER as well as
// for entities. A name under another code, like the LAYER that names a table under group 2, does
// not count.
int CountEntities(const QByteArray& text, const std::string& kind) {
    int n = 0;
    for (const auto& [code, value] : Pairs(text))
        n += code == 0 && value == kind;
    return n;
}

// Keeps the order of the text, which lets a test tie values to contours by index. std::stod throws
// on a value that is not a number, so ask only for codes that hold numbers wherever they occur in
// the text.
std::vector<double> Values(const QByteArray& text, int groupCode) {
    std::vector<double> out;
    for (const auto& [code, value] : Pairs(text))
        if (code == groupCode)
            out.push_back(std::stod(value));
    return out;
}

// The text of the entities section.
QByteArray Entities(const QByteArray& text) {
    // The newlines on both sides make the search match a whole line and not part of a longer name.
    // The cut starts after the value line, so Pairs stays in phase; it ends after the code line of
    // ENDSEC, which adds one harmless pair of code 0 and an empty value.
    const QByteArray heading("\nENTITIES\n");
    const qsizetype start = text.indexOf(heading);
    if (start < 0)
        return {};
    const qsizetype first = start + heading.size();
    return text.mid(first, text.indexOf("\nENDSEC\n", first) + 1 - first);
}

// A drawing of named layers, each with contours, the first `selected` of them selected.
class Drawing {
public:
    gxCadLayer& Layer(const char* name, COLORREF colour = 0x0000FF) {
        auto layer = std::make_unique<gxCadLayer>(QString::fromLatin1(name));
        layer->SetColour(colour);
        // The pointer is taken before the move, since the unique_ptr is empty afterwards. The
        // reference returned is good only while the manager keeps the layer, so a Drawing must
        // outlive the layers it gave out.
        gxCadLayer* raw = layer.get();
        manager.AddLayer(std::move(layer), -1);
        return *raw;
    }
    gxCadContour& Add(gxCadLayer& layer, std::unique_ptr<zdContour> contour, bool selected = true) {
        auto* object = new gxCadContour(std::move(contour));
        EXPECT_TRUE(layer.AddObject(object, false));
        // Selection is set contour by contour, so one layer can mix selected and unselected
        // objects.
        object->SetSelected(selected);
        return *object;
    }

    gxCadLayerManager manager;
};

// A zigzag of spans + 1 points, the y going 0, 1, 0, 1: four spans run (0,0), (1,1), (2,0), (3,1),
// (4,0). The largest x therefore equals the number of spans, which the extents test relies on.
std::unique_ptr<zdContour> OpenPolyline(int spans) {
    auto c = std::make_unique<zdContour>(0.001);
    EXPECT_TRUE(c->AppendPoint({0.0, 0.0}));
    for (int k = 1; k <= spans; ++k)
        EXPECT_TRUE(c->LineTo({double(k), double(k % 2)}));
    return c;
}

TEST(ioDxfExport, VersionNamesChooseRelease12OrRelease2000Entities) {
    struct Case {
        const char* version;
        const char* acadVer;
        const char* entity;
    };
    // The names are matched with their case: "acad2000" falls back to AC1009 like an unknown name,
    // while "ACAD2000" in later tests gives LWPOLYLINE.
    const Case cases[] = {{"ACAD12", "AC1009", "POLYLINE"},     {"acad2000", "AC1009", "POLYLINE"},
                          {"Unknown", "AC1009", "POLYLINE"},    {"ACAD13", "AC1015", "LWPOLYLINE"},
                          {"ACAD2004", "AC1015", "LWPOLYLINE"}, {"ACAD2007", "AC1015", "LWPOLYLINE"}};
    Drawing drawing;
    drawing.Add(drawing.Layer("Cut", 0x3366CC), OpenPolyline(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ioDxfExportOptions options;
        options.version = QString::fromLatin1(c.version);
        const QByteArray text = MakeDxfText(options, drawing.manager);
        EXPECT_TRUE(text.startsWith("999\nFile was created by Tolvane Software\n"));
        EXPECT_TRUE(text.contains(QByteArray("$ACADVER\n  1\n") + c.acadVer));
        EXPECT_EQ(CountEntities(text, c.entity), 1);
        // The layer's colour: the nearest ACI, and the true colour where the release has one.
        const std::vector<double> trueColours = Values(text, 420);
        // COLORREF keeps red in its lowest byte and group 420 keeps it in the highest, so the
        // layer's 0x3366CC must come out as 0xCC6633. Release 12 has no true colour, so there
        // group 420 must be absent altogether.
        if (QByteArray(c.entity) == "LWPOLYLINE")
            EXPECT_NE(std::find(trueColours.begin(), trueColours.end(), double(0xCC6633)), trueColours.end());
        else
            EXPECT_TRUE(trueColours.empty());
    }
}

TEST(ioDxfExport, CirclesKeepTheirBulgesAndOpenContoursEndWithAVertex) {
    for (const char* version : {"ACAD12", "ACAD2000"}) {
        SCOPED_TRACE(version);
        Drawing drawing;
        gxCadLayer& layer = drawing.Layer("Parts");
        drawing.Add(layer, zdContour::CreateCircle(5.0, 5.0, 10.0, 0.001, 0.0));
        // The same kind of circle run the other way round: its arcs bend to the other side of
        // their chords, so the bulges change sign.
        auto clockwise = zdContour::CreateCircle(50.0, 5.0, 10.0, 0.001, 0.0);
        clockwise->Reverse();
        drawing.Add(layer, std::move(clockwise));
        drawing.Add(layer, OpenPolyline(5));
        ioDxfExportOptions options;
        options.version = QString::fromLatin1(version);
        int polylines = 0;
        const QByteArray text = MakeDxfText(options, drawing.manager, &polylines);
        EXPECT_EQ(polylines, 3);
        // Only the entities section is searched, because group 42 has other meanings elsewhere.
        // Two circles of four quarter arcs make the 8 values, so the straight spans of the open
        // polyline must write none.
        std::vector<double> bulges = Values(Entities(text), 42);
        ASSERT_EQ(bulges.size(), 8u);
        for (int k = 0; k < 4; ++k) {
            // A bulge is the tangent of a quarter of the arc's angle, for 90 degrees tan 22.5 or
            // about 0.4142. The comparison is exact, so the text must carry enough digits to give
            // back the same double.
            EXPECT_EQ(bulges[size_t(k)], kZdQuarterCircleBulge);
            EXPECT_EQ(bulges[size_t(k) + 4], -kZdQuarterCircleBulge);
        }

        // Read back through our own import: two circles and a polyline of six points.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.dxf"));
        ASSERT_TRUE(ExportSelectionToDxf(path, options, drawing.manager).written);
        odaDwgImporter importer;
        ASSERT_TRUE(importer.Import(path, odaImportOptions{}));
        const auto contours = importtest::AllContours(*importer.GetLayerManager());
        ASSERT_EQ(contours.size(), 3u);
        EXPECT_TRUE(contours[0]->GetContour()->IsClosed());
        EXPECT_TRUE(contours[0]->GetContour()->ContainsArcs());
        // Centre (5,5) and radius 10 give a box from -5 to 15 each way. The box would be smaller
        // if the arcs had come back as chords between other points, or larger if a bulge had
        // grown.
        const geBox2 box = contours[0]->GetContour()->BoundingBox2D();
        ExpectNear2(box.min, -5.0, -5.0, 1e-9);
        ExpectNear2(box.max, 15.0, 15.0, 1e-9);
        EXPECT_EQ(contours[2]->GetContour()->Count(), 5);
        EXPECT_FALSE(contours[2]->GetContour()->IsClosed());
    }
}

TEST(ioDxfExport, BeziersBecomeLinesWithinTheTolerance) {
    Drawing drawing;
    auto curve = std::make_unique<zdContour>(0.001);
    ASSERT_TRUE(curve->AppendPoint({0.0, 0.0}));
    ASSERT_TRUE(curve->BezierTo(gePoint2(30.0, 0.0), gePoint2(10.0, 20.0), gePoint2(20.0, -20.0)));
    drawing.Add(drawing.Layer("Curve"), std::move(curve));
    ioDxfExportOptions options;
    options.tolerance = 0.01;
    const QByteArray text = MakeDxfText(options, drawing.manager);
    // The default version writes POLYLINE records, so the points of the flattened curve can be
    // counted as VERTEX records.
    EXPECT_GT(CountEntities(text, "VERTEX"), 10);
    // Without this check an empty section would pass the next comparison, an empty list being
    // equal to an empty list. That comparison accepts either no bulges or zeros.
    ASSERT_FALSE(Entities(text).isEmpty());
    const std::vector<double> bulges = Values(Entities(text), 42);
    EXPECT_EQ(bulges, std::vector<double>(bulges.size(), 0.0));
}

// Only the selection of visible, unlocked layers is written, each layer under its own name.
TEST(ioDxfExport, SelectionSpansLayersAndSkipsHiddenLockedAndUnselectedObjects) {
    Drawing drawing;
    gxCadLayer& a = drawing.Layer("A");
    gxCadLayer& b = drawing.Layer("B");
    gxCadLayer& hidden = drawing.Layer("Hidden");
    gxCadLayer& locked = drawing.Layer("Locked");
    gxCadLayer& unselected = drawing.Layer("Unselected");
    drawing.Add(a, OpenPolyline(1));
    drawing.Add(a, OpenPolyline(2), false);
    drawing.Add(b, OpenPolyline(3));
    drawing.Add(hidden, OpenPolyline(4));
    drawing.Add(locked, OpenPolyline(5));
    drawing.Add(unselected, OpenPolyline(6), false);
    hidden.SetVisible(false);
    locked.SetLocked(true);

    ioDxfExportOptions options;
    int polylines = 0;
    const QByteArray selection = MakeDxfText(options, drawing.manager, &polylines);
    // Only one contour of A and the one of B remain. The layer table follows what is written:
    // three entries, though the drawing has five layers.
    EXPECT_EQ(polylines, 2);
    EXPECT_EQ(CountEntities(selection, "LAYER"), 3); // "0", A and B
    EXPECT_FALSE(selection.contains("\nHidden\n"));

    // With selectedOnly off, hidden, locked and unselected contours are written too, all six. The
    // count is set afresh by each call; adding to the 2 of the first call would give 8.
    options.selectedOnly = false;
    MakeDxfText(options, drawing.manager, &polylines);
    EXPECT_EQ(polylines, 6);
}

TEST(ioDxfExport, HeaderStatesTheUnitsAndTheExtents) {
    Drawing drawing;
    drawing.Add(drawing.Layer("A"), OpenPolyline(4));
    for (bool inMM : {true, false}) {
        ioDxfExportOptions options;
        options.jobInMM = inMM;
        const auto pairs = Pairs(MakeDxfText(options, drawing.manager));
        // A header variable is a group 9 holding its name, and its value is the pair that follows.
        // For $EXTMAX that pair is the x coordinate, 4 for a polyline of four spans in both units,
        // so jobInMM does not scale coordinates.
        auto after = [&](const char* variable) {
            for (size_t k = 0; k + 1 < pairs.size(); ++k)
                if (pairs[k].first == 9 && pairs[k].second == variable)
                    return pairs[k + 1].second;
            return std::string("missing");
        };
        EXPECT_EQ(after("$MEASUREMENT"), inMM ? "1" : "0");
        EXPECT_EQ(std::stod(after("$EXTMAX")), 4.0);
        // The creation date is a constant and not the time of the run, so this holds on any day.
        EXPECT_EQ(after("$TDCREATE"), "2454910.0");
    }
}

TEST(ioDxfExport, NothingToWriteIsRefusedWithoutAFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.dxf"));
    Drawing drawing;
    gxCadLayer& hidden = drawing.Layer("Hidden");
    // The contour is selected, so it is the hidden layer alone that leaves nothing to write.
    drawing.Add(hidden, OpenPolyline(2));
    hidden.SetVisible(false);
    for (bool asDwg : {false, true}) {
        ioDxfExportOptions options;
        options.asDwg = asDwg;
        const ioDxfExportResult result = ExportSelectionToDxf(path, options, drawing.manager);
        EXPECT_FALSE(result.written);
        EXPECT_FALSE(result.error.isEmpty());
    }

    // Now there is something to write, but the folder of the destination does not exist, so the
    // failure comes from the file and not from the drawing.
    drawing.Add(drawing.Layer("Shown"), OpenPolyline(2));
    const ioDxfExportResult result =
        ExportSelectionToDxf(dir.filePath(QStringLiteral("missing/out.dxf")), {}, drawing.manager);
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(result.error.isEmpty());
    // Hidden files are listed too, so a temporary file left behind by one of the three attempts
    // would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// DWG is written once it reads back through our own import; a file that would not, never is.
TEST(ioDxfExport, DwgIsWrittenOnlyWhenItReadsBackThroughOurImport) {
    ASSERT_TRUE(ioDwgConverter().IsAvailable()) << "run `npm ci` in import/dwg";
    Drawing drawing;
    gxCadLayer& parts = drawing.Layer("Parts", 0x00AA22);
    drawing.Add(parts, zdContour::CreateCircle(5.0, 5.0, 10.0, 0.001, 0.0));
    drawing.Add(parts, OpenPolyline(4));
    auto curve = std::make_unique<zdContour>(0.001);
    ASSERT_TRUE(curve->AppendPoint({0.0, 0.0}));
    ASSERT_TRUE(curve->BezierTo(gePoint2(30.0, 0.0), gePoint2(10.0, 20.0), gePoint2(20.0, -20.0)));
    drawing.Add(drawing.Layer("Curves"), std::move(curve));
    drawing.Add(drawing.Layer("Unselected"), OpenPolyline(3), false);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.dwg"));
    ioDxfExportOptions options;
    options.asDwg = true;
    ioDxfExportResult result = ExportSelectionToDxf(path, options, drawing.manager);
    ASSERT_TRUE(result.written) << result.error.toStdString();
    // The circle, the open polyline and the flattened curve; the contour of the unselected layer
    // is left out.
    EXPECT_EQ(result.polylines, 3);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // A DWG file starts with its version mark. It is AC1015 here although the version option is at
    // its default, which gives release 12 entities in DXF text.
    EXPECT_TRUE(written.read(6) == "AC1015");
    written.close();
    odaDwgImporter importer;
    ASSERT_TRUE(importer.Import(path, odaImportOptions{}));
    EXPECT_EQ(importtest::FilledLayers(*importer.GetLayerManager()),
              (std::vector<QString>{QStringLiteral("Parts"), QStringLiteral("Curves")}));
    const auto contours = importtest::AllContours(*importer.GetLayerManager());
    ASSERT_EQ(contours.size(), 3u);
    EXPECT_TRUE(contours[0]->GetContour()->IsClosed());
    EXPECT_TRUE(contours[0]->GetContour()->ContainsArcs());
    EXPECT_GT(contours[2]->GetContour()->Count(), 10); // the Bezier as lines

    // Refused, and nothing at the destination: without the converter that checks it, and for a
    // drawing our import would not read back (coordinates beyond its range).
    const QString refused = dir.filePath(QStringLiteral("refused.dwg"));
    QTemporaryDir noConverter;
    // An empty folder stands for a missing converter. Clearing the option afterwards goes back to
    // the default place, where the converter was found above.
    options.converterDir = noConverter.path();
    result = ExportSelectionToDxf(refused, options, drawing.manager);
    EXPECT_FALSE(result.written);
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("The DWG file was not written")))
        << result.error.toStdString();
    options.converterDir.clear();
    auto far = std::make_unique<zdContour>(0.001);
    ASSERT_TRUE(far->AppendPoint({5e12, 0.0}));
    ASSERT_TRUE(far->LineTo(gePoint2(5e12 + 1.0, 1.0)));
    drawing.Add(drawing.Layer("Far"), std::move(far));
    result = ExportSelectionToDxf(refused, options, drawing.manager);
    EXPECT_FALSE(result.written);
    // The message must quote the coordinate. That shows the refusal comes from the value 5e12 and
    // not from some other failure, such as a converter not found.
    EXPECT_TRUE(result.error.contains(QStringLiteral("5000000000000"))) << result.error.toStdString();
    EXPECT_FALSE(QFile::exists(refused));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("out.dwg")});
}

// An independent reader (ezdxf) opens both releases and finds nothing to repair.
TEST(ioDxfExport, EzdxfReadsBothReleasesWithACleanAudit) {
    Drawing drawing;
    gxCadLayer& layer = drawing.Layer("Parts", 0x00AA22);
    drawing.Add(layer, zdContour::CreateCircle(5.0, 5.0, 10.0, 0.001, 0.0));
    drawing.Add(layer, OpenPolyline(3));
    QTemporaryDir dir;
    for (const char* version : {"ACAD12", "ACAD2000"}) {
        SCOPED_TRACE(version);
        ioDxfExportOptions options;
        options.version = QString::fromLatin1(version);
        const QString path = dir.filePath(QString::fromLatin1(version) + QStringLiteral(".dxf"));
        ASSERT_TRUE(ExportSelectionToDxf(path, options, drawing.manager).written);
        QProcess python;
        // Debian's own Python, which has python3-ezdxf.
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, ezdxf\n"
                                     "doc = ezdxf.readfile(sys.argv[1])\n"
                                     "auditor = doc.audit()\n"
                                     "kinds = sorted(e.dxftype() for e in doc.modelspace())\n"
                                     "print(len(auditor.errors), ' '.join(kinds))\n"),
                      path});
        // Gives the process 60 seconds, and also fails if Python cannot be started.
        ASSERT_TRUE(python.waitForFinished(60000));
        const QString out = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
        const QString kind =
            QByteArray(version) == "ACAD12" ? QStringLiteral("POLYLINE") : QStringLiteral("LWPOLYLINE");
        // The script prints the number of audit errors and then the sorted entity kinds, so "0
        // POLYLINE POLYLINE" is expected for release 12. The circle counts as a polyline as well.
        // An exception in the script leaves the output empty, and its message is shown from
        // standard error.
        EXPECT_EQ(out, QStringLiteral("0 ") + kind + QLatin1Char(' ') + kind)
            << python.readAllStandardError().toStdString();
    }
}

} // namespace ioDxfExportTest
