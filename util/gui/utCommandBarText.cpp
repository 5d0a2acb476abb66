/*
 * Walks a menu tree depth first, replacing a text in the action titles and stopping at the first
 * failure.
 */
#include "util/gui/utCommandBarText.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

bool ReplaceTextInControls(const QList<QAction*>& controls, const QString& find, const QString& replace) {
    if (find.isEmpty())
        return false;
    for (QAction* control : controls) {
        if (!control)
            return false;
        // A failure inside a sub-menu ends the whole walk, and titles already changed by then keep
        // their new text.
        if (QMenu* popup = control->menu(); popup && !ReplaceTextInControls(popup->actions(), find, replace))
            return false;
        QString text = control->text();
        if (text.contains(find)) {
            text.replace(find, replace);
            control->setText(text);
        }
    }
    return true;
}

bool ReplaceTextInCommandBar(QMenuBar* bar, const QString& find, const QString& replace) {
    if (!bar || bar->actions().isEmpty())
        return false;
    return ReplaceTextInControls(bar->actions(), find, replace);
}
