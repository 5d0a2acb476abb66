/*
 * Pins down how UI requests are answered in two situations: with no recorder alive, when the
 * questions get empty, zero or false answers, and with a utRecordingHooks object alive, which logs
 * requests and answers from values the test sets. Constructing a recorder is enough to put it
 * behind utGetUiHooks, utBeep and utIsKeyDown, so object lifetime decides who answers.
 */
#include "util/utUiHooks.h"
#include "support/utRecordingHooks.h"

#include <gtest/gtest.h>

namespace utUiHooksTest {

TEST(UiHooksHeadless, AnswerAsNothingCouldBeShown) {
    utUiHooks& hooks = utGetUiHooks();
    hooks.Beep(3000, 250); // silent
    EXPECT_TRUE(hooks.ChooseFile(nullptr, utFileDialogOptions{}).isEmpty());
    EXPECT_TRUE(hooks.ChooseFolder(nullptr, QStringLiteral("Folder"), QString()).isEmpty());
    EXPECT_EQ(hooks.TrackPopupMenu(nullptr, QPoint(10, 10)), 0);
    EXPECT_FALSE(hooks.IsKeyDown(0x11));
    EXPECT_EQ(hooks.CursorPosition(), QPoint());
    EXPECT_FALSE(hooks.OpenDocument(QStringLiteral("/tmp/none.pdf")));
}

TEST(UiHooksRecording, RecordsAndAnswersFromScripts) {
    utRecordingHooks hooks;
    utBeep(3000, 250);
    utBeep(440, 100);
    EXPECT_EQ(hooks.beeps, (std::vector<utRecordingHooks::BeepRecord>{{3000, 250}, {440, 100}}));

    // One scripted answer serves one call. The second ChooseFile finds the script empty and
    // returns an empty string, yet both requests are logged.
    hooks.fileAnswers = {QStringLiteral("/jobs/sign.gvx")};
    utFileDialogOptions save;
    save.mode = utFileDialogOptions::Mode::Save;
    save.filter = QStringLiteral("Gravix Pro Files (*.gvx)");
    EXPECT_EQ(utGetUiHooks().ChooseFile(nullptr, save), QStringLiteral("/jobs/sign.gvx"));
    EXPECT_TRUE(utGetUiHooks().ChooseFile(nullptr, save).isEmpty()) << "script used up: cancelled";
    ASSERT_EQ(hooks.fileDialogs.size(), 2u);
    EXPECT_EQ(hooks.fileDialogs[0].filter, save.filter);

    hooks.menuAnswers = {32925};
    EXPECT_EQ(utGetUiHooks().TrackPopupMenu(nullptr, QPoint(5, 6)), 32925);
    EXPECT_EQ(hooks.menuPositions, std::vector<QPoint>{QPoint(5, 6)});

    hooks.keysDown = {0x10};
    EXPECT_TRUE(utIsKeyDown(0x10));
    EXPECT_FALSE(utIsKeyDown(0x11));
    hooks.cursor = QPoint(120, 80);
    EXPECT_EQ(utGetUiHooks().CursorPosition(), QPoint(120, 80));

    // The document is logged even though the answer is false.
    hooks.openDocumentResult = false;
    EXPECT_FALSE(utGetUiHooks().OpenDocument(QStringLiteral("Help/Help.pdf")));
    EXPECT_EQ(hooks.openedDocuments, std::vector<QString>{QStringLiteral("Help/Help.pdf")});
}

TEST(UiHooksRecording, RemovingHooksRestoresThePrevious) {
    {
        utRecordingHooks outer;
        {
            utRecordingHooks inner;
            utBeep(1, 1);
            EXPECT_EQ(inner.beeps.size(), 1u);
        }
        // This beep is the outer recorder's first: the earlier one went to the inner recorder
        // alone, so the count is 1, not 2.
        utBeep(2, 2);
        EXPECT_EQ(outer.beeps.size(), 1u);
    }
    EXPECT_FALSE(utIsKeyDown(0x10));
}

} // namespace utUiHooksTest
