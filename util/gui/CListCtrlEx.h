#pragma once
// A report list with a model of its own: logical columns that can be hidden and shown again
// (a hidden column keeps its texts and width), one record per item with the caller's item data
// and every column's text, the sort state changed by header clicks (the caller sorts, with its
// own compare function), an optional tint of the sorted column, check boxes that toggle for the
// whole selection, a hot item under the mouse with the hand cursor, and tips per item or per cell
// (a cell cut short can show its whole text over itself).  Column and item indices are logical
// throughout.
#include <QColor>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>
#include <vector>

class CListCtrlToolTip;

class CListCtrlEx : public QTreeWidget {
    Q_OBJECT
public:
    struct ColumnOptions {
        QString text;
        int widthPixels = 100;
        bool hideable = true; // the user may hide and show it
    };
    // Compares two items by their item data: below 0, 0 or above 0.
    using CompareFunction = std::function<int(qintptr first, qintptr second)>;

    explicit CListCtrlEx(QWidget* parent = nullptr);

    // ---- Columns ----------------------------------------------------------------------------------
    // The new column's index, or -1 when `logical` is beyond the last column.
    int InsertColumn(int logical, const ColumnOptions& options);
    bool DeleteColumn(int logical);
    int GetColumnCount() const { return int(m_columns.size()); }
    // Nothing for a column that is not hideable.
    void ShowColumn(int logical, bool show);
    bool IsColumnVisible(int logical) const;
    // 0 for a hidden column; setting a hidden column's width keeps it for when it shows again.
    int GetColumnWidth(int logical) const;
    bool SetColumnWidth(int logical, int widthPixels);

    // ---- Items -------------------------------------------------------------------------------------
    // The new item's index, or -1 for a negative index.
    int InsertItem(int index, const QString& text, qintptr data = 0);
    bool SetItemText(int item, int logicalColumn, const QString& text);
    QString GetItemText(int item, int logicalColumn) const;
    qintptr GetItemData(int item) const;
    bool DeleteItem(int item);
    void DeleteAllItems();
    int GetItemCount() const { return topLevelItemCount(); }
    // The first item after `start` holding `data`; with `wrap` the search goes on from item 0 up
    // to and including `start`.  -1 when none.
    int FindItemByData(qintptr data, int start, bool wrap) const;

    // ---- Sorting ------------------------------------------------------------------------------------
    // 0: not sorted; +n ascending by logical column n-1; -n descending by it.
    int GetSortState() const { return m_sortState; }
    int GetSortColumn() const { return m_sortState == 0 ? -1 : std::abs(m_sortState) - 1; }
    bool IsSortAscending() const { return m_sortState > 0; }
    // Orders the items with `compare` over their item data (reversed for a descending state).
    void SortItems(const CompareFunction& compare);

    // ---- Tint of the sorted column ----------------------------------------------------------------
    void ColorSortColumn(bool on);
    QColor GetTintColour() const { return m_tint; }
    // A background lightened: above 240 in every channel, 8 darker; else each channel 10% more,
    // 255 from 232 up.
    static QColor TintOf(const QColor& background);

    // ---- Check boxes --------------------------------------------------------------------------------
    void SetCheckBoxes(bool on);
    bool GetCheck(int item) const;
    void SetCheck(int item, bool checked);
    // Where the item's check box is drawn, in viewport pixels.
    QRect CheckBoxRect(int item) const;

    // ---- Hot item and tips ---------------------------------------------------------------------------
    // The extended-style bits the list honours, with the values list views of the field give them.
    enum ExtendedStyle : unsigned {
        kStyleOneClickActivate = 0x40, // the item under the mouse is hot: hand cursor, hot colour
        kStyleTwoClickActivate = 0x80, // a selected item under the mouse is hot; selected ones underlined
        kStyleUnderlineHot = 0x800,    // with one-click activation the hot item is underlined
        kStyleLabelTip = 0x4000,       // a cell cut short shows its whole text over itself
    };
    // The style becomes the old one with the masked bits replaced (mask 0: every bit); the old one.
    unsigned SetExtendedStyle(unsigned mask, unsigned style);
    unsigned GetExtendedStyle() const { return m_style; }
    // Tips for each cell (GetCellToolTip) rather than for each item (GetItemToolTip).
    void EnableCellToolTips(bool on) { m_cellTips = on; }
    // The item under the mouse that hot tracking marks; -1 when none.
    int GetHotItem() const { return m_hotItem; }
    static QColor HotItemColour() { return QColor(0, 0, 128); }
    // Whether the item is drawn underlined in the hot colour.
    bool IsDrawnHot(int item) const;
    // The rectangle (viewport pixels) the cell's text takes, cut to the cell; empty for no cell.
    QRect CellTextRect(int item, int logicalColumn) const;
    const CListCtrlToolTip& ToolTipWindow() const { return *m_tip; }

Q_SIGNALS:
    // A header click changed the sort state; the owner sorts (SortItems) by the new state.
    void columnClicked(int logicalColumn);

protected:
    // The tip of one cell, and whether it shows over the cell rather than at the mouse; empty for
    // none.  Asked only with cell tips on.
    virtual QString GetCellToolTip(int item, int logicalColumn, bool& inPlace) const;
    // The tip of an item; empty for none.  Asked with cell tips off.
    virtual QString GetItemToolTip(int item) const;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Column {
        ColumnOptions options;
        bool visible = true;
        int savedWidth = 0;
    };
    class Item;

    Item* ItemAt(int item) const;
    void OnHeaderClicked(int logical);
    // Puts the model's columns, texts and widths into the tree's columns.
    void RebuildColumns();
    void ApplyTint();
    // The clicked item gets the opposite state; a selected one takes the whole selection along.
    void ToggleCheck(int item);
    int CheckBoxHit(const QPoint& viewportPoint) const;
    bool HotTracking() const;
    // The hot item for a hit (item -1 for none); the cursor and the rows drawn follow it.
    void UpdateHotItem(int item);
    // The tip follows the cell under the mouse; -1 for none.
    void TrackTip(int item, int column);
    // Forgets the cell the tip belongs to and hides it.
    void ResetHotCell();
    bool ProgramIsActive() const;

    struct HotCell {
        int item = -1;
        int column = -1;
    };

    std::vector<Column> m_columns;
    int m_sortState = 0;
    bool m_tintOn = false;
    bool m_checkBoxes = false;
    QColor m_tint;
    unsigned m_style = 0;
    bool m_cellTips = false;
    int m_hotItem = -1;
    HotCell m_hotCell;
    QString m_tipText;
    CListCtrlToolTip* m_tip = nullptr;
    bool m_retrackQueued = false;
};
