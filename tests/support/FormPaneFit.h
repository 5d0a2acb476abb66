#pragma once
// Whether a hosted form fits the width of the pane that holds it: wholly inside the visible width
// of the scroll area around it, not squeezed below its own minimum, and no horizontal scroll bar.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace formpanefit {

inline QScrollArea* ScrollerOf(QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up))
            return area;
    return nullptr;
}

inline QDockWidget* PaneOf(QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto* pane = qobject_cast<QDockWidget*>(up))
            return pane;
    return nullptr;
}

inline void ExpectFitsItsPane(QWidget& form, const char* name) {
    SCOPED_TRACE(name);
    QScrollArea* scroller = ScrollerOf(&form);
    ASSERT_NE(scroller, nullptr) << "the pane scrolls its form";
    const QRect inViewport(form.mapTo(scroller->viewport(), QPoint(0, 0)), form.size());
    EXPECT_GE(inViewport.left(), 0);
    EXPECT_LE(inViewport.right(), scroller->viewport()->width() - 1) << "cut off at the right";
    EXPECT_GE(form.width(), form.minimumSizeHint().width()) << "squeezed below its minimum";
    EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
}

} // namespace formpanefit
