// The 3D window in the main frame: made for a job, switched with the 2D view by the view
// commands and their keys, zoomed to the workpiece, showing the simulated material.
#include "app/App3dPlayBar.h"
#include "app/CommandRegistry.h"
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/NewDocumentRequest.h"
#include "app/document/SimulationDisplaySettings.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneMaterialDisplay.h"
#include "app/document/TolvaneSimulation.h"
#include "app/document/job/AppJob.h"
#include "cad/gui/gxCadViewWidget.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadModelPreview.h"
#include "cad/gxSelectionList.h"
#include "calc/calcEditingForms.h"
#include "forms/toolpath/CSimulationForm.h"
#include "forms/toolpath/ToolpathPosForm.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "forms/toolpath/uiToolpathForms.h"
#include "geometry/z3dDrawableList.h"
#include "geometry/zdContour.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWriter.h"
#include "machining/mcRotaryWrapping.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "model/TolvaneModelManager.h"
#include "model/cmActiveComponentNode.h"
#include "model/cmComponentFixtures.h"
#include "model/rlfDrawableRelief.h"
#include "support/AppTestHarness.h"
#include "util/AppDefaults.h"
#include "util/utAppFolders.h"
#include "util/utAppServices.h"
#include "util/utMD5.h"
#include "view3d/gui/z3dGraphicsViewWidget.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include <numbers>
#include <set>

namespace TolvaneApp3dViewTest {

namespace {

// Command numbers the tests hand to the harness and the registry. They are literals, so they have
// to agree with the numbers the application registers its commands under; after a change there,
// Run and IsEnabled here ask for another command or none.
constexpr int kDisplay3dView = 32917;
constexpr int kDisplay2dView = 32918;
constexpr int kZoomWorkpiece = 33047;
constexpr int kFileNew = 57600;

// Each test gets an application of its own, started in SetUp and destroyed in TearDown. The
// material block, the rotary wrapping and the toolpath manager are reached through global
// functions and outlive that application, so TearDown puts them back by hand; state left there
// would reach the next test.
class App3dViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once, so without a display no harness is made and the
        // test body does not run.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "the 3D window needs an X server (run under xvfb-run)";
        // Copied before the harness starts, so the value TearDown restores is the one from before
        // this test, whatever the application and the job commands write to the global block.
        m_savedBlock = GetAppMaterialBlock();
        m_harness = std::make_unique<AppTestHarness>();
        ASSERT_TRUE(m_harness->Start());
        // A fixed size gives the views the same pixels in every test. The view layout test depends
        // on it: its frames come back only in a window of the size the job was saved in.
        Frame().resize(1000, 700);
        Frame().show();
        Settle();
    }
    void TearDown() override {
        // The harness goes first: the application and its job are gone before the wrapping, the
        // toolpaths and the block they work with are reset. After a skipped SetUp the pointer is
        // empty and the reset does nothing.
        m_harness.reset();
        ResetRotaryWrapping();
        GetAppToolpathManager().DeleteAllToolpaths();
        GetAppMaterialBlock() = m_savedBlock;
    }

    // Both accessors go through m_harness on every call, so they follow a harness that a test has
    // replaced. They must not be called between its reset and the next Start.
    TolvaneApp& App() { return m_harness->App(); }
    MainFrame& Frame() { return m_harness->Frame(); }
    // A new 100 x 50 x 10 mm job (Z zero on top) without the job-setup form.
    void NewJob() {
        // The corner at (0, 0) puts the material at x 0 .. 100 and y 0 .. 50, and Z zero on top
        // puts it at z -10 .. 0. So an untouched top reads 0 and a 3 mm cut reads -3 in the tests
        // below.
        mcMaterialBlock block;
        block.Setup(true, 100, 50, 10, BLC, gePoint2(0, 0), Z_TOP);
        // Made before the command runs and alive until NewJob returns, so it covers the command
        // itself and the commands it posts, which Settle delivers.
        NewDocumentRequest pending(QString(), block);
        ASSERT_TRUE(m_harness->Run(kFileNew));
        Settle();
        // A failed ASSERT in a helper ends the helper only: the test is marked as failed, but its
        // body goes on after the call.
        ASSERT_NE(App().GetTolvaneCadDoc(), nullptr);
    }
    // Lets posted commands, window activation and the first GL paints happen.
    static void Settle() {
        // Several rounds, because handling one event can post others: a command activates a
        // window, the activation lays the view out, and the layout asks for a paint.
        for (int i = 0; i < 10; ++i)
            AppTestHarness::ProcessEvents();
    }
    // The view inside the current MDI frame, or null when there is none. Tests compare it with
    // Get2dView or Get3dView to see which view really stands in front, apart from what
    // Is3dViewActive reports.
    QWidget* ActiveViewWidget() {
        QMdiSubWindow* current = Frame().MdiArea()->currentSubWindow();
        return current ? current->widget() : nullptr;
    }

    // Held by pointer so that a test can end the application and start another with other options,
    // as the command line test does.
    std::unique_ptr<AppTestHarness> m_harness;

private:
    // The global material block as it was before the test; written in SetUp and read in TearDown.
    mcMaterialBlock m_savedBlock;
};

} // namespace

// Follows one job from before it exists until it is closed. Get3dView(false) only looks for the
// window, so null means there is none; Get3dView(true) may make one, so getting the same pointer
// back from it shows that no second window was made.
TEST_F(App3dViewTest, NewJobMakesThe3dWindowAndTheViewCommandsSwitchBetweenTheViews) {
    EXPECT_EQ(App().Get3dView(false), nullptr) << "no 3D window without a job";
    EXPECT_FALSE(m_harness->IsEnabled(kDisplay3dView));
    NewJob();
    z3dGraphicsViewWidget* view3d = App().Get3dView(false);
    ASSERT_NE(view3d, nullptr) << "the new job's posted Display 3D View made it";
    EXPECT_EQ(App().Get3dView(true), view3d) << "made once";
    EXPECT_EQ(ActiveViewWidget(), App().Get2dView()) << "the job's posted Display 2D View came last";

    ASSERT_TRUE(m_harness->Run(kDisplay3dView));
    EXPECT_TRUE(App().Is3dViewActive());
    EXPECT_EQ(ActiveViewWidget(), view3d);
    Settle();
    constexpr int kViewIso = 32977;
    // Taken by value before the command, since the view changes its direction in place. Turning
    // from the plan view to the iso view changes the x and y parts; a sum above 0.1 is a real turn
    // and not rounding.
    const geVector3 plan = view3d->GetViewDirection();
    EXPECT_TRUE(m_harness->Run(kViewIso)) << "the 3D view's own commands reach it";
    EXPECT_GT(std::abs(view3d->GetViewDirection().x - plan.x) +
                  std::abs(view3d->GetViewDirection().y - plan.y),
              0.1);
    ASSERT_TRUE(m_harness->Run(kDisplay2dView));
    EXPECT_FALSE(App().Is3dViewActive());
    EXPECT_EQ(ActiveViewWidget(), App().Get2dView());

    // F2, F3 and F6 (with and without Shift) on the main window.
    const auto keysOf = [&](int id) { return App().Registry().Action(id)->shortcuts(); };
    // Whole lists are compared, so a surplus shortcut fails the test just as a missing one does.
    EXPECT_EQ(keysOf(kDisplay2dView), QList<QKeySequence>{QKeySequence(Qt::Key_F2)});
    EXPECT_EQ(keysOf(kDisplay3dView), QList<QKeySequence>{QKeySequence(Qt::Key_F3)});
    EXPECT_EQ(keysOf(kZoomWorkpiece),
              (QList<QKeySequence>{QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6)}));
    // Qt fires an action's shortcut only through a widget the action has been added to, so having
    // the key sequence is not enough: the main window must hold the action as well.
    EXPECT_TRUE(Frame().actions().contains(App().Registry().Action(kDisplay3dView)));

    // Closing the job closes its 3D window.
    App().CloseCadDoc(true);
    EXPECT_EQ(App().Get3dView(false), nullptr);
}

