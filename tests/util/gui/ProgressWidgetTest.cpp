/*
 * Drives CSkinProgress and zdProgress and checks what they show through utProgressWidget in a main
 * window's status bar. The fixture installs the progress view factory, shows a window with a
 * message in its status bar and replaces the clock with a counter, so that elapsed times are
 * exact. A fixture test creates a progress object and then looks the widget up as a child of the
 * status bar. The last two tests use no fixture: one runs without a main window, the other samples
 * the built-in skin image.
 */
#include "support/utGuiTestApp.h"
#include "util/CSkinProgress.h"
#include "util/gui/utProgressWidget.h"
#include "util/gui/utQtUiHooks.h"
#include "util/utAppServices.h"
#include "util/zdProgress.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QStatusBar>
#include <QToolButton>

namespace ProgressWidgetTest {

namespace {
class ProgressWidget : public ::testing::Test {
protected:
    void SetUp() override {
        utEnsureTestApp();
        utInstallStatusBarProgress();
        m_main = std::make_unique<QMainWindow>();
        m_main->resize(800, 300);
        m_main->statusBar()->showMessage(QStringLiteral("Ready"));
        m_main->show();
        // The lambda reads m_now through `this`, so TearDown has to remove the clock before the
        // fixture is destroyed.
        CSkinProgress::SetClock([this] { return m_now; });
    }
    void TearDown() override {
        CSkinProgress::SetClock(nullptr);
        utSetProgressViewFactory(nullptr);
    }

    // Searches afresh on each call, so null means that no progress widget exists at that moment.
    // It needs m_main, and so must not be called once a test has reset the window.
    utProgressWidget* Widget() const { return m_main->statusBar()->findChild<utProgressWidget*>(); }

    // The share of bluish (filled) pixels along the bar's middle row, from its left end to x.
    static bool IsFilledColour(QRgb pixel) { return qBlue(pixel) > qRed(pixel) + 40; }

    std::unique_ptr<QMainWindow> m_main; // made once the application exists
    // Clock reading in milliseconds: adding 20000 moves the elapsed time on by 20 seconds.
    int64_t m_now = 5000;
};
} // namespace

TEST_F(ProgressWidget, ShowsInTheStatusBarAndRestoresItsMessage) {
    {
        // The inner block ends the bar's life before the last two checks, which look at the status
        // bar after its destructor has run.
        CSkinProgress bar(QStringLiteral("Saving"), 100, 1, true);
        ASSERT_TRUE(bar.HasWindow());
        utProgressWidget* widget = Widget();
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->isVisible());
        EXPECT_TRUE(m_main->statusBar()->currentMessage().isEmpty());
        // 20 s for 40% gives 50 s in total, so 30 s remain.
        m_now += 20000;
        bar.SetPercent(40);
        EXPECT_EQ(widget->FittedText(), QStringLiteral("Saving (40%)"));
        EXPECT_EQ(widget->TimeText(), QStringLiteral("Elapsed 00:00:20  Remaining 00:00:30"));
        EXPECT_GE(widget->BarRect().width(), 3);
        EXPECT_EQ(widget->cursor().shape(), Qt::BusyCursor);
    }
    EXPECT_EQ(Widget(), nullptr);
    EXPECT_EQ(m_main->statusBar()->currentMessage(), QStringLiteral("Ready"));
}

TEST_F(ProgressWidget, PaintsTheFilledPartInProportion) {
    CSkinProgress bar(QStringLiteral("Cutting"));
    bar.SetPercent(50);
    utProgressWidget* widget = Widget();
    ASSERT_NE(widget, nullptr);
    const QImage image = widget->grab().toImage();
    const QRect r = widget->BarRect();
    // The sample points need a reasonably wide bar: at 100 pixels they lie at 25 and 80, well to
    // either side of the fill's end at 50.
    ASSERT_GT(r.width(), 60);
    const int y = r.center().y();
    EXPECT_TRUE(IsFilledColour(image.pixel(r.left() + r.width() / 4, y)));
    EXPECT_FALSE(IsFilledColour(image.pixel(r.left() + 3 * r.width() / 4 + 5, y)));
    bar.SetPercent(100);
    const QImage full = widget->grab().toImage();
    EXPECT_TRUE(IsFilledColour(full.pixel(r.left() + 3 * r.width() / 4 + 5, y)));
}

