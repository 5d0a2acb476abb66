// The application's own commands as a user reaches them: help documents and web pages, the
// drawing view's tools, the simulation's quality and toggles, the current toolpath's commands,
// the forms of the drawing commands in their toolboxes, and the job-setup form greying the
// commands that change the job.
#include "app/CAboutDlg.h"
#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/NewDocumentRequest.h"
#include "app/document/SimulationDisplaySettings.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "cad/gui/gxCadViewWidget.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxSelectionList.h"
#include "cad/zeEntityGroup.h"
#include "calc/calcEditingForms.h"
#include "calc/calcRecalculation.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcRotaryWrapping.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "model/TolvaneModelManager.h"
#include "model/rlfDrawableRelief.h"
#include "support/AppTestHarness.h"
#include "util/AppDefaults.h"
#include "util/gui/uiNotesDialog.h"
#include "util/gui/utProgressWidget.h"
#include "util/gui/utTaskPanelDlg.h"
#include "util/utAppServices.h"
#include "util/utBackgroundWork.h"
#include "util/utFileDialogFolders.h"

#include <Magick++.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <random>
#include <set>

#include <gtest/gtest.h>

namespace TolvaneAppCommandsTest {

namespace {
// Command ids that the tests run by number. The command constants used below but not defined here
// come from the included headers.
constexpr int kFileNew = 57600;
constexpr int kFileOpen = 57601;
constexpr int kFileClose = 57602;
constexpr int kFileSave = 57603;
constexpr int kFileSaveAs = 57604;
constexpr int kImportVectors = 32849;
constexpr int kImportBitmap = 33125;
constexpr int kExportEps = 33088;
constexpr int kExportModelImage = 33246;
constexpr int kBumpCommand = 33175;
constexpr int kMoveCommand = 32925;
constexpr int kRectangleCommand = 32827;
constexpr int kDrawPolylineCommand = 32826;
constexpr int kCheckForUpdatesCommand = 33389;
// PlainForm gives this dialog id to every form it makes, so the rectangle form's test looks for it
// as well.
constexpr int kMoveDialogId = 230;
constexpr int kMoveTitleId = 164;

// Starts the application and opens a new job before each test. The tests run commands through the
// harness and read the result from the document, the global toolpath manager or the recorded
// message boxes and dialogs.
class AppCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        ASSERT_TRUE(harness.Run(kFileNew));
        // Lets work queued by File > New finish before the document is fetched.
        harness.ProcessEvents();
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
    }
    // Runs before the harness member is destroyed, so the application still exists while the
    // toolpaths are deleted.
    void TearDown() override {
        // The simulation settings and the toolpaths outlive the application.
        GetAppShadingSettings() = SimulationDisplaySettings{};
        GetAppToolpathManager().DeleteAllToolpaths();
    }
    // Draws four lines from (x, y) and back to it, so the contour ends where it began. The new
    // object is handed to the document's active layer, and the returned pointer is only for
    // looking at it or selecting it.
    gxCadContour* AddSquare(double x, double y, double side) {
        auto contour = std::make_unique<zdContour>(0.001);
        contour->AppendPoint(x, y);
        contour->LineTo(gePoint3(x + side, y, 0));
        contour->LineTo(gePoint3(x + side, y + side, 0));
        contour->LineTo(gePoint3(x, y + side, 0));
        contour->LineTo(gePoint3(x, y, 0));
        auto* object = new gxCadContour(std::move(contour));
        document->GetLayerManager()->GetActiveLayer()->AddObject(object, true);
        return object;
    }
    // Runs an idle pass first, so the answer takes in whatever the test changed just before.
    bool Enabled(int id) {
        harness.App().ProcessIdle();
        return harness.IsEnabled(id);
    }

    AppTestHarness harness;
    // Belongs to the job made in SetUp. A test that closes or replaces that job must ask the
    // application for the document again.
    TolvaneCadDoc* document = nullptr;
};
} // namespace

TEST_F(AppCommands, HelpDocumentsOpenFromTheProgramFolderAndPagesFromTheWeb) {
    const struct {
        int id;
        const char* ending;
    } cases[] = {
        {kPostProcessorGuideCommand, "/Help/Docs/Post_Processor_Guide.pdf"},
        {kWhatsNewCommand, "/Help/WhatsNew/WhatsNew.pdf"},
        {kOnlineFaqCommand, "/faq"},
        {kUserForumCommand, "/forum"},
        {kSupportMaterialsCommand, "/tutorials"},
    };
    // The hooks record what would have been opened, so no viewer or browser starts. The last entry
    // belongs to the command just run.
    for (const auto& c : cases) {
        ASSERT_TRUE(harness.Run(c.id)) << c.id;
        ASSERT_FALSE(harness.Hooks().openedDocuments.empty());
        const QString opened = harness.Hooks().openedDocuments.back();
        EXPECT_TRUE(opened.endsWith(QLatin1String(c.ending))) << opened.toStdString();
        // The two PDF guides must come from the program's folder and the other three from a web
        // address. The endings alone would not tell those two sources apart.
        if (c.id == kPostProcessorGuideCommand || c.id == kWhatsNewCommand)
            EXPECT_TRUE(opened.startsWith(harness.App().GetProgramFolder())) << opened.toStdString();
        else
            EXPECT_TRUE(opened.startsWith(QLatin1String("https://"))) << opened.toStdString();
    }
    EXPECT_TRUE(harness.Hooks().boxes.empty());
    EXPECT_FALSE(Enabled(kCheckForUpdatesCommand)) << "no updater here";
}

// Each kind of file dialog starts where a file of its kind was last chosen, else in the documents
// folder; opening and saving jobs share theirs.
TEST_F(AppCommands, FileDialogsStartWhereTheirKindOfFileWasLastChosen) {
    QTemporaryDir dir;
    const QString documents = utDocumentsFolder();
    const QString jobs = dir.filePath(QStringLiteral("jobs")),
                  drawings = dir.filePath(QStringLiteral("drawings")),
                  pictures = dir.filePath(QStringLiteral("pictures"));
    for (const QString& folder : {jobs, drawings, pictures})
        QDir().mkpath(folder);
    // The order of the rows matters, as each one starts from the folders the earlier rows left.
    // Saving sign.gvx in "jobs" makes the next Open start there. Choosing missing.dxf moves the
    // drawings' folder although no such file exists, while the bitmap dialog after it still starts
    // in the documents folder.
    const struct {
        int id;
        QString answer; // empty: cancelled
        QString start;
    } steps[] = {
        {kFileOpen, QString(), documents},
        {kFileSaveAs, jobs + QStringLiteral("/sign.gvx"), documents},
        {kFileOpen, QString(), jobs},
        {kImportVectors, drawings + QStringLiteral("/missing.dxf"), documents},
        {kImportBitmap, QString(), documents},
        {kImportVectors, QString(), drawings},
        {kImportBitmap, pictures + QStringLiteral("/missing.png"), documents},
        {kImportBitmap, QString(), pictures},
        {kFileOpen, QString(), jobs},
    };
    for (const auto& step : steps) {
        // Replaces the list of answers, so nothing left over from an earlier step can answer this
        // dialog.
        harness.Hooks().fileAnswers = {step.answer};
        const size_t shown = harness.Hooks().fileDialogs.size();
        ASSERT_TRUE(harness.Run(step.id)) << step.id;
        // Exactly one more dialog must have been shown, otherwise the check below could read the
        // folder of an earlier step.
        ASSERT_EQ(harness.Hooks().fileDialogs.size(), shown + 1) << step.id;
        EXPECT_EQ(harness.Hooks().fileDialogs.back().folder, step.start) << step.id;
    }
    // The save step has to have written the job, not just remembered its folder.
    EXPECT_TRUE(QFileInfo::exists(jobs + QStringLiteral("/sign.gvx")));
}

