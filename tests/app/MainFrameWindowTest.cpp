// The main frame keeps its children in proportion when it is resized, opens files dropped on
// it, and keeps its docking layout between jobs when the option says so.
#include "app/AppDrawingViewTarget.h"
#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "cad/gui/gxCadViewWidget.h"
#include "import/SiblingFileWriter.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpathManager.h"
#include "support/AppTestHarness.h"
#include "util/AppDefaults.h"
#include "util/utAppServices.h"
#include "util/utSettings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace MainFrameWindowTest {

namespace {
constexpr int kFileNew = 57600;
constexpr int kFileClose = 57602;

// A millimetre drawing holding one 100 x 50 rectangle.
const QByteArray kDrawing =
    "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n100\n20\n0\n10\n100\n20\n50\n"
    "10\n0\n20\n50\n0\nENDSEC\n0\nEOF\n";

// Each test starts with the application running and the main frame shown at 1000 x 700, but with
// no job: a test that needs one runs kFileNew itself. Files written by WriteDrawing go into a
// temporary folder that is deleted with the fixture.
class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes googletest skip the test body, so the tests can use frame()
        // and the application without checking that they started.
        ASSERT_TRUE(harness.Start());
        frame().resize(1000, 700);
        frame().show();
        AppTestHarness::ProcessEvents();
    }
    MainFrame& frame() { return harness.Frame(); }
    QMdiArea& area() { return *frame().MdiArea(); }
    gxCadViewWidget* View() { return AppDrawingViewTarget::ActiveDrawingView(&frame()); }
    // The bytes are the same DXF text whatever the name, so a name with another extension gives a
    // file whose content does not match it; the model file test depends on that. The QFile closes
    // as it goes out of scope, so the drawing is on disk before the application is asked to open
    // it.
    QString WriteDrawing(const char* name) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kDrawing);
        return path;
    }
    // Takes a drop through the window's own event handling: a drag-enter first, then the drop at
    // the same point. sendEvent delivers at once, which matters because both events point at the
    // mime data on this stack frame; posted events would outlive it.
    void Drop(const QStringList& paths) {
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&frame(), &enter);
        QDropEvent event(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&frame(), &event);
        AppTestHarness::ProcessEvents();
    }
    // An empty string means either no job or a job that has never been saved, so a test that must
    // tell these apart also asks HasCadDoc.
    QString OpenPath() {
        TolvaneCadDoc* document = harness.App().GetTolvaneCadDoc();
        return document ? document->GetPathName() : QString();
    }

    AppTestHarness harness;
    QTemporaryDir folder;
};
} // namespace

// ---- Resizing -----------------------------------------------------------------------------------

TEST_F(Frame, ResizingWithAMaximisedChildZoomsItsViewToFit) {
    ASSERT_TRUE(harness.Run(kFileNew));
    AppTestHarness::ProcessEvents();
    gxCadView& view = View()->View();
    const geBox2 material = harness.App().GetTolvaneCadDoc()->GetMaterialBox2D();
    ASSERT_FALSE(material.IsInvalid());
    const gePoint2 centre = material.Centre();
    // Zooms in on a 1 x 1 box at the middle of the material. The view must start by showing less
    // than the material, which the next assertion proves; otherwise the check after the resize
    // would pass without any zoom having happened.
    view.ZoomToBox(geBox2(centre, gePoint2(centre.x + 1, centre.y + 1)), 0.05);
    ASSERT_FALSE(view.GetVisibleBox().IsInside(material));

    const QRect before = area().subWindowList().front()->geometry();
    frame().resize(1200, 800);
    AppTestHarness::ProcessEvents();
    EXPECT_TRUE(view.GetVisibleBox().IsInside(material)) << "zoomed to fit after the resize";
    EXPECT_NE(area().subWindowList().front()->geometry(), before) << "still filling the client";
}

