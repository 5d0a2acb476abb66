/*
 * Checks the import of PostScript, Illustrator and PDF drawings as contours. The tagged-text tests
 * feed written-out lines to the parser, the translator test compares flattened PostScript with the
 * tagged text made from it, and the last fixture runs whole files through the external converter
 * and the parser together. A fixture test works with one importer: a parse or conversion fills it,
 * TakeContours hands the contours over, and the status, page number and recorded messages tell how
 * it went. Round trips are judged by the distance between the shapes, measured in both directions.
 */
#include "import/PScriptImporter.h"

#include "geometry/ContourTestSupport.h"
#include "geometry/geMatrix3.h"
#include "geometry/zdContourGroup.h"
#include "import/ioPstoeditTranslator.h"
#include "util/utDiagnostics.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace PScriptImporterTest {

// Keeps just the text of each report, in order of arrival, so tests can count the messages and
// look at the latest.
class RecordingSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic& d) override { texts.push_back(d.text); }
    std::vector<QString> texts;
};

// The folder comes from a path that the build defines as a string literal, which the compiler
// joins to the one here.
QString IncludeFolder() {
    return QStringLiteral(GRAVIX_SHIPPED_DATA_DIR "/PSInclude");
}

// A short write counts as failure. The file closes when the function returns, so the content is
// complete before a parser or converter opens it.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class TaggedText : public ::testing::Test {
protected:
    // Parses the lines as the converter's tagged text.
    bool Parse(const QByteArray& text) {
        // The same file is overwritten on each call, while the importer stays the same for the
        // whole test.
        const QString path = dir.filePath(QStringLiteral("tagged.txt"));
        EXPECT_TRUE(Write(path, text));
        return importer.ParseTaggedFile(path);
    }

    QTemporaryDir dir;
    // Members are built in the order of declaration, so the sink must stand before the importer
    // that is given it.
    RecordingSink sink;
    PScriptImporter importer{sink};
};

// Holds no section marks of its own, so each test decides whether the triangle is filled, stroked
// or outside both.
const QByteArray kTriangle = "<Path Type=\"Moveto\" Value=\"0,0\">\n"
                             "<Path Type=\"Lineto\" Value=\"10,0\">\n"
                             "<Path Type=\"Lineto\" Value=\"10,10\">\n"
                             "<Path Type=\"Close\">\n";

TEST_F(TaggedText, MovetoTwoLinetosAndCloseMakeOneClosedTriangle) {
    ASSERT_TRUE(Parse("<Stroke>\n" + kTriangle + "</Stroke>\n"));
    auto group = importer.TakeContours(false);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->Count(), 1);
    // Closing adds no fourth point: the contour is marked closed and the last side back to the
    // start is implied.
    EXPECT_EQ(group->GetHead()->Count(), 3);
    EXPECT_TRUE(group->GetHead()->IsClosed());
}