TEST_F(AppCommands, AFileTheDesktopCannotOpenIsTold) {
    // Makes the recording hook report that the desktop could not open the file. The message must
    // then name that file.
    harness.Hooks().openDocumentResult = false;
    ASSERT_TRUE(harness.Run(kWhatsNewCommand));
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_TRUE(harness.Hooks().boxes.back().text.contains(QLatin1String("WhatsNew.pdf")));
}

TEST_F(AppCommands, ToolCommandsMakeTheirToolActive) {
    const struct {
        int id;
        const char* tool;
    } cases[] = {
        {kZoomBoxCommand, "gxZoomTool"},
        {kPanCommand, "gxPanTool"},
        {kNodeEditingModeCommand, "gxHandleEditTool"},
        {kDrawPolylineCommand, "gxDrawSmoothPolylineTool"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(harness.Run(c.id)) << c.id;
        EXPECT_TRUE(document->IsToolActive(QString::fromLatin1(c.tool))) << c.tool;
    }
    // The transform cursor is a mode of the select tool and not a tool of its own, so it is asked
    // for through IsSelectToolActive and its flag.
    ASSERT_TRUE(harness.Run(kTransformCursorCommand));
    bool transform = false;
    ASSERT_TRUE(document->IsSelectToolActive(&transform));
    EXPECT_TRUE(transform);
    EXPECT_TRUE(Enabled(kTextEditingModeCommand)) << "the kerning tool is registered";
}

TEST_F(AppCommands, SelectCursorClearsTheSelectionOfTheSelectTool) {
    ASSERT_TRUE(harness.Run(kTransformCursorCommand));
    ASSERT_TRUE(document->GetSelectionList()->Add(AddSquare(0, 0, 10), true, false));
    ASSERT_TRUE(harness.Run(kSelectCursorCommand));
    EXPECT_TRUE(document->Selection().IsEmpty());
    // Starts as true, so the false expected below must have been written by the call.
    bool transform = true;
    ASSERT_TRUE(document->IsSelectToolActive(&transform));
    EXPECT_FALSE(transform);

    // From another tool the selection stays.
    ASSERT_TRUE(document->GetSelectionList()->Add(AddSquare(20, 0, 10), true, false));
    // Panning makes another tool active first. The select cursor command then only brings the
    // select tool back, whereas choosing it while the select tool was active cleared the selection
    // above.
    ASSERT_TRUE(harness.Run(kPanCommand));
    ASSERT_TRUE(harness.Run(kSelectCursorCommand));
    EXPECT_EQ(document->Selection().GetCount(), 1);
    EXPECT_TRUE(document->IsSelectToolActive());
}

TEST_F(AppCommands, SimulationQualityIsCheckedAndSetsTheGrid) {
    GetAppMaterialBlock().Setup(true, 500, 250, 10, BLC, gePoint2(0, 0), Z_TOP);
    geBox3 box;
    int standardX = 0, ny = 0;
    // The grid's width at the quality set at the start, kept for comparison with the finest one.
    ASSERT_TRUE(document->GetSimulationGrid(box, standardX, ny, false, 0));
    EXPECT_TRUE(harness.IsChecked(kStandardQualityCommand));
    for (int quality = 0; quality < 3; ++quality) {
        // The three quality commands have consecutive ids, so adding 0, 1 or 2 reaches each of
        // them. After each run exactly that one may be checked.
        ASSERT_TRUE(harness.Run(kStandardQualityCommand + quality));
        harness.App().ProcessIdle();
        for (int other = 0; other < 3; ++other)
            EXPECT_EQ(harness.IsChecked(kStandardQualityCommand + other), other == quality) << quality;
    }
    int bestX = 0;
    // The loop ended on the third quality, so this is the finest grid. Twice the cells across and
    // twice along make four times as many in all.
    ASSERT_TRUE(document->GetSimulationGrid(box, bestX, ny, false, 0));
    EXPECT_EQ(bestX, 2 * standardX) << "four times the cells: twice as many across";
}

TEST_F(AppCommands, DisplaySimulationTimeSaysWhatItDid) {
    ASSERT_TRUE(harness.Run(kDisplaySimulationTimeCommand));
    EXPECT_TRUE(harness.IsChecked(kDisplaySimulationTimeCommand));
    ASSERT_TRUE(harness.Run(kDisplaySimulationTimeCommand));
    EXPECT_FALSE(harness.IsChecked(kDisplaySimulationTimeCommand));
    ASSERT_EQ(harness.Hooks().boxes.size(), 2u);
    EXPECT_EQ(harness.Hooks().boxes[0].text, QLatin1String("Displaying timing info"));
    EXPECT_EQ(harness.Hooks().boxes[1].text, QLatin1String("Not displaying timing info"));
}

TEST_F(AppCommands, SimulationTogglesFlipTheirSettings) {
    // Read first and compared with its opposite, because this setting may start either way.
    const bool autoOpen = AppDefaults::GetSwapTo3dWhenCalcToolpath();
    ASSERT_TRUE(harness.Run(kAutoOpen3dViewCommand));
    EXPECT_EQ(AppDefaults::GetSwapTo3dWhenCalcToolpath(), !autoOpen);
    EXPECT_EQ(harness.IsChecked(kAutoOpen3dViewCommand), !autoOpen);
    ASSERT_TRUE(harness.Run(kUpdateEveryRetractCommand));
    // One run gives false, so the setting has to start as true. TearDown puts the default settings
    // back before the next test.
    EXPECT_FALSE(GetAppShadingSettings().updateEveryRetract);
    EXPECT_FALSE(harness.IsChecked(kUpdateEveryRetractCommand));
}

TEST_F(AppCommands, CurrentToolpathIsCopiedEditedAndDeleted) {
    for (int id : {kEditToolpathCommand, kCopyToolpathCommand, kDeleteToolpathCommand})
        EXPECT_FALSE(Enabled(id)) << id << ": greyed without a toolpath";
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    auto toolpath = std::make_unique<mcToolpath>();
    toolpath->SetName(QStringLiteral("Pocket 1"));
    // The text stored under this key names the editing form. The Edit command finds the form
    // registered below by that name.
    toolpath->SetString(QString::fromLatin1(kCalcEditingDialogKey), QStringLiteral("TestEditingForm"));
    ASSERT_TRUE(toolpaths.AddToolpath(std::move(toolpath)));
    toolpaths.SetCurrentToolpath(0);

    int opened = 0;
    // The callback keeps a reference to the local counter, so it is unregistered before the test
    // ends.
    calcAppEditingForms().Register(QStringLiteral("TestEditingForm"), [&opened](mcToolpath&) {
        ++opened;
        return true;
    });
    ASSERT_TRUE(harness.Run(kEditToolpathCommand));
    calcAppEditingForms().Unregister(QStringLiteral("TestEditingForm"));
    EXPECT_EQ(opened, 1);

    ASSERT_TRUE(harness.Run(kCopyToolpathCommand));
    ASSERT_EQ(toolpaths.GetCount(), 2);
    // The copy goes in behind the original, with " [1]" added to its name.
    EXPECT_EQ(toolpaths.GetToolpath(1)->GetName(), QStringLiteral("Pocket 1 [1]"));
    // Two deletes in a row empty the list, so after the first one the remaining toolpath has to
    // become the current one.
    ASSERT_TRUE(harness.Run(kDeleteToolpathCommand));
    ASSERT_TRUE(harness.Run(kDeleteToolpathCommand));
    EXPECT_EQ(toolpaths.GetCount(), 0);
    EXPECT_FALSE(Enabled(kDeleteToolpathCommand));
}

TEST_F(AppCommands, ADoubleClickOnAToolpathsPreviewOpensItsEditingForm) {
    GetAppMaterialBlock().Setup(true, 100, 100, 10, BLC, gePoint2(0, 0), Z_TOP);
    // The double clicks go to pixels of the drawing's viewport, so the window gets a real size and
    // is shown before positions are worked out.
    harness.Frame().resize(1280, 800);
    harness.Frame().show();
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    std::vector<GUID> ids;
    for (const char* name : {"Profile 1", "Pocket 1"}) {
        auto toolpath = std::make_unique<mcToolpath>();
        toolpath->SetName(QString::fromLatin1(name));
        toolpath->SetString(QString::fromLatin1(kCalcEditingDialogKey), QStringLiteral("TestEditingForm"));
        // The id is read before the toolpath is moved into the manager, as the local pointer is
        // empty afterwards.
        ids.push_back(toolpath->GetId());
        ASSERT_TRUE(toolpaths.AddToolpath(std::move(toolpath)));
    }
    // The first toolpath is made current on purpose. If the click opened the current toolpath
    // instead of the one whose preview was hit, the recorded name would be "Profile 1".
    toolpaths.SetCurrentToolpath(0);
    // The second toolpath's preview: a square round (20, 20)-(60, 60).
    auto square = std::make_unique<zdContour>(0.001);
    square->AppendPoint(20, 20);
    for (const gePoint2& p : {gePoint2(60, 20), gePoint2(60, 60), gePoint2(20, 60), gePoint2(20, 20)})
        square->LineTo(gePoint3(p.x, p.y, 0));
    auto outline = std::make_unique<zdContourGroup>();
    outline->AddTail(std::move(square));
    // The preview is tied to the second toolpath through its id, which is how a click on it can
    // lead to "Pocket 1".
    document->CreateToolpathPreview(std::move(outline), ids[1], TolvanePreviewParameters{});
    // The zoom comes before the clicks, since it changes which pixel a drawing position falls on.
    ASSERT_TRUE(harness.Run(kGxCmdZoomWorkpiece));
    harness.ProcessEvents();

    std::vector<QString> opened;
    calcAppEditingForms().Register(QStringLiteral("TestEditingForm"), [&opened](mcToolpath& toolpath) {
        opened.push_back(toolpath.GetName());
        return true;
    });
    gxCadViewWidget* drawing = harness.App().Get2dView();
    ASSERT_NE(drawing, nullptr);
    // (40, 40) is the middle of the square, 20 away from each side, and must open nothing. (20,
    // 40) lies on its left side and must open the form, so the two double clicks leave one entry
    // in the list.
    for (const gePoint2& at : {gePoint2(40, 40), gePoint2(20, 40)}) { // inside, then on the preview
        QTest::mouseDClick(drawing->viewport(), Qt::LeftButton, {}, drawing->View().WorldToPixel(at));
        harness.ProcessEvents();
    }
    calcAppEditingForms().Unregister(QStringLiteral("TestEditingForm"));
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("Pocket 1")})
        << "the clicked preview's toolpath, once";
}

