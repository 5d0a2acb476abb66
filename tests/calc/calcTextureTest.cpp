// Texture toolpaths: strokes as dips no deeper than the nominal depth, pattern vectors, the
// boundary and its offset, the stroke budget, a recalculation, and the texture definition file.
#include "calc/calcTexture.h"

#include "CalcJobSupport.h"
#include "CalcMoveSupport.h"
#include "calc/calcRecalculation.h"
#include "calc/calcStrokeClipper.h"
#include "machining/mcTextureParameterData.h"
#include "util/utRandom.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace calcTextureTest {

namespace {

// Tolerance handed to each contour and stroke built directly in these tests. The 0.05 allowed for
// the merged pattern dip is 50 times this value.
constexpr double kTol = 0.001;

// Walks the spans and keeps the lowest end height. GetNext moves p on, so the loop has no step of
// its own. The search starts at 0, so a stroke that stays above the surface reports 0, and a low
// point between two span ends is not seen.
double DeepestZ(const zdContour& stroke) {
    double z = 0.0;
    for (zdSpanPosition p = stroke.GetHeadPosition(); p;)
        z = std::min(z, stroke.GetNext(p)->EndPoint3D().z);
    return z;
}

std::unique_ptr<zdContour> Line(double x0, double y0, double x1, double y1) {
    auto line = std::make_unique<zdContour>(0, kTol);
    line->AppendPoint(x0, y0);
    line->LineTo(x1, y1);
    return line;
}

} // namespace

TEST(calcTexture, AStrokeIsADipNoDeeperThanItsShareOfTheNominalDepth) {
    mcTextureParameterData record(utJobContext::Millimetres()); // length 10, depth 4
    // Equal ratios leave the random draw no room, so the full depth of 4 can be checked as a
    // number.
    record.Depth.SetRatios(1.0, 1.0);
    std::unique_ptr<zdContour> full = BuildTextureStroke(gePoint2(0, 0), gePoint2(10, 0), record, kTol);
    ASSERT_TRUE(full);
    EXPECT_NEAR(DeepestZ(*full), -4.0, 0.01);
    EXPECT_NEAR(full->StartPoint3D().z, 0.0, 1e-12);
    EXPECT_NEAR(full->EndPoint3D().z, 0.0, 1e-9);
    EXPECT_NEAR(full->EndPoint3D().x, 10.0, 1e-9);
    // A 5 long stroke against the nominal length of 10 gets 5 / 10 of the depth: 4 * 0.5 = 2.
    std::unique_ptr<zdContour> half = BuildTextureStroke(gePoint2(0, 0), gePoint2(0, 5), record, kTol);
    ASSERT_TRUE(half);
    EXPECT_NEAR(DeepestZ(*half), -2.0, 0.01) << "half the length, half the depth";
    // In proportion, 30 long would give 3 * 4 = 12 deep, so this shows the cap at the nominal
    // depth.
    std::unique_ptr<zdContour> longer = BuildTextureStroke(gePoint2(0, 0), gePoint2(30, 0), record, kTol);
    EXPECT_GE(DeepestZ(*longer), -4.0 - 1e-9) << "never deeper than the nominal depth";
    // A stroke this short yields a null pointer instead of a tiny dip, so callers have to test the
    // result.
    EXPECT_FALSE(BuildTextureStroke(gePoint2(0, 0), gePoint2(0.005, 0), record, kTol));
}

