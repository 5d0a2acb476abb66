/*
 * Starts the whole program in each test and checks what its main window draws and writes: the menu
 * bar, the start-up pane, the picture behind the documents, the cursor read-outs and the splitter
 * of the toolpath pane. The drawing tests ask the painting objects where a picture belongs, grab
 * the widgets and count the colours there: one colour means plain, more than three means that
 * something is drawn. The splash screen's hider is set through a free function and not through the
 * window, so the test that sets it also clears it.
 */
#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/TolvaneMdiClient.h"
#include "support/AppTestHarness.h"
#include "util/gui/uiTolvaneInfoTaskPanelPaintManager.h"
#include "util/gui/uiTolvaneSplitterWnd.h"
#include "util/gui/utTaskPanelDlg.h"
#include "util/utAppServices.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QSet>
#include <QSplitterHandle>
#include <QTest>
#include <cstdlib>
#include <functional>

namespace MainFrameTest {

namespace {
constexpr int kWidth = 1024;
constexpr int kHeight = 700;

// The area is clipped first, so no pixel is read outside the image. An empty area gives 0, so a
// check for more than 3 also fails when there was nothing to look at.
int DistinctColours(const QImage& image, const QRect& area) {
    QSet<QRgb> colours;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// The start-up picture is dark blue at its top-left and lighter below.
bool LooksLikeStartupPicture(const QImage& image, const QRect& area) {
    if (area.isEmpty() || !image.rect().contains(area))
        return false;
    const QColor top(image.pixel(area.left() + 2, area.top() + 2));
    // Blue must lead red by more than 40, which white, black or grey, with equal channels, cannot
    // do.
    return top.blue() > top.red() + 40 && top.blue() > top.green();
}

QRect InFrame(const QWidget* widget, const QWidget* frame) {
    // `frame` has to be an ancestor of `widget` for mapTo to give a position.
    return QRect(widget->mapTo(frame, QPoint(0, 0)), widget->size());
}
} // namespace

TEST(MainFrameRender, FrameMenusAndStartupPaneAreDrawn) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    MainFrame& frame = harness.Frame();
    frame.resize(kWidth, kHeight);
    frame.show();
    harness.ProcessEvents();
    const QImage image = frame.grab().toImage();
    ASSERT_EQ(image.size(), QSize(kWidth, kHeight) * frame.devicePixelRatio());

    // The menu bar carries its titles: text on a plain bar.
    const QRect menu = InFrame(frame.menuBar(), &frame);
    EXPECT_GT(menu.height(), 10);
    EXPECT_GT(DistinctColours(image, menu), 3);
    EXPECT_EQ(frame.menuBar()->actions().size(), 7);