TEST_F(AppCommands, RecalculateAllRebuildsEveryToolpathFromItsVectors) {
    GetAppMaterialBlock().Setup(true, 300, 200, 10, BLC, gePoint2(0, 0), Z_TOP);
    // With no toolpath in the manager the command only shows a message. That box stays in the
    // list, which is why two are expected at the end.
    ASSERT_TRUE(harness.Run(kRecalculateAllCommand));
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_TRUE(harness.Hooks().boxes.back().text.contains(QLatin1String("No toolpaths to recalculate")));

    gxCadContour* square = AddSquare(0, 0, 10);
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    for (const char* name : {"Good", "Bad"}) {
        auto toolpath = std::make_unique<mcToolpath>();
        toolpath->SetName(QString::fromLatin1(name));
        toolpath->SetString(QString::fromLatin1(kCalcEditingDialogKey), QStringLiteral("TestRecalcForm"));
        auto source = std::make_unique<zeEntityGroup>();
        // The toolpath stores the square's id, not its shape. Recalculation has to look the
        // vectors up in the drawing again.
        source->AddUuid(square->GetId());
        toolpath->SetEntityGroup(std::move(source));
        ASSERT_TRUE(toolpaths.AddToolpath(std::move(toolpath)));
    }
    std::vector<int> spanCounts;
    // Stands in for a calculation. It asks the request for the stored toolpath's vectors, notes
    // how many contours came back, with 0 for none, and returns a copy for "Good" only. The empty
    // result for "Bad" is what counts as a failure.
    calcAppRecalcDrivers().Register(QStringLiteral("TestRecalcForm"),
                                    [&spanCounts](mcToolpath& stored, const calcRecalcRequest& request) {
                                        calcRecalcResult result;
                                        std::unique_ptr<zdContourGroup> vectors = request.vectors(stored);
                                        spanCounts.push_back(vectors ? vectors->Count() : 0);
                                        if (stored.GetName() == QLatin1String("Good"))
                                            result.toolpaths.push_back(
                                                mcToolpathManager::CloneToolpath(&stored));
                                        return result;
                                    });
    ASSERT_TRUE(harness.Run(kRecalculateAllCommand));
    // An empty driver replaces the one above, which holds a reference to the local list of counts.
    calcAppRecalcDrivers().Register(QStringLiteral("TestRecalcForm"), {});
    EXPECT_EQ(spanCounts, (std::vector<int>{1, 1})) << "each got the square it was made from";
    ASSERT_EQ(harness.Hooks().boxes.size(), 2u);
    EXPECT_TRUE(harness.Hooks().boxes.back().text.startsWith(QLatin1String("One or more errors")));
    // The message ends with the names of the toolpaths that failed, one to a line. "Good" must not
    // follow "Bad" there.
    EXPECT_TRUE(harness.Hooks().boxes.back().text.endsWith(QLatin1String("Bad\n")));
}