// With the view layout kept, the 2D and 3D view frames stand where the job left them when it is
// opened again in a main window of the same size.
TEST_F(App3dViewTest, TheViewFramesComeBackWhereTheJobLeftThem) {
    // Switched on before the job is made, so it holds both when the file is saved and when it is
    // opened again.
    AppDefaults::SetWindowPreserveViewLayout(true);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("views.gvx"));
    NewJob();
    ASSERT_NE(App().Get3dView(false), nullptr);
    // The MDI frame is the view's parent widget. The cast gives null for any other parent, which
    // is why the loop asserts the frame before using it.
    const auto frameOf = [](QWidget* view) { return qobject_cast<QMdiSubWindow*>(view->parentWidget()); };
    // The two places differ in position and in size, so frames restored to each other's place
    // would fail the comparison.
    const QRect place2d(10, 20, 400, 300), place3d(300, 60, 420, 320);
    // The casts to QWidget* give both pairs the same type; a braced list in a range-for cannot be
    // deduced from two different pair types.
    for (auto [view, place] : {std::pair{static_cast<QWidget*>(App().Get2dView()), place2d},
                               std::pair{static_cast<QWidget*>(App().Get3dView(false)), place3d}}) {
        QMdiSubWindow* frame = frameOf(view);
        ASSERT_NE(frame, nullptr);
        // A frame that fills the MDI area has to leave that state first; the geometry set next is
        // meant for the normal state.
        frame->showNormal();
        frame->setGeometry(place);
    }
    Settle();
    // The harness answers file questions from this queue, so the path has to be in it before Save
    // As asks.
    m_harness->Hooks().fileAnswers.push_back(path);
    ASSERT_TRUE(m_harness->Run(57604)); // Save As
    ASSERT_TRUE(m_harness->Run(57602)); // Close
    Settle();
    ASSERT_FALSE(App().HasCadDoc());

    ASSERT_NE(App().OpenDocumentFile(path), nullptr);
    Settle();
    ASSERT_NE(App().Get3dView(false), nullptr);
    // The main window still has the 1000 x 700 of SetUp here, the size the layout was saved at, so
    // both rectangles must match exactly.
    EXPECT_EQ(frameOf(App().Get2dView())->geometry(), place2d);
    EXPECT_EQ(frameOf(App().Get3dView(false))->geometry(), place3d);

    // A main window of another size leaves the frames where the MDI area puts them.
    ASSERT_TRUE(m_harness->Run(57602));
    Settle();
    // Both width and height differ from the saved 1000 x 700. Settle then lets the MDI area take
    // its new size before the file is opened.
    Frame().resize(1100, 760);
    Settle();
    ASSERT_NE(App().OpenDocumentFile(path), nullptr);
    Settle();
    EXPECT_NE(frameOf(App().Get2dView())->geometry(), place2d);
}

// Disturbs each view after a first fit and fits it again, so the second fit is measured against
// the first and no pixel size or margin needs to be known here.
TEST_F(App3dViewTest, ZoomWorkpieceFitsTheActiveView) {
    NewJob();
    // The 2D view: zoomed in, then back to the whole material.
    gxCadView& view2d = App().Get2dView()->View();
    ASSERT_TRUE(m_harness->Run(kZoomWorkpiece));
    const geBox2 fitted = view2d.GetVisibleBox();
    ASSERT_FALSE(fitted.IsInvalid());
    // Inequalities, because the view's proportions need not be those of the 100 x 50 material: the
    // fitted box may reach past it on any side but must not cut into it.
    EXPECT_LE(fitted.min.x, 0.0);
    EXPECT_GE(fitted.max.x, 100.0);
    EXPECT_LE(fitted.min.y, 0.0);
    EXPECT_GE(fitted.max.y, 50.0);
    view2d.ZoomAboutPoint(20, 20, 4);
    // The left edge must have moved by more than 1 before the second fit, otherwise the comparison
    // after it would hold even if the command did nothing.
    ASSERT_GT(view2d.GetVisibleBox().min.x, fitted.min.x + 1.0);
    ASSERT_TRUE(m_harness->Run(kZoomWorkpiece));
    EXPECT_NEAR(view2d.GetVisibleBox().min.x, fitted.min.x, 1e-6);
    EXPECT_NEAR(view2d.GetVisibleBox().max.y, fitted.max.y, 1e-6);

    // The 3D view: panned and zoomed, then fitted again (the fit resets the pan).
    ASSERT_TRUE(m_harness->Run(kDisplay3dView));
    Settle();
    z3dGraphicsViewWidget* view3d = App().Get3dView(false);
    // A visible width means something only once the view has been given a size, so this is checked
    // before the fitted width is read.
    ASSERT_TRUE(view3d->IsSizedOnce());
    // A reference to the view's own camera: the pan and zoom below change what the view shows, and
    // the values read after the command are its current ones. The fitted width is a copy and stays
    // as it was.
    z3dCamera& camera = view3d->Camera();
    const double fittedWidth = camera.GetVisibleWidth();
    camera.PanPixels(40, 25);
    camera.Zoom(1, 2.0);
    // Makes sure the pan took hold; the exact zeros expected after the fit would prove nothing
    // otherwise.
    ASSERT_NE(camera.GetPanX(), 0.0);
    ASSERT_TRUE(m_harness->Run(kZoomWorkpiece));
    EXPECT_EQ(camera.GetPanX(), 0.0);
    EXPECT_EQ(camera.GetPanY(), 0.0);
    // The tolerance is a fraction of the width itself, so it keeps its meaning whatever width the
    // fit arrives at.
    EXPECT_NEAR(camera.GetVisibleWidth(), fittedWidth, 1e-9 * fittedWidth);
    EXPECT_NEAR(view2d.GetVisibleBox().min.x, fitted.min.x, 1e-6) << "only the active view zooms";
}

namespace {

// A 35 x 30 square 3 mm deep with a 6 mm end mill, its corner at (10 + dx, 10).
std::unique_ptr<mcToolpath> SquareProfile(double dx = 0.0) {
    // The moves are written by hand further down, so the 2 mm stepdown does not split the 3 mm cut
    // into passes. The diameter is what counts for the tests: around the left side at x = 10 a 6
    // mm cutter clears x 7 .. 13.
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 6.0;
    data.Stepdown = 2.0;
    data.Stepover = 1.5;
    data.FeedRate = 1000.0;
    data.PlungeRate = 300.0;
    mcToolpathPosData position{utJobContext::FromApp()};
    position.InMM = true;
    // The same height as the start point (0, 0, 20) of the moves below.
    position.HomeZ = 20.0f;
    auto toolpath = std::make_unique<mcToolpath>(QStringLiteral("Profile 1"),
                                                 std::make_unique<mcEndMillTool>(data), position, nullptr);
    // Seven targets, each paired by index with the entry of kinds below: a rapid to above the
    // corner, the plunge, four sides, the retract. Both arrays and the loop limit must change
    // together. With dx = 50 the right side runs at x = 95 and the cutter reaches 98, still inside
    // the 100 mm block.
    const gePoint3 path[] = {{10, 10, 5},  {10, 10, -3}, {45, 10, -3}, {45, 40, -3},
                             {10, 40, -3}, {10, 10, -3}, {10, 10, 5}};
    const int32_t kinds[] = {kMoveRapid, kMovePlunge, kMoveFeed,   kMoveFeed,
                             kMoveFeed,  kMoveFeed,   kMoveRetract};
    mcMoveBlock block;
    QString error;
    EXPECT_TRUE(mcMoveWriter::Build(
        [&](mcMoveWriter& w) {
            // The end of the last move, which is the start of the next one. WriteLine takes both
            // ends, so at must be advanced after each call; the first line runs from (0, 0, 20) to
            // (10 + dx, 10, 5).
            gePoint3 at(0, 0, 20);
            w.WritePoint(kMoveStart, at);
            for (int i = 0; i < 7; ++i) {
                const gePoint3 to(path[i].x + dx, path[i].y, path[i].z);
                w.WriteLine(kinds[i], at, to);
                at = to;
            }
            w.WritePoint(kMoveEnd, at);
        },
        block, &error))
        << error.toStdString();
    // The block is moved into the toolpath and must not be used afterwards.
    EXPECT_TRUE(toolpath->SetMoveData(std::move(block)));
    return toolpath;
}

// The sum of the three channels, 0 for black to 765 for white. It is enough to compare two shades
// of one material under the same light.
int Brightness(QRgb pixel) {
    return qRed(pixel) + qGreen(pixel) + qBlue(pixel);
}

} // namespace

// Compares pixels of the drawn view with each other and not with fixed colours, so the test does
// not depend on the material's colour or the strength of the light.
TEST_F(App3dViewTest, SimulatedProfileShowsItsGrooveDarkerThanTheUntouchedTop) {
    NewJob();
    ASSERT_TRUE(GetAppToolpathManager().AddToolpath(SquareProfile()));
    TolvaneCadDoc* document = App().GetTolvaneCadDoc();
    ASSERT_TRUE(document->SimulateToolpath());
    ASSERT_TRUE(App().SimulateDocument()) << "the application's way in builds it again";
    // Taken after the second simulation, so it refers to the mesh that is on show now.
    const cmMeshModel& grid = document->GetSimulation()->Model();
    App().Activate3dView();
    ASSERT_TRUE(m_harness->Run(kZoomWorkpiece));
    Settle();
    z3dGraphicsViewWidget* view = App().Get3dView(false);
    // RGB32 gives every pixel the same full alpha, so two QRgb values are equal exactly when their
    // colours are.
    const QImage image = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const auto pixelAt = [&](double x, double y) {
        int px = 0, py = 0;
        // Grid heights count from the grid's own origin, so the origin's Z is added to get the
        // absolute height. Projecting the point on the cut surface, and not on the flat top, finds
        // the pixel where that point is drawn.
        view->Camera().ProjectToScreen(gePoint3(x, y, grid.GetHeightAt(x, y) + grid.GetOriginZ()), px, py);
        return image.pixel(px, py);
    };
    // Two uncut spots on either side of a groove: (30, 25) lies inside the square, between the
    // grooves at x 7 .. 13 and 42 .. 48, and (70, 25) lies outside it.
    const QRgb top = pixelAt(30, 25);
    EXPECT_NE(top, image.pixel(2, image.height() / 2)) << "the material shows over the background";
    EXPECT_EQ(pixelAt(70, 25), top) << "the untouched top is one colour";
    // Across the groove of the left side (x 7 .. 13 at y 25).
    int darker = 0, count = 0;
    // The samples keep 0.3 mm away from both walls, where a pixel may already belong to the top. A
    // sample counts as darker only when it is more than 30 below the top's brightness.
    for (double x = 7.3; x <= 12.7; x += 0.3, ++count)
        darker += Brightness(pixelAt(x, 25)) < Brightness(top) - 30;
    // One sample in five may miss, for pixels at the walls. With 19 samples the limit is 19 * 8 /
    // 10 = 15 in whole numbers.
    EXPECT_GE(darker, count * 8 / 10);
    EXPECT_EQ(AppWorkingCount(), 0);
}

