/*
 * Shows a flat list on a tree widget, with columns that can be added, removed and hidden, check
 * boxes, a tinted sort column, a hot row and tips over cells. Each row's record holds the caller's
 * data and its column texts; the tree's cells are a copy, rewritten when columns shift. A header
 * click only sets the sort state and signals it, and rows move when SortItems is then called with
 * a comparison. Mouse moves update the hot row first and the tip second, while changes to the rows
 * drop the tip and queue a new look under the mouse.
 */
#include "util/gui/CListCtrlEx.h"

#include "util/gui/CListCtrlToolTip.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace {
// Draws the items hot tracking marks underlined in the hot colour; a hot selected row of a
// focused list takes the hot colour as its highlight.
class HotItemDelegate : public QStyledItemDelegate {
public:
    explicit HotItemDelegate(CListCtrlEx* list) : QStyledItemDelegate(list), m_list(list) {}

    // The cell as it is drawn: its text, check box and picture with the view's own settings.
    void CellOption(QStyleOptionViewItem& option, const QModelIndex& index) const {
        initStyleOption(&option, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Row numbers start again under every parent, so a child row must not pass for the
        // top-level item of the same number.
        const int item = index.parent().isValid() ? -1 : index.row();
        if (item < 0 || !m_list->IsDrawnHot(item))
            return;
        option->font.setUnderline(true);
        option->palette.setColor(QPalette::Text, CListCtrlEx::HotItemColour());
        if (item == m_list->GetHotItem() && m_list->hasFocus())
            option->palette.setColor(QPalette::Highlight, CListCtrlEx::HotItemColour());
    }

private:
    CListCtrlEx* m_list;
};
} // namespace

// The record of one item: the caller's data and every logical column's text.
class CListCtrlEx::Item : public QTreeWidgetItem {
public:
    qintptr data = 0;
    // Has one entry per column at all times: inserting or deleting a column and inserting an item
    // keep the length equal to the column count, and the code that indexes it relies on this.
    std::vector<QString> texts;
};

CListCtrlEx::CListCtrlEx(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    // The view then measures one row for all of them, so rows must not differ in height.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A new tree widget starts with one column; here they come from m_columns alone.
    setColumnCount(0);
    header()->setSectionsClickable(true);
    // A stretched last section would report the leftover space as its width, and that would be
    // saved as the column's own.
    header()->setStretchLastSection(false);
    connect(header(), &QHeaderView::sectionClicked, this, &CListCtrlEx::OnHeaderClicked);
    setMouseTracking(true); // hot item and tips follow the mouse without a button held
    // The view does not own its delegate; the list is passed as parent, which deletes it.
    setItemDelegate(new HotItemDelegate(this));
    m_tip = new CListCtrlToolTip(this);
}

// Null for any index out of range, -1 included, so callers use it as their check. The cast holds
// because rows enter the tree as Item objects through InsertItem; a plain QTreeWidgetItem added at
// top level would break it.
CListCtrlEx::Item* CListCtrlEx::ItemAt(int item) const {
    return item >= 0 && item < topLevelItemCount() ? static_cast<Item*>(topLevelItem(item)) : nullptr;
}

// ---- Columns ------------------------------------------------------------------------------------

int CListCtrlEx::InsertColumn(int logical, const ColumnOptions& options) {
    // An index equal to the column count is valid and appends.
    if (logical < 0 || logical > GetColumnCount())
        return -1;
    // Keep the widths the user gave the visible columns.
    for (int i = 0; i < GetColumnCount(); ++i)
        if (m_columns[size_t(i)].visible)
            m_columns[size_t(i)].savedWidth = header()->sectionSize(i);
    Column column;
    column.options = options;
    column.savedWidth = options.widthPixels;
    m_columns.insert(m_columns.begin() + logical, column);
    // The sort state is the sort column plus one, negative for descending. A column inserted at or
    // before it moves the state away from zero: at -3 (column 2, descending), inserting at 1 gives
    // -4, column 3.
    if (m_sortState != 0 && logical <= GetSortColumn())
        m_sortState += m_sortState > 0 ? 1 : -1;
    // The records must grow before RebuildColumns, which reads a text for every column.
    for (int i = 0; i < topLevelItemCount(); ++i)
        ItemAt(i)->texts.insert(ItemAt(i)->texts.begin() + logical, QString());
    RebuildColumns();
    return logical;
}