TEST_F(Frame, ResizingKeepsRestoredChildrenInProportion) {
    // Children have rectangles of their own in sub-window mode; a tabbed area shows its current
    // child maximised, and there would be no proportions to compare.
    area().setViewMode(QMdiArea::SubWindowView);
    QMdiSubWindow* inside = area().addSubWindow(new QWidget);
    QMdiSubWindow* beyond = area().addSubWindow(new QWidget);
    for (QMdiSubWindow* child : {inside, beyond})
        child->showNormal();
    AppTestHarness::ProcessEvents();
    const QSize oldClient = area().viewport()->size();
    // QRect built from two points includes its second corner, so this child spans x 100 to 399 and
    // y 50 to 249, 300 x 200 pixels. The expected rectangle below scales these same corner values,
    // not a width and height.
    inside->setGeometry(QRect(QPoint(100, 50), QPoint(399, 249)));
    // This child straddles the right border of the client: its left edge is 50 pixels inside and
    // its right edge 149 pixels past the width, so the cap on the share applies to one edge and
    // not to the other.
    beyond->setGeometry(QRect(QPoint(oldClient.width() - 50, 10), QPoint(oldClient.width() + 149, 109)));

    frame().resize(1300, 900);
    AppTestHarness::ProcessEvents();
    const QSize newClient = area().viewport()->size();
    ASSERT_NE(newClient, oldClient);
    // An edge keeps its share of the old client, at most 1, rounded to the nearest pixel. With a
    // client going from 1000 to 1300 wide, edge 399 gives 518.7 and so 519, while an edge at 1149
    // has its share cut to 1 and lands on 1300.
    const auto scaled = [](int edge, int from, int to) {
        return int(std::min(1.0, double(edge) / from) * to + 0.5);
    };
    const QRect expectInside(QPoint(scaled(100, oldClient.width(), newClient.width()),
                                    scaled(50, oldClient.height(), newClient.height())),
                             QPoint(scaled(399, oldClient.width(), newClient.width()),
                                    scaled(249, oldClient.height(), newClient.height())));
    EXPECT_EQ(inside->geometry(), expectInside);
    // right() is the last column the child covers, so a value equal to the client's width lies one
    // pixel past the last visible column, width - 1.
    EXPECT_EQ(beyond->geometry().right(), newClient.width()) << "the share is capped at the whole client";
    EXPECT_EQ(beyond->geometry().left(),
              scaled(oldClient.width() - 50, oldClient.width(), newClient.width()));
}