    // The start-up pane at the left, with its picture, groups and the MDI area beside it.
    QDockWidget* startup = frame.Pane(kStartupPaneId);
    ASSERT_TRUE(startup->isVisible());
    const QRect pane = InFrame(startup, &frame);
    EXPECT_EQ(pane.left(), 0);
    EXPECT_GE(pane.width(), 245);
    // Its paint manager draws the bundle's picture centred near the top.
    QWidget* startupPanel = frame.StartupToolbox()->GetTaskPanel()->Content();
    auto* startupLook =
        dynamic_cast<StartupTaskPanelPaintManager*>(frame.StartupToolbox()->GetPaintManager());
    ASSERT_NE(startupLook, nullptr) << "the start-up panel has its own paint manager";
    const QRect top = startupLook->TopPictureRect(startupPanel->size());
    ASSERT_FALSE(top.isEmpty());
    EXPECT_EQ(top.top(), 20);
    // Halving in whole numbers can put the two middles one pixel apart, so that much is allowed.
    EXPECT_LE(std::abs(top.center().x() - startupPanel->width() / 2), 1) << "centred";
    EXPECT_TRUE(LooksLikeStartupPicture(image, top.translated(startupPanel->mapTo(&frame, QPoint()))));
    TolvaneAppToolboxGroup* tasks = frame.StartupToolbox()->FindGroup(kStartupTasksGroupId);
    ASSERT_NE(tasks, nullptr);
    EXPECT_GT(DistinctColours(image, InFrame(tasks->caption, &frame)), 3) << "the group caption is written";
    const QRect mdi = InFrame(frame.MdiArea(), &frame);
    EXPECT_GE(mdi.left(), pane.right());
    // The MDI area: its picture centred, plain around it.
    TolvaneMdiClient* client = frame.MdiClient();
    ASSERT_EQ(client->PictureId(), 224);
    // PictureRect answers in the viewport's own coordinates, while the image shows the whole
    // frame, so the rectangle is moved before it is used.
    const QRect mdiPicture = client->PictureRect(client->viewport()->size())
                                 .translated(client->viewport()->mapTo(&frame, QPoint()));
    EXPECT_EQ(mdiPicture.center().x() - InFrame(client->viewport(), &frame).center().x(), 0);
    EXPECT_GT(DistinctColours(image, mdiPicture), 3);
    // The strip starts 4 pixels inside the area and is 8 narrower than the gap, so it ends just
    // short of the picture. With the area at 250 and the picture at 500 it covers 254 to 495.
    EXPECT_EQ(DistinctColours(image, QRect(mdi.left() + 4, mdi.top() + 4, mdiPicture.left() - mdi.left() - 8,
                                           mdi.height() - 8)),
              1)
        << "plain beside the picture";
    // The start-up panel's picture near its foot.
    const QRect bottom = startupLook->BottomPictureRect(startupPanel->size());
    ASSERT_FALSE(bottom.isEmpty());
    EXPECT_EQ(bottom.top(), startupPanel->height() - 351);
    // Grabbed from the panel itself, so the rectangle fits without being moved.
    EXPECT_GT(DistinctColours(startupPanel->grab().toImage(), bottom), 3) << "the picture is drawn there";
}

TEST(MainFrameRender, TheMdiPictureIsCentredAndWaitsForTheSplashScreen) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    TolvaneMdiClient* client = harness.Frame().MdiClient();
    ASSERT_EQ(client->PictureSize(), QSize(320, 200));
    // Half the spare room goes on each side: (1000 - 320) / 2 = 340 and (600 - 200) / 2 = 200. Too
    // small an area gives a negative place, (200 - 320) / 2 = -60. One spare pixel halves to 0,
    // and an area without width gives an empty rectangle.
    const struct {
        QSize client;
        QRect picture;
    } cases[] = {
        {{1000, 600}, {340, 200, 320, 200}},
        {{200, 100}, {-60, -50, 320, 200}}, // narrower than the picture: its middle shows
        {{321, 201}, {0, 0, 320, 200}},
        {{0, 600}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(client->PictureRect(c.client), c.picture) << c.client.width() << "x" << c.client.height();
    EXPECT_FALSE(client->SetBackgroundPicture(99999));
    EXPECT_EQ(client->PictureId(), 224) << "a missing bitmap changes nothing";

    client->resize(600, 400);
    client->show();
    harness.ProcessEvents();
    const auto middle = [client] {
        const QImage image = client->viewport()->grab().toImage();
        // Of an area of 600 by 400 this leaves the middle 300 by 160, which lies wholly inside the
        // centred picture of 320 by 200.
        return DistinctColours(image, QRect(QPoint(), image.size()).adjusted(150, 120, -150, -120));
    };
    // A hider that is set stands for a splash screen still showing, even if it does nothing; an
    // empty one means that the screen is gone.
    SetSplashScreenHider([] {});
    EXPECT_EQ(middle(), 1) << "no picture while the splash screen is up";
    SetSplashScreenHider({});
    EXPECT_GT(middle(), 3);

    // The picture stands where the last resize of the client area puts it.
    EXPECT_EQ(client->ClientSize(), client->viewport()->size());
    client->resize(300, 180);
    harness.ProcessEvents();
    EXPECT_EQ(client->ClientSize(), client->viewport()->size());
    const struct {
        bool splash;
        QRect rect; // the part to draw
        bool drawn;
    } draws[] = {{false, QRect(0, 0, 2000, 2000), true},
                 {true, QRect(0, 0, 2000, 2000), false},
                 {false, QRect(0, 0, 1, 1), false}}; // wholly outside the picture's place
    for (const auto& d : draws) {
        QImage image(client->ClientSize(), QImage::Format_RGB32);
        image.fill(Qt::black);
        if (d.splash)
            SetSplashScreenHider([] {});
        QPainter painter(&image);
        client->DrawBackground(painter, d.rect);
        painter.end();
        // Cleared before the checks, so that an ASSERT that ends the test cannot leave the hider
        // set.
        SetSplashScreenHider({});
        // The picture can be larger than the client area and hang over its edges, so just the part
        // inside the image is counted.
        const QRect picture = client->PictureRect(client->ClientSize()).intersected(image.rect());
        ASSERT_FALSE(picture.isEmpty());
        EXPECT_EQ(DistinctColours(image, picture) > 3, d.drawn) << d.splash << d.rect.width();
    }
}

} // namespace MainFrameTest

namespace MainFrameTest {

TEST(MainFrameStatus, CursorReadOutsUseTheirFormats) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    MainFrame& frame = harness.Frame();
    struct Case {
        const char* name;
        std::function<void()> show;
        const char* pane1;
        const char* pane2;
    };
    // Numbers take 8 places with four decimals, so 12.5 gets a leading blank and 100 fills
    // "100.0000". The 2D read-out goes to pane 1 and the 3D one to pane 2. The last argument has
    // opposite senses: true adds Z in ShowCursorPosition but drops it in SetStatusCoordinates.
    const Case cases[] = {
        {"2D", [&] { frame.ShowCursorPosition(true, 12.5, -3.25, 1.0, false); }, "X: 12.5000 Y: -3.2500 ",
         " "},
        {"2D with Z", [&] { frame.ShowCursorPosition(true, 1.0, 2.0, -0.5, true); },
         "X:  1.0000 Y:  2.0000 Z: -0.5000 ", " "},
        {"2D off", [&] { frame.ShowCursorPosition(false, 1.0, 2.0, 3.0, true); }, " ", " "},
        {"3D", [&] { frame.SetStatusCoordinates(true, 100.0, 20.0, 5.0, false); }, " ",
         "X:100.0000 Y: 20.0000 Z:  5.0000"},
        {"3D without Z", [&] { frame.SetStatusCoordinates(true, 1.0, 2.0, 5.0, true); }, " ",
         "X:  1.0000 Y:  2.0000 "},
        {"no document", [&] { frame.UpdateSelectionStatus(); }, "", ""},
    };
    for (const Case& c : cases) {
        // Both read-outs are switched off before each case, so that text from the case before
        // cannot pass for a result.
        frame.ShowCursorPosition(false, 0, 0, 0, false);
        frame.SetStatusCoordinates(false, 0, 0, 0, false);
        c.show();
        EXPECT_EQ(frame.StatusPaneText(1), QString::fromLatin1(c.pane1)) << c.name;
        EXPECT_EQ(frame.StatusPaneText(2), QString::fromLatin1(c.pane2)) << c.name;
    }
}

} // namespace MainFrameTest