bool CListCtrlEx::DeleteColumn(int logical) {
    if (logical < 0 || logical >= GetColumnCount())
        return false;
    // Hidden columns are left out because the header reports 0 for them, which would overwrite the
    // width to restore.
    for (int i = 0; i < GetColumnCount(); ++i)
        if (m_columns[size_t(i)].visible)
            m_columns[size_t(i)].savedWidth = header()->sectionSize(i);
    m_columns.erase(m_columns.begin() + logical);
    // Deleting the sort column ends the sorted state; deleting one before it moves the state
    // towards zero, so 4 (column 3, ascending) becomes 3 when column 1 goes.
    if (m_sortState != 0) {
        if (logical == GetSortColumn())
            m_sortState = 0;
        else if (logical < GetSortColumn())
            m_sortState += m_sortState > 0 ? -1 : 1;
    }
    for (int i = 0; i < topLevelItemCount(); ++i)
        ItemAt(i)->texts.erase(ItemAt(i)->texts.begin() + logical);
    RebuildColumns();
    return true;
}

// Brings header and cells back in line with m_columns and the records after positions have
// shifted. Widths are taken from savedWidth, so a caller must first save the live ones or the
// user's resizing is lost.
void CListCtrlEx::RebuildColumns() {
    const int count = GetColumnCount();
    setColumnCount(count);
    QStringList labels;
    for (const Column& column : m_columns)
        labels << column.options.text;
    setHeaderLabels(labels);
    for (int i = 0; i < topLevelItemCount(); ++i) {
        // The tree's items keep their cell texts by position and do not shift them with the
        // columns, so every cell is written again.
        Item* item = ItemAt(i);
        for (int c = 0; c < count; ++c)
            item->setText(c, item->texts[size_t(c)]);
    }
    for (int c = 0; c < count; ++c) {
        const Column& column = m_columns[size_t(c)];
        // Hidden state belongs to the section's position, which may now hold another column. It is
        // shown first so that the width takes effect, then hidden again if the column is.
        header()->setSectionHidden(c, false);
        header()->resizeSection(c, column.savedWidth);
        header()->setSectionHidden(c, !column.visible);
    }
    ApplyTint();
}

void CListCtrlEx::ShowColumn(int logical, bool show) {
    if (logical < 0 || logical >= GetColumnCount())
        return;
    Column& column = m_columns[size_t(logical)];
    // A column not marked hideable ignores the call.
    if (!column.options.hideable || column.visible == show)
        return;
    if (!show) {
        // Must be read before hiding, after which the section's size is 0.
        column.savedWidth = header()->sectionSize(logical);
        header()->setSectionHidden(logical, true);
    } else {
        header()->setSectionHidden(logical, false);
        header()->resizeSection(logical, column.savedWidth);
    }
    column.visible = show;
}

bool CListCtrlEx::IsColumnVisible(int logical) const {
    return logical >= 0 && logical < GetColumnCount() && m_columns[size_t(logical)].visible;
}

// Hidden columns and invalid indexes both give 0.
int CListCtrlEx::GetColumnWidth(int logical) const {
    return IsColumnVisible(logical) ? header()->sectionSize(logical) : 0;
}

bool CListCtrlEx::SetColumnWidth(int logical, int widthPixels) {
    if (logical < 0 || logical >= GetColumnCount())
        return false;
    // For a hidden column the width is just stored, and ShowColumn applies it later.
    m_columns[size_t(logical)].savedWidth = widthPixels;
    if (m_columns[size_t(logical)].visible)
        header()->resizeSection(logical, widthPixels);
    return true;
}

// ---- Items --------------------------------------------------------------------------------------

