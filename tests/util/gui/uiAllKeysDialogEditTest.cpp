/*
 * Checks that an edit box inside a dialog keeps Return, Enter, Escape and Tab to itself and
 * reports each through dialogKeyPressed. The keys are sent straight to the box while counters
 * watch the dialog's accepted and rejected signals. A plain QLineEdit in the same dialog then
 * serves as the counterexample.
 */
#include "util/gui/uiAllKeysDialogEdit.h"
#include "support/utGuiTestApp.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace uiAllKeysDialogEditTest {

TEST(AllKeysDialogEdit, EnterEscapeAndTabStayInTheBox) {
    utEnsureTestApp();
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new uiAllKeysDialogEdit(&dialog);
    auto* other = new QLineEdit(&dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    layout->addWidget(edit);
    layout->addWidget(other);
    layout->addWidget(ok);
    int accepted = 0, rejected = 0;
    QObject::connect(&dialog, &QDialog::accepted, [&accepted] { ++accepted; });
    QObject::connect(&dialog, &QDialog::rejected, [&rejected] { ++rejected; });
    std::vector<int> keys;
    QObject::connect(edit, &uiAllKeysDialogEdit::dialogKeyPressed, [&keys](int key) { keys.push_back(key); });
    dialog.show();
    edit->setFocus();
    // Lets the pending show and focus events run before the first key is sent.
    QApplication::processEvents();
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape), int(Qt::Key_Tab)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
    }
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(rejected, 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(keys.size(), 4u);

    // An ordinary edit in the same dialog lets Escape close it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // QLineEdit ignores Escape, so the event travels up to the dialog, which rejects. The count
    // going from 0 to 1 also proves that the rejected signal was being watched all along.
    QApplication::sendEvent(other, &escape);
    EXPECT_EQ(rejected, 1);
}

} // namespace uiAllKeysDialogEditTest
