// Files into and out of the open job by the File commands, as a user runs them: an imported
// drawing comes in at its true size in the job's units, a file that cannot be opened leaves the
// open job as it was, and every way of closing a changed job asks first.
#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadBitmap.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxSelectionList.h"
#include "geometry/ContourTestSupport.h"
#include "geometry/geBox2.h"
#include "geometry/geMatrix3.h"
#include "geometry/zdContourGroup.h"
#include "import/SiblingFileWriter.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPostPInfo.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcToolpathWriter.h"
#include "support/AppTestHarness.h"
#include "support/CancelPastProgress.h"
#include "support/Rs274Runner.h"
#include "support/utLiveChildren.h"
#include "util/gui/utProgressWidget.h"
#include "util/utAppServices.h"
#include "util/utBackgroundWork.h"
#include "util/utFFL_FileList.h"
#include "util/utParameterList.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace TolvaneAppJobFilesTest {

namespace {
constexpr int kFileNew = 57600;
constexpr int kFileOpen = 57601;
constexpr int kImportVectors = 32849;
constexpr int kImportBitmap = 33125;
constexpr int kFileSave = 57603;
constexpr int kFileSaveAs = 57604;
constexpr int kFileClose = 57602;
constexpr int kEditUndo = 57643;
constexpr double kSizeTolerance = 1e-6; // job units

// A closed rectangle from (0, 0), w x h drawing units, after the given header variables.
QByteArray Rectangle(const char* headerVariables, double w, double h) {
    const QByteArray W = QByteArray::number(w), H = QByteArray::number(h);
    return QByteArray("0\nSECTION\n2\nHEADER\n") + headerVariables +
           "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n" + W +
           "\n20\n0\n10\n" + W + "\n20\n" + H + "\n10\n0\n20\n" + H + "\n0\nENDSEC\n0\nEOF\n";
}
// `count` short lines in rows, millimetres: a drawing whose import and save take a while.
QByteArray ManyLines(int count) {
    QByteArray bytes("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n");
    bytes.reserve(qsizetype(count) * 64);
    for (int i = 0; i < count; ++i) {
        const QByteArray x = QByteArray::number(0.5 * (i % 700)), y = QByteArray::number(0.4 * (i / 700));
        bytes += "0\nLINE\n8\n0\n10\n" + x + "\n20\n" + y + "\n11\n" + x + "\n21\n" +
                 QByteArray::number(0.4 * (i / 700) + 0.3) + "\n";
    }
    return bytes + "0\nENDSEC\n0\nEOF\n";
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

    int ObjectCount() {
        int objects = 0;
        for (int i = 0; i < Document()->GetLayerManager()->GetNumUserLayers(); ++i)
            objects += Document()->GetLayerManager()->GetUserLayer(i)->GetCount();
        return objects;
    }

    // What the GUI thread saw while a worker stood at the start of its work.
    struct Seen {
        bool ran = false; // the GUI thread handled an event while the work ran
        bool working = false;
        bool cancelButton = false;
        bool menusOpen = false;
        int objects = -1;
    };
    // Until the GUI thread has looked at the window (and pressed Cancel when asked), the worker
    // waits before its work: what the test sees happens while the work surely runs.
    void LookWhileWorking(Seen& seen, bool pressCancel) {
        utBackgroundWork::SetWorkerStartHook([this, &seen, pressCancel] {
            QMetaObject::invokeMethod(
                qApp,
                [this, &seen, pressCancel] {
                    seen.ran = true;
                    seen.working = IsAppWorking();
                    seen.menusOpen = harness.Frame().menuBar()->isEnabled();
                    seen.objects = ObjectCount();
                    auto* bar = harness.Frame().statusBar()->findChild<utProgressWidget*>();
                    seen.cancelButton = bar && bar->CancelButton();
                    if (pressCancel && seen.cancelButton)
                        bar->CancelButton()->click();
                },
                Qt::BlockingQueuedConnection);
        });
    }
    void TearDown() override { utBackgroundWork::SetWorkerStartHook(nullptr); }

    AppTestHarness harness;
    QTemporaryDir folder;
};
} // namespace

// File > Import Vectors reads the drawing off the GUI thread: the window answers meanwhile with
// the progress bar and its Cancel, the questions of the read still reach the user, and Cancel
// leaves the job as it was.
TEST_F(JobFiles, AnImportReadsWhileTheWindowAnswersAndCancelLeavesTheJob) {
    SetJobUnits(true);
    harness.App().UndeclaredDrawingUnitsInMM().reset();
    const QString drawing = Write("plate.dxf", Rectangle(kNoUnitsHeader, 40, 20));
    Document()->SetModifiedFlag(false);
    Seen cancelled;
    LookWhileWorking(cancelled, true);
    Import(drawing);
    EXPECT_TRUE(cancelled.ran) << "no event was handled while the drawing was read";
    EXPECT_TRUE(cancelled.working);
    EXPECT_TRUE(cancelled.cancelButton) << "the progress bar with its Cancel button";
    EXPECT_TRUE(cancelled.menusOpen);
    EXPECT_EQ(ObjectCount(), 0) << "a cancelled import adds nothing";
    EXPECT_FALSE(Document()->IsModified());
    EXPECT_FALSE(IsAppWorking());

    Seen read;
    LookWhileWorking(read, false);
    harness.App().UndeclaredDrawingUnitsInMM().reset();
    harness.Hooks().boxes.clear();
    harness.Hooks().answers = {IDYES};
    ASSERT_TRUE(Import(drawing));
    EXPECT_TRUE(read.ran);
    EXPECT_EQ(read.objects, 0) << "the drawing joins the job only after the read";
    EXPECT_EQ(ObjectCount(), 1);
    EXPECT_NEAR(DrawingBounds().XLength(), 40.0, kSizeTolerance) << "answered millimetres";
    ASSERT_FALSE(harness.Hooks().boxes.empty());
    EXPECT_TRUE(harness.Hooks().boxes.front().text.contains(QStringLiteral("does not say which units")))
        << "the read's question was asked on the GUI thread";
    ASSERT_TRUE(harness.Run(kEditUndo));
    EXPECT_EQ(ObjectCount(), 0) << "still one undo step";
}