TEST_F(TaggedText, SubpathsSectionsAndDotsDecideWhatIsKept) {
    struct Case {
        const char* name;
        QByteArray text;
        int contours;
    };
    // This path is left open, so a subpath counts without a closing line.
    const QByteArray second =
        "<Path Type=\"Moveto\" Value=\"20,0\">\n<Path Type=\"Lineto\" Value=\"30,0\">\n";
    // Both points are the same, so the path has no length.
    const QByteArray dot = "<Path Type=\"Moveto\" Value=\"5,5\">\n<Path Type=\"Lineto\" Value=\"5,5\">\n";
    // Painting decides what is kept: a path outside a section is lost even if an empty section
    // follows, and a triangle both filled and stroked counts twice, since equal contours are not
    // merged.
    const Case cases[] = {
        {"two subpaths in one fill", "<Fill>\n" + kTriangle + second + "</Fill>\n", 2},
        {"outside any section", kTriangle + "<Stroke>\n</Stroke>\n", 0},
        {"filled and stroked", "<Fill>\n" + kTriangle + "</Fill>\n<Stroke>\n" + kTriangle + "</Stroke>\n", 2},
        {"a dot is dropped and joins nothing", "<Stroke>\n" + dot + second + "</Stroke>\n", 1},
        {"images are skipped", "<ImageData x>\n<Path Type=\"Moveto\" Value=\"1,1\">\n<EndImageData>\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Parse(c.text));
        // Taking the contours also empties the importer for the next case; otherwise the counts
        // would add up over the loop.
        auto group = importer.TakeContours(true);
        // A text without contours may give no group at all, which counts as zero here.
        EXPECT_EQ(group ? group->Count() : 0, c.contours);
    }
}

TEST_F(TaggedText, LinetoFirstOrAnUnknownMoveFailsWithTheLine) {
    EXPECT_FALSE(Parse("<Stroke>\n<Path Type=\"Lineto\" Value=\"1,1\">\n"));
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_TRUE(sink.texts[0].startsWith(QStringLiteral("Error processing file\nOn line 2 of file\n")));
    EXPECT_TRUE(sink.texts[0].endsWith(QStringLiteral("<Path Type=\"Lineto\" Value=\"1,1\">")));
    // Clearing the messages makes the next count belong to the second parse alone.
    sink.texts.clear();
    EXPECT_FALSE(Parse("<Fill>\n<Path Type=\"Arcto\" Value=\"1,1\">\n"));
    // An unknown move gives two messages, with the specific one first.
    ASSERT_EQ(sink.texts.size(), 2u);
    EXPECT_TRUE(sink.texts[0].startsWith(QStringLiteral("Unknown move type")));
}

TEST_F(TaggedText, PagesTagTheContoursAndPageSizeSetsTheBox) {
    QByteArray text = "<ExtraJobInfo PageSize=\"612,792\">\n";
    for (int page = 1; page <= 3; ++page)
        text += "<Page Number=\"" + QByteArray::number(page) + "\">\n<Stroke>\n" + kTriangle + "</Stroke>\n";
    ASSERT_TRUE(Parse(text));
    EXPECT_EQ(importer.GetPageNumber(), 3);
    // The page box keeps the units of the page size, independent of the unit chosen when the
    // contours are taken.
    EXPECT_EQ(importer.GetPageBox().max.y, 792.0);
    auto group = importer.TakeContours(true);
    ASSERT_EQ(group->Count(), 3);
    // Tags follow the page numbers in the text, one triangle to a page, so they must run 1, 2, 3
    // in the order of the contours.
    int tag = 1;
    for (const zdContour* c : group->Contours())
        EXPECT_EQ(c->Tag(), tag++);
}

TEST(ioPstoeditTranslator, PathsBecomeTaggedSectionsScaledBackAndPagesCountShowpages) {
    // Coordinates come multiplied by 1000 and are divided again, so 3000.0 becomes 3 and 1 becomes
    // 0.001; the page size is not scaled. The painting operator follows its path here, but the
    // section mark must come before it, so the path has to be held back until the operator is
    // known.
    const QByteArray flattened =
        "%%Page: 1 1\n 612 792 setPageSize\nnewpath\n 1000.0 2000.0 moveto\n"
        " 3000.0 2000.0 lineto\n 1 2 3 4 5 6 curveto\n closepath\nfill\nshowpage\n"
        "%%Page: 1 1\nshowpage\nnewpath\n 0 0 moveto\n 1 0 lineto\nstroke\nshowpage\n";
    // Both page comments say 1, yet the second drawing is on page 3: the first showpage ends page
    // 1 and the next ends an empty page 2. A page without paths leaves no mark in the text.
    EXPECT_EQ(ioPstoeditToTaggedText(flattened, 1000.0),
              "<ExtraJobInfo PageSize=\"612,792\">\n<Page Number=\"1\">\n<Fill>\n"
              "<Path Type=\"Moveto\" Value=\"1,2\">\n<Path Type=\"Lineto\" Value=\"3,2\">\n"
              "<Path Type=\"Curveto\" Value=\"0.001,0.002,0.003,0.004,0.005,0.006\">\n<Path Type=\"Close\">\n"
              "</Fill>\n<Page Number=\"3\">\n<Stroke>\n<Path Type=\"Moveto\" Value=\"0,0\">\n"
              "<Path Type=\"Lineto\" Value=\"0.001,0\">\n</Stroke>\n");
}

TEST(PScriptProcsets, OnlyPlainNamesReachTheIncludeFolder) {
    // Letters, digits, underscores, hyphens and a dot inside the name are accepted.
    for (const char* name : {"Adobe_cshow", "Adobe_Illustrator_AI3", "a-b.c"})
        EXPECT_TRUE(IsPlainProcsetName(QString::fromLatin1(name))) << name;
    // A separator of either kind, a space or an empty name is enough for refusal, so a name cannot
    // lead out of the folder.
    for (const char* name : {"../x", "..\\x", "/etc/passwd", "a b", ""})
        EXPECT_FALSE(IsPlainProcsetName(QString::fromLatin1(name))) << name;
}

// ---- Through the converter -------------------------------------------------------------------

class Converted : public ::testing::Test {
protected:
    // A missing converter is a failure and not a skip. The failure is fatal, so the test body does
    // not run after it.
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("pstoedit")).isEmpty())
            GTEST_FAIL() << "pstoedit is not installed (scripts/gravix.sh installs it)";
        options.includeFolder = IncludeFolder();
    }
    QString File(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(Write(path, bytes));
        return path;
    }
    // The result of the conversion is not looked at here: a failed one shows as a null group, and
    // the tests ask the importer for its status.
    std::unique_ptr<zdContourGroup> Import(const QString& path, bool inMM) {
        importer.ConvertFile(path, options);
        return importer.TakeContours(inMM);
    }

    QTemporaryDir dir;
    RecordingSink sink;
    PScriptImporter importer{sink};
    // Options last for the whole test, so a time limit or converter set for one import also holds
    // for the ones after it.
    PScriptConvertOptions options;
};