// The preview form over the material: a texture on the uncut top and each toolpath's cells in its
// own colour, lit, in the 3D view's pixels.  With GRAVIX_FORM_SCREENSHOTS set, the window is saved
// there.
TEST_F(App3dViewTest, ThePreviewShowsTheTextureAndEachToolpathsColour) {
    NewJob();
    // The simulate command opens its form through the registered ones; this test needs the form
    // itself and not only the 3D view, so they are registered first.
    uiRegisterToolpathForms(TolvaneApp::FormHost());
    // Stripes 8 pixels wide in two browns. Both have clearly more red than blue (222 against 135,
    // 160 against 60), so the wood check further down holds whichever stripe its sample lands on.
    QImage picture(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, (x / 8) % 2 ? qRgb(222, 184, 135) : qRgb(160, 110, 60));
    // The picture has to lie in the textures folder before the settings below select it by its
    // index.
    const QString woods = utGetBitmapTexturesFolder() + QStringLiteral("/01_Woods");
    ASSERT_TRUE(QDir().mkpath(woods));
    ASSERT_TRUE(picture.save(woods + QStringLiteral("/Oak.bmp")));
    // A reference to the application's settings: the assignments take effect at once, and Save
    // stores them before the form opens.
    SimulationDisplaySettings& shading = GetAppShadingSettings();
    shading.textureIndex = 2; // "   Oak" under "Woods"
    shading.fillMode = 2;
    shading.Save();
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    ASSERT_TRUE(toolpaths.AddToolpath(SquareProfile()));
    ASSERT_TRUE(toolpaths.AddToolpath(SquareProfile(45)));
    // The low byte is red here, the reverse of QRgb, where the low byte is blue.
    const uint32_t colours[] = {0x000000FF, 0x00FF0000}; // red, blue
    for (int i = 0; i < 2; ++i) {
        toolpaths.GetToolpath(i)->SetPreviewColour(colours[i]);
        toolpaths.GetToolpath(i)->SetPreviewColourSet(true);
    }
    ASSERT_TRUE(m_harness->Run(kSimulateToolpathsCommand));
    Settle();
    // The cast gives null when no form is open and also when another one stands in the toolbox, so
    // the assertion after it covers both.
    auto* form = dynamic_cast<CSimulationForm*>(Frame().ToolpathToolbox()->GetActiveForm());
    ASSERT_NE(form, nullptr);
    auto* previewAll = form->Item<QPushButton>(kIdSimulationPreviewAll);
    QTest::mouseClick(previewAll, Qt::LeftButton);
    ASSERT_TRUE(m_harness->Run(kZoomWorkpiece));
    Settle();
    z3dGraphicsViewWidget* view = App().Get3dView(false);
    ASSERT_TRUE(App().Is3dViewActive());
    const cmMeshModel& grid = App().GetTolvaneCadDoc()->GetSimulation()->Model();
    const QImage image = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const auto pixelAt = [&](double x, double y) {
        int px = 0, py = 0;
        view->Camera().ProjectToScreen(gePoint3(x, y, grid.GetHeightAt(x, y) + grid.GetOriginZ()), px, py);
        return image.pixel(px, py);
    };
    // x = 10 is the left side of the first square, x = 55 that of the second, shifted by 45, and x
    // = 30 is uncut material between the first square's sides.
    const QRgb red = pixelAt(10, 25), blue = pixelAt(55, 25), wood = pixelAt(30, 25);
    // Light changes the drawn shade, so only the lead of one channel over the other is checked and
    // not the exact colour.
    EXPECT_GT(qRed(red), qBlue(red) + 40) << std::hex << red;
    EXPECT_GT(qBlue(blue), qRed(blue) + 40) << std::hex << blue;
    EXPECT_GT(qRed(wood), qBlue(wood) + 20) << "wood on the uncut top " << std::hex << wood;
    std::set<QRgb> woodColours;
    // The whole stretch from 20 to 40 lies on the uncut top, clear of the grooves that end at 13
    // and begin at 42, so a cut cannot supply the second colour.
    for (double x = 20; x <= 40; x += 0.5)
        woodColours.insert(pixelAt(x, 25));
    EXPECT_GE(woodColours.size(), 2u) << "the texture's stripes (one colour without it: the top is flat)";
    const QString folder = qEnvironmentVariable("GRAVIX_FORM_SCREENSHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        Frame().grab().save(QDir(folder).filePath(QStringLiteral("simulation_preview.png")));
        image.save(QDir(folder).filePath(QStringLiteral("simulation_view.png")));
    }
    // "Save Preview Image" writes the view's next frame to the file chosen: the same picture.
    QTemporaryDir saved;
    const QString file = saved.filePath(QStringLiteral("preview.bmp"));
    m_harness->Hooks().fileAnswers.push_back(file);
    QTest::mouseClick(form->Item<QPushButton>(kIdSimulationSaveImage), Qt::LeftButton);
    // The file is written with the view's next frame, so that frame has to be painted before the
    // file is read.
    Settle();
    const QImage written = QImage(file).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(written.isNull()) << "no file written";
    // The same pixel position is looked up in both pictures below, which has a meaning only when
    // their sizes agree.
    ASSERT_EQ(written.size(), image.size());
    int px = 0, py = 0;
    view->Camera().ProjectToScreen(gePoint3(10, 25, grid.GetHeightAt(10, 25) + grid.GetOriginZ()), px, py);
    EXPECT_EQ(written.pixel(px, py), red);

    // "Draw tool": Run To Retract leaves the cutter's dark outline standing over the material.
    const auto darkPixels = [&] {
        // Delivers what the last click left pending, so the frame grabbed next shows its result.
        Settle();
        const QImage frame = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        // Counts pixels with red below 0x40 and neighbouring channels less than 8 apart. (32, 32,
        // 32) counts; (60, 20, 20), a dark red, does not, since its red and green are 40 apart.
        int dark = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (const QRgb c = frame.pixel(x, y);
                    qRed(c) < 0x40 && std::abs(qRed(c) - qGreen(c)) < 8 && std::abs(qGreen(c) - qBlue(c)) < 8)
                    ++dark; // the outline's near-black grey, unlike any cut colour
        return dark;
    };
    auto* drawTool = form->Item<QCheckBox>(kIdSimulationDrawTool);
    // A click toggles, so the box is clicked only when it is off. The click goes near the left
    // edge, at (6, 6), because a check box wider than its text does not react at its centre.
    if (!form->Item<QCheckBox>(kIdSimulationAnimate)->isChecked())
        QTest::mouseClick(form->Item<QCheckBox>(kIdSimulationAnimate), Qt::LeftButton, {}, QPoint(6, 6));
    if (!drawTool->isChecked())
        QTest::mouseClick(drawTool, Qt::LeftButton, {}, QPoint(6, 6));
    // The reset comes before the first count, so that count is taken before any move has been run
    // and the growth after Run To Retract is what the run added.
    QTest::mouseClick(form->Item<QPushButton>(kIdSimulationResetPreview), Qt::LeftButton);
    const int before = darkPixels();
    QTest::mouseClick(form->Item<QPushButton>(kIdSimulationRunToRetract), Qt::LeftButton);
    EXPECT_GT(darkPixels(), before + 20);
    // The harness collects message boxes here; an empty list means that nothing in the whole run
    // had a message to show.
    EXPECT_TRUE(m_harness->Hooks().boxes.empty());
}