// File > Save writes the job off the GUI thread; Cancel leaves the file saved before as it was
// and the job still unsaved.
TEST_F(JobFiles, ASaveWritesWhileTheWindowAnswersAndCancelLeavesThePreviousFile) {
    SetJobUnits(true);
    const QString path = folder.filePath(QStringLiteral("job.gvx"));
    harness.Hooks().fileAnswers.push_back(path);
    ASSERT_TRUE(harness.Run(kFileSaveAs));
    QFile first(path);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray before = first.readAll();
    first.close();
    ASSERT_FALSE(before.isEmpty());

    ASSERT_TRUE(Import(Write("part.dxf", Rectangle(kMillimetreHeader, 10, 10))));
    ASSERT_TRUE(Document()->IsModified());
    Seen cancelled;
    LookWhileWorking(cancelled, true);
    ASSERT_TRUE(harness.Run(kFileSave));
    EXPECT_TRUE(cancelled.ran) << "no event was handled while the job was written";
    EXPECT_TRUE(cancelled.working);
    EXPECT_TRUE(cancelled.cancelButton);
    EXPECT_TRUE(Document()->IsModified()) << "a cancelled save saved nothing";
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), before) << "the previous file is as it was";
    again.close();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2) << "no temporary file is left";

    Seen saved;
    LookWhileWorking(saved, false);
    ASSERT_TRUE(harness.Run(kFileSave));
    EXPECT_TRUE(saved.ran);
    EXPECT_FALSE(Document()->IsModified());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_NE(again.readAll(), before) << "the job with its new rectangle";
    EXPECT_FALSE(IsAppWorking());
}

// Cancel pressed once a large import or save has reported more than a fifth stops it: the import
// adds nothing, the cancelled save leaves the previous file as it was and no temporary beside it.
// Each prints how long the work went on after the press.
class LargeJobFiles : public JobFiles {
protected:
    void CancelPastAFifth(const char* what, const std::function<bool()>& run) {
        CancelPastProgress cancel(20);
        ASSERT_TRUE(run()) << what;
        const double seconds = cancel.SecondsSincePress();
        ASSERT_TRUE(cancel.Pressed()) << what << ": no progress past 20 % was reported";
        std::printf("%s: Cancel at %d %%, returned %.3f s later\n", what, cancel.PressedAtPercent(), seconds);
        EXPECT_LT(seconds, 2.0) << what << ": the work went on after Cancel";
        EXPECT_TRUE(harness.Hooks().boxes.empty()) << what;
        EXPECT_FALSE(IsAppWorking()) << what;
    }
    static constexpr int kLines = 300000;
    QString Lines() { return Write("lines.dxf", ManyLines(kLines)); }
};

TEST_F(LargeJobFiles, CancelPastAFifthStopsALargeImport) {
    SetJobUnits(true);
    const QString drawing = Lines();
    Document()->SetModifiedFlag(false);
    CancelPastAFifth("import", [&] { return Import(drawing); });
    EXPECT_EQ(ObjectCount(), 0) << "a cancelled import adds nothing";
    EXPECT_FALSE(Document()->IsModified());
}

// Cancel pressed once the drawing is read, as the import looks for its vectors' touching ends
// (a copy of each of the 300,000 lines), stops it as soon and adds nothing.
TEST_F(LargeJobFiles, CancelWhileLookingForTouchingVectorsStopsALargeImport) {
    SetJobUnits(true);
    const QString drawing = Lines();
    Document()->SetModifiedFlag(false);
    CancelInStage cancel("Looking for touching vectors");
    ASSERT_TRUE(Import(drawing));
    const double seconds = cancel.SecondsSincePress();
    ASSERT_TRUE(cancel.Pressed()) << "the import never looked for touching vectors";
    std::printf("import: Cancel while looking for touching vectors, returned %.3f s later\n", seconds);
    EXPECT_LT(seconds, 2.0) << "the import went on after Cancel";
    EXPECT_EQ(ObjectCount(), 0) << "a cancelled import adds nothing";
    EXPECT_FALSE(Document()->IsModified());
    EXPECT_TRUE(harness.Hooks().boxes.empty());
    EXPECT_FALSE(IsAppWorking());
}

