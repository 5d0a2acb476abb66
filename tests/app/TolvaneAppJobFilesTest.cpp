// Files into and out of the open job by the File commands, as a user runs them: an imported
// drawing comes in at its true size in the job's units, a file that cannot be opened leaves the
// open job as it was, and every way of closing a changed job asks first.
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadBitmap.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxSelectionList.h"
#include "geometry/ContourTestSupport.h"
#include "geometry/geBox2.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcMaterialBlock.h"
#include "support/AppTestHarness.h"
#include "util/utAppServices.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace TolvaneAppJobFilesTest {

namespace {
constexpr int kFileNew = 57600;
constexpr int kFileOpen = 57601;
constexpr int kImportVectors = 32849;
constexpr int kImportBitmap = 33125;
constexpr double kSizeTolerance = 1e-6; // job units

// A closed rectangle from (0, 0), w x h drawing units, after the given header variables.
QByteArray Rectangle(const char* headerVariables, double w, double h) {
    const QByteArray W = QByteArray::number(w), H = QByteArray::number(h);
    return QByteArray("0\nSECTION\n2\nHEADER\n") + headerVariables +
           "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n" + W +
           "\n20\n0\n10\n" + W + "\n20\n" + H + "\n10\n0\n20\n" + H + "\n0\nENDSEC\n0\nEOF\n";
}
const char* const kMillimetreHeader = "9\n$INSUNITS\n70\n4\n";
const char* const kInchHeader = "9\n$INSUNITS\n70\n1\n";
const char* const kNoUnitsHeader = "9\n$ACADVER\n1\nAC1015\n";

class JobFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        ASSERT_TRUE(harness.Run(kFileNew));
        ASSERT_NE(Document(), nullptr);
    }
    TolvaneCadDoc* Document() { return harness.App().GetTolvaneCadDoc(); }
    QString Write(const char* name, const QByteArray& bytes) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // File > Import Vectors with the file dialog answered.
    bool Import(const QString& path) {
        harness.Hooks().fileAnswers.push_back(path);
        return harness.Run(kImportVectors);
    }
    bool Open(const QString& path) {
        harness.Hooks().fileAnswers.push_back(path);
        return harness.Run(kFileOpen);
    }
    void SetJobUnits(bool inMM) {
        ASSERT_TRUE(GetAppMaterialBlock().Setup(inMM, 400, 300, 18, BLC, gePoint2(0, 0), Z_TOP));
    }
    geBox2 DrawingBounds() {
        geBox2 box;
        Document()->GetLayerManager()->GetBounds(box, false);
        return box;
    }

    AppTestHarness harness;
    QTemporaryDir folder;
};
} // namespace

struct UnitsCase {
    const char* name;
    bool jobInMM;
    const char* header;
    double drawnWidth, drawnHeight; // drawing units
    std::vector<int> answers;       // to the question about undeclared units
    double width, height;           // job units
    size_t questions;
};

TEST_F(JobFiles, AnImportedDrawingKeepsItsTrueSizeInTheJobsUnits) {
    const UnitsCase cases[] = {
        {"mm drawing into an inch job", false, kMillimetreHeader, 254, 127, {}, 10, 5, 0},
        {"inch drawing into a mm job", true, kInchHeader, 4, 2, {}, 101.6, 50.8, 0},
        {"mm drawing into a mm job", true, kMillimetreHeader, 100, 50, {}, 100, 50, 0},
        {"undeclared, answered inches, into a mm job", true, kNoUnitsHeader, 4, 2, {IDNO}, 101.6, 50.8, 1},
    };
    for (const UnitsCase& c : cases) {
        SCOPED_TRACE(c.name);
        harness.App().UndeclaredDrawingUnitsInMM().reset();
        ASSERT_TRUE(Document()->GetLayerManager()->GetActiveLayer());
        Document()->GetSelectionList()->Clear();
        Document()->GetLayerManager()->GetActiveLayer()->DeleteAllObjects();
        SetJobUnits(c.jobInMM);
        harness.Hooks().boxes.clear();
        harness.Hooks().answers.assign(c.answers.begin(), c.answers.end());
        ASSERT_TRUE(Import(Write("drawing.dxf", Rectangle(c.header, c.drawnWidth, c.drawnHeight))));
        const geBox2 box = DrawingBounds();
        EXPECT_NEAR(box.XLength(), c.width, kSizeTolerance);
        EXPECT_NEAR(box.YLength(), c.height, kSizeTolerance);
        size_t questions = 0;
        for (const auto& b : harness.Hooks().boxes)
            questions += b.text.contains(QStringLiteral("does not say which units")) ? 1 : 0;
        EXPECT_EQ(questions, c.questions);
        const bool converted = c.width != c.drawnWidth || c.questions > 0;
        EXPECT_EQ(harness.Hooks().boxes.size(), c.questions + (converted ? 1u : 0u))
            << "a converted drawing says what was done";
    }
}