// Writes the job and reads it back into the same document, then checks the component in turn by
// height, by drawn colour, by a double click and by the view commands.
TEST_F(App3dViewTest, ComponentsOfAnOpenedJobShowInThe3dViewWithTheirModelingPlane) {
    using namespace cmComponentFixtures;
    NewJob();
    TolvaneCadDoc* document = App().GetTolvaneCadDoc();
    TolvaneModelManager& models = document->GetModelManager();
    // The 30 x 30 model, 4 high and moved by (10, 10), covers x and y from 10 to 40. (25, 25) is
    // its middle, and (80, 25), used further down, lies well beside it.
    const GUID model = AddModel(models, FlatModel(30.0, 30.0, 4.0f));
    PlaceInstance(models, model, TranslationMatrix2D({10.0, 10.0}));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("components.gvx"));
    ASSERT_TRUE(document->WriteNativeFile(path));
    ASSERT_TRUE(document->ReadNativeFile(path));
    Settle();
    // Fetched only after the file has been read, so it is the composite that the opening built and
    // not the one from before.
    const rlfDrawableRelief* composite = document->GetModelManager().GetCompositeModel();
    ASSERT_NE(composite, nullptr) << "opening rebuilds the composite";
    EXPECT_NEAR(composite->GetHeightAt(25.0, 25.0), 4.0f, 1e-3);

    GetAppShadingSettings().textureIndex = 0; // no simulation texture: the fill colour is the material
    App().Activate3dView();
    ASSERT_TRUE(m_harness->Run(kZoomWorkpiece));
    Settle();
    z3dGraphicsViewWidget* view = App().Get3dView(false);
    ASSERT_NE(view, nullptr);
    QImage image = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    int px = 0, py = 0;
    // Projected at z = 4, the top of the component. The pixel is used again for the light and the
    // double click, so the camera must not move in between.
    view->Camera().ProjectToScreen(gePoint3(25.0, 25.0, 4.0), px, py);
    const QRgb component = image.pixel(px, py);
    EXPECT_NE(component, image.pixel(2, image.height() / 2)) << "the component shows over the background";
    EXPECT_GT(qRed(component), qBlue(component) + 40) << "in the model colour, red 200, green 200, blue 20";
    EXPECT_GT(qGreen(component), qBlue(component) + 40);
    const uint32_t fill = GetAppShadingSettings().globalFillColour;
    // Keeps green in place and exchanges the outer bytes: 0x00112233 gives 0x2200 | 0x330000 |
    // 0x11 = 0x00332211.
    EXPECT_EQ(composite->GetSolidColour(), (fill & 0xFF00) | (fill & 0xFF) << 16 | (fill >> 16 & 0xFF))
        << "the view's fill colour, red and blue swapped";
    // While the light follows the viewer the top is lit from elsewhere; switched back, as before.
    const auto pixelNow = [&] {
        return view->grabFramebuffer().convertToFormat(QImage::Format_RGB32).pixel(px, py);
    };
    // The command is a toggle. Running it a second time must bring back exactly the first pixel,
    // so the equality below shows that the light returned to its old place.
    ASSERT_TRUE(m_harness->Run(z3dViewCommand::LightFollowsViewer));
    Settle();
    EXPECT_NE(pixelNow(), component);
    ASSERT_TRUE(m_harness->Run(z3dViewCommand::LightFollowsViewer));
    Settle();
    EXPECT_EQ(pixelNow(), component);

    // A double click on it selects it; one beside it selects nothing.
    const cmObjectNode* placed = document->GetModelManager().Root().GetChildren().front();
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(px, py));
    Settle();
    // Read from the model's node, while the count after it is read from the drawing's selection
    // list: one double click has to reach both.
    EXPECT_TRUE(placed->IsSelected());
    EXPECT_EQ(document->GetSelectionList()->GetCount(), 1) << "through its picture in the drawing";
    // Taken at the same pixel as before. Selection mixes red into the model colour, so green is
    // the channel that drops.
    const QRgb selected = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32).pixel(px, py);
    EXPECT_LT(qGreen(selected), qGreen(component) - 30) << "a selected component shows red";
    int ex = 0, ey = 0;
    // Beside the component, on the top of the block at z = 0. The double click there also has to
    // clear the selection made before.
    view->Camera().ProjectToScreen(gePoint3(80.0, 25.0, 0.0), ex, ey);
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(ex, ey));
    Settle();
    EXPECT_FALSE(placed->IsSelected());
    EXPECT_TRUE(document->GetSelectionList()->IsEmpty());

    EXPECT_TRUE(document->GetModelManager().IsModelingPlaneVisible());
    ASSERT_TRUE(m_harness->Run(kDocCmdToggleModelingPlane));
    // The switch must reach both the model manager and the composite's own plane amount, which is
    // checked next.
    EXPECT_FALSE(document->GetModelManager().IsModelingPlaneVisible());
    EXPECT_EQ(composite->GetPlaneAmount(), 0.0);
    ASSERT_TRUE(m_harness->Run(kDocCmdToggleWorkingModelPreview));
    EXPECT_TRUE(document->IsWorkingModelPreviewShown());
}

// The road of a component: made, shown in 2D, picked there with the mouse, red in 3D, kept by the
// project file.  With GRAVIX_ROAD_PROJECT set, the job is also written there (the screenshots
// open it in the program).
TEST_F(App3dViewTest, AComponentPickedIn2dShowsRedIn3dAndComesBackWithItsFile) {
    NewJob();
    TolvaneCadDoc* document = App().GetTolvaneCadDoc();
    // 60 x 40 cells over 30 x 20 mm, so 0.5 mm a cell. With the origin set next, the component
    // covers x 20 .. 50 and y 15 .. 35, and its centre (35, 25) is the point used for all picks
    // and pixels below.
    cmMeshModel grid(60, 40, 30.0, 20.0);
    grid.SetOrigin(20.0f, 15.0f, 0.0f);
    // Next to the centre the distance is about 0.7 cells and the height 6 - 4 * 0.7 / 36 = 5.92.
    // At a corner it is 35.4 cells and the height 2.07.
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 60; ++c) // a dome-ish bump, 2 to 6 mm
            grid.SetHeight(c, r, float(6.0 - 4.0 * (std::hypot(c - 29.5, r - 19.5) / 36.0)));
    cmInstanceNode* component = document->GetModelManager().CreateComponent(grid, {});
    ASSERT_NE(component, nullptr);
    // The component's pointer is not used past the reading of the file; the id is what finds the
    // component in the model read back.
    const GUID id = component->GetId();
    // Null both when the component has no drawing object and when that object is of another type.
    auto* preview = dynamic_cast<gxCadModelPreview*>(document->FindComponentDrawingObject(*component));
    ASSERT_NE(preview, nullptr) << "the new component shows on the drawing";

    // The picture on the 2D view, faded grey over the white sheet.
    ASSERT_TRUE(m_harness->Run(kDisplay2dView));
    Settle();
    gxCadViewWidget* view2d = App().Get2dView();
    ASSERT_NE(view2d, nullptr);
    // One pixel serves for reading the picture's colour and for the click, so the 2D view must not
    // be zoomed or scrolled between the two.
    const QPoint centre = view2d->View().WorldToPixel(gePoint2(35.0, 25.0));
    // repaint() paints before it returns, unlike update(), so the image read next is the current
    // drawing.
    view2d->viewport()->repaint();
    const QRgb shown = view2d->Image().pixel(centre);
    EXPECT_EQ(qRed(shown), qGreen(shown)) << "grey";
    EXPECT_LT(qRed(shown), 255) << "drawn over the sheet";

    // A click on it selects it and its component.
    QWidget* target = view2d->viewport();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // As Qt reports them, the left button is still held in the press event and no longer in
        // the release event. Position and global position name the same point.
        QMouseEvent event(type, QPointF(centre), QPointF(target->mapToGlobal(centre)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers before it returns. Settling after each event lets the view finish
        // with the press before the release arrives.
        QApplication::sendEvent(target, &event);
        Settle();
    }
    ASSERT_TRUE(document->GetSelectionList()->Find(preview)) << "the click selects the picture";
    EXPECT_TRUE(component->IsSelected());

    // Red in 3D: the model colour (200, 200, 20) half mixed with red 200.
    ASSERT_TRUE(m_harness->Run(kDisplay3dView));
    ASSERT_TRUE(m_harness->Run(kZoomWorkpiece));
    Settle();
    z3dGraphicsViewWidget* view3d = App().Get3dView(false);
    ASSERT_NE(view3d, nullptr);
    int px = 0, py = 0;
    // z = 6 is the height the dome reaches at its middle, so the projection lands on the surface
    // there.
    view3d->Camera().ProjectToScreen(gePoint3(35.0, 25.0, 6.0), px, py);
    const QRgb picked = view3d->grabFramebuffer().convertToFormat(QImage::Format_RGB32).pixel(px, py);
    // Half (200, 200, 20) and half red 200 gives about (200, 100, 10) before light. A gap of 40
    // between red and green leaves room for shading, while the plain model colour has none.
    EXPECT_GT(qRed(picked), qGreen(picked) + 40) << "selected: red";
    // Cleared through the document's selection, which has to let go of the component too, as the
    // next check shows.
    document->ClearSelection();
    Settle();
    EXPECT_FALSE(component->IsSelected());
    // Asks for a new frame, so the pixel read below is drawn without the selection.
    view3d->update();
    Settle();
    const QRgb plain = view3d->grabFramebuffer().convertToFormat(QImage::Format_RGB32).pixel(px, py);
    EXPECT_LT(std::abs(qRed(plain) - qGreen(plain)), 30) << "unselected: the model colour again";

    // The view switches, then the file.
    const bool plane = document->GetModelManager().IsModelingPlaneVisible();
    ASSERT_TRUE(m_harness->Run(kDocCmdToggleModelingPlane));
    // Compared with the opposite of the state found, so the test does not depend on whether the
    // plane was showing at the start.
    EXPECT_EQ(m_harness->IsChecked(kDocCmdToggleModelingPlane), !plane);
    ASSERT_TRUE(m_harness->Run(kDocCmdToggleWorkingModelPreview));
    EXPECT_TRUE(m_harness->IsChecked(kDocCmdToggleWorkingModelPreview));
    // Hashes the whole composite mesh, so comparing two digests compares all of it without keeping
    // a copy. The composite is fetched anew on each call, so the call after reading the file takes
    // the one standing then.
    const auto digest = [&] {
        return QString::fromLatin1(utMD5().DigestMesh(*document->GetModelManager().GetCompositeModel()));
    };
    const QString before = digest();
    QTemporaryDir folder;
    const QString kept = qEnvironmentVariable("GRAVIX_ROAD_PROJECT");
    const QString path = kept.isEmpty() ? folder.filePath(QStringLiteral("component.gvx")) : kept;
    ASSERT_TRUE(document->WriteNativeFile(path));
    ASSERT_TRUE(document->ReadNativeFile(path));
    Settle();
    EXPECT_EQ(digest(), before);
    const cmObjectNode* reopened = document->GetModelManager().FindNode(id);
    ASSERT_NE(reopened, nullptr);
    // The picture on the 2D drawing has to be there again after the file is read, not only the
    // node in the model.
    EXPECT_NE(dynamic_cast<gxCadModelPreview*>(document->FindComponentDrawingObject(*reopened)), nullptr);
}

