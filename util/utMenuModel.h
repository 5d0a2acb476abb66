#pragma once
// A context menu described without widgets, so that headless libraries (the drawing tools) can
// offer one through the modal seam: utUiHooks::TrackPopupMenu takes it like a QMenu and answers
// the chosen command id.  The GUI's hooks show it as a QMenu; test hooks read its items.
#include <QObject>
#include <QString>
#include <vector>

struct utMenuItem {
    int id = 0;   // the command answered; 0 for a separator or a popup
    QString text; // "&" marks the mnemonic, "\t" comes before the shortcut text
    bool enabled = true;
    bool checked = false;
    std::vector<utMenuItem> items; // a popup's own items (its `text` is the popup's title)

    bool IsSeparator() const { return id == 0 && text.isEmpty(); }
    bool IsPopup() const { return id == 0 && !text.isEmpty(); }
};

class utMenuModel : public QObject {
public:
    // Adds a command to the menu or, with `popup`, to that popup of it.  A returned reference
    // lasts until the next item is added to the same list: fill a popup before adding after it.
    utMenuItem& Add(int id, const QString& text, utMenuItem* popup = nullptr);
    utMenuItem& AddPopup(const QString& title);
    void AddSeparator(utMenuItem* popup = nullptr);

    // The command's item anywhere in the menu, null when it has none.
    const utMenuItem* Find(int id) const;
    utMenuItem* Find(int id);
    const std::vector<utMenuItem>& Items() const { return m_items; }

private:
    std::vector<utMenuItem> m_items;
};
