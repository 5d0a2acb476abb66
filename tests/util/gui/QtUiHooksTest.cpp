/*
 * Checks utQtUiHooks where it runs Qt's own popups and dialogs: context menus from a QMenu or a
 * utMenuModel, the key state and the save dialog. Menus and dialogs block their caller, so the
 * user's choice is arranged beforehand and carried out from the event loop that runs inside the
 * call. The results are what the program receives: the chosen command id, or a full file path.
 */
#include "support/utGuiTestApp.h"
#include "util/gui/utQtUiHooks.h"
#include "util/gui/utVirtualKey.h"
#include "util/utMenuModel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

namespace QtUiHooksTest {

TEST(QtUiHooks, ContextMenuAnswersTheChosenCommandId) {
    utEnsureTestApp();
    utQtUiHooks hooks;
    QMenu menu;
    // The command id travels in the action's data, and TrackPopupMenu answers the data of the
    // action that was chosen.
    menu.addAction(QStringLiteral("Move"))->setData(32925);
    QAction* scale = menu.addAction(QStringLiteral("Scale"));
    scale->setData(32926);
    // A menu is a popup, not a modal window: choose the action as soon as it shows.
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu, scale] {
        // aboutToShow is emitted before the menu is visible, so the choice is queued and runs once
        // the menu's event loop has started.
        QMetaObject::invokeMethod(
            &menu,
            [&menu, scale] {
                menu.setActiveAction(scale);
                // Enter triggers the active action and closes the menu, which lets TrackPopupMenu
                // return.
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(&menu, &enter);
            },
            Qt::QueuedConnection);
    });
    EXPECT_EQ(hooks.TrackPopupMenu(&menu, QPoint(10, 10)), 32926);
    EXPECT_EQ(hooks.TrackPopupMenu(nullptr, QPoint(10, 10)), 0) << "no menu";
}

TEST(QtUiHooks, AMenuModelShowsAsAMenuWithItsPopupsAndStates) {
    utEnsureTestApp();
    utQtUiHooks hooks;
    utMenuModel model;
    model.Add(10, QStringLiteral("&Delete\tD"));
    model.Add(11, QStringLiteral("Greyed")).enabled = false;
    model.AddSeparator();
    utMenuItem& popup = model.AddPopup(QStringLiteral("Close ..."));
    // Passing the popup as parent puts this item in the submenu instead of at the top level.
    model.Add(12, QStringLiteral("Smooth"), &popup).checked = true;
    QStringList seen;
    // The menu shows inside TrackPopupMenu: look at it and choose from the event loop it runs.
    QMetaObject::invokeMethod(
        qApp,
        [&seen] {
            // The QMenu is built from the model inside the call, so the test has no pointer to it
            // and asks the application for the popup on screen.
            auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!shown)
                return;
            QAction* chosen = nullptr;
            for (QAction* action : shown->actions()) {
                if (action->menu()) {
                    // Submenu entries are recorded as parent>child, with the checked state added,
                    // as in "Close ...>Smooth checked". Separators leave no entry in the list.
                    for (QAction* inner : action->menu()->actions())
                        seen << action->text() + QStringLiteral(">") + inner->text() +
                                    (inner->isChecked() ? QStringLiteral(" checked") : QString());
                } else if (!action->isSeparator()) {
                    seen << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" greyed"));
                }
                if (action->data().toInt() == 10)
                    chosen = action;
            }
            shown->setActiveAction(chosen);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(shown, &enter);
        },
        Qt::QueuedConnection);
    EXPECT_EQ(hooks.TrackPopupMenu(&model, QPoint(10, 10)), 10);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("&Delete\tD"), QStringLiteral("Greyed greyed"),
                                 QStringLiteral("Close ...>Smooth checked")}));
}

TEST(QtUiHooks, KeyStateKnowsOnlyModifiersAndButtons) {
    utEnsureTestApp();
    utQtUiHooks hooks;
    // The test holds nothing down, so a letter, a mouse button and a modifier all answer false.
    EXPECT_FALSE(hooks.IsKeyDown('A'));
    EXPECT_FALSE(hooks.IsKeyDown(VK_LBUTTON));
    EXPECT_FALSE(hooks.IsKeyDown(VK_CONTROL));
}

TEST(QtUiHooks, SaveDialogAnswersThePathWithItsSuffix) {
    utEnsureTestApp();
    utQtUiHooks hooks;
    QTemporaryDir folder;
    utWhenModalShows<QFileDialog>([](QFileDialog* dialog) {
        // This is the object name of the edit in Qt's own file dialog; a native dialog would have
        // no such child.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QStringLiteral("sign"));
        // Queued so that it runs after this handler has returned, and called by name because
        // accept is protected in QFileDialog.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    utFileDialogOptions options;
    options.mode = utFileDialogOptions::Mode::Save;
    options.folder = folder.path();
    options.filter = QStringLiteral("Gravix Pro Files (*.gvx)");
    // The typed name "sign" has no suffix, so this one is added and the answer ends in "sign.gvx".
    // The folder is new and empty, so no question about overwriting comes up.
    options.defaultSuffix = QStringLiteral("gvx");
    const QString chosen = hooks.ChooseFile(nullptr, options);
    EXPECT_EQ(QFileInfo(chosen).fileName(), QStringLiteral("sign.gvx"));
    EXPECT_EQ(QFileInfo(chosen).absolutePath(), QDir(folder.path()).absolutePath());
}

} // namespace QtUiHooksTest