namespace {

// The height the simulation left at (x, y), absolute.
double SimulatedZ(TolvaneCadDoc& document, double x, double y) {
    // With Z zero on top, uncut material gives 0 and the bottom of SquareProfile's groove gives
    // -3. Valid only while the document has a simulation; the pointer is not checked here.
    const cmMeshModel& grid = document.GetSimulation()->Model();
    return grid.GetHeightAt(x, y) + grid.GetOriginZ();
}

} // namespace

// The argument of ShowCalculatedToolpath says whether Ctrl was held. The three calls cover the
// plain case, the held key, and the switch to 3D turned off in the defaults with no simulation to
// start from.
TEST_F(App3dViewTest, CalculatedToolpathShowsSimulatedInThe3dViewUnlessCtrlWasHeld) {
    NewJob();
    TolvaneCadDoc& document = *App().GetTolvaneCadDoc();
    ASSERT_FALSE(App().Is3dViewActive());
    ASSERT_TRUE(GetAppToolpathManager().AddToolpath(SquareProfile()));
    App().ShowCalculatedToolpath(false);
    ASSERT_TRUE(document.HasSimulation());
    EXPECT_TRUE(App().Is3dViewActive());
    EXPECT_NEAR(SimulatedZ(document, 10, 25), -3.0, 1e-3) << "the new toolpath is cut";

    // Ctrl held: the 2D view stays and the simulation is kept as it is.
    ASSERT_TRUE(m_harness->Run(kDisplay2dView));
    // Its left side runs at x = 60, where the first square does not cut, so the height at (60, 25)
    // tells whether this toolpath has been simulated.
    ASSERT_TRUE(GetAppToolpathManager().AddToolpath(SquareProfile(50)));
    App().ShowCalculatedToolpath(true);
    EXPECT_FALSE(App().Is3dViewActive());
    EXPECT_NEAR(SimulatedZ(document, 60, 25), 0.0, 1e-3);

    // Without a simulation one is built at once, also when the 3D view is not wanted.
    AppDefaults::SetSwapTo3dWhenCalcToolpath(false);
    // Dropped on purpose: the next call must build a simulation, and it takes in both toolpaths,
    // so (60, 25) goes from 0 to -3.
    document.ResetSimulation();
    App().ShowCalculatedToolpath(false);
    ASSERT_TRUE(document.HasSimulation());
    EXPECT_FALSE(App().Is3dViewActive());
    EXPECT_NEAR(SimulatedZ(document, 60, 25), -3.0, 1e-3);
    EXPECT_EQ(AppWorkingCount(), 0);
}

// Moving the Z zero in material setup cuts the simulation again on the moved material: the
// untouched top of a 10 mm block with Z zero on the table lies at 10.
TEST_F(App3dViewTest, MaterialSetupCutsTheSimulationAgainOnTheChangedMaterial) {
    NewJob();
    TolvaneCadDoc& document = *App().GetTolvaneCadDoc();
    ASSERT_TRUE(GetAppToolpathManager().AddToolpath(SquareProfile()));
    ASSERT_TRUE(document.SimulateToolpath());
    // (90, 45) lies outside the cut square, whose grooves end at x = 48 and y = 43. It therefore
    // follows the top of the material: 0 now, 10 after the zero moves to the bottom.
    ASSERT_NEAR(SimulatedZ(document, 90, 45), 0.0, 1e-3);
    uiRegisterToolpathForms(TolvaneApp::FormHost());
    ASSERT_TRUE(m_harness->Run(kSetupMaterialCommand));
    Settle();
    ToolpathPosForm* form = Frame().findChild<ToolpathPosForm*>();
    ASSERT_NE(form, nullptr);
    QRadioButton* bottom = m_harness->Control<QRadioButton>(kIdZZeroBottom);
    ASSERT_NE(bottom, nullptr);
    // click() sends the button's signals as a user's click would, so the form notices the change;
    // setting only the checked state would not send clicked.
    bottom->click();
    form->OnOK();
    Settle();
    ASSERT_EQ(GetAppMaterialBlock().GetZOrigin(), Z_BOTTOM);
    ASSERT_TRUE(document.HasSimulation());
    EXPECT_NEAR(SimulatedZ(document, 90, 45), 10.0, 1e-3);
    EXPECT_EQ(AppWorkingCount(), 0);
}

// The display object works by its lifetime: it shows the block and the origin when made and puts
// the former states back when destroyed. The braces in the test end that lifetime before the
// checks.
TEST_F(App3dViewTest, MaterialDisplayShowsTheBlockAndOriginAndPutsThemBack) {
    NewJob();
    TolvaneCadDoc& document = *App().GetTolvaneCadDoc();
    ASSERT_FALSE(document.IsMaterialBlockVisible());
    // Set explicitly, so the change to true inside the scope and back to false after it are both
    // visible.
    AppDefaults::Set3dViewDrawOrigin(false);
    {
        TolvaneMaterialDisplay display;
        EXPECT_TRUE(document.IsMaterialBlockVisible());
        EXPECT_TRUE(AppDefaults::Get3dViewDrawOrigin());
    }
    EXPECT_FALSE(document.IsMaterialBlockVisible());
    EXPECT_FALSE(AppDefaults::Get3dViewDrawOrigin());

    // What was shown already stays shown.
    document.ShowMaterialBlock(true, true);
    AppDefaults::Set3dViewDrawOrigin(true);
    {
        TolvaneMaterialDisplay display;
        // Restored by hand while the object is still alive; its destructor runs afterwards all the
        // same, and the two together must leave the shown block and origin alone.
        display.Restore();
    }
    EXPECT_TRUE(document.IsMaterialBlockVisible());
    EXPECT_TRUE(AppDefaults::Get3dViewDrawOrigin());
}

// Reads the effect of each wrapping command in three places: the wrapping settings, the check
// marks of the commands, and the bounds of what is drawn.
TEST_F(App3dViewTest, WrappingCommandsSwitchTheWrappingAndTheBlockShape) {
    constexpr int kWrappingOff = 33256, kWrapX = 33258, kWrapY = 33257;
    NewJob();
    TolvaneCadDoc& document = *App().GetTolvaneCadDoc();
    // The block has to be showing, since the bounds of the drawables are how the test tells the
    // cylinder from the flat box.
    document.ShowMaterialBlock(true, true);
    ASSERT_TRUE(m_harness->Run(kDisplay3dView));
    Settle();
    EXPECT_TRUE(m_harness->IsChecked(kWrappingOff));
    EXPECT_FALSE(m_harness->IsChecked(kWrapX));
    z3dCamera& camera = App().Get3dView(false)->Camera();
    // Moves the camera away, so the zero pan expected after the command can come only from a new
    // fit.
    camera.PanPixels(30, 30);

    ASSERT_TRUE(m_harness->Run(kWrapX));
    EXPECT_EQ(GetRotaryWrapping().mode, kRotaryWrapX);
    // 2 * pi * 10 = 62.83 mm for the 10 mm block.
    EXPECT_NEAR(GetRotaryWrapping().circumference, 2.0 * std::numbers::pi * 10.0, 1e-3)
        << "radius: the thickness";
    EXPECT_TRUE(m_harness->IsChecked(kWrapX));
    EXPECT_FALSE(m_harness->IsChecked(kWrappingOff));
    EXPECT_EQ(camera.GetPanX(), 0.0) << "fitted again";
    // The cylinder (its axis along Y, radius 10) replaces the flat box.
    const geBox3 shown = z3dDrawableList::GetGlobal().GetBounds(false);
    // The flat box would give min x = 0 and max z = 0, so either value tells the two shapes apart.
    EXPECT_NEAR(shown.min.x, -10.0, 1e-6);
    EXPECT_NEAR(shown.max.z, 10.0, 1e-6);
    EXPECT_TRUE(document.IsMaterialBlockVisible());

    // Goes straight from one axis to the other without switching off in between.
    ASSERT_TRUE(m_harness->Run(kWrapY));
    EXPECT_EQ(GetRotaryWrapping().mode, kRotaryWrapY);
    EXPECT_TRUE(m_harness->IsChecked(kWrapY));
    ASSERT_TRUE(m_harness->Run(kWrappingOff));
    EXPECT_FALSE(GetRotaryWrapping().IsOn());
    const geBox3 flat = z3dDrawableList::GetGlobal().GetBounds(false);
    // The flat box is back in its old place: x 0 .. 100, with its underside 10 mm below the Z zero
    // on top.
    EXPECT_NEAR(flat.min.x, 0.0, 1e-6);
    EXPECT_NEAR(flat.max.x, 100.0, 1e-6);
    EXPECT_NEAR(flat.min.z, -10.0, 1e-6);
}