// Recalculate All calculates on a worker like every other calculation: meanwhile the window
// handles events and shows the progress bar with Cancel; Cancel leaves every toolpath as it was.
TEST_F(AppCommands, RecalculateAllRunsOffTheWindowWithProgressAndCancel) {
    GetAppMaterialBlock().Setup(true, 300, 200, 10, BLC, gePoint2(0, 0), Z_TOP);
    gxCadContour* square = AddSquare(0, 0, 10);
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    toolpaths.DeleteAllToolpaths();
    auto toolpath = std::make_unique<mcToolpath>();
    toolpath->SetName(QStringLiteral("Profile 1"));
    toolpath->SetString(QString::fromLatin1(kCalcEditingDialogKey), QStringLiteral("TestRecalcForm"));
    auto source = std::make_unique<zeEntityGroup>();
    source->AddUuid(square->GetId());
    toolpath->SetEntityGroup(std::move(source));
    ASSERT_TRUE(toolpaths.AddToolpath(std::move(toolpath)));
    bool onWorker = false;
    // The driver renames its copy to "Rebuilt", so the name in the manager tells whether the
    // result replaced the stored toolpath. It also notes whether it ran on a thread other than the
    // window's.
    calcAppRecalcDrivers().Register(QStringLiteral("TestRecalcForm"),
                                    [&onWorker](mcToolpath& stored, const calcRecalcRequest&) {
                                        onWorker = QThread::currentThread() != qApp->thread();
                                        calcRecalcResult result;
                                        result.toolpaths.push_back(mcToolpathManager::CloneToolpath(&stored));
                                        result.toolpaths.front()->SetName(QStringLiteral("Rebuilt"));
                                        return result;
                                    });
    // The cancelled run comes first, since it must find and leave the name "Profile 1". After a
    // full run the toolpath would already be called "Rebuilt", and cancelling could not be told
    // from finishing.
    const struct {
        bool pressCancel;
        const char* nameAfter;
        const char* message;
    } cases[] = {{true, "Profile 1", "Recalculation was cancelled"},
                 {false, "Rebuilt", "All toolpaths recalculated OK"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressCancel ? "cancelled" : "left to run");
        harness.Hooks().boxes.clear();
        onWorker = false;
        bool ran = false, working = false, progressBar = false;
        // The hook holds the worker at its start until the window's thread has run the inner
        // function. That can only happen if the window goes on handling events during the
        // calculation. The blocking connection would deadlock if the hook were called on the
        // window's own thread.
        utBackgroundWork::SetWorkerStartHook([&] {
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    ran = true;
                    working = IsAppWorking();
                    // The bar is looked up while the worker waits, as it is only expected to be
                    // there during the calculation.
                    auto* bar = harness.Frame().statusBar()->findChild<utProgressWidget*>();
                    progressBar = bar && bar->CancelButton();
                    // The click lands while the worker is still held, before the driver has been
                    // called. A cancelled run therefore leaves onWorker false.
                    if (c.pressCancel && progressBar)
                        QTest::mouseClick(bar->CancelButton(), Qt::LeftButton);
                },
                Qt::BlockingQueuedConnection);
        });
        ASSERT_TRUE(harness.Run(kRecalculateAllCommand));
        // The hook refers to variables of this pass of the loop, so it is taken away before they
        // go out of scope.
        utBackgroundWork::SetWorkerStartHook(nullptr);
        EXPECT_TRUE(ran) << "no event was handled while the toolpaths were calculated";
        EXPECT_TRUE(working);
        EXPECT_TRUE(progressBar) << "the progress bar with its Cancel button";
        EXPECT_EQ(onWorker, !c.pressCancel) << "calculated on the worker; after Cancel not at all";
        EXPECT_FALSE(IsAppWorking());
        // The result takes the stored toolpath's place and is not added beside it, so the count
        // stays at 1 in both cases.
        ASSERT_EQ(toolpaths.GetCount(), 1);
        EXPECT_EQ(toolpaths.GetToolpath(0)->GetName(), QString::fromLatin1(c.nameAfter));
        ASSERT_FALSE(harness.Hooks().boxes.empty());
        EXPECT_TRUE(harness.Hooks().boxes.back().text.startsWith(QLatin1String(c.message)))
            << harness.Hooks().boxes.back().text.toStdString();
    }
    calcAppRecalcDrivers().Register(QStringLiteral("TestRecalcForm"), {});
    toolpaths.DeleteAllToolpaths();
}

namespace {
// Recording hooks that let the test work a modal dialog before it closes.
class ModalWorker : public utRecordingHooks {
public:
    // Takes the place of a real modal loop: the dialog is handed to the work function, whose
    // return value becomes the dialog's result. Without a work function the answer is 0 and the
    // dialog is never shown.
    int DoModal(QObject* dialog) override {
        ++modalRuns;
        return work ? work(dialog) : 0;
    }
    // Set by a test that wants to operate the dialog. It may stay empty when only the number of
    // runs is of interest.
    std::function<int(QObject*)> work;
};
} // namespace

