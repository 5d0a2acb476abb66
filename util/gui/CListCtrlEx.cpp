#include "util/gui/CListCtrlEx.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

// The record of one item: the caller's data and every logical column's text.
class CListCtrlEx::Item : public QTreeWidgetItem {
public:
    qintptr data = 0;
    std::vector<QString> texts;
};

CListCtrlEx::CListCtrlEx(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setColumnCount(0);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    connect(header(), &QHeaderView::sectionClicked, this, &CListCtrlEx::OnHeaderClicked);
}

CListCtrlEx::Item* CListCtrlEx::ItemAt(int item) const {
    return item >= 0 && item < topLevelItemCount() ? static_cast<Item*>(topLevelItem(item)) : nullptr;
}

// ---- Columns ------------------------------------------------------------------------------------

int CListCtrlEx::InsertColumn(int logical, const ColumnOptions& options) {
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
    if (m_sortState != 0 && logical <= GetSortColumn())
        m_sortState += m_sortState > 0 ? 1 : -1;
    for (int i = 0; i < topLevelItemCount(); ++i)
        ItemAt(i)->texts.insert(ItemAt(i)->texts.begin() + logical, QString());
    RebuildColumns();
    return logical;
}

bool CListCtrlEx::DeleteColumn(int logical) {
    if (logical < 0 || logical >= GetColumnCount())
        return false;
    for (int i = 0; i < GetColumnCount(); ++i)
        if (m_columns[size_t(i)].visible)
            m_columns[size_t(i)].savedWidth = header()->sectionSize(i);
    m_columns.erase(m_columns.begin() + logical);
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

void CListCtrlEx::RebuildColumns() {
    const int count = GetColumnCount();
    setColumnCount(count);
    QStringList labels;
    for (const Column& column : m_columns)
        labels << column.options.text;
    setHeaderLabels(labels);
    for (int i = 0; i < topLevelItemCount(); ++i) {
        Item* item = ItemAt(i);
        for (int c = 0; c < count; ++c)
            item->setText(c, item->texts[size_t(c)]);
    }
    for (int c = 0; c < count; ++c) {
        const Column& column = m_columns[size_t(c)];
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
    if (!column.options.hideable || column.visible == show)
        return;
    if (!show) {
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

int CListCtrlEx::GetColumnWidth(int logical) const {
    return IsColumnVisible(logical) ? header()->sectionSize(logical) : 0;
}

bool CListCtrlEx::SetColumnWidth(int logical, int widthPixels) {
    if (logical < 0 || logical >= GetColumnCount())
        return false;
    m_columns[size_t(logical)].savedWidth = widthPixels;
    if (m_columns[size_t(logical)].visible)
        header()->resizeSection(logical, widthPixels);
    return true;
}

// ---- Items --------------------------------------------------------------------------------------

int CListCtrlEx::InsertItem(int index, const QString& text, qintptr data) {
    if (index < 0)
        return -1;
    index = std::min(index, topLevelItemCount());
    auto* item = new Item;
    item->data = data;
    item->texts.assign(size_t(GetColumnCount()), QString());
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
    return index;
}

bool CListCtrlEx::SetItemText(int item, int logicalColumn, const QString& text) {
    Item* record = ItemAt(item);
    if (!record || logicalColumn < 0 || logicalColumn >= GetColumnCount())
        return false;
    record->texts[size_t(logicalColumn)] = text;
    record->setText(logicalColumn, text);
    return true;
}

QString CListCtrlEx::GetItemText(int item, int logicalColumn) const {
    const Item* record = ItemAt(item);
    if (!record || logicalColumn < 0 || logicalColumn >= GetColumnCount())
        return QString();
    return record->texts[size_t(logicalColumn)];
}

qintptr CListCtrlEx::GetItemData(int item) const {
    const Item* record = ItemAt(item);
    return record ? record->data : 0;
}

bool CListCtrlEx::DeleteItem(int item) {
    if (!ItemAt(item))
        return false;
    delete takeTopLevelItem(item);
    return true;
}

void CListCtrlEx::DeleteAllItems() {
    clear();
}

int CListCtrlEx::FindItemByData(qintptr data, int start, bool wrap) const {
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
    m_sortState = GetSortColumn() == logical ? -m_sortState : logical + 1;
    ApplyTint();
    Q_EMIT columnClicked(logical);
}

void CListCtrlEx::SortItems(const CompareFunction& compare) {
    if (!compare)
        return;
    std::vector<Item*> items;
    while (topLevelItemCount() > 0)
        items.push_back(static_cast<Item*>(takeTopLevelItem(0)));
    const bool descending = m_sortState < 0;
    std::stable_sort(items.begin(), items.end(), [&](const Item* a, const Item* b) {
        const int order = compare(a->data, b->data);
        return descending ? order > 0 : order < 0;
    });
    for (Item* item : items)
        addTopLevelItem(item);
}

// ---- Tint ---------------------------------------------------------------------------------------

QColor CListCtrlEx::TintOf(const QColor& background) {
    const int channels[3] = {background.red(), background.green(), background.blue()};
    int tinted[3];
    const bool nearWhite = channels[0] > 240 && channels[1] > 240 && channels[2] > 240;
    for (int i = 0; i < 3; ++i)
        tinted[i] = nearWhite ? channels[i] - 8 : channels[i] >= 232 ? 255 : channels[i] + channels[i] / 10;
    return QColor(tinted[0], tinted[1], tinted[2]);
}

void CListCtrlEx::ColorSortColumn(bool on) {
    m_tintOn = on;
    m_tint = on ? TintOf(palette().color(QPalette::Base)) : QColor();
    ApplyTint();
}

void CListCtrlEx::ApplyTint() {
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
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

int CListCtrlEx::CheckBoxHit(const QPoint& viewportPoint) const {
    const QModelIndex index = indexAt(viewportPoint);
    if (!m_checkBoxes || !index.isValid())
        return -1;
    const int item = indexOfTopLevelItem(itemFromIndex(index));
    return CheckBoxRect(item).contains(viewportPoint) ? item : -1;
}

void CListCtrlEx::ToggleCheck(int item) {
    Item* clicked = ItemAt(item);
    if (!clicked)
        return;
    const bool checked = clicked->checkState(0) != Qt::Checked;
    if (clicked->isSelected()) {
        for (QTreeWidgetItem* selected : selectedItems())
            selected->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    } else {
        clicked->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
}

void CListCtrlEx::mousePressEvent(QMouseEvent* event) {
    const int item = event->button() == Qt::LeftButton ? CheckBoxHit(event->position().toPoint()) : -1;
    if (item < 0) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    ToggleCheck(item);
    event->accept();
}

void CListCtrlEx::mouseDoubleClickEvent(QMouseEvent* event) {
    const int item = event->button() == Qt::LeftButton ? CheckBoxHit(event->position().toPoint()) : -1;
    if (item < 0) {
        QTreeWidget::mouseDoubleClickEvent(event);
        return;
    }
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
    focused->setCheckState(0, state);
    for (QTreeWidgetItem* selected : selectedItems())
        selected->setCheckState(0, state);
    event->accept();
}