// The largest distance from a point of `a` to the nearest point of `b`, both faceted finely.
double DirectedDistance(const zdContourGroup& a, const zdContourGroup& b) {
    // An empty `a` gives 0, and so does an `a` that covers just part of `b`. Callers therefore
    // compare the contour counts first and measure in both directions.
    double worst = 0.0;
    for (const zdContour* ca : a.Contours()) {
        std::vector<gePoint2> points;
        ca->GetPolygon(points, 1e-5);
        for (const gePoint2& p : points) {
            // If `b` has no contours this value remains and exceeds any tolerance, so an empty
            // result cannot pass as a match.
            double nearest = 1e300;
            for (const zdContour* cb : b.Contours()) {
                gePoint2 closest;
                // The nearest point is sought over all contours of `b`, so the order in which
                // contours come back does not matter.
                cb->FindClosestPoint(closest, p, nullptr, nullptr, 1e-7);
                nearest = std::min(nearest, std::hypot(closest.x - p.x, closest.y - p.y));
            }
            worst = std::max(worst, nearest);
        }
    }
    return worst;
}

std::unique_ptr<zdContourGroup> SquareCircleAndLetter() {
    // Straight sides, arcs and a Bezier curve are all present, so a round trip covers each kind of
    // segment.
    auto group = std::make_unique<zdContourGroup>();
    group->AddTail(MakeSquare(10.0, 0.001, 5.0, 5.0));
    group->AddTail(zdContour::CreateCircle(40.0, 20.0, 12.5, 0.001, 0.0));
    // A letter L with a curved foot.
    auto letter = std::make_unique<zdContour>(0.001);
    EXPECT_TRUE(letter->AppendPoint({60, 5}));
    EXPECT_TRUE(letter->LineTo({75, 5}));
    EXPECT_TRUE(letter->BezierTo(gePoint2(75, 9), gePoint2(70, 7), gePoint2(68, 9)));
    EXPECT_TRUE(letter->LineTo({64, 9}));
    EXPECT_TRUE(letter->LineTo({64, 30}));
    EXPECT_TRUE(letter->LineTo({60, 30}));
    // The last line returns to the first point and completes the outline.
    EXPECT_TRUE(letter->LineTo({60, 5}));
    group->AddTail(std::move(letter));
    return group;
}