int CListCtrlEx::InsertItem(int index, const QString& text, qintptr data) {
    if (index < 0)
        return -1;
    // An index past the end appends: with 3 items, 10 becomes 3, and that real position is
    // returned.
    index = std::min(index, topLevelItemCount());
    auto* item = new Item;
    item->data = data;
    item->texts.assign(size_t(GetColumnCount()), QString());
    // Without any column there is no place for the text and it is dropped; a column inserted later
    // starts empty.
    if (!item->texts.empty())
        item->texts[0] = text;
    for (int c = 0; c < GetColumnCount(); ++c)
        item->setText(c, item->texts[size_t(c)]);
    if (m_checkBoxes) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    insertTopLevelItem(index, item);
    ApplyTint();
    ResetHotCell();
    return index;
}

bool CListCtrlEx::SetItemText(int item, int logicalColumn, const QString& text) {
    Item* record = ItemAt(item);
    if (!record || logicalColumn < 0 || logicalColumn >= GetColumnCount())
        return false;
    if (record->texts[size_t(logicalColumn)] == text)
        return true; // unchanged: a tip showing it stays
    record->texts[size_t(logicalColumn)] = text;
    record->setText(logicalColumn, text);
    ResetHotCell();
    return true;
}

QString CListCtrlEx::GetItemText(int item, int logicalColumn) const {
    const Item* record = ItemAt(item);
    if (!record || logicalColumn < 0 || logicalColumn >= GetColumnCount())
        return QString();
    return record->texts[size_t(logicalColumn)];
}

// A missing item gives 0, which looks the same as an item whose data is 0.
qintptr CListCtrlEx::GetItemData(int item) const {
    const Item* record = ItemAt(item);
    return record ? record->data : 0;
}

bool CListCtrlEx::DeleteItem(int item) {
    if (!ItemAt(item))
        return false;
    // Taking the item out of the tree hands over its ownership, so it is deleted here.
    delete takeTopLevelItem(item);
    ResetHotCell();
    return true;
}

void CListCtrlEx::DeleteAllItems() {
    clear();
    m_hotItem = -1;
    ResetHotCell();
}

int CListCtrlEx::FindItemByData(qintptr data, int start, bool wrap) const {
    // The search begins after start, so -1 begins at the first item. With wrap it comes round and
    // ends on start itself: for 5 items and start 2 the order is 3, 4, 0, 1, 2.
    for (int i = start + 1; i < GetItemCount(); ++i)
        if (GetItemData(i) == data)
            return i;
    if (wrap)
        for (int i = 0; i <= start && i < GetItemCount(); ++i)
            if (GetItemData(i) == data)
                return i;
    return -1;
}

// ---- Sorting ------------------------------------------------------------------------------------

void CListCtrlEx::OnHeaderClicked(int logical) {
    if (logical < 0 || logical >= GetColumnCount())
        return;
    // A click on the sort column flips the direction, any other column starts ascending: clicking
    // column 2 gives 3, clicking it again -3. The signal comes last, so a slot that calls
    // SortItems already finds the new direction.
    m_sortState = GetSortColumn() == logical ? -m_sortState : logical + 1;
    ApplyTint();
    Q_EMIT columnClicked(logical);
}

void CListCtrlEx::SortItems(const CompareFunction& compare) {
    if (!compare)
        return;
    std::vector<Item*> items;
    // The items themselves are taken out and put back, so their data, texts and check states
    // travel with them.
    while (topLevelItemCount() > 0)
        items.push_back(static_cast<Item*>(takeTopLevelItem(0)));
    const bool descending = m_sortState < 0;
    std::stable_sort(items.begin(), items.end(), [&](const Item* a, const Item* b) {
        // The comparison sees the callers' data, not the texts. Descending turns the test round
        // rather than the finished list, so equal items keep their present order in both
        // directions.
        const int order = compare(a->data, b->data);
        return descending ? order > 0 : order < 0;
    });
    for (Item* item : items)
        addTopLevelItem(item);
    ResetHotCell();
}

// ---- Tint ---------------------------------------------------------------------------------------