TEST_F(LargeJobFiles, CancelPastAFifthStopsALargeSaveAndKeepsThePreviousFile) {
    SetJobUnits(true);
    const QString path = folder.filePath(QStringLiteral("job.gvx"));
    harness.Hooks().fileAnswers.push_back(path);
    ASSERT_TRUE(harness.Run(kFileSaveAs));
    QFile first(path);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray before = first.readAll();
    first.close();
    ASSERT_TRUE(Import(Lines()));
    ASSERT_EQ(ObjectCount(), kLines);
    const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    CancelPastAFifth("save", [&] { return harness.Run(kFileSave); });
    EXPECT_TRUE(Document()->IsModified()) << "a cancelled save saved nothing";
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), before) << "the previous file is as it was";
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), files)
        << "no temporary file is left";
}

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

// Cancel while the converter runs an EPS that never ends: the import returns at once (not at the
// converter's two-minute limit), adds nothing and shows no message.
TEST_F(JobFiles, CancelWhileAnEpsConvertsStopsItAndAddsNothing) {
    const QString looping = Write("loop.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n{} loop\n");
    Document()->SetModifiedFlag(false);
    const int layersBefore = Document()->GetLayerManager()->GetCount();
    CancelPastProgress cancel(CancelPastProgress::kOnceTheBarShows);
    ASSERT_TRUE(Import(looping));
    const double seconds = cancel.SecondsSincePress();
    ASSERT_TRUE(cancel.Pressed()) << "the conversion showed no bar";
    std::printf("EPS conversion: returned %.3f s after Cancel\n", seconds);
    EXPECT_LT(seconds, 2.0) << "the converter went on after Cancel";
    EXPECT_EQ(Document()->GetLayerManager()->GetCount(), layersBefore);
    EXPECT_FALSE(Document()->IsModified());
    EXPECT_TRUE(harness.Hooks().boxes.empty());
    EXPECT_FALSE(IsAppWorking());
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

    // The copy tools (array copy, paste along vectors, mirror copy) duplicate it like any other
    // object.
    const auto pictures = [this] {
        int count = 0;
        for (const auto& layer : Document()->GetLayerManager()->Layers())
            for (const gxCadObject* object : layer->Objects())
                count += dynamic_cast<const gxCadBitmap*>(object) != nullptr;
        return count;
    };
    const gxCadObjectList sources(*Document()->GetSelectionList());
    EXPECT_EQ(Document()->DuplicateObjects(sources, {TranslationMatrix2D(geVector2(10, 0))}, {}), 1);
    EXPECT_EQ(pictures(), 2);
    EXPECT_TRUE(harness.Hooks().boxes.empty());
    ASSERT_TRUE(harness.Run(57643)); // Edit > Undo
    EXPECT_EQ(pictures(), 1);

    ASSERT_TRUE(harness.Run(57643)); // Edit > Undo
    EXPECT_EQ(Document()->GetLayerManager()->GetBitmapLayer()->GetCount(), 0);

    // A file that is no picture: message 415, nothing added.
    harness.Hooks().fileAnswers.push_back(Write("notes.png", "just text"));
    ASSERT_TRUE(harness.Run(kImportBitmap));
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_TRUE(harness.Hooks().boxes[0].text.startsWith(QStringLiteral("Failed to load image")));
    EXPECT_EQ(Document()->GetLayerManager()->GetBitmapLayer()->GetCount(), 0);
}

// Scripts and drawings named as pictures, imported with File > Import Bitmap or as the photo of a
// ".lmx" file: the image library would have run Ghostscript on the PostScript (for ever, with
// `{} loop`) and let the SVG and the drawing commands read the local file they name.  Each is
// refused at once with its name and what it holds; the job keeps what it had and no program is
// left running.
TEST_F(JobFiles, ScriptsNamedAsPicturesAreRefusedAndTheJobStays) {
    ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 100, 50, 10, BLC, gePoint2(0, 0), Z_TOP));
    const std::vector<utLiveProcess> before = utLiveDescendants();
    const QByteArray secret = Write("secret.txt", "private").toUtf8();
    const struct {
        const char* name;
        QByteArray bytes;
        const char* holds;
    } cases[] = {
        {"loop.png", "%!PS\n{} loop\n", "PostScript"},
        {"loop.jpg", "%!PS-Adobe-3.0\n{} loop\n", "PostScript"},
        {"drawing.png",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
         "<image xlink:href=\"" +
             secret + "\" width=\"9\" height=\"9\"/></svg>",
         "SVG"},
        {"commands.png", "push graphic-context\nimage over 0,0 9,9 '" + secret + "'\n",
         "MVG drawing commands"},
        {"notes.bmp", "just text\n", "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        harness.Hooks().boxes.clear();
        harness.Hooks().fileAnswers.push_back(Write(c.name, c.bytes));
        ASSERT_TRUE(harness.Run(kImportBitmap));
        ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
        const QString text = harness.Hooks().boxes[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Failed to load image"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.name) + QStringLiteral(" holds ") +
                                  QString::fromLatin1(c.holds)))
            << text.toStdString();
        EXPECT_EQ(Document()->GetLayerManager()->GetBitmapLayer()->GetCount(), 0);
        EXPECT_TRUE(utNewDescendants(before).empty()) << utDescribe(utNewDescendants(before));

        // The same bytes as the photo of a photo-carving file.
        harness.Hooks().boxes.clear();
        std::map<QString, QByteArray> streams = siblingfiles::LmxStreams({});
        {
            QByteArray& image = streams[QStringLiteral("Image")];
            image.clear();
            Archive ar(image, Archive::Mode::Store);
            ar << int32_t(9) << int32_t(c.bytes.size());
            ar.Write(c.bytes.constData(), size_t(c.bytes.size()));
        }
        const QString lmx = folder.filePath(QStringLiteral("photo.lmx"));
        ASSERT_TRUE(siblingfiles::WriteCompound(lmx, streams,
                                                {{"LumenetcherData", "Data"},
                                                 {"LumenetcherData", "MaterialSize"},
                                                 {"LumenetcherData", "Simulation"},
                                                 {"LumenetcherData", "ToolpathParameters"},
                                                 {"LumenetcherData", "Tools"},
                                                 {"ReliefData", "ImageRelief"},
                                                 {"ImageData", "Image"},
                                                 {"ToolpathData", "Toolpath"}}));
        harness.Hooks().fileAnswers.push_back(lmx);
        ASSERT_TRUE(harness.Run(kDocCmdImportSiblingToolpaths));
        ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
        EXPECT_TRUE(harness.Hooks().boxes[0].text.contains(QString::fromLatin1(c.holds)))
            << harness.Hooks().boxes[0].text.toStdString();
        EXPECT_EQ(GetAppToolpathManager().GetCount(), 0);
        EXPECT_EQ(Document()->GetLayerManager()->GetBitmapLayer()->GetCount(), 0);
        EXPECT_TRUE(utNewDescendants(before).empty()) << utDescribe(utNewDescendants(before));
    }
    EXPECT_NE(harness.App().GetTolvaneCadDoc(), nullptr) << "the job stays open";
}

