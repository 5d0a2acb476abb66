/*
 * Runs a modal text dialog twice, ending it once with OK and once with Cancel, and checks which
 * text it hands back.
 */
#include "util/gui/uiLargeEditDialog.h"
#include "support/utGuiTestApp.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>

namespace uiLargeEditDialogTest {

TEST(LargeEditDialog, OkTakesTheEditedTextCancelKeepsTheOld) {
    utEnsureTestApp();
    for (bool ok : {true, false}) {
        uiLargeEditDialog dialog;
        dialog.SetText(QStringLiteral("first line\nsecond line"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Text"));
        // Has to be set up before exec, which does not return until the dialog is closed; the
        // callback edits the text and closes it.
        utWhenModalShows<uiLargeEditDialog>([ok](uiLargeEditDialog* shown) {
            EXPECT_EQ(shown->Edit()->toPlainText(), QStringLiteral("first line\nsecond line"));
            shown->Edit()->setPlainText(QStringLiteral("changed"));
            if (ok)
                shown->accept();
            else
                shown->reject();
        });
        EXPECT_EQ(dialog.exec(), ok ? QDialog::Accepted : QDialog::Rejected);
        // After Cancel the edit box holds "changed", yet GetText still gives the text from
        // SetText.
        EXPECT_EQ(dialog.GetText(),
                  ok ? QStringLiteral("changed") : QStringLiteral("first line\nsecond line"));
    }
}

} // namespace uiLargeEditDialogTest