TEST_F(AppCommands, NotesKeepTheTypedTextAndTheDialogsPlace) {
    ModalWorker modal;
    document->SetString(QStringLiteral("Notes"), QStringLiteral("Oak"));
    // Cleared so that the modified flag checked after the command can only come from the edited
    // notes.
    document->SetModifiedFlag(false);
    const QRect moved(40, 50, 300, 200);
    modal.work = [&moved](QObject* object) {
        auto* dialog = qobject_cast<uiNotesDialog*>(object);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return 0;
        auto* edit = static_cast<QPlainTextEdit*>(dialog->GetDlgItem(kIdNotesText));
        EXPECT_EQ(edit->toPlainText(), QStringLiteral("Oak"));
        // New text must go behind "Oak". Typed at the start, it would give ", 18 mmOak".
        edit->moveCursor(QTextCursor::End);
        QTest::keyClicks(edit, QStringLiteral(", 18 mm"));
        dialog->setGeometry(moved);
        static_cast<QPushButton*>(dialog->GetDlgItem(kIdNotesOk))->click();
        return dialog->result();
    };
    ASSERT_TRUE(harness.Run(kNotesCommand));
    EXPECT_EQ(modal.modalRuns, 1);
    EXPECT_EQ(document->GetNotes(), QStringLiteral("Oak, 18 mm"));
    EXPECT_TRUE(document->IsModified());
    // Only the size is compared, not the position the dialog was moved to.
    EXPECT_EQ(document->GetNotesPlacement().size(), moved.size());

    // OK without typing: the job is not changed, the place is remembered.
    document->SetModifiedFlag(false);
    const QRect again(60, 70, 320, 220);
    // The second opening types nothing and only moves the dialog, which separates remembering the
    // place from changing the job.
    modal.work = [&again](QObject* object) {
        auto* dialog = qobject_cast<uiNotesDialog*>(object);
        dialog->setGeometry(again);
        static_cast<QPushButton*>(dialog->GetDlgItem(kIdNotesOk))->click();
        return dialog->result();
    };
    ASSERT_TRUE(harness.Run(kNotesCommand));
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(document->GetNotesPlacement().size(), again.size());
    EXPECT_EQ(document->GetNotes(), QStringLiteral("Oak, 18 mm"));
}

// Notes never placed open over the main window at their own size, not at the screen's corner as
// a speck.
TEST_F(AppCommands, NotesNeverPlacedOpenOverTheMainWindow) {
    ModalWorker modal;
    harness.Frame().setGeometry(300, 200, 480, 380); // within the test screen, away from its corner
    harness.Frame().show();
    harness.ProcessEvents();
    QRect shown;
    QSize wanted;
    modal.work = [&](QObject* object) {
        auto* dialog = qobject_cast<uiNotesDialog*>(object);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return 0;
        // No modal loop runs here, so the dialog is shown by hand and events are handled before
        // its geometry is read.
        dialog->show();
        harness.ProcessEvents();
        shown = dialog->geometry();
        // The size hint is the least the dialog may open at. A dialog shown without any placement
        // of its own has to reach it in both directions.
        wanted = dialog->sizeHint();
        dialog->reject();
        return dialog->result();
    };
    ASSERT_TRUE(harness.Run(kNotesCommand));
    ASSERT_EQ(modal.modalRuns, 1);
    // The centre is tested and not the whole rectangle, as the dialog may reach beyond the small
    // main window.
    EXPECT_TRUE(harness.Frame().geometry().contains(shown.center())) << shown.x() << "," << shown.y();
    EXPECT_GE(shown.width(), wanted.width());
    EXPECT_GE(shown.height(), wanted.height());
}

TEST_F(AppCommands, NotesBeginningWithAFullStopOpenWithTheJob) {
    ModalWorker modal;
    const QString folder = harness.DataFolder();
    // Only notes that begin with a full stop open their dialog along with the job, so "Oak"
    // expects no run and ".Oak, read me" expects one.
    const struct {
        const char* notes;
        int runs;
    } cases[] = {{"Oak", 0}, {".Oak, read me", 1}};
    int i = 0;
    for (const auto& c : cases) {
        ASSERT_TRUE(harness.Run(kFileNew));
        harness.ProcessEvents();
        TolvaneCadDoc* job = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(job, nullptr);
        job->SetString(QStringLiteral("Notes"), QString::fromLatin1(c.notes));
        // Each case gets a file of its own, notes0.gvx and notes1.gvx, so the second job does not
        // overwrite the first.
        const QString path = folder + QStringLiteral("/notes%1.gvx").arg(i++);
        ASSERT_TRUE(job->WriteNativeFile(path));
        // Reset just before the file is opened, so that dialogs from making or saving the job are
        // not counted.
        modal.modalRuns = 0;
        ASSERT_NE(harness.App().OpenDocumentFile(path), nullptr);
        harness.ProcessEvents();
        EXPECT_EQ(modal.modalRuns, c.runs) << c.notes;
    }
}

namespace {
// A drawing form that only shows.
TolvaneFormHost::DrawingFormFactory PlainForm(TolvaneFormHost::DrawingFormToolbox toolbox,
                                              bool marksModified) {
    // Returns a factory that makes a new empty form for each opening. The two settings are
    // captured by value, because the factory is kept by the application after this function has
    // returned. The command id it is given is not used.
    return [toolbox, marksModified](int) {
        TolvaneFormHost::DrawingFormOpening opening;
        opening.form = new utTaskPanelDlg;
        opening.dialogId = kMoveDialogId;
        opening.titleStringId = kMoveTitleId;
        opening.iconId = kMoveDialogId;
        opening.toolbox = toolbox;
        opening.marksModified = marksModified;
        return opening;
    };
}
} // namespace

TEST_F(AppCommands, FormCommandsAreGreyedUntilTheirFormsRegister) {
    // A drawing command without a registered form has nothing to open, so it stays greyed even
    // though a job is open.
    EXPECT_FALSE(Enabled(kMoveCommand));
    EXPECT_FALSE(Enabled(kRectangleCommand));
    harness.App().RegisterDrawingForm(kMoveCommand,
                                      PlainForm(TolvaneFormHost::DrawingFormToolbox::Form, true));
    EXPECT_TRUE(Enabled(kMoveCommand));
}

TEST_F(AppCommands, AFormOfTheFormToolboxOpensInTheDrawingToolboxAfterAToolpathClick) {
    MainFrame& frame = harness.Frame();
    harness.App().RegisterDrawingForm(kMoveCommand,
                                      PlainForm(TolvaneFormHost::DrawingFormToolbox::Form, true));
    // Puts the application in the state that follows a click in the toolpath toolbox. The Move
    // form must still open in the drawing toolbox and leave the toolpath one empty.
    frame.SetFormToolbox(frame.ToolpathToolbox());
    document->SetModifiedFlag(false);
    ASSERT_TRUE(harness.Run(kMoveCommand));
    harness.ProcessEvents();
    EXPECT_EQ(frame.DrawingToolbox()->GetActiveDialogId(), kMoveDialogId);
    EXPECT_FALSE(frame.ToolpathToolbox()->HasActiveForm());
    EXPECT_TRUE(document->IsModified()) << "Move marks the job changed";
    EXPECT_TRUE(frame.IsPaneVisible(kDrawingPaneId));
}

