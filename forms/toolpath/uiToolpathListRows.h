#pragma once
// What a row of the toolpath lists does, shared by the toolpath pane's list and the toolpath
// control window.  `filling` is the list's flag that makes it ignore the echo of its own changes.
class QListWidget;
class QToolButton;
class mcToolpathManager;

// A row's tick shows or hides its toolpath and redraws the drawing; false when it changed
// nothing (no such toolpath, or the tick already matches).
bool uiApplyToolpathRowTick(mcToolpathManager& toolpaths, int index, bool ticked, bool& filling);
// Makes the row's toolpath current; a mouse selection selects its vectors too, the keyboard's
// does not.
void uiMakeToolpathRowCurrent(mcToolpathManager& toolpaths, int row, bool& filling);
// A double-click: the row's toolpath becomes current and opens in its form; not while the
// program works, and a beep without a document.
void uiEditToolpathRow(mcToolpathManager& toolpaths, int index);
// Selects and shows the row quietly; false when there is no such row (or the list is filling).
bool uiSelectToolpathRow(QListWidget* list, int index, bool& filling);
// Up and down are enabled where the current toolpath can move.
void uiUpdateToolpathMoveButtons(const mcToolpathManager& toolpaths, QToolButton* up, QToolButton* down);