// The program folder's sample jobs, one command each in name order; only "*.gvx" files count.
TEST_F(JobFiles, ASampleJobOpensByItsCommand) {
    const QDir samples(QDir(harness.ProgramFolder()).filePath(QStringLiteral("Sample Files/Trial Files")));
    ASSERT_TRUE(samples.mkpath(QStringLiteral(".")));
    const QString sample = samples.filePath(QStringLiteral("Sign.gvx"));
    for (const QString& path : {sample, folder.filePath(QStringLiteral("job.gvx"))}) {
        harness.Hooks().fileAnswers.push_back(path);
        ASSERT_TRUE(harness.Run(kFileSaveAs));
    }
    ASSERT_TRUE(QFile::copy(sample, samples.filePath(QStringLiteral("Badge.gvx"))));
    QFile notes(samples.filePath(QStringLiteral("About.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    harness.App().BuildSampleFileList();
    ASSERT_EQ(harness.App().SampleFiles()->GetCount(), 2);
    EXPECT_EQ(harness.App().SampleFiles()->GetEntry(0)->id, 33400);
    EXPECT_EQ(harness.App().SampleFiles()->GetEntry(0)->fileName, QStringLiteral("Badge.gvx"));

    // The start-up tasks offer them as links; a click opens one.
    MainFrame& frame = harness.Frame();
    ASSERT_TRUE(frame.ShowStartupCommands());
    TolvaneAppToolboxGroup* group = frame.StartupToolbox()->FindGroup(kSampleFilesGroupId);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->caption->text(), QStringLiteral("Sample Files"));
    EXPECT_EQ(group->commandIds, (std::vector<int>{33400, 33401}));
    auto* link = frame.StartupToolbox()->findChild<QToolButton*>(QStringLiteral("item33401"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), QStringLiteral("Sign"));
    QTest::mouseClick(link, Qt::LeftButton);
    AppTestHarness::ProcessEvents();
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(QFileInfo(Document()->GetPathName()), QFileInfo(sample));
    EXPECT_TRUE(harness.Run(33402)) << "an id without a sample does nothing";
    EXPECT_EQ(QFileInfo(Document()->GetPathName()), QFileInfo(sample));
}

// Back on the start-up panel after closing a saved job, its recent-file link shows the recent
// file picture; every item of the panel stands left-aligned, its caption beside a picture or, for
// the sample files, which have none, beside the same blank space; the link reopens the job.
TEST_F(JobFiles, TheStartupPanelsRecentFileShowsItsPictureAndEveryItemStandsLeftAligned) {
    const QDir samples(QDir(harness.ProgramFolder()).filePath(QStringLiteral("Sample Files/Trial Files")));
    ASSERT_TRUE(samples.mkpath(QStringLiteral(".")));
    const QString job = folder.filePath(QStringLiteral("job.gvx"));
    for (const QString& path : {samples.filePath(QStringLiteral("Sign.gvx")), job}) {
        harness.Hooks().fileAnswers.push_back(path);
        ASSERT_TRUE(harness.Run(kFileSaveAs));
    }
    harness.App().BuildSampleFileList();
    harness.Frame().show();
    ASSERT_TRUE(harness.Run(kFileClose));
    // The closing posts the start-up panel's refresh; its new groups show on the pass after it.
    harness.ProcessEvents();
    harness.ProcessEvents();
    ASSERT_EQ(Document(), nullptr);
    MainFrame& frame = harness.Frame();
    ASSERT_TRUE(frame.IsStartupMode());
    TolvaneAppToolbox* startup = frame.StartupToolbox();
    auto* recent = startup->findChild<QToolButton*>(QStringLiteral("item57616"));
    ASSERT_NE(recent, nullptr);
    ASSERT_TRUE(recent->isVisible());
    EXPECT_EQ(recent->text(), QStringLiteral("job.gvx"));
    // Compared as the pixmaps hold them: premultiplied.
    const QImage picture = QImage(QStringLiteral(":/bitmaps/command57616.png"))
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(picture.isNull()) << "the recent-file picture is compiled in";
    ASSERT_FALSE(recent->icon().isNull());
    EXPECT_EQ(
        recent->icon().pixmap(picture.size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
        picture);

    const struct {
        int id;
        bool picture;
    } items[] = {{57600, true}, {57601, true}, {57616, true}, {57617, true}, {33400, false}};
    const int captionLeft = startup->findChild<QToolButton*>(QStringLiteral("item57600"))->x();
    for (const auto& item : items) {
        auto* button = startup->findChild<QToolButton*>(QStringLiteral("item%1").arg(item.id));
        ASSERT_NE(button, nullptr) << item.id;
        EXPECT_TRUE(button->isVisible()) << item.id;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << item.id;
        EXPECT_EQ(button->iconSize(), QSize(20, 20)) << item.id;
        EXPECT_EQ(button->x(), captionLeft) << item.id;
        ASSERT_FALSE(button->icon().isNull()) << item.id;
        const QImage shown =
            button->icon().pixmap(button->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                opaque += shown.pixelColor(x, y).alpha() > 0 ? 1 : 0;
        EXPECT_EQ(opaque > 0, item.picture) << item.id;
    }

    QTest::mouseClick(recent, Qt::LeftButton);
    harness.ProcessEvents();
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(QFileInfo(Document()->GetPathName()), QFileInfo(job));
}

// The sample jobs shipped in data/Sample Files/Trial Files, each made by a script through the
// program's own drawing and toolpath calls.  The tools are numbered 1 to 3 (tools.tbl below).
struct SampleJob {
    const char* file;
    const char* script;
    int toolpaths;
};
const SampleJob kSampleJobs[] = {
    {"Bolt Circle Flange.gvx", R"(
function main(folder)
  if not CreateNewDocument('Bolt Circle Flange', Box2D(Point2D(0, 0), Point2D(200, 200)), 12, true, true) then
    return false
  end
  local d = CadDocument()
  local m = ToolpathManager()
  local holes = d.LayerManager:GetLayerWithName('Holes')
  for i = 0, 7 do
    local a = 2 * math.pi * i / 8
    local o = CreateCadContour(CreateCircle(100 + 70 * math.cos(a), 100 + 70 * math.sin(a), 5, 0, 0))
    holes:AddObject(o, true)
    d.Selection:AddTail(o)
  end
  local drill = Tool('Drill (10 mm)', Tool.THROUGH_DRILL)
  drill.ToolDia = 10; drill.Stepdown = 4; drill.VBit_Angle = 118; drill.ToolNumber = 1
  drill.FeedRate = 300; drill.PlungeRate = 150; drill.RateUnits = Tool.MM_MIN; drill.SpindleSpeed = 12000
  local dr = DrillParameterData(); dr.CutDepth = 12
  if m:CreateDrillingToolpath('Drill Holes', drill, dr, ToolpathPosData(), false, false) == nil then return false end
  d.Selection:Clear()
  local rim = CreateCadContour(CreateCircle(100, 100, 95, 0, 0))
  d.LayerManager:GetLayerWithName('Outline'):AddObject(rim, true)
  d.Selection:AddTail(rim)
  local mill = Tool('End Mill (6 mm)', Tool.END_MILL)
  mill.ToolDia = 6; mill.Stepdown = 3; mill.Stepover = 2.4; mill.ToolNumber = 2
  mill.FeedRate = 1000; mill.PlungeRate = 300; mill.RateUnits = Tool.MM_MIN; mill.SpindleSpeed = 18000
  local p = ProfileParameterData(); p.CutDepth = 12; p.ProfileSide = ProfileParameterData.PROFILE_OUTSIDE
  return m:CreateProfilingToolpath('Cut Out', mill, p, RampingData(), LeadInOutData(), ToolpathPosData(),
                                   false, false) ~= nil
end
)",
     2},
    {"Pocketed Tray.gvx", R"(
local function Box(x0, y0, x1, y1)
  local c = Contour(0)
  c:AppendPoint(x0, y0); c:LineTo(x1, y0); c:LineTo(x1, y1); c:LineTo(x0, y1); c:LineTo(x0, y0)
  return CreateCadContour(c)
end
function main(folder)
  if not CreateNewDocument('Pocketed Tray', Box2D(Point2D(0, 0), Point2D(240, 160)), 18, true, true) then
    return false
  end
  local d = CadDocument()
  local m = ToolpathManager()
  local mill = Tool('End Mill (6 mm)', Tool.END_MILL)
  mill.ToolDia = 6; mill.Stepdown = 3; mill.Stepover = 2.4; mill.ToolNumber = 2
  mill.FeedRate = 1000; mill.PlungeRate = 300; mill.RateUnits = Tool.MM_MIN; mill.SpindleSpeed = 18000
  local well = Box(25, 25, 215, 135)
  d.LayerManager:GetLayerWithName('Pocket'):AddObject(well, true)
  d.Selection:AddTail(well)
  local k = PocketParameterData(); k.CutDepth = 9
  if m:CreatePocketingToolpath('Pocket', mill, nil, k, ToolpathPosData(), false, false) == nil then return false end
  d.Selection:Clear()
  local edge = Box(5, 5, 235, 155)
  d.LayerManager:GetLayerWithName('Outline'):AddObject(edge, true)
  d.Selection:AddTail(edge)
  local p = ProfileParameterData(); p.CutDepth = 18; p.ProfileSide = ProfileParameterData.PROFILE_OUTSIDE
  return m:CreateProfilingToolpath('Cut Out', mill, p, RampingData(), LeadInOutData(), ToolpathPosData(),
                                   false, false) ~= nil
end
)",
     2},
    {"Star Sign.gvx", R"(
function main(folder)
  if not CreateNewDocument('Star Sign', Box2D(Point2D(0, 0), Point2D(150, 150)), 12, true, true) then
    return false
  end
  local d = CadDocument()
  local star = Contour(0)
  for i = 0, 10 do
    local a = math.pi / 2 + math.pi * i / 5
    local r = (i % 2 == 0) and 60 or 24
    if i == 0 then star:AppendPoint(75 + r * math.cos(a), 75 + r * math.sin(a))
    else star:LineTo(75 + r * math.cos(a), 75 + r * math.sin(a)) end
  end
  local o = CreateCadContour(star)
  d.LayerManager:GetLayerWithName('Star'):AddObject(o, true)
  d.Selection:AddTail(o)
  local v = Tool('V-Bit (90 deg 20 mm)', Tool.VBIT)
  v.ToolDia = 20; v.VBit_Angle = 90; v.Stepdown = 3; v.Stepover = 1; v.ToolNumber = 3
  v.FeedRate = 1200; v.PlungeRate = 400; v.RateUnits = Tool.MM_MIN; v.SpindleSpeed = 18000
  local g, k = GravixParameterData(), PocketParameterData()
  g.Tolerance = 0.02 -- coarser than the factory 0.01 mm: ample for a sign this size
  return ToolpathManager():CreateGravixingToolpath('V-Carve Star', v, nil, g, k, ToolpathPosData(), false,
                                                   false) ~= nil
end
)",
     1},
};

QString ShippedSampleFolder() {
    return QStringLiteral(GRAVIX_SHIPPED_DATA_DIR "/Sample Files/Trial Files");
}

// Makes `sample` by its script in the harness's program: its job is the open one after.
void MakeSampleJob(AppTestHarness& harness, const SampleJob& sample) {
    QTemporaryDir scripts;
    const QString script = scripts.filePath(QStringLiteral("sample.lua"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(sample.script);
    file.close();
    ASSERT_EQ(harness.App().RunScriptFile(script), QStringLiteral("Script Call Suceeded"))
        << (harness.Hooks().boxes.empty() ? std::string() : harness.Hooks().boxes.back().text.toStdString());
    ASSERT_EQ(GetAppToolpathManager().GetCount(), sample.toolpaths);
    GetAppToolpathManager().SetCurrentToolpath(0);
}

// Makes the shipped sample jobs again into data/: run it by hand after a change of the project
// file or of the scripts above (--gtest_also_run_disabled_tests).
TEST(SampleJobs, DISABLED_MakeTheShippedSamples) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    ASSERT_TRUE(QDir().mkpath(ShippedSampleFolder()));
    for (const SampleJob& sample : kSampleJobs) {
        SCOPED_TRACE(sample.file);
        ASSERT_NO_FATAL_FAILURE(MakeSampleJob(harness, sample));
        harness.Hooks().fileAnswers.push_back(
            QDir(ShippedSampleFolder()).filePath(QString::fromLatin1(sample.file)));
        ASSERT_TRUE(harness.Run(kFileSaveAs));
        ASSERT_TRUE(harness.Run(kFileClose));
        ASSERT_EQ(harness.App().GetTolvaneCadDoc(), nullptr);
    }
}

// Object ids are random; runs that compare what they write draw them from this seed.
constexpr quint32 kSampleIdSeed = 90;

// Each sample job, made twice with the same ids, is saved to the same bytes: its project file
// holds nothing uninitialised and nothing in an order of its own.
TEST(SampleJobs, MadeTwiceTheyAreSavedByteForByteAlike) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    QTemporaryDir folder;
    for (const SampleJob& sample : kSampleJobs) {
        SCOPED_TRACE(sample.file);
        QByteArray saved[2];
        for (QByteArray& bytes : saved) {
            const utRepeatableUuids ids(kSampleIdSeed);
            ASSERT_NO_FATAL_FAILURE(MakeSampleJob(harness, sample));
            const QString path = QDir(folder.path()).filePath(QString::fromLatin1(sample.file));
            harness.Hooks().fileAnswers.push_back(path);
            ASSERT_TRUE(harness.Run(kFileSaveAs));
            ASSERT_TRUE(harness.Run(kFileClose));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
            ASSERT_TRUE(file.remove());
        }
        ASSERT_FALSE(saved[0].isEmpty());
        EXPECT_TRUE(saved[0] == saved[1]);
    }
}

// The program's words for when it wrote a program, which change from run to run.
QByteArray WithoutTheTimeWritten(QByteArray program) {
    static const QRegularExpression date(QStringLiteral("[A-Z][a-z]+day, [A-Z][a-z]+ \\d\\d, \\d{4}"));
    static const QRegularExpression time(QStringLiteral("\\b\\d\\d:\\d\\d [AP]M\\b"));
    QString text = QString::fromLatin1(program);
    text.replace(date, QStringLiteral("<date>")).replace(time, QStringLiteral("<time>"));
    return text.toLatin1();
}

// Writes the sample jobs' project files and each of their toolpaths through every shipped post
// into `folder`, the programs without the time they were written.
void WriteSampleOutputs(const QDir& folder) {
    const utRepeatableUuids ids(kSampleIdSeed);
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    const QDir posts(QStringLiteral(GRAVIX_SHIPPED_DATA_DIR "/PostP"));
    const QStringList postNames = posts.entryList({QStringLiteral("*.pp")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(postNames.isEmpty());
    QTemporaryDir scratch;
    for (const SampleJob& sample : kSampleJobs) {
        SCOPED_TRACE(sample.file);
        ASSERT_NO_FATAL_FAILURE(MakeSampleJob(harness, sample));
        const QString job = QFileInfo(QString::fromLatin1(sample.file)).completeBaseName();
        harness.Hooks().fileAnswers.push_back(folder.filePath(QString::fromLatin1(sample.file)));
        ASSERT_TRUE(harness.Run(kFileSaveAs));
        mcToolpathManager& toolpaths = GetAppToolpathManager();
        for (int t = 0; t < toolpaths.GetCount(); ++t) {
            for (const QString& postName : postNames) {
                SCOPED_TRACE(postName.toStdString());
                mcPostPInfo post;
                post.name = postName;
                post.definitionPath = posts.filePath(postName);
                const QString written = scratch.filePath(QStringLiteral("program.txt"));
                mcToolpathOutputInfo record;
                utParameterList postParameters;
                ASSERT_TRUE(mcToolpathWriter({{toolpaths.GetToolpath(t)}, 0}, postParameters, nullptr,
                                             nullptr, QString(), GetAppMaterialBlock())
                                .RunPostProcessor(written, post, true, record));
                QFile in(written);
                ASSERT_TRUE(in.open(QIODevice::ReadOnly));
                QFile out(folder.filePath(QStringLiteral("%1 %2 %3.txt")
                                              .arg(job)
                                              .arg(t)
                                              .arg(QFileInfo(postName).completeBaseName())));
                ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
                out.write(WithoutTheTimeWritten(in.readAll()));
            }
        }
        ASSERT_TRUE(harness.Run(kFileClose));
    }
}

// What the program writes for the sample jobs, project files and programs through every shipped
// post, is what was recorded in tests/data/sample-outputs, byte for byte apart from the time a
// program was written.  Run it by hand around a change that must not alter any output
// (--gtest_also_run_disabled_tests); with GRAVIX_RECORD_SAMPLE_OUTPUTS=1 it records them afresh.
TEST(SampleJobs, DISABLED_WriteWhatWasRecorded) {
    const QDir recorded(QStringLiteral(GRAVIX_TEST_DATA_DIR "/sample-outputs"));
    if (qEnvironmentVariableIntValue("GRAVIX_RECORD_SAMPLE_OUTPUTS")) {
        ASSERT_TRUE(QDir(recorded.path()).removeRecursively());
        ASSERT_TRUE(recorded.mkpath(QStringLiteral(".")));
        WriteSampleOutputs(recorded);
        return;
    }
    QTemporaryDir written;
    ASSERT_NO_FATAL_FAILURE(WriteSampleOutputs(QDir(written.path())));
    const QStringList names = recorded.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty()) << "nothing recorded in " << recorded.path().toStdString();
    EXPECT_EQ(QDir(written.path()).entryList(QDir::Files, QDir::Name), names);
    for (const QString& name : names) {
        QFile before(recorded.filePath(name)), after(QDir(written.path()).filePath(name));
        ASSERT_TRUE(before.open(QIODevice::ReadOnly)) << name.toStdString();
        ASSERT_TRUE(after.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_TRUE(before.readAll() == after.readAll()) << name.toStdString() << " differs";
    }
}

// The samples the program ships show under "Sample Files" on the start-up page; each opens by its
// command, recalculates, and each toolpath posts through LinuxCNC_mm.pp to a program LinuxCNC's
// interpreter accepts.
TEST(SampleJobs, TheShippedSamplesOpenRecalculateAndPostForLinuxCnc) {
    AppTestHarness harness;
    // The build puts "Sample Files" beside the program; the harness's program folder gets a copy.
    QDirIterator files(ShippedSampleFolder(), {QStringLiteral("*.gvx")}, QDir::Files);
    QStringList shipped;
    const QDir copy(harness.ProgramFolder() + QStringLiteral("/Sample Files/Trial Files"));
    ASSERT_TRUE(copy.mkpath(QStringLiteral(".")));
    while (files.hasNext()) {
        const QString from = files.next();
        shipped << QFileInfo(from).completeBaseName();
        ASSERT_TRUE(QFile::copy(from, copy.filePath(QFileInfo(from).fileName())));
    }
    shipped.sort();
    ASSERT_EQ(shipped.size(), int(std::size(kSampleJobs)));
    ASSERT_TRUE(harness.Start());
    MainFrame& frame = harness.Frame();
    ASSERT_TRUE(frame.ShowStartupCommands());
    TolvaneAppToolboxGroup* group = frame.StartupToolbox()->FindGroup(kSampleFilesGroupId);
    ASSERT_NE(group, nullptr) << "the shipped samples show on the start-up page";
    EXPECT_FALSE(group->caption->isHidden());
    ASSERT_EQ(group->commandIds, (std::vector<int>{33400, 33401, 33402}));

    QTemporaryDir output;
    QFile table(output.filePath(QStringLiteral("tools.tbl")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("T1 P1 Z0 D10\nT2 P2 Z0 D6\nT3 P3 Z0 D20\n");
    table.close();
    const Rs274Runner runner(output.path(), table.fileName());
    ASSERT_TRUE(runner.Available()) << "rs274 (linuxcnc-uspace) is needed";
    mcPostPInfo post;
    post.name = QStringLiteral("LinuxCNC_mm.pp");
    post.definitionPath = QStringLiteral(GRAVIX_SHIPPED_DATA_DIR "/PostP/") + post.name;
    for (int i = 0; i < shipped.size(); ++i) {
        SCOPED_TRACE(shipped[i].toStdString());
        auto* link = frame.StartupToolbox()->findChild<QToolButton*>(QStringLiteral("item%1").arg(33400 + i));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->text(), shipped[i]);
        ASSERT_TRUE(harness.Run(33400 + i));
        TolvaneCadDoc* document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(QFileInfo(document->GetPathName()).completeBaseName(), shipped[i]);
        mcToolpathManager& toolpaths = GetAppToolpathManager();
        const auto made =
            std::find_if(std::begin(kSampleJobs), std::end(kSampleJobs), [&](const SampleJob& job) {
                return QFileInfo(QString::fromLatin1(job.file)).completeBaseName() == shipped[i];
            });
        ASSERT_NE(made, std::end(kSampleJobs));
        ASSERT_EQ(toolpaths.GetCount(), made->toolpaths);
        harness.Hooks().boxes.clear();
        ASSERT_TRUE(harness.Run(kRecalculateAllCommand));
        ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
        EXPECT_EQ(harness.Hooks().boxes[0].text, QStringLiteral("All toolpaths recalculated OK"));
        ASSERT_EQ(toolpaths.GetCount(), made->toolpaths) << "recalculated in place";
        for (int t = 0; t < toolpaths.GetCount(); ++t) {
            mcToolpath* toolpath = toolpaths.GetToolpath(t);
            const QString program = output.filePath(QStringLiteral("sample%1-%2.ngc").arg(i).arg(t));
            mcToolpathOutputInfo record;
            utParameterList postParameters;
            ASSERT_TRUE(mcToolpathWriter({{toolpath}, 0}, postParameters, nullptr, nullptr, QString(),
                                         GetAppMaterialBlock())
                            .RunPostProcessor(program, post, true, record))
                << toolpath->GetName().toStdString();
            const Rs274Runner::Result result = runner.Run(program);
            EXPECT_TRUE(result.accepted)
                << toolpath->GetName().toStdString() << result.messages.toStdString();
            EXPECT_GT(Rs274Runner::ParseCanonical(result.canonical).size(), 8u)
                << toolpath->GetName().toStdString();
        }
        ASSERT_TRUE(harness.Run(kFileClose));
    }
}

// File > Close lets the job go once the command has returned; a job opened before then (a
// queued drop, a script) keeps its toolpaths when the closed one finally goes.
TEST_F(JobFiles, AJobOpenedBeforeTheClosedOneIsGoneKeepsItsToolpaths) {
    ASSERT_TRUE(harness.Run(kFileClose));
    ASSERT_NE(harness.App().OpenDocumentFile(
                  QDir(ShippedSampleFolder()).filePath(QStringLiteral("Pocketed Tray.gvx"))),
              nullptr);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 2);
    AppTestHarness::ProcessEvents();
    EXPECT_NE(Document(), nullptr);
    EXPECT_EQ(GetAppToolpathManager().GetCount(), 2);
    EXPECT_FALSE(harness.Frame().DrawingToolbox()->IsEmpty()) << "the new job's commands stay";
}

// A job closed moments ago is not gone until its command has returned; a new job made before
// then (File > New, a script's new document) starts without the closed job's toolpaths.
TEST_F(JobFiles, ANewJobMadeBeforeTheClosedOneIsGoneStartsWithoutItsToolpaths) {
    ASSERT_TRUE(harness.Run(kFileClose));
    ASSERT_NE(harness.App().OpenDocumentFile(
                  QDir(ShippedSampleFolder()).filePath(QStringLiteral("Pocketed Tray.gvx"))),
              nullptr);
    AppTestHarness::ProcessEvents();
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 2);
    ASSERT_TRUE(harness.Run(kFileClose));
    ASSERT_TRUE(harness.App().CreateNewDocument());
    EXPECT_EQ(GetAppToolpathManager().GetCount(), 0);
    AppTestHarness::ProcessEvents();
    EXPECT_NE(Document(), nullptr);
    EXPECT_EQ(GetAppToolpathManager().GetCount(), 0);
}

} // namespace TolvaneAppJobFilesTest