namespace MainFrameTest {

// The Toolpaths pane's splitter, dragged with the mouse: its rows keep 175 pixels, and a form
// taking the whole toolbox hides the toolpath list until it goes.
TEST(MainFrameToolpathPane, TheSplitterKeepsItsRowsAndGivesWayToAFullPanelForm) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    MainFrame& frame = harness.Frame();
    frame.resize(1100, 860);
    frame.show();
    frame.ShowToolpathsPane(false);
    harness.ProcessEvents();
    auto* splitter = frame.findChild<uiTolvaneSplitterWnd*>(QStringLiteral("toolpathSplitter"));
    ASSERT_NE(splitter, nullptr);
    ASSERT_TRUE(splitter->isVisible());
    ASSERT_GE(splitter->height(), 2 * uiTolvaneSplitterWnd::kMinPaneHeight);
    EXPECT_EQ(splitter->windowTitle(), QStringLiteral("Toolpaths"));
    // In a QSplitter handle 0 stands before the first widget and is not shown; the bar between the
    // two rows is handle 1.
    QSplitterHandle* bar = splitter->handle(1);
    // The bar is grabbed 1 pixel below its top and moved to barTop + 1, so its top lands on
    // barTop: drag(200) moves to 201 and the top row becomes 200 high. `to` is worked out before
    // the press because it is relative to the bar, which moves during the drag.
    const auto drag = [&](int barTop) {
        const QPoint grab(bar->width() / 2, 1);
        const QPoint to = bar->mapFromParent(QPoint(grab.x(), barTop + 1));
        QTest::mousePress(bar, Qt::LeftButton, {}, grab);
        QTest::mouseMove(bar, to);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
        harness.ProcessEvents();
        return splitter->sizes().front();
    };
    // This drag and the next aim beyond the limits. The top row stops at 175 and, in a splitter
    // 700 high, at 700 - 175 = 525.
    EXPECT_EQ(drag(5), 175);
    EXPECT_EQ(drag(splitter->height()), splitter->height() - 175);
    EXPECT_EQ(drag(200), 200);

    TolvaneAppToolbox* toolbox = frame.ToolpathToolbox();
    QWidget* list = splitter->TopPane();
    ASSERT_NE(list, nullptr);
    auto* form = new utTaskPanelDlg;
    // The list gives way to a form that takes the whole panel, so the form has to be of that kind
    // before it is shown.
    ASSERT_TRUE(form->IsFilled());
    ASSERT_NE(toolbox->ShowForm(form, 1, 0, 0), nullptr);
    harness.ProcessEvents();
    EXPECT_TRUE(splitter->IsTopPaneHidden());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(toolbox->height(), splitter->height()) << "the toolbox fills the pane";
    ASSERT_TRUE(toolbox->RemoveActiveForm());
    harness.ProcessEvents();
    EXPECT_FALSE(splitter->IsTopPaneHidden());
    EXPECT_TRUE(list->isVisible());
}

} // namespace MainFrameTest