TEST(calcStrokeClipper, PiecesInsideARingKeepTheSegmentsDirection) {
    zdContourGroup ring; // a 100 square with a 40 square hole, even-odd
    // Both squares run the same way round, so the hole can only come from even-odd counting and
    // not from the direction of the inner outline.
    for (const auto& [lo, hi] : {std::pair{0.0, 100.0}, std::pair{30.0, 70.0}}) {
        auto square = std::make_unique<zdContour>(0, kTol);
        square->AppendPoint(lo, lo);
        for (const auto& [x, y] : {std::pair{hi, lo}, {hi, hi}, {lo, hi}, {lo, lo}})
            square->LineTo(x, y);
        ring.AddTail(std::move(square));
    }
    calcStrokeClipper clipper(ring, 0.01);
    struct Case {
        const char* name;
        gePoint2 a, b;
        // Only x is compared, which is enough because each case that leaves pieces is a horizontal
        // segment. An empty list means nothing survives the clipping.
        std::vector<std::pair<double, double>> xs; // the pieces' x from, x to
    };
    // Along y = 50 the material runs from 0 to 30 and from 70 to 100. The backwards case expects
    // the same two pieces with both their order and their ends swapped, so a cut keeps the
    // direction in which it was given.
    const Case cases[] = {
        {"across the hole", {-10, 50}, {110, 50}, {{0, 30}, {70, 100}}},
        {"backwards", {110, 50}, {-10, 50}, {{100, 70}, {30, 0}}},
        {"inside the band", {5, 10}, {25, 10}, {{5, 25}}},
        {"in the hole", {40, 50}, {60, 50}, {}},
        {"outside", {-20, -20}, {-10, -5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<gePoint2, gePoint2>> pieces;
        clipper.Clip(c.a, c.b, pieces);
        // Stops the test on a wrong count, since the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(pieces.size(), c.xs.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_NEAR(pieces[i].first.x, c.xs[i].first, 1e-9);
            EXPECT_NEAR(pieces[i].second.x, c.xs[i].second, 1e-9);
        }
    }
    EXPECT_TRUE(clipper.Contains(gePoint2(10, 10)));
    EXPECT_FALSE(clipper.Contains(gePoint2(50, 50)));
}

TEST(calcTexture, PatternVectorsAreCutAtOneDepthOrAsOneDip) {
    mcTextureParameterData record(utJobContext::Millimetres());
    record.Depth.SetRatios(0.5, 0.5); // draws 2
    // A closed circle has no ends to ramp from, so each span end is expected at the full drawn
    // depth of 4 * 0.5 = 2. The source contour is a temporary that dies with this statement, so
    // the stroke must not refer back to it.
    std::unique_ptr<zdContour> ring =
        BuildPatternStroke(*zdContour::CreateCircle(0, 0, 5, kTol, 0), record, kTol);
    ASSERT_TRUE(ring);
    for (zdSpanPosition p = ring->GetHeadPosition(); p;)
        EXPECT_NEAR(ring->GetNext(p)->EndPoint3D().z, -2.0, 1e-9);
    // An open vector becomes a single dip however long it is: 100 is ten nominal lengths, yet the
    // ends are at 0 and the bottom is at the drawn 2.
    std::unique_ptr<zdContour> dip = BuildPatternStroke(*Line(0, 0, 100, 0), record, kTol);
    ASSERT_TRUE(dip);
    EXPECT_NEAR(dip->StartPoint3D().z, 0.0, 1e-9);
    EXPECT_NEAR(dip->EndPoint3D().z, 0.0, 1e-9);
    EXPECT_NEAR(DeepestZ(*dip), -2.0, 0.05) << "merged into straight runs within 50 tolerances";
}

// Holds what a texture request points to. A test changes record or modelForRequest and calls Make
// again; the request is rebuilt from the members each time, so nothing but the sink's reports
// carries over between calls.
class TextureJob : public ::testing::Test {
protected:
    calcTextureResult Make(const zdContourGroup* selection = nullptr) {
        calcTextureRequest request;
        request.block = &job.Block();
        request.posData = CalcJob::Position();
        request.cutter = calcResolveCutter(tool.get(), request.job);
        request.record = &record;
        request.selection = selection;
        request.diagnostics = &sink;
        request.model = modelForRequest;
        // Reseeding before each calculation gives repeated calls the same random sequence, so two
        // results differ only by what the test changed in between.
        utSRand(7);
        return CalculateTextureToolpath(request);
    }
    CalcJob job; // 200 x 100
    std::unique_ptr<mcTool> tool = CalcEndMill(6.0, 3.0);
    mcTextureParameterData record{utJobContext::Millimetres()};
    RecordingSink sink;
    // Not owned: the model a test puts here has to outlive its call to Make. Null means the
    // request carries no model.
    cmMeshModel* modelForRequest = nullptr;
};

TEST_F(TextureJob, WithoutASelectionTheTextureCoversTheJobInsetByTheOffset) {
    record.Name = QStringLiteral("Texture 1");
    // An inset of 10 on the 200 x 100 block leaves x from 10 to 190 and y from 10 to 90, the
    // limits checked below.
    record.BoundaryOffsetDist = 10.0;
    calcTextureResult made = Make();
    ASSERT_TRUE(made.toolpath) << made.messageId;
    // Clipped to the inset outline within the clipping's tolerance.
    const CutExtent box = CutBox(*made.toolpath, -1e-6);
    EXPECT_GE(box.minX, 10.0 - 0.05);
    EXPECT_LE(box.maxX, 190.0 + 0.05);
    EXPECT_GE(box.minY, 10.0 - 0.05);
    EXPECT_LE(box.maxY, 90.0 + 0.05);
    EXPECT_GE(box.minZ, -4.0 - 1e-4) << "no stroke deeper than the nominal depth";
    // This stored name is the key under which the recalculation driver is looked up, so the two
    // have to stay the same.
    EXPECT_EQ(made.toolpath->GetString(QStringLiteral("EditingDialog"), QString(), false),
              QStringLiteral("TextureForm"));

    // Taking 60 from both sides of a height of 100 leaves no area to fill.
    record.BoundaryOffsetDist = 60.0; // more than half the block's height
    made = Make();
    EXPECT_FALSE(made.toolpath);
    // Compares the whole list, so it also shows that the successful first calculation reported
    // nothing.
    EXPECT_EQ(sink.reported, std::vector<std::string>{kCalcTextureNoBoundaryId});
}

TEST_F(TextureJob, TinyStrokesOverTheSheetAreRefusedBeforeAnyIsLaid) {
    // With length and stepover both 0.001, a 200 x 100 sheet would need strokes in the order of
    // 200000 * 100000, or 2e10. The calculation has to refuse by its estimate, as laying them
    // first would exhaust time and memory.
    record.Length.SetValue(0.001);
    record.Stepover.SetValue(0.001);
    calcTextureResult made = Make();
    EXPECT_FALSE(made.toolpath);
    EXPECT_STREQ(made.messageId, kCalcTextureTooManyStrokesId);
}

TEST_F(TextureJob, ASelectedShapeBoundsTheTextureAndARecalculationFollowsIt) {
    zdContourGroup square;
    auto outline = std::make_unique<zdContour>(0, kTol);
    outline->AppendPoint(20, 20);
    // The last point repeats the first, which closes the outline so that it can bound an area.
    for (const auto& [x, y] : {std::pair{60.0, 20.0}, {60.0, 60.0}, {20.0, 60.0}, {20.0, 20.0}})
        outline->LineTo(x, y);
    square.AddTail(std::move(outline));
    calcTextureResult made = Make(&square);
    ASSERT_TRUE(made.toolpath) << made.messageId;
    CutExtent box = CutBox(*made.toolpath, -1e-6);
    EXPECT_GE(box.minX, 20.0 - 0.05);
    EXPECT_LE(box.maxX, 60.0 + 0.05);

    calcRecalcDriverRegistry drivers;
    calcRegisterTextureDriver(drivers);
    const calcRecalcDriverRegistry::Driver* driver = drivers.Find(QStringLiteral("TextureForm"));
    ASSERT_TRUE(driver);
    calcRecalcRequest recalc;
    recalc.block = &job.Block();
    recalc.posData = CalcJob::Position();
    // Supplies the vectors as they are at recalculation time. It returns the selected square
    // shifted by 100 in x, from 20..60 to 120..160, and hands its ownership to the caller.
    recalc.vectors = [](const mcToolpath&) {
        auto moved = std::make_unique<zdContourGroup>();
        auto outline = std::make_unique<zdContour>(0, kTol);
        outline->AppendPoint(120, 20);
        for (const auto& [x, y] : {std::pair{160.0, 20.0}, {160.0, 60.0}, {120.0, 60.0}, {120.0, 20.0}})
            outline->LineTo(x, y);
        moved->AddTail(std::move(outline));
        return moved;
    };
    // The request sets no record or cutter, so the texture's settings have to come from the
    // toolpath passed in.
    calcRecalcResult again = (*driver)(*made.toolpath, recalc);
    ASSERT_EQ(again.toolpaths.size(), 1u) << again.messageId;
    box = CutBox(*again.toolpaths[0], -1e-6);
    // The first square ends at x = 60, so strokes still following it would fail here.
    EXPECT_GE(box.minX, 120.0 - 0.05);
}

// "ProjectToolpath" over a level model 2 below the top lowers every stroke by 2.
TEST_F(TextureJob, AProjectedTextureIsCutBelowTheModelsSurface) {
    zdContourGroup square;
    auto outline = std::make_unique<zdContour>(0, kTol);
    outline->AppendPoint(20, 20);
    for (const auto& [x, y] : {std::pair{60.0, 20.0}, {60.0, 60.0}, {20.0, 60.0}, {20.0, 20.0}})
        outline->LineTo(x, y);
    square.AddTail(std::move(outline));
    record.ProjectToolpath = true;
    // The projection flag is already on, but modelForRequest is still null, so this run gives the
    // undropped strokes to compare with.
    const calcTextureResult flat = Make(&square);
    ASSERT_TRUE(flat.toolpath) << flat.messageId;
    cmMeshModel model = CalcSlopedModel(8, 0.0);
    modelForRequest = &model;
    // The same seed and settings lay the same strokes again, leaving the model as the only
    // difference.
    const calcTextureResult draped = Make(&square);
    ASSERT_TRUE(draped.toolpath) << draped.messageId;
    EXPECT_EQ(draped.toolpath->GetString(QStringLiteral("EditingDialog"), QString(), false),
              QStringLiteral("TextureForm"));
    const CutExtent before = CutBox(*flat.toolpath, 1e9), after = CutBox(*draped.toolpath, 1e9);
    // Makes sure the flat texture really cuts, as the comparison of heights would otherwise prove
    // little.
    EXPECT_LT(before.minZ, -1.0);
    // The lowest and the highest point both drop by 2, which tells a shift of the whole toolpath
    // from a mere deepening of the dips.
    EXPECT_NEAR(after.minZ, before.minZ - 2, 0.02);
    EXPECT_NEAR(after.maxZ, before.maxZ - 2, 0.02);
}

TEST(calcTextureDefinition, TheDefaultsWriteTenCrLfLinesAndReadBackScaledToTheTool) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Default.ztexture"));
    const mcTextureParameterData defaults(utJobContext::Millimetres());
    QString error;
    ASSERT_TRUE(calcSaveTextureDefinition(path, defaults, 3.0, true, &error)) << error.toStdString();
    QFile file(path);
    // Opened without text mode, so the line ends reach the comparison exactly as they were
    // written.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              QByteArray("Tolvane Vector Texture Definition\r\nVersion: 1\r\nType: 1\r\nUnits: 1\r\n"
                         "ToolRadius: 3.00000\r\nLength: 10.00000 50\r\nDepth: 4.00000 50\r\n"
                         "Stepover: 3.00000 50\r\nOverlap: 0.30000 50\r\nAngle: 0.00000 0\r\n"));
    file.close();

    mcTextureParameterData read(utJobContext::Millimetres());
    // The file was saved for a radius of 3 and is read for 1.5, a factor of 0.5: length 10 becomes
    // 5, depth 4 becomes 2 and stepover 3 becomes 1.5.
    ASSERT_TRUE(calcLoadTextureDefinition(path, read, 1.5, &error)) << error.toStdString();
    EXPECT_DOUBLE_EQ(read.Length.GetValue(), 5.0) << "half the tool, half the stroke";
    EXPECT_DOUBLE_EQ(read.Depth.GetValue(), 2.0);
    EXPECT_DOUBLE_EQ(read.Stepover.GetValue(), 1.5);
    // Overlap is not scaled with the tool and comes back as saved.
    EXPECT_DOUBLE_EQ(read.Overlap.GetValue(), 0.3);
}