TEST_F(App3dViewTest, WrappingAJobWithItsOwnDiameterTakesThatDiameter) {
    constexpr int kWrapY = 33257;
    NewJob();
    TolvaneCadDoc& document = *App().GetTolvaneCadDoc();
    TolvaneWrapParameters settings;
    // 40 * pi = 125.66 mm, where the thickness would give 62.83, so the two sources of the
    // circumference cannot be confused.
    settings.diameter = 40.0;
    // Given to the document before the command runs, because the command works out the
    // circumference when it switches the wrapping on.
    document.SetWrappedModel(settings);
    ASSERT_TRUE(m_harness->Run(kDisplay3dView));
    Settle();
    ASSERT_TRUE(m_harness->Run(kWrapY));
    EXPECT_EQ(GetRotaryWrapping().mode, kRotaryWrapY);
    EXPECT_NEAR(GetRotaryWrapping().circumference, 40.0 * std::numbers::pi, 1e-3)
        << "the job's diameter, not twice the 10 mm thickness";
}

// Calls the view's read-out functions directly and reads the status bar, so no mouse position or
// projection is involved.
TEST_F(App3dViewTest, CursorReadOutOfThe3dViewGoesToTheStatusBar) {
    NewJob();
    z3dGraphicsViewWidget* view = App().Get3dView(false);
    ASSERT_NE(view, nullptr);
    constexpr int kReadOutPane = 2;
    view->ShowCoordinates(12.5, -3.25, -1.0, false);
    // Four decimals, filled with blanks to seven characters: 12.5000 fills the field, while 7.0000
    // below gets a blank in front.
    EXPECT_EQ(Frame().StatusPaneText(kReadOutPane), QStringLiteral("X: 12.5000 Y: -3.2500 Z: -1.0000"));
    view->ShowCoordinates(7.0, 8.0, 0.0, true);
    // With the last argument true the Z part is left out, but the blank after Y stays, and the
    // comparison includes it.
    EXPECT_EQ(Frame().StatusPaneText(kReadOutPane), QStringLiteral("X:  7.0000 Y:  8.0000 "));
    view->ClearCoordinates();
    // Clearing leaves one blank in the pane, not an empty text.
    EXPECT_EQ(Frame().StatusPaneText(kReadOutPane), QStringLiteral(" "));
}

// The one command has to switch whichever block fits the wrapping, flat box or cylinder, and its
// check mark has to follow. The bounds of the drawables show which of the two it was.
TEST_F(App3dViewTest, DrawMaterialBlockTogglesTheFittingBlockOnly) {
    constexpr int kDrawMaterialBlock = 33202, kWrapX = 33258;
    EXPECT_FALSE(m_harness->IsEnabled(kDrawMaterialBlock)) << "no job, no 3D view";
    NewJob();
    TolvaneCadDoc& document = *App().GetTolvaneCadDoc();
    ASSERT_NE(App().Get3dView(false), nullptr);
    ASSERT_FALSE(document.IsMaterialBlockVisible());
    EXPECT_TRUE(m_harness->IsEnabled(kDrawMaterialBlock));
    EXPECT_FALSE(m_harness->IsChecked(kDrawMaterialBlock));

    ASSERT_TRUE(m_harness->Run(kDrawMaterialBlock));
    EXPECT_TRUE(document.IsMaterialBlockVisible());
    EXPECT_TRUE(m_harness->IsChecked(kDrawMaterialBlock));
    const geBox3 flat = z3dDrawableList::GetGlobal().GetBounds(false);
    EXPECT_NEAR(flat.max.x, 100.0, 1e-6) << "the flat box shows";
    ASSERT_TRUE(m_harness->Run(kDrawMaterialBlock));
    EXPECT_FALSE(document.IsMaterialBlockVisible());
    EXPECT_FALSE(m_harness->IsChecked(kDrawMaterialBlock));

    // Wrapped: the cylinder (radius 10 about an axis along Y) comes and goes, the box stays hidden.
    ASSERT_TRUE(m_harness->Run(kDisplay3dView)); // the wrapping commands are the 3D view's
    Settle();
    // Wrapping is switched on while no block shows, so the next command is a switch from hidden to
    // shown for the cylinder.
    ASSERT_TRUE(m_harness->Run(kWrapX));
    ASSERT_TRUE(m_harness->Run(kDrawMaterialBlock));
    EXPECT_TRUE(m_harness->IsChecked(kDrawMaterialBlock));
    const geBox3 cylinder = z3dDrawableList::GetGlobal().GetBounds(false);
    EXPECT_NEAR(cylinder.min.x, -10.0, 1e-6);
    EXPECT_NEAR(cylinder.max.z, 10.0, 1e-6);
    ASSERT_TRUE(m_harness->Run(kDrawMaterialBlock));
    EXPECT_FALSE(document.IsMaterialBlockVisible()) << "neither block shows";
}

// Runs the application three times: once to make the file, once with that file among its
// arguments, and once with a file that does not exist.
TEST_F(App3dViewTest, ProjectFileOnTheCommandLineOpensWithItsSimulationIn3d) {
    NewJob();
    ASSERT_TRUE(GetAppToolpathManager().AddToolpath(SquareProfile()));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("profile.gvx"));
    ASSERT_TRUE(App().GetTolvaneCadDoc()->WriteNativeFile(path));
    // Ended before the next one is made. Assigning a new harness straight over the old would
    // construct the second while the first still lives, and Qt allows one application object at a
    // time.
    m_harness.reset();
    // The manager outlives the harness. Emptied here, it can hold a toolpath later only if the
    // file brought it in.
    GetAppToolpathManager().DeleteAllToolpaths();

    AppHarnessOptions options;
    // The path stands second, so the start has to find the file behind another argument.
    options.arguments = {QStringLiteral("-x"), path};
    m_harness = std::make_unique<AppTestHarness>(options);
    ASSERT_TRUE(m_harness->Start());
    Frame().show();
    Settle();
    TolvaneCadDoc* document = App().GetTolvaneCadDoc();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetPathName(), QFileInfo(path).absoluteFilePath());
    ASSERT_TRUE(document->HasSimulation()) << "a job with toolpaths opens simulated";
    EXPECT_NEAR(SimulatedZ(*document, 10, 25), -3.0, 1e-3);
    EXPECT_NE(App().Get3dView(false), nullptr);

    m_harness.reset();
    // The folder exists but the file in it does not, so it is the opening that fails. Only the
    // arguments of the earlier options change.
    options.arguments = {folder.filePath(QStringLiteral("missing.gvx"))};
    m_harness = std::make_unique<AppTestHarness>(options);
    // The harness object stays usable after a failed Start, and its hooks still hold the message
    // shown meanwhile.
    EXPECT_FALSE(m_harness->Start()) << "a file that cannot be opened ends the start";
    EXPECT_FALSE(m_harness->Hooks().boxes.empty()) << "with the reader's message";
}

namespace {

// The profile form over a selected 60 x 30 mm rectangle, 3 mm deep with a 6 mm end mill.
uiProfileMachineForm* OpenProfileFormOnARectangle(AppTestHarness& harness, TolvaneCadDoc& document) {
    // A start point and four lines, the last of which runs back to (20, 10) and closes the
    // rectangle.
    auto contour = std::make_unique<zdContour>(0.001);
    contour->AppendPoint(20, 10);
    for (const gePoint3& to :
         {gePoint3(80, 10, 0), gePoint3(80, 40, 0), gePoint3(20, 40, 0), gePoint3(20, 10, 0)})
        contour->LineTo(to);
    auto* rectangle = new gxCadContour(std::move(contour));
    document.GetLayerManager()->GetActiveLayer()->AddObject(rectangle, true);
    // Selected before the command runs, so the form opens over a selection.
    document.GetSelectionList()->Add(rectangle, true, false);
    // Null is returned when the command does not run and when another form opens, so the caller
    // has one assertion to make.
    if (!harness.Run(kProfileToolpathCommand))
        return nullptr;
    auto* form = dynamic_cast<uiProfileMachineForm*>(harness.Frame().ToolpathToolbox()->GetActiveForm());
    if (!form)
        return nullptr;
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 6.0;
    // As deep as the 3 mm cut entered below, so one pass reaches the bottom.
    data.Stepdown = 3.0;
    data.Stepover = 2.4;
    data.FeedRate = 1000.0;
    data.PlungeRate = 500.0;
    data.RateUnits = MM_MIN;
    data.SpindleSpeed = 18000;
    data.ToolNumber = 1;
    data.SetName("End Mill (6 mm)");
    form->UseTool(std::make_unique<mcEndMillTool>(data));
    form->UpdateControls();
    // Entered after UpdateControls, so refreshing the controls cannot write over it.
    harness.Control<QLineEdit>(kIdStrategyCutDepth)->setText(QStringLiteral("3"));
    return form;
}

} // namespace

