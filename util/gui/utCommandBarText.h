#pragma once
// Text replacement through a menu bar: the built-in product name in every menu text becomes the
// one of the resource library, sub-menus included.
#include <QList>
#include <QString>

class QAction;
class QMenuBar;

// Every action's text in order, a sub-menu's actions before the sub-menu's own title; each
// occurrence of `find` is replaced.  False for an empty `find` or a null action (the walk stops
// there); true for an empty list.
bool ReplaceTextInControls(const QList<QAction*>& controls, const QString& find, const QString& replace);
// ReplaceTextInControls over the bar's menus; false for a null bar or one without menus.
bool ReplaceTextInCommandBar(QMenuBar* bar, const QString& find, const QString& replace);