TEST_F(ProgressWidget, LongMessagesAreCutAndTheBarKeepsRoom) {
    // 400 characters cannot fit in the 800 pixel window, so the text is cut while the percentage
    // after it is kept.
    CSkinProgress bar(QString(400, QLatin1Char('m')));
    bar.SetPercent(45);
    utProgressWidget* widget = Widget();
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->FittedText().endsWith(QStringLiteral("... (45%)")));
    EXPECT_GE(widget->BarRect().width(), 3);
    EXPECT_LE(widget->BarRect().right(), widget->width());
}

TEST_F(ProgressWidget, ClickingCancelCancels) {
    CSkinProgress bar(QStringLiteral("x"), 100, 1, true);
    QToolButton* cancel = Widget()->CancelButton();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->objectName(), QStringLiteral("123"));
    EXPECT_TRUE(bar.Step());
    cancel->click();
    EXPECT_FALSE(bar.Step());
    EXPECT_TRUE(bar.IsCancelled());
}

TEST_F(ProgressWidget, WithoutCancelButtonThereIsNone) {
    CSkinProgress bar(QStringLiteral("x"));
    EXPECT_EQ(Widget()->CancelButton(), nullptr);
}

TEST_F(ProgressWidget, CancelReachesAGeometryComputationThroughTheAdapter) {
    zdProgress progress(QStringLiteral("Calculating Voronoi diagram"));
    ASSERT_NE(Widget(), nullptr);
    // The click arrives as an event, dispatched by a progress report in the middle of the work.
    QTimer::singleShot(0, Widget()->CancelButton(), &QToolButton::click);
    int units = 0;
    // The limit only ends the loop if the cancel never arrives. ReportUnitOfWork answers false
    // after the click, which stops the count early.
    while (units < 10000000 && zdProgress::ReportUnitOfWork())
        ++units;
    EXPECT_LT(units, 10000000);
    EXPECT_TRUE(progress.IsCancelled());
    // Cancelling does not end the working state; that lasts until Close, which also removes the
    // widget.
    EXPECT_TRUE(IsAppWorking());
    progress.Close();
    EXPECT_FALSE(IsAppWorking());
    EXPECT_EQ(Widget(), nullptr);
}

TEST_F(ProgressWidget, MainWindowGoingFirstLeavesTheBarWorking) {
    CSkinProgress bar(QStringLiteral("x"), 100, 1, true);
    ASSERT_NE(Widget(), nullptr);
    // Deleting the window deletes its status bar and the widgets in it while the bar object lives
    // on. Later calls on the bar must not touch the lost widget, and losing it does not count as a
    // cancel.
    m_main.reset();
    EXPECT_TRUE(bar.SetPercent(50));
    EXPECT_FALSE(bar.IsCancelled());
}

TEST(ProgressWidgetWithoutMainWindow, BarHasNoWindow) {
    utEnsureTestApp();
    utInstallStatusBarProgress();
    CSkinProgress bar(QStringLiteral("x"));
    EXPECT_FALSE(bar.HasWindow());
    EXPECT_TRUE(bar.SetPercent(10));
    // No fixture cleans up here, so the factory is removed by hand to keep it from later tests.
    utSetProgressViewFactory(nullptr);
}

TEST(ProgressWidgetSkin, HasNineSlicesOfTenPixels) {
    utEnsureTestApp();
    const QImage& skin = utProgressWidget::BuiltInSkin();
    EXPECT_EQ(skin.size(), QSize(90, 16));
    // With slices ten pixels wide, x = 45 falls in the slice from 40 to 49 and x = 75 in the one
    // from 70 to 79.
    EXPECT_TRUE(qBlue(skin.pixel(45, 8)) > qRed(skin.pixel(45, 8)));       // filled body
    EXPECT_FALSE(qBlue(skin.pixel(75, 8)) > qRed(skin.pixel(75, 8)) + 40); // empty body
}

} // namespace ProgressWidgetTest
