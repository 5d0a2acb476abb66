#pragma once
// The tree of the tool database dialog.  Nodes are dragged within it; a drop moves nothing
// itself but reports the dragged node, the node under the cursor and which half of its row the
// cursor is in, and the dialog moves the entries and rebuilds the tree.
#include <QTreeWidget>

class mcToolDatabaseTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit mcToolDatabaseTree(QWidget* parent = nullptr);

Q_SIGNALS:
    // `after`: the cursor was in the lower half of the target's row.
    void NodeDropped(QTreeWidgetItem* dragged, QTreeWidgetItem* target, bool after);

protected:
    void dropEvent(QDropEvent* event) override;
};
