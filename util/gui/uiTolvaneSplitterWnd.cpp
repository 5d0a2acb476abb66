/*
 * Stacks two panes in a vertical splitter whose own bar class does the dragging and painting.
 * AttachPanes has to come first: until it has set both pane pointers, replacing, hiding and
 * showing return without effect. Hiding and showing go through HideRow and ShowRow, which keep one
 * flag per row in step with the widgets. The bar asks the splitter for its limits while dragged
 * and for the border colours when painted.
 */
#include "util/gui/uiTolvaneSplitterWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSplitterHandle>

#include <algorithm>

namespace {
// The bar: dragging moves it within the splitter's limits.
class uiTolvaneSplitterHandle : public QSplitterHandle {
public:
    uiTolvaneSplitterHandle(Qt::Orientation orientation, uiTolvaneSplitterWnd* parent)
        : QSplitterHandle(orientation, parent), m_splitter(parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_grabOffset = event->position().toPoint().y();
        QSplitterHandle::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        // Taking off the grab offset keeps the bar from jumping under the pointer: gripped 3
        // pixels down and dragged to y 303 in the splitter, its top goes to 300. The base handler
        // is not called, as it would move the bar without the clamp.
        const int barTop = mapToParent(event->position().toPoint()).y() - m_grabOffset;
        moveSplitter(m_splitter->ClampBarPosition(barTop));
    }
    // The face in the window colour between the upper row's foot and the lower row's head.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect bar = rect();
        painter.fillRect(bar, palette().color(QPalette::Window));
        // Below two pixels the dark and the light line would fall on the same row.
        if (bar.height() < 2)
            return;
        const uiTolvaneSplitterWnd::BorderColours& border = m_splitter->GetBorderColours();
        painter.fillRect(QRect(bar.left(), bar.top(), bar.width(), 1), border.bottomRight);
        painter.fillRect(QRect(bar.left(), bar.bottom(), bar.width(), 1), border.topLeft);
    }

private:
    uiTolvaneSplitterWnd* m_splitter;
    int m_grabOffset = 0;
};
} // namespace

uiTolvaneSplitterWnd::uiTolvaneSplitterWnd(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
    setChildrenCollapsible(false);
    setHandleWidth(kBarPixels);
}

QSplitterHandle* uiTolvaneSplitterWnd::createHandle() {
    return new uiTolvaneSplitterHandle(orientation(), this);
}

void uiTolvaneSplitterWnd::SetBorderColours(const BorderColours& colours) {
    m_border = colours;
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}

int uiTolvaneSplitterWnd::ClampBarPosition(int barTopPixels) const {
    // The max keeps the upper limit from falling below the lower one, which std::clamp requires:
    // height 600 gives 175 to 425, height 300 gives 175 to 175.
    const int bottomLimit = std::max(kMinPaneHeight, height() - kMinPaneHeight);
    return std::clamp(barTopPixels, kMinPaneHeight, bottomLimit);
}

void uiTolvaneSplitterWnd::AttachPanes(QWidget* top, QWidget* bottom, const QString& title) {
    if (!top || !bottom)
        return;
    m_top = top;
    m_bottom = bottom;
    setWindowTitle(title);
    for (QWidget* pane : {top, bottom}) {
        pane->setMinimumHeight(0);
        addWidget(pane);
    }
    setSizes({kMinPaneHeight, kMinPaneHeight});
    // The last row takes what is left.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
}

void uiTolvaneSplitterWnd::ReplaceTopPane(QWidget* top) {
    if (!m_top || !top)
        return;
    QWidget* old = replaceWidget(indexOf(m_top), top);
    m_top = top;
    // The swap leaves the flag alone, so the new widget is made to match it.
    m_top->setVisible(!m_topHidden);
    if (old)
        old->deleteLater();
}

void uiTolvaneSplitterWnd::HideTopPane() {
    HideRow(Row::Top);
}

void uiTolvaneSplitterWnd::ShowTopPane() {
    ShowRow(Row::Top);
}

void uiTolvaneSplitterWnd::HideBottomPane() {
    HideRow(Row::Bottom);
}

void uiTolvaneSplitterWnd::ShowBottomPane() {
    ShowRow(Row::Bottom);
}

void uiTolvaneSplitterWnd::HideRow(Row row) {
    if (!m_top || !m_bottom || Hidden(row))
        return;
    const Row other = row == Row::Top ? Row::Bottom : Row::Top;
    ShowRow(other);
    QWidget* pane = Pane(row);
    // Focus moves before the hide, since Qt would otherwise pick the next focus widget itself.
    QWidget* focus = focusWidget();
    if (focus && (focus == pane || pane->isAncestorOf(focus)))
        Pane(other)->setFocus();
    pane->hide();
    Hidden(row) = true;
}

void uiTolvaneSplitterWnd::ShowRow(Row row) {
    if (!m_top || !m_bottom || !Hidden(row))
        return;
    Pane(row)->show();
    Hidden(row) = false;
}