// Calculate with the form open: the 3D view stays a whole tab of the job's window showing the new
// cut, and the commands stay as they were.
TEST_F(App3dViewTest, CalculateWithTheFormOpenKeepsThe3dViewAWholeTab) {
    constexpr int kFileOpen = 57601, kEditUndo = 57643;
    NewJob();
    uiRegisterToolpathForms(TolvaneApp::FormHost());
    // Set here and not taken as found, since the test with Ctrl held switches the same default
    // off.
    AppDefaults::SetSwapTo3dWhenCalcToolpath(true);
    TolvaneCadDoc& document = *App().GetTolvaneCadDoc();
    ASSERT_NE(OpenProfileFormOnARectangle(*m_harness, document), nullptr);
    // Remembered and compared after each calculation, as the test asks only that the command's
    // state stays the same, whichever it is.
    const bool undoBefore = m_harness->IsEnabled(kEditUndo);
    // The first round calculates a new toolpath, the second edits and replaces it, so the count
    // must be 1 after both.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The preview form took the profile form's place: it is opened again on its toolpath.
        if (round > 0) {
            ASSERT_EQ(EditToolpath(GetAppToolpathManager(), 0, calcAppEditingForms()),
                      calcEditOutcome::FormOpened);
        }
        auto* calculate = m_harness->Control<QPushButton>(kIdCalculate);
        ASSERT_NE(calculate, nullptr);
        calculate->click();
        Settle();
        EXPECT_NE(dynamic_cast<CSimulationForm*>(Frame().ToolpathToolbox()->GetActiveForm()), nullptr);
        ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) // the second replaces the first
            << (m_harness->Hooks().boxes.empty() ? "" : m_harness->Hooks().boxes.back().text.toStdString());
        QMdiSubWindow* child = Frame().MdiArea()->currentSubWindow();
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->widget(), App().Get3dView(false)) << "the 3D view came forward";
        EXPECT_FALSE(child->isMinimized());
        EXPECT_TRUE(child->isVisible());
        EXPECT_TRUE(child->isEnabled());
        EXPECT_TRUE(App().Get3dView(false)->isVisible());
        // Equality with the viewport's rectangle is what makes it a whole tab; a frame that is
        // merely visible and not minimised could still float in the area.
        EXPECT_EQ(child->geometry(), Frame().MdiArea()->viewport()->rect()) << "it fills the area";
        EXPECT_TRUE(m_harness->IsEnabled(kFileNew));
        EXPECT_TRUE(m_harness->IsEnabled(kFileOpen));
        EXPECT_EQ(m_harness->IsEnabled(kEditUndo), undoBefore);
        // The cutter runs outside the rectangle at its radius: centre at 20 - 3 = 17, groove from
        // 14 to 20.
        EXPECT_NEAR(SimulatedZ(document, 20 - 3, 25), -3.0, 1e-3) << "the cut shows";
        // Back to 2D, so the next round has to bring the 3D view forward by itself.
        ASSERT_TRUE(m_harness->Run(kDisplay2dView));
        Settle();
    }
    EXPECT_EQ(AppWorkingCount(), 0);
}

// Switching tabs leaves the 3D view at its size: resized away and back, an OpenGL view remakes
// its framebuffer and renders again on every switch (seconds for a large job).
TEST_F(App3dViewTest, SwitchingTabsKeepsTheViewsAtTheirSize) {
    constexpr int kDisplay3dView = 32917;
    NewJob();
    ASSERT_TRUE(m_harness->Run(kDisplay3dView));
    Settle();
    z3dGraphicsViewWidget* view3d = App().Get3dView(false);
    QWidget* view2d = App().Get2dView();
    ASSERT_TRUE(view3d && view2d);
    ASSERT_TRUE(m_harness->Run(kDisplay2dView));
    Settle();
    // Measured only after each view has been in front once, so both have been laid out and later
    // differences come from the switching alone.
    const QSize size3d = view3d->size(), size2d = view2d->size();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(m_harness->Run(kDisplay3dView));
        Settle();
        EXPECT_EQ(ActiveViewWidget(), view3d);
        EXPECT_EQ(view3d->size(), size3d);
        // Both sizes are checked after each switch, because it is the view going behind that could
        // be resized unnoticed.
        EXPECT_EQ(view2d->size(), size2d) << "the drawing behind keeps its size";
        ASSERT_TRUE(m_harness->Run(kDisplay2dView));
        Settle();
        EXPECT_EQ(ActiveViewWidget(), view2d);
        EXPECT_EQ(view3d->size(), size3d) << "the 3D view behind keeps its size";
        EXPECT_EQ(view2d->size(), size2d);
    }
}

// After Simulate Toolpaths the play controls over the 3D view run the simulation again move by
// move: Play starts from the uncut material, each tick cuts the speed's moves, Pause holds, Stop
// rewinds, and the end of the run stops the timer with every cut shown.
TEST_F(App3dViewTest, ThePlayControlsRunTheSimulationMoveByMove) {
    constexpr int kSimulateToolpaths = 32913;
    NewJob();
    TolvaneCadDoc& document = *App().GetTolvaneCadDoc();
    ASSERT_TRUE(GetAppToolpathManager().AddToolpath(SquareProfile()));
    ASSERT_TRUE(m_harness->Run(kSimulateToolpaths));
    Settle();
    // The bar is looked up as a child of the 3D view, where it lies over the picture.
    auto* bar = App().Get3dView(false)->findChild<App3dPlayBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible()) << "shown with the simulation";
    auto* play = bar->Item<QToolButton>(App3dPlayBar::kPlayId);
    auto* pause = bar->Item<QToolButton>(App3dPlayBar::kPauseId);
    auto* stop = bar->Item<QToolButton>(App3dPlayBar::kStopId);
    auto* speed = bar->Item<QComboBox>(App3dPlayBar::kSpeedId);
    ASSERT_TRUE(play && pause && stop && speed);
    // Delivered at once; no events are handled after it, so the timer ticks only when the test
    // says.
    const auto click = [](QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); };
    ASSERT_NEAR(SimulatedZ(document, 10, 25), -3.0, 1e-3) << "the whole run first";

    speed->setCurrentIndex(0); // a move a tick
    click(play);
    EXPECT_TRUE(bar->IsPlaying());
    EXPECT_FALSE(play->isEnabled());
    // The whole simulation was there a moment ago at -3, so 0 shows that Play put the uncut
    // material back before its first move.
    EXPECT_NEAR(SimulatedZ(document, 10, 25), 0.0, 1e-3) << "played from the uncut material";
    // At this speed a tick plays one record, and the start point is a record of its own. So the
    // fourth tick is the first to cut along a side, from (10, 10) to (45, 10).
    bar->Tick(); // the start, the rapid and the plunge
    bar->Tick();
    bar->Tick();
    bar->Tick(); // the first feed, along y = 10
    EXPECT_NEAR(SimulatedZ(document, 30, 10), -3.0, 1e-3) << "cut so far";
    // (10, 25) lies on the side from (10, 40) back to (10, 10), the last feed of the square.
    EXPECT_NEAR(SimulatedZ(document, 10, 25), 0.0, 1e-3) << "the last side is still to come";

    click(pause);
    EXPECT_FALSE(bar->IsPlaying());
    EXPECT_TRUE(play->isEnabled());
    EXPECT_NEAR(SimulatedZ(document, 30, 10), -3.0, 1e-3) << "held as far as it was cut";

    click(play); // on from where it was held
    EXPECT_NEAR(SimulatedZ(document, 30, 10), -3.0, 1e-3);
    // SquareProfile writes nine records: the start, seven moves and the end. Four are played, so
    // 20 ticks are more than enough, and the limit ends the loop even if the bar never stops by
    // itself.
    for (int tick = 0; tick < 20 && bar->IsPlaying(); ++tick)
        bar->Tick();
    EXPECT_FALSE(bar->IsPlaying()) << "the end of the run stops the timer";
    EXPECT_NEAR(SimulatedZ(document, 10, 25), -3.0, 1e-3) << "every cut shows";

    click(stop);
    EXPECT_NEAR(SimulatedZ(document, 30, 10), 0.0, 1e-3) << "rewound to the uncut material";
    // Set while the run is stopped and rewound, so the single tick below has to play all nine
    // records.
    speed->setCurrentIndex(3); // the fastest: the whole square in one tick
    click(play);
    bar->Tick();
    EXPECT_FALSE(bar->IsPlaying());
    EXPECT_NEAR(SimulatedZ(document, 10, 25), -3.0, 1e-3);
    EXPECT_TRUE(m_harness->Hooks().boxes.empty());
    EXPECT_EQ(AppWorkingCount(), 0);
}