// Window > Tile Windows Horizontal lays the windows one above the other, each as wide as the
// client; Tile Windows Vertical stands them side by side, each as tall as it.
TEST_F(Frame, TilingHorizontalStacksTheWindowsAndVerticalSetsThemSideBySide) {
    constexpr int kTileHorizontal = 57651, kTileVertical = 57652;
    frame().resize(1600, 1100); // room for the drawing view's least width
    ASSERT_TRUE(harness.Run(kFileNew));
    QMdiSubWindow* other = area().addSubWindow(new QWidget);
    other->show();
    // The panes settle over a few turns of the event loop.
    for (int i = 0; i < 10; ++i) {
        QTest::qWait(10);
        AppTestHarness::ProcessEvents();
    }
    // The two are the drawing window made by File New and the plain one added above. The
    // rectangles a and b below are taken from this list by index, so any other count would make
    // the tiling sums meaningless.
    ASSERT_EQ(area().subWindowList().size(), 2);
    // Each row starts from the layout the row before left. Horizontal comes again at the end so
    // that stacking is also tried on windows that stand side by side.
    const struct {
        int command;
        bool stacked;
    } cases[] = {{kTileHorizontal, true}, {kTileVertical, false}, {kTileHorizontal, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(harness.Run(c.command));
        AppTestHarness::ProcessEvents();
        const QRect client = area().viewport()->rect();
        const QRect a = area().subWindowList()[0]->geometry(), b = area().subWindowList()[1]->geometry();
        // No overlap, both inside the client, full size across, and sizes along the stack that add
        // up to the client: together these leave no gap. In a client 701 high, heights of 350 and
        // 351 pass, while 350 and 350 would lose a row and fail.
        EXPECT_FALSE(a.intersects(b));
        for (const QRect& window : {a, b}) {
            EXPECT_TRUE(client.contains(window));
            if (c.stacked)
                EXPECT_EQ(window.width(), client.width()) << "as wide as the client";
            else
                EXPECT_EQ(window.height(), client.height()) << "as tall as the client";
        }
        EXPECT_EQ(c.stacked ? a.height() + b.height() : a.width() + b.width(),
                  c.stacked ? client.height() : client.width())
            << "the client shared";
    }
}

// The drawing's window wears the toolbox's drawing picture in its title bar, not the toolkit's logo.
TEST_F(Frame, TheDrawingWindowWearsTheProgramsDrawingPicture) {
    ASSERT_TRUE(harness.Run(kFileNew));
    AppTestHarness::ProcessEvents();
    ASSERT_EQ(area().subWindowList().size(), 1);
    const QIcon icon = area().subWindowList().front()->windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QPixmap picture = TolvaneAppToolbox::CommandPicture(32974);
    ASSERT_FALSE(picture.isNull());
    // The icon is asked for at the picture's own size, and both images are brought to one pixel
    // format, because QImage's comparison also fails on images whose formats differ.
    EXPECT_EQ(icon.pixmap(picture.size()).toImage().convertToFormat(QImage::Format_ARGB32),
              picture.toImage().convertToFormat(QImage::Format_ARGB32));
}

// ---- Dropped files ------------------------------------------------------------------------------

TEST_F(Frame, ADroppedDrawingOpensAsANewJob) {
    const QString path = WriteDrawing("plate.dxf");
    Drop({path});
    ASSERT_TRUE(harness.App().HasCadDoc());
    EXPECT_EQ(OpenPath(), path);
}

TEST_F(Frame, SeveralDroppedFilesOpenInTurnAndTheLastStays) {
    const QString first = WriteDrawing("first.dxf");
    // The name carries two extensions and the content is DXF text, so the file opens properly when
    // the last extension decides. This test calls the frame's handler directly and sends no drop
    // events.
    const QString second = WriteDrawing("second.DWG.dxf");
    frame().OnDropFiles({first, second});
    EXPECT_EQ(OpenPath(), second);
}

TEST_F(Frame, AModelFileDroppedOnAnOpenJobLeavesTheJobAlone) {
    ASSERT_TRUE(harness.Run(kFileNew));
    TolvaneCadDoc* job = harness.App().GetTolvaneCadDoc();
    // Marked as changed so that an attempt to close the job would raise the save question and show
    // up among the recorded boxes.
    job->SetModifiedFlag(true);
    const QString model = WriteDrawing("relief.z3m");
    // The model file comes first in the list, and the drawing after it must not replace the open
    // job either. Both files hold the same DXF text, which is why the reader of the model format
    // refuses the first.
    frame().OnDropFiles({model, WriteDrawing("other.dxf")});
    EXPECT_EQ(harness.App().GetTolvaneCadDoc(), job);
    // No save question (the job is not closed): the sibling reader's refusal of this drawing.
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_TRUE(harness.Hooks().boxes[0].text.startsWith(QStringLiteral("The file could not be read")));
}

// A sibling product's file opened from the command line or dropped with no job open holds
// toolpaths, not a job: a job is made for the file's material and the toolpaths come into it.
TEST(SiblingFileWithoutAJob, MakesAJobForItsMaterialAndTakesItsToolpaths) {
    // The rows cover three file kinds, both ways in, and a suffix in capitals. The last column is
    // the number of toolpaths that the sibling writers put in a file when given default options.
    const struct {
        const char* file;
        bool commandLine; // else dropped on the window
        int toolpaths;
    } cases[] = {
        {"relief.z3m", true, 2},
        {"relief.Z3M", false, 2},
        {"photo.lmx", false, 1},
        {"carving.z3d", true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir folder;
        const QString path = folder.filePath(QString::fromLatin1(c.file));
        // Lower case is used to pick the writer for the test file; the path itself keeps its
        // capitals, so relief.Z3M reaches the application as written.
        const QString suffix = QFileInfo(path).suffix().toLower();
        ASSERT_TRUE(suffix == QLatin1String("z3m")   ? siblingfiles::WriteZ3m(path, {})
                    : suffix == QLatin1String("lmx") ? siblingfiles::WriteLmx(path, {})
                                                     : siblingfiles::WriteZ3d(path, {}));
        AppHarnessOptions options;
        if (c.commandLine)
            options.arguments = {path};
        // A fresh application for each row, since the command line has to be in place before
        // Start. That is also why this test does not use the Frame fixture.
        AppTestHarness harness(options);
        ASSERT_TRUE(harness.Start());
        if (!c.commandLine)
            harness.Frame().OnDropFiles({path});
        AppTestHarness::ProcessEvents();
        TolvaneCadDoc* job = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(job, nullptr);
        // The streamed text is evaluated when the expectation fails, that is when there is at
        // least one box, so front() is not reached on an empty list.
        EXPECT_TRUE(harness.Hooks().boxes.empty()) << harness.Hooks().boxes.front().text.toStdString();
        EXPECT_EQ(job->GetTitle(), QFileInfo(path).completeBaseName());
        EXPECT_TRUE(job->GetPathName().isEmpty()) << "saved as a job only when asked";
        EXPECT_EQ(GetAppToolpathManager().GetCount(), c.toolpaths);
        EXPECT_GT(GetAppMaterialBlock().GetWidth(), 0.0);
        // The toolpath manager is reached through a free function and not through the harness, so
        // it is emptied here and no row can count the toolpaths of the one before.
        GetAppToolpathManager().DeleteAllToolpaths();
    }
}

TEST_F(Frame, DropsAreIgnoredWhileWorking) {
    const QString path = WriteDrawing("plate.dxf");
    // The working flag is set outside the harness and has to be put back by hand. The check in
    // between is an EXPECT, which carries on after a failure, so the reset below still runs.
    SetAppWorking(true);
    Drop({path});
    EXPECT_FALSE(harness.App().HasCadDoc());
    SetAppWorking(false);
}

// ---- Pane layout --------------------------------------------------------------------------------

TEST_F(Frame, PaneLayoutIsKeptForTheNextJobOnlyWithTheOption) {
    const QString section = QStringLiteral("DockingPaneLayouts");
    const QString key = QStringLiteral("AppPaneLayout");
    // The round without the option comes first, while no layout has been stored; a layout kept by
    // the other round could still be there and spoil the check that nothing was written.
    for (const bool preserve : {false, true}) {
        AppDefaults::SetWindowPreserveTabLayout(preserve);
        ASSERT_TRUE(harness.Run(kFileNew));
        QDockWidget* toolpaths = frame().Pane(kToolpathPaneId);
        frame().ActivatePane(kToolpathPaneId);
        // Left is the position to be remembered. Closing the job is the moment at which the layout
        // is stored or not, so the pane has to be moved before kFileClose runs.
        frame().addDockWidget(Qt::LeftDockWidgetArea, toolpaths);
        ASSERT_TRUE(harness.Run(kFileClose));
        AppTestHarness::ProcessEvents();
        EXPECT_EQ(utSettings::Contains(section, key), preserve);
        frame().addDockWidget(Qt::RightDockWidgetArea, toolpaths); // only the stored layout moves it back

        ASSERT_TRUE(harness.Run(kFileNew));
        AppTestHarness::ProcessEvents();
        // The new job's panes: the drawing pane shows; the toolpath pane where it was left.
        EXPECT_TRUE(frame().IsPaneVisible(kDrawingPaneId));
        // With the option on, the stored layout brings the pane back to the left; with it off, the
        // pane stays on the right, where it was put between the two jobs.
        EXPECT_EQ(frame().dockWidgetArea(toolpaths),
                  preserve ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea);
        ASSERT_TRUE(harness.Run(kFileClose));
        AppTestHarness::ProcessEvents();
    }
}
} // namespace MainFrameWindowTest