TEST(calcTextureDefinition, BrokenFilesAreRefusedAndLeftAlone) {
    QTemporaryDir folder;
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* error;
    };
    // Each broken file is a copy of this text with one thing changed, so the expected error can be
    // put down to that change. The last check in this test shows that the text itself loads.
    const QByteArray good =
        "Tolvane Vector Texture Definition\nVersion: 1\nType: 1\nUnits: 1\nToolRadius: 3\n"
        "Length: 10 50\nDepth: 4 50\nStepover: 3 50\nOverlap: 0.3 50\nAngle: 0 0\n";
    QByteArray units = good;
    units.replace("Units: 1", "Units: 3");
    QByteArray radius = good;
    // The file's radius divides the current one to give the scale, so zero has no usable factor.
    radius.replace("ToolRadius: 3", "ToolRadius: 0");
    QByteArray version = good;
    version.replace("Version: 1", "Version: 2");
    const Case cases[] = {
        {"not a texture", "Something else\n", "Not a Tolvane texture file!"},
        {"units 3", units, "Invalid units specified in file"},
        {"radius 0", radius, "Invalid radius in file"},
        {"version 2", version, "unsupported Tolvane texture file version!"},
        {"cut short", good.left(good.indexOf("Depth")), "Error occured while reading data from file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name) + QStringLiteral(".ztexture"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        mcTextureParameterData record(utJobContext::Millimetres());
        // Differs from both the default length and the file's, which are 10. The file cut before
        // "Depth" still has a good Length line, so the loader may change the record only once the
        // whole file has been read.
        record.Length.SetValue(7.0);
        QString error;
        EXPECT_FALSE(calcLoadTextureDefinition(path, record, 3.0, &error));
        // Messages are matched character for character, so rewording one in the loader means
        // changing the table above too.
        EXPECT_EQ(error, QString::fromLatin1(c.error));
        EXPECT_EQ(record.Length.GetValue(), 7.0) << "the record is unchanged";
        EXPECT_TRUE(QFile::exists(path)) << "the file stays";
    }
    mcTextureParameterData record(utJobContext::Millimetres());
    QString error;
    // The lambda runs on the spot and returns only the path. Its QFile is destroyed on return,
    // which closes the file and flushes the bytes before the loader opens it.
    EXPECT_TRUE(calcLoadTextureDefinition(
        [&] {
            const QString path = folder.filePath(QStringLiteral("crlf.ztexture"));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            QByteArray crlf = good;
            file.write(crlf.replace("\n", "\r\n\r\n")); // either line end, blank lines between
            return path;
        }(),
        record, 3.0, &error))
        << error.toStdString();
}

} // namespace calcTextureTest