QColor CListCtrlEx::TintOf(const QColor& background) {
    const int channels[3] = {background.red(), background.green(), background.blue()};
    int tinted[3];
    // A nearly white background is darkened by 8 per channel, 255 to 247, since it has no room to
    // get lighter. Otherwise each channel gains a tenth, 200 becoming 220. From 232 up it is set
    // to 255, because 240 plus 24 would leave the range; 231 still gives 254.
    const bool nearWhite = channels[0] > 240 && channels[1] > 240 && channels[2] > 240;
    for (int i = 0; i < 3; ++i)
        tinted[i] = nearWhite ? channels[i] - 8 : channels[i] >= 232 ? 255 : channels[i] + channels[i] / 10;
    return QColor(tinted[0], tinted[1], tinted[2]);
}

void CListCtrlEx::ColorSortColumn(bool on) {
    m_tintOn = on;
    // Computed from the palette as it is at this call and then kept.
    m_tint = on ? TintOf(palette().color(QPalette::Base)) : QColor();
    ApplyTint();
}

void CListCtrlEx::ApplyTint() {
    // With the tint off, -1 matches no column, so the loop clears the backgrounds set earlier.
    const int sorted = m_tintOn ? GetSortColumn() : -1;
    for (int i = 0; i < topLevelItemCount(); ++i)
        for (int c = 0; c < GetColumnCount(); ++c)
            topLevelItem(i)->setBackground(c, c == sorted ? QBrush(m_tint) : QBrush());
}

// ---- Check boxes --------------------------------------------------------------------------------

void CListCtrlEx::SetCheckBoxes(bool on) {
    m_checkBoxes = on;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        item->setFlags(on ? item->flags() | Qt::ItemIsUserCheckable
                          : item->flags() & ~Qt::ItemIsUserCheckable);
        // Switching on unchecks every item, even if the boxes were on already. Switching off must
        // remove the stored state as well, because the delegate draws a box wherever one exists.
        if (on)
            item->setCheckState(0, Qt::Unchecked);
        else
            item->setData(0, Qt::CheckStateRole, QVariant());
    }
}

bool CListCtrlEx::GetCheck(int item) const {
    const Item* record = ItemAt(item);
    return record && record->checkState(0) == Qt::Checked;
}