// Simulate Toolpaths cuts the job's simulation afresh from its toolpaths and shows it in 3D.
TEST_F(App3dViewTest, SimulateToolpathsShowsTheCutMaterialInThe3dView) {
    constexpr int kSimulateToolpaths = 32913;
    NewJob();
    TolvaneCadDoc& document = *App().GetTolvaneCadDoc();
    ASSERT_TRUE(GetAppToolpathManager().AddToolpath(SquareProfile()));
    // Dropped first, so the simulation found after the command was built by it.
    document.ResetSimulation();
    ASSERT_FALSE(App().Is3dViewActive());
    EXPECT_TRUE(m_harness->IsEnabled(kSimulateToolpaths));
    ASSERT_TRUE(m_harness->Run(kSimulateToolpaths));
    Settle();
    ASSERT_TRUE(document.HasSimulation());
    EXPECT_TRUE(document.GetSimulation()->Surface().IsVisible());
    EXPECT_TRUE(App().Is3dViewActive());
    EXPECT_EQ(ActiveViewWidget(), App().Get3dView(false));
    EXPECT_NEAR(SimulatedZ(document, 10, 25), -3.0, 1e-3);
    // Uncut so far. The second square added below has its left side at x = 60, so this value has
    // to turn to -3 when the command takes it in.
    EXPECT_NEAR(SimulatedZ(document, 60, 25), 0.0, 1e-3);

    // A toolpath added since: the command cuts it in too.  A component made meanwhile rebuilt the
    // composite, which hid the simulation: the command shows the simulation in its place.
    ASSERT_TRUE(m_harness->Run(kDisplay2dView));
    ASSERT_TRUE(GetAppToolpathManager().AddToolpath(SquareProfile(50)));
    using namespace cmComponentFixtures;
    TolvaneModelManager& models = document.GetModelManager();
    // A 20 x 20 component moved to (70, 40): enough to have the composite rebuilt, and away from
    // the points measured.
    PlaceInstance(models, AddModel(models, FlatModel(20.0, 20.0, 2.0f)), TranslationMatrix2D({70.0, 40.0}));
    ASSERT_TRUE(models.UpdateCompositeModel(false, false));
    EXPECT_FALSE(document.GetSimulation()->Surface().IsVisible());
    ASSERT_TRUE(m_harness->Run(kSimulateToolpaths));
    Settle();
    EXPECT_TRUE(document.GetSimulation()->Surface().IsVisible());
    // The simulation and the composite show in each other's place, so both sides of the exchange
    // are checked.
    EXPECT_FALSE(models.GetCompositeModel()->IsVisible());
    EXPECT_TRUE(App().Is3dViewActive());
    EXPECT_NEAR(SimulatedZ(document, 60, 25), -3.0, 1e-3);
    EXPECT_TRUE(m_harness->Hooks().boxes.empty());
    EXPECT_EQ(AppWorkingCount(), 0);
}

// Goes twice through picking, splitting and undoing. The undo at the end of a pass is what gives
// the next one the same model to start from.
TEST_F(App3dViewTest, AComponentPickedIn3dAnd2dSplitsAlongAVectorClickedIn2dAndUndoes) {
    using namespace cmComponentFixtures;
    NewJob();
    TolvaneCadDoc* document = App().GetTolvaneCadDoc();
    TolvaneModelManager& models = document->GetModelManager();
    // The id is kept and not the node, since splitting and undoing can replace nodes; each use
    // looks the component up again. It covers x and y 10 .. 40, and the other one, from x = 60,
    // stays clear of the cut.
    const GUID cut = PlaceInstance(models, AddModel(models, FlatModel(30.0, 30.0, 4.0f)),
                                   TranslationMatrix2D({10.0, 10.0}))
                         ->GetId();
    PlaceInstance(models, AddModel(models, FlatModel(30.0, 30.0, 2.0f)), TranslationMatrix2D({60.0, 10.0}));
    ASSERT_TRUE(models.UpdateCompositeModel(false, false));
    const auto digest = [&models] {
        return QString::fromLatin1(utMD5().DigestMesh(*models.GetCompositeModel()));
    };
    const QString before = digest();
    // The cutting circle over the component's edge, picked on its edge off the picture.
    auto circle = std::make_unique<zdContour>(0.001);
    // Two half circles around (40, 25) with radius 8, from (48, 25) over (32, 25) and back. The
    // centre lies on the component's right edge at x = 40, so the circle takes a half disc out of
    // it.
    circle->AppendPoint(48.0, 25.0);
    circle->ArcTo(gePoint2(32.0, 25.0), gePoint2(40.0, 25.0), true);
    circle->ArcTo(gePoint2(48.0, 25.0), gePoint2(40.0, 25.0), true);
    auto* vector = new gxCadContour(std::move(circle));
    document->GetLayerManager()->GetActiveLayer()->AddObject(vector, true);
    // A reference to the document's selection, so each count below is the current one.
    const gxSelectionList& selection = *document->GetSelectionList();

    // Picked in 3D, the component's picture is the drawing's selection; then the picture is
    // clicked again in 2D or not before the circle is added with Shift.
    for (const bool clickPicture : {true, false}) {
        SCOPED_TRACE(clickPicture);
        App().Activate3dView();
        ASSERT_TRUE(m_harness->Run(kZoomWorkpiece));
        Settle();
        z3dGraphicsViewWidget* view = App().Get3dView(false);
        ASSERT_NE(view, nullptr);
        int px = 0, py = 0;
        view->Camera().ProjectToScreen(gePoint3(25.0, 25.0, 4.0), px, py);
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(px, py));
        Settle();
        ASSERT_TRUE(models.FindNode(cut)->IsSelected());
        ASSERT_EQ(selection.GetCount(), 1);
        EXPECT_EQ(*selection.Objects().begin(), document->FindComponentDrawingObject(*models.FindNode(cut)));

        ASSERT_TRUE(m_harness->Run(kDisplay2dView));
        Settle();
        gxCadViewWidget* drawing = App().Get2dView();
        ASSERT_NE(drawing, nullptr);
        // Brings the whole drawing into the view, so the points clicked next fall inside the
        // viewport.
        drawing->View().ZoomToFit(false, 0.1);
        Settle();
        if (clickPicture) {
            // (13, 13) is on the component, near its corner and far from the circle, so the click
            // can only mean the picture.
            QTest::mouseClick(drawing->viewport(), Qt::LeftButton, Qt::NoModifier,
                              drawing->View().WorldToPixel(gePoint2(13.0, 13.0)));
            Settle();
            ASSERT_TRUE(models.FindNode(cut)->IsSelected());
        }
        // (48, 25) is on the circle but 8 mm outside the component, so the picture cannot take the
        // click. Shift adds to the selection where a plain click would replace it, hence the count
        // of 2.
        QTest::mouseClick(drawing->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          drawing->View().WorldToPixel(gePoint2(48.0, 25.0)));
        Settle();
        ASSERT_TRUE(vector->IsSelected());
        ASSERT_EQ(selection.GetCount(), 2);

        ASSERT_TRUE(m_harness->Run(kDocCmdSplitComponent));
        Settle();
        std::vector<GUID> order;
        models.GetChildIds(order, GUID{});
        // One component became two, and the one at x = 60 was not touched: 2 + 1 = 3.
        ASSERT_EQ(order.size(), 3u) << "inside and outside the circle, and the other component";
        // The two names joined in list order, so this checks the naming as well as the places: the
        // parts stand first, A before B, ahead of the other component.
        EXPECT_EQ(models.FindNode(order[0])->GetName() + models.FindNode(order[1])->GetName(),
                  QStringLiteral("model - Amodel - B"));
        EXPECT_FALSE(models.HasActiveComponent());
        // Splitting must not leave a component active or a preview of one alive on the drawing.
        EXPECT_EQ(gxActiveComponentPreview::LiveCount(), 0);
        EXPECT_TRUE(m_harness->Hooks().boxes.empty());
        const QString folder = qEnvironmentVariable("GRAVIX_FORM_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            Frame().grab().save(QDir(folder).filePath(QStringLiteral("component_split_2d.png")));
            App().Activate3dView();
            Settle();
            Frame().grab().save(QDir(folder).filePath(QStringLiteral("component_split_3d.png")));
        }

        ASSERT_TRUE(m_harness->Run(kDocCmdEditUndo));
        Settle();
        // Read again after the undo, since the list from before it still names the split parts.
        models.GetChildIds(order, GUID{});
        EXPECT_EQ(order.size(), 2u);
        EXPECT_TRUE(models.FindNode(cut));
        // The same digest as before the split, so the undo brought back every height of the
        // composite and not only the number of components.
        EXPECT_EQ(digest(), before);
    }
}

} // namespace TolvaneApp3dViewTest