TEST_F(AppCommands, AFormOfTheDrawingToolboxLeavesTheJobUnchangedUnlessItSaysSo) {
    MainFrame& frame = harness.Frame();
    harness.App().RegisterDrawingForm(kRectangleCommand,
                                      PlainForm(TolvaneFormHost::DrawingFormToolbox::Drawing, false));
    // The form registered above says it does not mark the job, so the flag has to stay cleared
    // after the command has run.
    document->SetModifiedFlag(false);
    ASSERT_TRUE(harness.Run(kRectangleCommand));
    harness.ProcessEvents();
    EXPECT_EQ(frame.DrawingToolbox()->GetActiveDialogId(), kMoveDialogId);
    EXPECT_FALSE(document->IsModified());
}

TEST_F(AppCommands, TheJobSetupFormGreysTheCommandsThatChangeTheJob) {
    harness.App().RegisterJobSetupForm([](const JobSetupRequest&) { return new utTaskPanelDlg; });
    // One object is selected so that the listed commands are all available to begin with.
    ASSERT_TRUE(document->GetSelectionList()->Add(AddSquare(0, 0, 10), true, false));
    const int greyed[] = {kFileSave,         kFileSaveAs,        kImportVectors,
                          kImportBitmap,     kJobSetupCommandId, kExportEps,
                          kExportModelImage, kBumpCommand,       kRecalculateAllCommand};
    // Shows that every command is enabled beforehand. Without this, a command greyed for some
    // other reason would pass the check made while the form is open.
    for (int id : greyed)
        EXPECT_TRUE(Enabled(id)) << id;
    ASSERT_TRUE(harness.Run(kJobSetupCommandId));
    harness.ProcessEvents();
    ASSERT_TRUE(harness.App().IsJobSetupOpen());
    for (int id : greyed)
        EXPECT_FALSE(Enabled(id)) << id;
    // Taking the form out of the toolbox ends the job setup, and the same commands must then come
    // back.
    ASSERT_TRUE(harness.Frame().DrawingToolbox()->RemoveActiveForm());
    EXPECT_FALSE(harness.App().IsJobSetupOpen());
    for (int id : greyed)
        EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(AppCommands, TheModelIsExportedFromTheFileMenuAsASixteenBitPicture) {
    QTemporaryDir folder;
    cmMeshModel box(10, 10, 10.0, 10.0);
    // The same mesh is filled and moved before each component is made: height 3 at x = 60 and
    // height 1.5 at x = 30, both at y = 20.
    for (float height : {3.0f, 1.5f}) {
        box.FillHeights(height);
        box.SetOrigin(height * 20.0f, 20.0f, 0.0f);
        ASSERT_NE(document->GetModelManager().CreateComponent(box, cmCreateComponentOptions{}), nullptr);
    }
    const QString path = folder.filePath(QStringLiteral("model.tif"));
    // Answers the save dialog that the command will open, so it must be in place before the menu
    // entry is chosen.
    harness.Hooks().fileAnswers.push_back(path);
    // Chosen from the File menu by the keyboard, as a user reaches it.
    QMenu* file = harness.Frame().menuBar()->actions().value(0)->menu();
    ASSERT_NE(file, nullptr);
    // popup shows the menu and returns at once, so the test can go on and send it a key.
    file->popup(harness.Frame().mapToGlobal(QPoint(10, 10)));
    harness.ProcessEvents();
    QAction* entry = nullptr;
    for (QAction* action : file->actions())
        if (action->text() == QStringLiteral("Export model as a grayscale bitmap"))
            entry = action;
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    // Return triggers the active entry, so the export is made active first. Going through the menu
    // also proves that the command can be reached there under this text.
    file->setActiveAction(entry);
    QTest::keyClick(file, Qt::Key_Return);
    harness.ProcessEvents();
    EXPECT_TRUE(harness.Hooks().boxes.empty());
    // Heights 3 and 1.5 over a range from 0, and white where there is none: two greys exactly.
    Magick::Image written(path.toStdString());
    EXPECT_EQ(written.depth(), 16u);
    const rlfDrawableRelief& composite = *document->GetModelManager().GetCompositeModel();
    // The picture has one pixel for each point of the composite model's grid.
    ASSERT_EQ(int(written.columns()), composite.GetNX());
    ASSERT_EQ(int(written.rows()), composite.GetNY());
    // Holds one 16-bit grey for each pixel, in the full picture's size, as the write below fills
    // it through a bare pointer.
    std::vector<uint16_t> grey(written.columns() * written.rows());
    written.write(0, 0, unsigned(written.columns()), unsigned(written.rows()), "I", Magick::ShortPixel,
                  grey.data());
    // The greys are scaled so that the highest point is 65535. Height 1.5 gives 1.5 / 3 * 65535 =
    // 32767.5, stored as 32767. Height 3 gives 65535, the same as the empty background, so three
    // kinds of pixel make only two values.
    EXPECT_EQ(std::set<uint16_t>(grey.begin(), grey.end()), (std::set<uint16_t>{32767, 65535}));
}

// The Edit menu aligns the selection as the toolbox's Align Objects group does, on the object
// selected last: chosen by the keyboard from its submenu.
TEST_F(AppCommands, TheEditMenuAlignsTheSelectionOnTheObjectSelectedLast) {
    // This square covers 10 to 30 in x and y, and the other one 60 to 90 in x and 40 to 70 in y.
    // Their left edges differ, so aligning has to move one of them.
    gxCadContour* moved = AddSquare(10, 10, 20);
    gxCadContour* kept = AddSquare(60, 40, 30);
    ASSERT_TRUE(document->GetSelectionList()->Add(moved, true, false));
    // The order of the two selections decides the outcome: the object added last is the one that
    // stays in place.
    ASSERT_TRUE(document->GetSelectionList()->Add(kept, true, false));
    QMenu* edit = harness.Frame().menuBar()->actions().value(1)->menu();
    ASSERT_NE(edit, nullptr);
    edit->popup(harness.Frame().mapToGlobal(QPoint(10, 10)));
    harness.ProcessEvents();
    QMenu* align = nullptr;
    for (QAction* action : edit->actions())
        if (action->text() == QStringLiteral("Align Selected &Objects"))
            align = action->menu();
    ASSERT_NE(align, nullptr);
    QStringList texts;
    for (QAction* action : align->actions())
        texts << action->text();
    // The ampersands are part of the check, as they set the letters the keyboard uses below.
    EXPECT_EQ(texts, (QStringList{"&Center", "&Left", "&Right", "&Top", "&Bottom", "Center &Horizontally",
                                  "Center &Vertically"}));
    QTest::keyClick(edit, Qt::Key_O); // opens the submenu
    harness.ProcessEvents();
    ASSERT_TRUE(align->isVisible());
    // L is the letter marked in "&Left". The submenu must be open and visible before it can take
    // the key.
    QTest::keyClick(align, Qt::Key_L);
    harness.ProcessEvents();
    EXPECT_DOUBLE_EQ(moved->GetBoundingBox().min.x, 60.0) << "its left edge on the last selected square's";
    // Aligning left moves the square sideways only, so its lower edge stays at 10.
    EXPECT_DOUBLE_EQ(moved->GetBoundingBox().min.y, 10.0);
    EXPECT_DOUBLE_EQ(kept->GetBoundingBox().min.x, 60.0) << "the last selected stays";
}

// ---- Services of the open document --------------------------------------------------------------

TEST_F(AppCommands, DocumentServicesAnswerForTheOpenJobAndNothingWithoutOne) {
    TolvaneApp& app = harness.App();
    QObject other;
    // The list already holds an object, which shows that CollectDocuments adds to it in front and
    // does not replace it.
    std::vector<QObject*> documents{&other};
    app.CollectDocuments(documents);
    EXPECT_EQ(documents, (std::vector<QObject*>{document, &other})) << "the document goes to the head";
    EXPECT_EQ(app.GetDocumentCount(), 1);
    EXPECT_TRUE(app.IsDocumentEditable());
    // An open job without a file answers with an empty path, while no job at all answers with no
    // value. Callers can tell the two apart.
    EXPECT_EQ(GetCadDocPathName(), std::optional<QString>(QString())) << "a new job has no path yet";
    document->SetModifiedFlag(false);
    app.SetCadDocModified();
    EXPECT_TRUE(document->IsModified());

    app.RegisterJobSetupForm([](const JobSetupRequest&) { return new utTaskPanelDlg; });
    ASSERT_TRUE(harness.Run(kJobSetupCommandId));
    harness.ProcessEvents();
    EXPECT_FALSE(app.IsDocumentEditable()) << "not while the job is being set up";
    ASSERT_TRUE(harness.Frame().DrawingToolbox()->RemoveActiveForm());
    EXPECT_TRUE(app.IsDocumentEditable());

    // The job is marked unchanged, so closing it has no unsaved work to deal with.
    document->SetModifiedFlag(false);
    ASSERT_TRUE(harness.Run(kFileClose));
    harness.ProcessEvents();
    documents.clear();
    app.CollectDocuments(documents);
    EXPECT_TRUE(documents.empty());
    EXPECT_EQ(app.GetDocumentCount(), 0);
    EXPECT_FALSE(app.IsDocumentEditable());
    EXPECT_EQ(GetCadDocPathName(), std::nullopt);
    // Without a document both of these calls must simply return.
    app.SetCadDocModified(); // nothing to mark
    app.ResetSelectTool();
}

TEST_F(AppCommands, WrapQueriesFollowTheOpenJobsOwnSettings) {
    TolvaneApp& app = harness.App();
    TolvaneWrapParameters parameters;
    EXPECT_FALSE(app.IsCadDocWrappedModel());
    EXPECT_FALSE(app.GetCadDocWrapParameters(parameters)) << "a flat job";
    // The first three values are the diameter, whether Z is on the surface and whether the axis is
    // X, as the checks below read them back.
    document->SetWrappedModel(TolvaneWrapParameters{50.0, false, true, false});
    EXPECT_TRUE(app.IsCadDocWrappedModel());
    ASSERT_TRUE(app.GetCadDocWrapParameters(parameters));
    EXPECT_DOUBLE_EQ(parameters.diameter, 50.0);
    EXPECT_FALSE(parameters.zOnSurface);
    EXPECT_TRUE(parameters.axisIsX);
    app.UpdateCadDocWrappedDisplay();

    document->SetModifiedFlag(false);
    ASSERT_TRUE(harness.Run(kFileClose));
    harness.ProcessEvents();
    EXPECT_FALSE(app.IsCadDocWrappedModel());
    // The structure still holds the values of the closed job here, so only the returned false says
    // that they no longer apply.
    EXPECT_FALSE(app.GetCadDocWrapParameters(parameters)) << "no job";
    app.UpdateCadDocWrappedDisplay(); // nothing to update
}

TEST_F(AppCommands, ResetSelectToolLeavesTheSelectToolWithoutTransformMode) {
    // Begins in another tool, so the reset has to change the tool. The second half begins in the
    // select tool itself, with transform mode on, so only the mode has to change.
    ASSERT_TRUE(document->ActivateHandleEditTool());
    harness.App().ResetSelectTool();
    bool transform = true;
    EXPECT_TRUE(document->IsSelectToolActive(&transform));
    EXPECT_FALSE(transform);
    ASSERT_TRUE(document->ActivateSelectTool(true, true));
    ASSERT_TRUE(document->IsSelectToolActive(&transform) && transform);
    harness.App().ResetSelectTool();
    EXPECT_TRUE(document->IsSelectToolActive(&transform));
    EXPECT_FALSE(transform) << "the transform mode goes off";
}

TEST_F(AppCommands, ClosingTheJobTakesItsToolpathsAndTheDrawingFormAndShowsTheStartupTasks) {
    auto toolpath = std::make_unique<mcToolpath>();
    toolpath->SetName(QStringLiteral("Profile"));
    ASSERT_TRUE(GetAppToolpathManager().AddToolpath(std::move(toolpath)));
    harness.App().RegisterDrawingForm(kRectangleCommand,
                                      PlainForm(TolvaneFormHost::DrawingFormToolbox::Drawing, false));
    ASSERT_TRUE(harness.Run(kRectangleCommand));
    harness.ProcessEvents();
    // Makes sure a form is open before the job closes, otherwise its absence afterwards would say
    // nothing.
    ASSERT_TRUE(harness.Frame().DrawingToolbox()->HasActiveForm());
    document->SetModifiedFlag(false);
    ASSERT_TRUE(harness.Run(kFileClose));
    harness.ProcessEvents();
    EXPECT_EQ(GetAppToolpathManager().GetCount(), 0);
    EXPECT_FALSE(harness.Frame().DrawingToolbox()->HasActiveForm());
    EXPECT_TRUE(harness.Frame().IsStartupMode());
}

TEST_F(AppCommands, CreateNewDocumentTakesAPendingRequestsMaterialAndTitle) {
    document->SetModifiedFlag(false);
    mcMaterialBlock block;
    block.Setup(true, 120, 80, 6, BLC, gePoint2(0, 0), Z_TOP);
    {
        // The request only needs to exist to be found: it is not passed to CreateNewDocument. The
        // idle loop runs inside the same block, so work put off by the new document is done while
        // the request is still there.
        NewDocumentRequest request(QStringLiteral("Sign"), block);
        ASSERT_TRUE(harness.App().CreateNewDocument());
        harness.App().RunIdleLoop();
    }
    // Fetched again, because the fixture's pointer belongs to the job that was open before.
    TolvaneCadDoc* made = harness.App().GetTolvaneCadDoc();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetTitle(), QStringLiteral("Sign"));
    // The new job must have taken the request's thickness of 6 into the application's material
    // block.
    EXPECT_DOUBLE_EQ(GetAppMaterialBlock().GetThickness(), 6.0);
    EXPECT_FALSE(harness.App().IsJobSetupOpen()) << "a request sets the job up itself";
}

