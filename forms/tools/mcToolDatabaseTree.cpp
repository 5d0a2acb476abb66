#include "forms/tools/mcToolDatabaseTree.h"

#include <QDropEvent>

mcToolDatabaseTree::mcToolDatabaseTree(QWidget* parent) : QTreeWidget(parent) {
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
}

void mcToolDatabaseTree::dropEvent(QDropEvent* event) {
    QTreeWidgetItem* dragged = currentItem();
    const QPoint at = event->position().toPoint();
    QTreeWidgetItem* target = itemAt(at);
    // The entries move in the dialog's list; Qt must not move the nodes on its own.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (!dragged || !target || dragged == target)
        return;
    const QRect row = visualItemRect(target);
    Q_EMIT NodeDropped(dragged, target, at.y() >= row.center().y());
}
