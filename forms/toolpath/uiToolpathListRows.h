#pragma once
// The rows both toolpath lists show (the toolpath pane's list and the toolpath control window):
// one row per toolpath of the manager with its name, visibility tick and tool, kept in step
// with the manager, and the list's handlers that turn a tick, a selection, a double-click and
// the arrow buttons into the manager's changes.  The owning window adds what its rows show more
// and what follows a change through the hooks.
#include "util/gui/CListCtrlEx.h"

#include <QPointer>
#include <QToolButton>
#include <functional>

class QTreeWidgetItem;
class QObject;
class mcToolpath;
class mcToolpathManager;

class uiToolpathRowList {
public:
    struct Hooks {
        // More for a row than name, tick and tool (the pane's colour swatch).
        std::function<void(QTreeWidgetItem& row, const mcToolpath& toolpath)> showMore;
        // Whether ticks are taken now (null: always).
        std::function<bool()> takesTicks;
        // After a tick changed a toolpath's visibility.
        std::function<void()> afterTick;
        // After a selection made its row's toolpath current.
        std::function<void()> afterCurrentRow;
    };

    // Gives the list its one column and check boxes and connects its signals and the arrows
    // (with `context` as the connections' owner).
    // `filling` is the owner's flag that makes it ignore the echo of its own changes.
    uiToolpathRowList(mcToolpathManager& toolpaths, CListCtrlEx* list, QToolButton* up, QToolButton* down,
                      QObject* context, bool& filling, Hooks hooks);
    // Disconnects: the widgets may outlive the rows while their window is taken down.
    ~uiToolpathRowList();
    uiToolpathRowList(const uiToolpathRowList&) = delete;
    uiToolpathRowList& operator=(const uiToolpathRowList&) = delete;

    // Every row afresh; the selection is left to the owner.
    void Fill();
    // Selects and shows the row quietly; false when there is no such row (or the list is filling).
    bool Select(int index);
    // Up and down are enabled where the current toolpath can move.
    void UpdateMoveButtons();
    // Shows the toolpath's row afresh; false when it has none.
    bool ShowToolpath(const mcToolpath* toolpath);
    // The toolpath's row, or -1.
    int IndexOf(const mcToolpath* toolpath) const;

private:
    void ShowRow(int row, const mcToolpath& toolpath);
    // A row's tick shows or hides its toolpath and redraws the drawing.
    void OnTick(QTreeWidgetItem* row);
    // Makes the row's toolpath current; a mouse selection selects its vectors too, the
    // keyboard's does not.
    void OnCurrentRow(int row);
    // A double-click: the row's toolpath becomes current and opens in its form; not while the
    // program works, and a beep without a document.
    void OnDoubleClick(QTreeWidgetItem* row);

    mcToolpathManager& m_toolpaths;
    QPointer<CListCtrlEx> m_list;
    QPointer<QToolButton> m_up;
    QPointer<QToolButton> m_down;
    QObject* m_context;
    bool& m_filling;
    Hooks m_hooks;
};