TEST_F(JobFiles, TheUnitsOfAnUndeclaredDrawingAreAskedOncePerSession) {
    SetJobUnits(true);
    harness.App().UndeclaredDrawingUnitsInMM().reset();
    harness.Hooks().answers = {IDNO};
    ASSERT_TRUE(Import(Write("a.dxf", Rectangle(kNoUnitsHeader, 1, 1))));
    ASSERT_TRUE(Import(Write("b.dxf", Rectangle(kNoUnitsHeader, 1, 1))));
    int questions = 0, notes = 0;
    for (const auto& b : harness.Hooks().boxes) {
        questions += b.text.contains(QStringLiteral("does not say which units"));
        notes += b.text.contains(QStringLiteral("read in inches"));
    }
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(notes, 2) << "each import says what it assumed";
    EXPECT_NEAR(DrawingBounds().XLength(), 25.4, kSizeTolerance);
}

TEST_F(JobFiles, AFileThatCannotBeOpenedLeavesTheOpenJobAsItWas) {
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"garbage.dxf", QByteArray("this is not a drawing at all\n")},
        {"garbage.gvx", QByteArray("neither is this a job")},
    };
    ASSERT_TRUE(Import(Write("part.dxf", Rectangle(kMillimetreHeader, 10, 10))));
    TolvaneCadDoc* job = Document();
    ASSERT_TRUE(job->IsModified());
    const QString title = job->GetTitle();
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        harness.Hooks().boxes.clear();
        harness.Hooks().answers.clear();
        Open(Write(f.name, f.bytes));
        AppTestHarness::ProcessEvents();
        EXPECT_EQ(Document(), job) << "the open job stays";
        EXPECT_EQ(Document()->GetTitle(), title);
        EXPECT_TRUE(job->IsModified());
        EXPECT_NEAR(DrawingBounds().XLength(), 10.0, kSizeTolerance);
        ASSERT_FALSE(harness.Hooks().boxes.empty()) << "the reason is shown";
        if (QString::fromLatin1(f.name).endsWith(QStringLiteral(".dxf"))) {
            EXPECT_EQ(harness.Hooks().boxes.size(), 1u) << "one clear message, no offer to repair: "
                                                        << harness.Hooks().boxes.front().text.toStdString();
            EXPECT_TRUE(harness.Hooks().boxes.front().text.contains(QStringLiteral("not a DXF drawing")))
                << harness.Hooks().boxes.front().text.toStdString();
        }
        EXPECT_FALSE(harness.Hooks().boxes.front().text.contains(QStringLiteral("Save changes")))
            << "no save question before the file has been read";
    }
}

TEST_F(JobFiles, OpeningADrawingOverAChangedJobAsksFirst) {
    ASSERT_TRUE(Import(Write("part.dxf", Rectangle(kMillimetreHeader, 10, 10))));
    TolvaneCadDoc* job = Document();
    harness.Hooks().boxes.clear();
    harness.Hooks().answers = {IDCANCEL};
    Open(Write("other.dxf", Rectangle(kMillimetreHeader, 20, 20)));
    AppTestHarness::ProcessEvents();
    EXPECT_EQ(Document(), job);
    EXPECT_EQ(harness.Hooks().boxes.size(), 1u) << "the save question";
    EXPECT_NEAR(DrawingBounds().XLength(), 10.0, kSizeTolerance);
}

// File > Import Vectors of an EPS: its paths come in at their size on a layer named after the
// file, selected, and one Undo takes them and the layer away.
TEST_F(JobFiles, AnImportedEpsLandsOnItsOwnLayerAsOneUndoStep) {
    zdContourGroup drawing;
    drawing.AddTail(MakeSquare(20.0, 0.001, 10.0, 10.0));
    drawing.AddTail(MakeSquare(5.0, 0.001, 50.0, 10.0));
    const QString eps = folder.filePath(QStringLiteral("logo.eps"));
    ASSERT_TRUE(drawing.WriteEps(eps, true));
    const int layersBefore = Document()->GetLayerManager()->GetCount();
    ASSERT_TRUE(Import(eps));
    gxCadLayer* layer = Document()->GetLayerManager()->FindLayerByName(QStringLiteral("Import - logo"));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetCount(), 2);
    EXPECT_EQ(Document()->GetSelectionList()->GetCount(), 2);
    const geBox2 box = DrawingBounds();
    EXPECT_NEAR(box.max.x - box.min.x, 45.0, 1e-3);
    EXPECT_TRUE(harness.Hooks().boxes.empty());
    ASSERT_TRUE(harness.Run(57643)); // Edit > Undo
    EXPECT_EQ(Document()->GetLayerManager()->FindLayerByName(QStringLiteral("Import - logo")), nullptr);
    EXPECT_EQ(Document()->GetLayerManager()->GetCount(), layersBefore);
}