void CListCtrlEx::SetCheck(int item, bool checked) {
    // Ignored while check boxes are off, as a stored state would make a box appear.
    if (Item* record = ItemAt(item); record && m_checkBoxes)
        record->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

QRect CListCtrlEx::CheckBoxRect(int item) const {
    const Item* record = ItemAt(item);
    if (!record || !m_checkBoxes)
        return QRect();
    const QModelIndex index = indexFromItem(record, 0);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    // The option is not filled from the item here, so the style must be told that there is a box
    // to place.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

int CListCtrlEx::CheckBoxHit(const QPoint& viewportPoint) const {
    const QModelIndex index = indexAt(viewportPoint);
    if (!m_checkBoxes || !index.isValid())
        return -1;
    // A hit in any column finds the row, whose box in column 0 is then tested. A child item gives
    // -1, whose empty rectangle contains no point.
    const int item = indexOfTopLevelItem(itemFromIndex(index));
    return CheckBoxRect(item).contains(viewportPoint) ? item : -1;
}

void CListCtrlEx::ToggleCheck(int item) {
    Item* clicked = ItemAt(item);
    if (!clicked)
        return;
    // The clicked item decides the new state, and a selection it belongs to takes that same state:
    // clicking a checked item in a mixed selection unchecks them all.
    const bool checked = clicked->checkState(0) != Qt::Checked;
    if (clicked->isSelected()) {
        for (QTreeWidgetItem* selected : selectedItems())
            selected->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    } else {
        clicked->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
}

// A press on a check box does not reach the base class, which would change the selection
// ToggleCheck is about to use.
void CListCtrlEx::mousePressEvent(QMouseEvent* event) {
    const int item = event->button() == Qt::LeftButton ? CheckBoxHit(event->position().toPoint()) : -1;
    if (item < 0)
        QTreeWidget::mousePressEvent(event);
    else
        ToggleCheck(item);
    event->accept();
    // Done after the press was handled, because with two-click activation a row can be hot only
    // once it is selected.
    const QModelIndex hit = indexAt(event->position().toPoint());
    UpdateHotItem(hit.isValid() ? hit.row() : -1);
}

void CListCtrlEx::mouseDoubleClickEvent(QMouseEvent* event) {
    const int item = event->button() == Qt::LeftButton ? CheckBoxHit(event->position().toPoint()) : -1;
    if (item < 0) {
        QTreeWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Qt delivers the second press of a quick pair as a double click, so without this rapid clicks
    // on a box would lose a toggle.
    ToggleCheck(item);
    event->accept();
}

void CListCtrlEx::keyPressEvent(QKeyEvent* event) {
    QTreeWidgetItem* focused = currentItem();
    if (event->key() != Qt::Key_Space || !m_checkBoxes || !focused) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    const Qt::CheckState state = focused->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    // The focused item sets the state for the selection and changes even when it is not selected
    // itself.
    focused->setCheckState(0, state);
    for (QTreeWidgetItem* selected : selectedItems())
        selected->setCheckState(0, state);
    event->accept();
}

// ---- Hot item and tips -----------------------------------------------------------------------------

unsigned CListCtrlEx::SetExtendedStyle(unsigned mask, unsigned style) {
    const unsigned old = m_style;
    // A mask of 0 means all bits. Otherwise bits outside the mask stay: style 5 with mask 4 and
    // new value 0 becomes 1.
    if (mask == 0)
        mask = ~0u;
    m_style = (m_style & ~mask) | (style & mask);
    // UpdateHotItem returns at once without a hot style, so the last hot row and cursor have to be
    // cleared here.
    if (!HotTracking()) {
        m_hotItem = -1;
        viewport()->unsetCursor();
    }
    viewport()->update();
    return old;
}

bool CListCtrlEx::HotTracking() const {
    return (m_style & (kStyleOneClickActivate | kStyleTwoClickActivate | kStyleUnderlineHot)) != 0;
}

bool CListCtrlEx::IsDrawnHot(int item) const {
    const Item* record = ItemAt(item);
    if (!record)
        return false;
    // With two-click activation every selected row is drawn hot, wherever the mouse is; one-click
    // marks just the row under it, and needs the underline style too.
    if ((m_style & kStyleTwoClickActivate) && record->isSelected())
        return true;
    const unsigned oneClickUnderlined = kStyleOneClickActivate | kStyleUnderlineHot;
    return (m_style & oneClickUnderlined) == oneClickUnderlined && item == m_hotItem;
}

void CListCtrlEx::UpdateHotItem(int item) {
    if (!HotTracking())
        return;
    const Item* record = ItemAt(item);
    int hot = -1;
    if (record &&
        ((m_style & kStyleOneClickActivate) || ((m_style & kStyleTwoClickActivate) && record->isSelected())))
        hot = item;
    viewport()->setCursor(hot >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (hot == m_hotItem)
        return;
    // Both the row losing the mark and the one gaining it are repainted; -1 or a row that has gone
    // is skipped. The update only queues the painting, which therefore sees the new m_hotItem.
    for (int changed : {m_hotItem, hot})
        if (const Item* row = ItemAt(changed))
            viewport()->update(visualItemRect(row).adjusted(0, 0, viewport()->width(), 0));
    m_hotItem = hot;
}

QRect CListCtrlEx::CellTextRect(int item, int logicalColumn) const {
    const Item* record = ItemAt(item);
    if (!record || !IsColumnVisible(logicalColumn))
        return QRect();
    const QModelIndex index = indexFromItem(record, logicalColumn);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    // The delegate's own option includes check box, picture and font, so the style leaves the same
    // room for them as when drawing.
    if (const auto* cells = dynamic_cast<const HotItemDelegate*>(itemDelegate()))
        cells->CellOption(option, index);
    else
        option.text = record->texts[size_t(logicalColumn)];
    return style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this).intersected(option.rect);
}

// The empty answer lets TrackTip fall back to the label tip.
QString CListCtrlEx::GetCellToolTip(int, int, bool& inPlace) const {
    inPlace = false;
    return QString();
}

QString CListCtrlEx::GetItemToolTip(int) const {
    return QString();
}

bool CListCtrlEx::ProgramIsActive() const {
    return QApplication::activeWindow() != nullptr;
}

void CListCtrlEx::ResetHotCell() {
    m_hotCell = HotCell{};
    m_tipText.clear();
    if (m_tip) {
        m_tip->SetInPlace(false);
        m_tip->Hide();
    }
    // The rows changed under a resting mouse: its cell is looked at afresh, as a move would.
    if (!m_retrackQueued && isVisible() && ProgramIsActive()) {
        // The flag lets a burst of changes, such as filling the list, share one queued look. It
        // runs from the event loop, after the current change is complete, and is dropped if the
        // list is destroyed first.
        m_retrackQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_retrackQueued = false;
            const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
            if (!viewport()->rect().contains(at) || !ProgramIsActive())
                return;
            const QModelIndex hit = indexAt(at);
            const int item = hit.isValid() && !hit.parent().isValid() ? hit.row() : -1;
            UpdateHotItem(item);
            TrackTip(item, hit.column());
        });
    }
}

void CListCtrlEx::TrackTip(int item, int column) {
    if (item < 0) {
        ResetHotCell();
        return;
    }
    // Moving within a cell keeps its tip and does not ask for the text again; ResetHotCell is what
    // forces that.
    if (m_hotCell.item == item && m_hotCell.column == column)
        return;
    bool inPlace = false;
    QString text = m_cellTips ? GetCellToolTip(item, column, inPlace) : GetItemToolTip(item);
    // A label tip: the cell's own text, over the cell, where the column cuts it short.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const QRect textRect = CellTextRect(item, column);
    if (text.isEmpty() && (m_style & kStyleLabelTip) && !textRect.isEmpty()) {
        const QString cell = GetItemText(item, column);
        // The margin counts on both sides: at 3 pixels a text 95 wide needs 101, so a room of 100
        // brings up the tip.
        if (fontMetrics().horizontalAdvance(cell) + 2 * margin > textRect.width()) {
            text = cell;
            inPlace = true;
        }
    }
    // Remembered even when there is no text, so that an empty cell is not examined again at each
    // move.
    m_hotCell = HotCell{item, column};
    m_tipText = text;
    m_tip->SetInPlace(inPlace);
    if (text.isEmpty() || !inPlace) {
        m_tip->Hide(); // an ordinary tip waits for the system's tip delay (viewportEvent)
        return;
    }
    // Over the cell: the tip's text where the cell's starts, the tip raised by as much as it is
    // taller than the row.
    m_tip->SetTextMargins(std::max(0, margin - m_tip->frameWidth()));
    m_tip->setText(text);
    // The size must be settled before the height is used below: a tip 22 high over a row of 18 is
    // raised by 4.
    m_tip->adjustSize();
    const QRect row = visualRect(indexFromItem(ItemAt(item), column));
    const int raise = std::max(0, m_tip->height() - row.height());
    m_tip->ShowAt(text, viewport()->mapToGlobal(QPoint(textRect.left(), row.top() - raise)));
}

void CListCtrlEx::mouseMoveEvent(QMouseEvent* event) {
    QTreeWidget::mouseMoveEvent(event);
    if (!ProgramIsActive()) {
        // Nothing is tracked for a program in the background.
        ResetHotCell();
        return;
    }
    const QModelIndex hit = indexAt(event->position().toPoint());
    const int item = hit.isValid() && !hit.parent().isValid() ? hit.row() : -1;
    UpdateHotItem(item);
    TrackTip(item, hit.column());
}

bool CListCtrlEx::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip:
        // The system's tip delay has passed: an ordinary tip shows at the mouse.
        if (!m_tipText.isEmpty()) {
            if (!m_tip->IsInPlace() && ProgramIsActive())
                m_tip->ShowAt(m_tipText, static_cast<QHelpEvent*>(event)->globalPos() + QPoint(2, 16));
            // Also reached when the tip is in place already or the program is inactive, so that
            // the base class adds no tip of its own.
            return true;
        }
        break;
    case QEvent::Leave:
        ResetHotCell();
        UpdateHotItem(-1);
        break;
    default:
        break;
    }
    return QTreeWidget::viewportEvent(event);
}
