/*
 * Follows message boxes from the free functions to the installed hooks, which record text, style
 * and caption instead of opening a window. On the way the text may come from the string loader,
 * the splash screen is closed and the caption is filled in. Loader, splash hider and hooks are
 * shared by the whole program, so a test must not leave its own behind.
 */
#include "support/utRecordingHooks.h"
#include "util/utAppServices.h"
#include "util/utMessageBox.h"

#include <gtest/gtest.h>

#include <QObject>

namespace MessageBoxServicesTest {

TEST(utMessageBoxRes, TextComesFromTheStringTable) {
    utRecordingHooks hooks;
    // Only 789 is known to this loader. The empty string it returns for 12345 must turn into the
    // fixed placeholder text.
    SetAppStringLoader(
        [](unsigned id) { return id == 789 ? QStringLiteral("Failed to create data location") : QString(); });
    utMessageBoxRes(789, MB_USERICON);
    utMessageBoxRes(12345, MB_USERICON);
    // Reset before the first ASSERT, which would leave the test early and keep the loader
    // installed.
    SetAppStringLoader(nullptr);
    ASSERT_EQ(hooks.boxes.size(), 2u);
    EXPECT_EQ(hooks.boxes[0].text, QStringLiteral("Failed to create data location"));
    EXPECT_EQ(hooks.boxes[1].text, QStringLiteral("UNKNOWN STRING REQUESTED"));
    EXPECT_EQ(hooks.boxes[1].caption, GetProductName());
}

TEST(utMessageBox, ClosesTheSplashScreenFirst) {
    utRecordingHooks hooks;
    int closed = 0;
    // Starts at a value the test can't reach, so the 0 expected below proves that the hider ran
    // before the first box was recorded.
    size_t boxesWhenClosed = 99;
    SetSplashScreenHider([&] {
        ++closed;
        boxesWhenClosed = hooks.boxes.size();
    });
    EXPECT_TRUE(IsSplashScreenShowing());
    utMessageBox(QStringLiteral("a"), MB_OK);
    utMessageBoxWnd(nullptr, QStringLiteral("b"), MB_OK);
    // Two boxes were shown but the hider ran once: it is dropped after its first use.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(boxesWhenClosed, 0u);
    EXPECT_FALSE(IsSplashScreenShowing());
}

TEST(utMessageBox, OwnerFormsReachTheHooks) {
    class OwnerHooks : public utRecordingHooks {
    public:
        int MessageBoxOwned(QObject* o, const QString& text, unsigned style,
                            const QString& caption) override {
            // Notes the owner, then takes the ordinary path so that the box is recorded and
            // answered as usual.
            owner = o;
            return MessageBox(text, style, caption);
        }
        QObject* owner = nullptr;
    } hooks;
    QObject window;
    hooks.answers = {IDNO};
    EXPECT_EQ(utMessageBoxWnd(&window, QStringLiteral("Save?"), 0x84), IDNO);
    EXPECT_EQ(hooks.owner, &window);
    EXPECT_EQ(hooks.boxes[0].caption, GetProductName());
    utMessageBoxWndRes(&window, 1, MB_OK);
    EXPECT_EQ(hooks.boxes[1].text, QStringLiteral("UNKNOWN STRING REQUESTED"));
}

TEST(utMessageBox, HeadlessModalRunsShowNothing) {
    // No hooks are installed in this test, so the default ones answer, with 0 and without a
    // window.
    QObject dialog;
    EXPECT_EQ(utGetUiHooks().DoModal(&dialog), 0);
}

TEST(utHtmlEscape, ProtectsInsertedText) {
    // The & of the input becomes &amp; but those of the new entities stay single, so & must not be
    // replaced after the other characters.
    EXPECT_EQ(utHtmlEscape(QStringLiteral("/tmp/a&b/<x>\"y\"")),
              QStringLiteral("/tmp/a&amp;b/&lt;x&gt;&quot;y&quot;"));
}

} // namespace MessageBoxServicesTest