TEST_F(Converted, OurEpsAndIllustratorFilesImportBackWithinAThousandthOfAMillimetre) {
    const auto source = SquareCircleAndLetter();
    for (bool inMM : {true, false}) {
        for (const char* name : {"round.eps", "round.ai"}) {
            SCOPED_TRACE(std::string(name) + (inMM ? " mm" : " inch"));
            const QString path = dir.filePath(QString::fromLatin1(name));
            // The extension picks the writer; the same unit must then be given to the import, or
            // the sizes would differ by 25.4.
            ASSERT_TRUE(QByteArray(name).endsWith(".ai") ? source->WriteIllustrator(path, inMM)
                                                         : source->WriteEps(path, inMM));
            auto back = Import(path, inMM);
            ASSERT_TRUE(back) << (sink.texts.empty() ? "" : sink.texts.back().toStdString());
            ASSERT_EQ(back->Count(), 3);
            // What the file holds: the arcs as the writer's quarter-circle cubics.
            auto written = source->Clone();
            // A quarter-circle cubic strays from the true arc by about 0.027 percent of the
            // radius. For the radius of 12.5 that is 0.0034, more than the tolerance, so a
            // comparison with the true circle would fail on a correct import.
            for (zdContour* c : written->Contours())
                ASSERT_TRUE(c->ConvertArcsToBeziers());
            // Distances are in the unit of the import: for inches, a thousandth of a millimetre is
            // about 0.00004.
            const double tolerance = inMM ? 0.001 : 0.001 / 25.4;
            EXPECT_LT(DirectedDistance(*written, *back), tolerance);
            EXPECT_LT(DirectedDistance(*back, *written), tolerance);
        }
    }
}

// The same drawing through PDF (our EPS made a PDF by Ghostscript's ps2pdf, cropped to its
// bounding box) imports as the same shapes, within a thousandth of a millimetre.
TEST_F(Converted, OurEpsThroughPdfImportsTheSameShapes) {
    if (QStandardPaths::findExecutable(QStringLiteral("ps2pdf")).isEmpty())
        GTEST_FAIL() << "ps2pdf (ghostscript) is not installed";
    const auto source = SquareCircleAndLetter();
    const QString eps = dir.filePath(QStringLiteral("round.eps"));
    ASSERT_TRUE(source->WriteEps(eps, true));
    const QString pdf = dir.filePath(QStringLiteral("round.pdf"));
    // The call waits until the program has ended, so the PDF is complete when it is imported; a
    // program that cannot start gives a negative result and fails too.
    ASSERT_EQ(QProcess::execute(QStringLiteral("ps2pdf"), {QStringLiteral("-dEPSCrop"), eps, pdf}), 0);
    // Each import hands over a group of its own, so the second one leaves the first intact for the
    // comparison.
    auto fromEps = Import(eps, true);
    auto fromPdf = Import(pdf, true);
    ASSERT_TRUE(fromEps);
    ASSERT_TRUE(fromPdf) << (sink.texts.empty() ? "" : sink.texts.back().toStdString());
    ASSERT_EQ(fromPdf->Count(), fromEps->Count());
    // The cropped page starts at the bounding box: compare the shapes, not their place.
    const geBox2 epsBox = fromEps->BoundingBox2D(), pdfBox = fromPdf->BoundingBox2D();
    // Moves the lower left corner of one box onto the other. This is a pure shift, so a wrong
    // scale or rotation would still show in the distances.
    ASSERT_TRUE(fromPdf->Transform(
        TranslationMatrix2D(geVector2(epsBox.min.x - pdfBox.min.x, epsBox.min.y - pdfBox.min.y))));
    EXPECT_LT(DirectedDistance(*fromEps, *fromPdf), 0.001);
    EXPECT_LT(DirectedDistance(*fromPdf, *fromEps), 0.001);
}

