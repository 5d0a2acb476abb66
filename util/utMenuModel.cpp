/*
 * Builds a tree of menu entries and searches it depth first, so with duplicate ids the first in
 * menu order wins.
 */
#include "util/utMenuModel.h"

namespace {
utMenuItem* FindIn(std::vector<utMenuItem>& items, int id) {
    for (utMenuItem& item : items) {
        // Separators and popups all carry 0, so asking for 0 finds nothing.
        if (id != 0 && item.id == id)
            return &item;
        if (utMenuItem* inner = FindIn(item.items, id))
            return inner;
    }
    return nullptr;
}
} // namespace

utMenuItem& utMenuModel::Add(int id, const QString& text, utMenuItem* popup) {
    std::vector<utMenuItem>& items = popup ? popup->items : m_items;
    utMenuItem item;
    item.id = id;
    item.text = text;
    items.push_back(std::move(item));
    return items.back();
}

utMenuItem& utMenuModel::AddPopup(const QString& title) {
    return Add(0, title);
}

void utMenuModel::AddSeparator(utMenuItem* popup) {
    Add(0, QString(), popup);
}

const utMenuItem* utMenuModel::Find(int id) const {
    // The cast lets both overloads share one search, which changes nothing.
    return const_cast<utMenuModel*>(this)->Find(id);
}

utMenuItem* utMenuModel::Find(int id) {
    return FindIn(m_items, id);
}