TEST_F(AppCommands, WrappedDrawingIsSwitchedOffOnlyWhenTheUserAgrees) {
    TolvaneApp& app = harness.App();
    // The return value tells whether wrapped drawing is still on afterwards, and the argument
    // whether the user may be asked. Already off gives false without a question, and so does
    // agreeing to switch it off.
    EXPECT_FALSE(app.AskSwitchOffWrappedDrawing(true)) << "off already";
    EXPECT_TRUE(harness.Hooks().boxes.empty());
    GetAppMaterialBlock().Setup(true, 300, 200, 10, BLC, gePoint2(0, 0), Z_TOP);
    ASSERT_TRUE(SetRotaryWrapping(kRotaryWrapX, GetAppMaterialBlock(), 0.0));
    EXPECT_TRUE(app.AskSwitchOffWrappedDrawing(false));
    EXPECT_TRUE(harness.Hooks().boxes.empty()) << "not asked";
    // Answering No keeps the wrapping, so the call returns true. Yes switches it off and returns
    // false. Those two calls account for the two boxes counted below.
    harness.Hooks().answers = {IDNO};
    EXPECT_TRUE(app.AskSwitchOffWrappedDrawing(true));
    EXPECT_TRUE(IsWrappedDrawingOn());
    harness.Hooks().answers = {IDYES};
    EXPECT_FALSE(app.AskSwitchOffWrappedDrawing(true));
    EXPECT_FALSE(IsWrappedDrawingOn());
    ASSERT_EQ(harness.Hooks().boxes.size(), 2u);
    EXPECT_TRUE(harness.Hooks().boxes.back().text.contains(QLatin1String("wrapped toolpath drawing")));
    // TearDown does not reset the rotary wrapping, so the test puts it back itself.
    ResetRotaryWrapping();
}