TEST_F(Converted, PdfPagesBecomePageTagsAndTheBoundingBoxPlacesTheDrawing) {
    const QString eps =
        File("box.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 100 100 300 200\n"
                        "newpath 150 120 moveto 250 120 lineto 250 180 lineto closepath stroke\n");
    auto group = Import(eps, true);
    ASSERT_TRUE(group);
    const geBox2 box = group->BoundingBox2D();
    // The drawing itself begins at x 150 and y 120, but the import puts its lower left corner on
    // that of the bounding box: 100 points, or 100 x 25.4 / 72 = 35.28 mm.
    EXPECT_NEAR(box.min.x, 100 * 25.4 / 72, 1e-6);
    EXPECT_NEAR(box.min.y, 100 * 25.4 / 72, 1e-6);

    if (QStandardPaths::findExecutable(QStringLiteral("ps2pdf")).isEmpty())
        GTEST_FAIL() << "ps2pdf (ghostscript) is not installed";
    // Each page holds one line, so two contours with different tags show that the pages were told
    // apart.
    const QString ps = File("two.ps", "%!PS\nnewpath 10 10 moveto 50 10 lineto stroke showpage\n"
                                      "newpath 20 20 moveto 20 60 lineto stroke showpage\n");
    const QString pdf = dir.filePath(QStringLiteral("two.pdf"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("ps2pdf"), {ps, pdf}), 0);
    auto pages = Import(pdf, true);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->Count(), 2);
    EXPECT_EQ(pages->GetHead()->Tag(), 1);
    EXPECT_EQ(pages->GetTail()->Tag(), 2);
    // After an import the page number is that of the last page read.
    EXPECT_EQ(importer.GetPageNumber(), 2);
}

// A PostScript file is a program: it may not read or write files, and one that never ends is
// stopped at the time limit with a message.
TEST_F(Converted, HostileFilesAreRefusedOrStopped) {
    const QString secret = dir.filePath(QStringLiteral("written.txt"));
    // The line drawn after the read is valid, so the null result shows that the refused read ended
    // the whole conversion and did not just lose its data.
    const QString reader = File("read.eps", "%!PS-Adobe-3.0 EPSF-3.0\n"
                                            "/f (/etc/passwd) (r) file def f 100 string readline pop pop\n"
                                            "newpath 0 0 moveto 10 0 lineto stroke\n");
    EXPECT_EQ(Import(reader, true), nullptr);
    EXPECT_EQ(importer.GetStatus(), PScriptImporter::kConverterFailed);

    const QString writer = File("write.eps", "%!PS-Adobe-3.0 EPSF-3.0\n/f (" + secret.toUtf8() +
                                                 ") (w) file def f (x) writestring f closefile\n"
                                                 "newpath 0 0 moveto 10 0 lineto stroke\n");
    // The result is ignored, since this case is about the file that must not appear.
    Import(writer, true);
    EXPECT_FALSE(QFile::exists(secret));

    const QString looping = File("loop.eps", "%!PS-Adobe-3.0 EPSF-3.0\n{} loop\n");
    // Two seconds keep the test short, and the message below must state this limit in seconds.
    options.limits.timeoutMs = 2000;
    EXPECT_EQ(Import(looping, true), nullptr);
    EXPECT_EQ(importer.GetStatus(), PScriptImporter::kConverterFailed);
    ASSERT_FALSE(sink.texts.empty());
    EXPECT_TRUE(sink.texts.back().contains(QStringLiteral("was stopped after 2 seconds")));

    // The name in the resource comment leads out of the include folder; the import is refused and
    // the message quotes the name.
    const QString escaping = File("procset.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%IncludeResource: procset ../x\n"
                                                 "newpath 0 0 moveto 10 0 lineto stroke\n");
    EXPECT_EQ(Import(escaping, true), nullptr);
    EXPECT_TRUE(sink.texts.back().contains(QStringLiteral("\"../x\"")));
}