// File > Open of an EPS: a new job whose material lies over the drawing, the paths on the job's
// layer, nothing to undo and nothing to save yet; a file the converter cannot read leaves the
// open job as it was.
TEST_F(JobFiles, AnOpenedEpsBecomesANewJobSizedOverItsDrawing) {
    zdContourGroup drawing;
    drawing.AddTail(MakeSquare(20.0, 0.001, 10.0, 10.0));
    drawing.AddTail(MakeSquare(5.0, 0.001, 50.0, 10.0));
    const QString eps = folder.filePath(QStringLiteral("logo.eps"));
    ASSERT_TRUE(drawing.WriteEps(eps, true));

    const TolvaneCadDoc* before = Document();
    const QString broken =
        Write("broken.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n{ ] } exec\n");
    ASSERT_TRUE(Open(broken));
    EXPECT_EQ(Document(), before) << "a file that cannot be converted leaves the open job";
    EXPECT_FALSE(harness.Hooks().boxes.empty()) << "and says so";

    ASSERT_TRUE(Open(eps));
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(QFileInfo(Document()->GetPathName()).fileName(), QStringLiteral("logo.eps"));
    int objects = 0;
    for (int i = 0; i < Document()->GetLayerManager()->GetNumUserLayers(); ++i)
        objects += Document()->GetLayerManager()->GetUserLayer(i)->GetCount();
    EXPECT_EQ(objects, 2);
    const geBox2 box = DrawingBounds();
    EXPECT_NEAR(box.XLength(), 45.0, 1e-3);
    const mcMaterialBlock& block = GetAppMaterialBlock();
    EXPECT_NEAR(block.GetWidth(), 45.0, 1e-3);
    EXPECT_NEAR(block.GetHeight(), 20.0, 1e-3);
    EXPECT_FALSE(Document()->IsModified());
}

// File > Import Bitmap: a 2000 x 1000 pixel picture at 100 dpi (508 x 254 mm) into a 300 x 300 mm
// job is shrunk to 300 x 150 mm, centred on the material, selected, on the bitmap layer; one
// Undo takes it away again, and the job counts as changed meanwhile.
TEST_F(JobFiles, AnImportedPictureFitsTheMaterialAsOneUndoStep) {
    ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 300, 300, 18, BLC, gePoint2(0, 0), Z_TOP));
    QImage picture(2000, 1000, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    picture.setDotsPerMeterX(3937);
    picture.setDotsPerMeterY(3937);
    const QString path = folder.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(picture.save(path));
    Document()->SetModifiedFlag(false);

    harness.Hooks().fileAnswers.push_back(path);
    ASSERT_TRUE(harness.Run(kImportBitmap));
    ASSERT_EQ(Document()->GetSelectionList()->GetCount(), 1);
    const auto* bitmap = dynamic_cast<const gxCadBitmap*>(Document()->GetSelectionList()->GetHead());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetImageWidth(), 2000);
    const geBox2 box = bitmap->GetBoundingBox();
    EXPECT_NEAR(box.min.x, 0.0, 1e-6);
    EXPECT_NEAR(box.max.x, 300.0, 1e-6);
    EXPECT_NEAR(box.min.y, 75.0, 1e-6);
    EXPECT_NEAR(box.max.y, 225.0, 1e-6);
    EXPECT_TRUE(Document()->IsModified());
    EXPECT_TRUE(harness.Hooks().boxes.empty());

    ASSERT_TRUE(harness.Run(57643)); // Edit > Undo
    EXPECT_EQ(Document()->GetLayerManager()->GetBitmapLayer()->GetCount(), 0);

    // A file that is no picture: message 415, nothing added.
    harness.Hooks().fileAnswers.push_back(Write("notes.png", "just text"));
    ASSERT_TRUE(harness.Run(kImportBitmap));
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_TRUE(harness.Hooks().boxes[0].text.startsWith(QStringLiteral("Failed to load image")));
    EXPECT_EQ(Document()->GetLayerManager()->GetBitmapLayer()->GetCount(), 0);
}

} // namespace TolvaneAppJobFilesTest