TEST_F(AppCommands, TheIdleLoopRunsWhatWaitsAndEndsWhenThereIsAlwaysMore) {
    bool second = false;
    // The outer function queues the inner one only when it runs, so a loop that handled just the
    // work waiting at the start would miss the second.
    QMetaObject::invokeMethod(
        &harness.App(),
        [&second, this] {
            QMetaObject::invokeMethod(
                &harness.App(), [&second] { second = true; }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    harness.App().RunIdleLoop();
    EXPECT_TRUE(second) << "work queued by work is run too";

    QTimer busy;
    int ticks = 0;
    QObject::connect(&busy, &QTimer::timeout, [&ticks] { ++ticks; });
    // A timer with interval 0 is due again as soon as it has fired, so the event queue never runs
    // dry. The loop has to stop by its own limit, here after at most 101 ticks.
    busy.start(0);
    harness.App().RunIdleLoop();
    busy.stop();
    EXPECT_LE(ticks, 101) << "the pass count ends a loop that always has work";
}

// ---- Help > About --------------------------------------------------------------------------------

struct AboutShown {
    QString caption, product, version, credits;
};

TEST(AboutBox, ShowsTheVersionAndEveryCreditOncePerOpening) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    std::vector<AboutShown> shown;
    // Called in place of the modal loop. It reads the labels and the credits, then closes the
    // dialog with its OK button.
    harness.Hooks().onModal = [&shown](QObject* dialog) {
        auto* about = qobject_cast<CAboutDlg*>(dialog);
        EXPECT_NE(about, nullptr);
        if (!about)
            return 0;
        shown.push_back({about->windowTitle(),
                         qobject_cast<QLabel*>(about->GetDlgItem(kIdAboutProductName))->text(),
                         qobject_cast<QLabel*>(about->GetDlgItem(kIdAboutVersion))->text(),
                         qobject_cast<QPlainTextEdit*>(about->GetDlgItem(kIdAboutCredits))->toPlainText()});
        QTest::mouseClick(about->GetDlgItem(kIdAboutOk), Qt::LeftButton);
        return 0;
    };
    ASSERT_TRUE(harness.Run(57664));
    ASSERT_TRUE(harness.Run(57664));
    ASSERT_EQ(shown.size(), 2u);
    for (const AboutShown& about : shown) {
        EXPECT_EQ(about.caption, QStringLiteral("About Gravix Pro"));
        EXPECT_EQ(about.product, QStringLiteral("Gravix Pro"));
        EXPECT_TRUE(about.version.endsWith(QStringLiteral("(Build 609.312.43)")))
            << about.version.toStdString();
        EXPECT_FALSE(about.version.contains(QStringLiteral("OpenGL"))) << "no 3D view, no remark";
        QStringList lines = about.credits.split(QLatin1Char('\n'));
        ASSERT_GT(lines.size(), 3);
        EXPECT_EQ(lines.back(), QStringLiteral("Thanks All!"));
        // Cuts off the last two lines, the thanks and the blank line before it, so that only names
        // are searched for duplicates.
        lines = lines.mid(0, lines.size() - 2); // the names, before the blank line
        QStringList unique = lines;
        unique.removeDuplicates();
        EXPECT_EQ(unique.size(), lines.size()) << about.credits.toStdString();
    }
    // The credits are compared as sets of lines, because their order may differ from one opening
    // to the next while the names may not.
    const auto asSet = [](const QString& credits) {
        const QStringList lines = credits.split(QLatin1Char('\n'));
        return QSet<QString>(lines.begin(), lines.end());
    };
    EXPECT_EQ(asSet(shown[0].credits), asSet(shown[1].credits));
}

TEST(AboutBox, CreditsListEveryoneOnceWhateverTheKeysDrawn) {
    // A generator that draws the same key for everyone, and one drawing the largest key.
    for (uint32_t seed : {0u, 1u, 4294967295u}) {
        // Fixed seeds make the draws repeatable, so a failure can be reproduced with the same
        // seed.
        std::mt19937 random(seed);
        const QString text = CAboutDlg::CreditsText(random, true);
        // The raw text ends its lines with "\r\n", unlike the text read back from the dialog
        // above. Empty parts are dropped, so the blank line before the thanks is not counted as a
        // name.
        QStringList names = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        const qsizetype count = names.size();
        names.removeDuplicates();
        EXPECT_EQ(names.size(), count);
        EXPECT_TRUE(names.contains(QStringLiteral("Thanks All!")));
    }
    // The remark on OpenGL follows the build number, and its wording depends only on the value
    // passed in.
    EXPECT_EQ(CAboutDlg::VersionText(CAboutOpenGl::Software),
              QStringLiteral("6.091   (Build 609.312.43) (Software OpenGL)"));
    EXPECT_EQ(CAboutDlg::VersionText(CAboutOpenGl::System),
              QStringLiteral("6.091   (Build 609.312.43) (OS OpenGL)"));
}

} // namespace TolvaneAppCommandsTest