// Cancel while the converter runs a file that never ends: the converter stops at once, not at its
// limit, and the import reads nothing and reports no failure.
TEST_F(Converted, CancelWhileConvertingStopsTheConverter) {
    const QString looping = File("loop.eps", "%!PS-Adobe-3.0 EPSF-3.0\n{} loop\n");
    // Ten minutes is far longer than the test should take, so an early return comes from the
    // cancel and not from the limit.
    options.limits.timeoutMs = 600000;
    int asked = 0;
    // Says yes on the fourth question and no again on a fifth, so the importer has to act on the
    // first yes; the count checked below shows that it does not ask again.
    options.cancelled = [&asked] { return ++asked == 4; };
    const size_t messages = sink.texts.size();
    EXPECT_EQ(Import(looping, true), nullptr);
    EXPECT_EQ(importer.GetStatus(), PScriptImporter::kCancelled);
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(sink.texts.size(), messages);
}

TEST_F(Converted, ABitmapOnlyFileOrAFailedConverterGivesNoContours) {
    const QString image = File("image.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 8 8\n"
                                            "8 8 scale 2 2 8 [2 0 0 2 0 0] {<00ff00ff>} image showpage\n");
    // A file without outlines is converted successfully and simply yields no contours, so the
    // status tells it apart from a failure.
    EXPECT_EQ(Import(image, true), nullptr);
    EXPECT_EQ(importer.GetStatus(), PScriptImporter::kNoError);

    // The same image has just been converted without error, so the failure that follows comes from
    // the missing program and not from the file.
    options.converter = QStringLiteral("gravix-no-such-converter");
    EXPECT_EQ(Import(image, true), nullptr);
    EXPECT_EQ(importer.GetStatus(), PScriptImporter::kConverterFailed);
}

// A failed conversion keeps the converter's own reason (its error lines, not its stack dumps),
// or the system's when the file cannot be read.
TEST_F(Converted, AFailureKeepsTheConvertersReason) {
    const QString broken =
        File("broken.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 8 8\ngravix_no_such_operator\n");
    EXPECT_EQ(Import(broken, true), nullptr);
    EXPECT_EQ(importer.GetStatus(), PScriptImporter::kConverterFailed);
    const QString reason = importer.GetConverterReason();
    EXPECT_TRUE(reason.contains(QStringLiteral("/undefined in gravix_no_such_operator")))
        << reason.toStdString();
    // These pieces belong to Ghostscript's dump of its stacks, which would bury the error line for
    // a reader.
    for (const char* dump : {"Operand stack", "%errorexec_pop", "--nostringval--"})
        EXPECT_FALSE(reason.contains(QLatin1String(dump))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("cannot proceed"))) << reason.toStdString();
    // Five line breaks mean six lines at most, short enough to be shown in a message.
    EXPECT_LE(reason.count(QLatin1Char('\n')), 5);

    // A source that is not there gets a status of its own, different from a converter that ran and
    // failed.
    EXPECT_EQ(Import(dir.filePath(QStringLiteral("gone.eps")), true), nullptr);
    EXPECT_EQ(importer.GetStatus(), PScriptImporter::kOutputNotReadable);
    EXPECT_FALSE(importer.GetConverterReason().isEmpty());

    options.converter = QStringLiteral("gravix-no-such-converter");
    EXPECT_EQ(Import(broken, true), nullptr);
    EXPECT_EQ(importer.GetStatus(), PScriptImporter::kConverterFailed);
    // The imports before this one left a reason behind, so an empty text also shows that each
    // import starts with the old reason cleared.
    EXPECT_EQ(importer.GetConverterReason(), QString()) << "a converter that never ran said nothing";
}

} // namespace PScriptImporterTest
