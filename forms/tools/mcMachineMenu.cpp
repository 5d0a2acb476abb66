/*
 * Builds a menu with one action per machine name and puts it into the menu bar, at the end when
 * the position is out of range.
 */
#include "forms/tools/mcMachineMenu.h"

#include "machining/mcMachineDataManager.h"

#include <QMenu>
#include <QMenuBar>

QMenu* mcMachineMenu::AddMachineMenu(const mcMachineDataManager& machines, QMenuBar* bar, int firstCommandId,
                                     const QString& title, int position, const ActionSource& actionFor) {
    if (!bar || !actionFor || !machines.HasMachines())
        return nullptr;
    const QList<QAction*> menus = bar->actions();
    const int count = int(menus.size());
    // With five menus, -1 gives index 4, before the last one; -6 gives -1 and the menu is
    // appended.
    const int index = position < 0 ? count + position : position;
    auto* menu = new QMenu(title, bar);
    const QStringList& names = machines.GetMachineNames();
    for (int i = 0; i < int(names.size()); ++i)
        menu->addAction(actionFor(firstCommandId + i, names[i]));
    if (index >= 0 && index < count)
        bar->insertMenu(menus[index], menu);
    else
        bar->addMenu(menu);
    return menu;
}
