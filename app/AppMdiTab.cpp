#include "app/AppMdiTab.h"

#include <QMdiArea>
#include <QMdiSubWindow>

void AppShowMaximisedTab(QMdiSubWindow& child) {
    if (child.isMaximized() && !child.isHidden())
        return;
    // Restored, the frame's title bar and borders lie outside the area: the view inside keeps
    // the size it has maximised.  The frame is measured as it stands restored.
    QMdiArea* area = child.mdiArea();
    if (area && !child.isMaximized()) {
        QMargins frame;
        if (const QWidget* inside = child.widget(); inside && inside->width() > 0 && inside->height() > 0)
            frame = QMargins(inside->x(), inside->y(), child.width() - inside->x() - inside->width(),
                             child.height() - inside->y() - inside->height());
        child.setGeometry(area->viewport()->rect().marginsAdded(frame));
    }
    child.showMaximized();
}
