// The program's own icon: the application's, the main window's, and the one message boxes of the
// program-icon style show.
#include "app/AppProgramIcon.h"
#include "app/MainFrame.h"
#include "support/AppTestHarness.h"
#include "support/utGuiTestApp.h"
#include "util/gui/utQtUiHooks.h"
#include "util/gui/utTopLevelWindow.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

namespace ProgramIconTest {

namespace {
// Comparing QImages compares their formats as well as their pixels, so every picture in these
// tests passes through this one format first.
QImage ImageOf(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}
QImage ImageOf(const QIcon& icon, int size) {
    return ImageOf(icon.pixmap(size, size));
}
} // namespace

TEST(ProgramIcon, IsDrawnAtEverySizeAndNotEmpty) {
    // Pixmaps need a running GUI application, and this test starts no harness that would bring
    // one.
    utEnsureTestApp();
    const QIcon icon = AppProgramIcon();
    EXPECT_EQ(icon.availableSizes(),
              (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
    const QImage image = ImageOf(icon, 48);
    ASSERT_EQ(image.size(), QSize(48, 48));
    // The corner pixel lies outside the drawn shape and the pixel at 24, 24 is the middle of the
    // 48 x 48 image, so an image that is wholly empty or wholly filled fails one of the two
    // checks.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "see-through round the tile";
    EXPECT_EQ(qAlpha(image.pixel(24, 24)), 255);
}

TEST(ProgramIcon, TheWindowsAndTheProgramIconBoxesShowIt) {
    QApplication::setWindowIcon(QIcon()); // whatever an earlier test of this process set
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    const QImage expected = ImageOf(AppProgramIcon(), 48);
    EXPECT_EQ(ImageOf(QApplication::windowIcon(), 48), expected);
    EXPECT_EQ(ImageOf(harness.Frame().windowIcon(), 48), expected);

    QImage shown;
    QMessageBox::Icon standard = QMessageBox::Information;
    // Set up before MessageBox is called, because that call does not return until the box closes.
    // The callback copies what the box shows while it is still open, then sends Return; without
    // the key press the test would hang.
    utWhenModalShows<QMessageBox>([&](QMessageBox* box) {
        shown = ImageOf(box->iconPixmap());
        standard = box->icon();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    });
    EXPECT_EQ(
        utQtUiHooks().MessageBox(QStringLiteral("Text"), MB_OK | MB_USERICON, QStringLiteral("Gravix Pro")),
        IDOK);
    EXPECT_EQ(standard, QMessageBox::NoIcon) << "not the information icon";
    EXPECT_EQ(shown, expected);
}

TEST(ProgramIcon, TheMainWindowShownGetsItJustAfterItsFirstPaint) {
    QApplication::setWindowIcon(QIcon());
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    const QImage expected = ImageOf(AppProgramIcon(), 48);
    MainFrame& frame = harness.Frame();
    // As the program shows its main window.
    utCreateTopLevelWindow(frame);
    ASSERT_NE(frame.windowHandle(), nullptr);
    EXPECT_TRUE(frame.windowHandle()->icon().isNull()) << "not before the first paint";
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // The icon arrives through the event loop some time after the window is exposed, so the test
    // polls for it and does not expect it at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.windowHandle()->icon().isNull(); }));
    EXPECT_EQ(ImageOf(frame.windowHandle()->icon(), 48), expected);
    EXPECT_EQ(ImageOf(QApplication::windowIcon(), 48), expected);
    frame.hide();
}

} // namespace ProgramIconTest
