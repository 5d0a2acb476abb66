#include "util/gui/uiTolvaneSplitterWnd.h"

#include <QMouseEvent>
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
        const int barTop = mapToParent(event->position().toPoint()).y() - m_grabOffset;
        moveSplitter(m_splitter->ClampBarPosition(barTop));
    }

private:
    uiTolvaneSplitterWnd* m_splitter;
    int m_grabOffset = 0;
};
} // namespace

uiTolvaneSplitterWnd::uiTolvaneSplitterWnd(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
    setChildrenCollapsible(false);
}

QSplitterHandle* uiTolvaneSplitterWnd::createHandle() {
    return new uiTolvaneSplitterHandle(orientation(), this);
}

int uiTolvaneSplitterWnd::ClampBarPosition(int barTopPixels) const {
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
    m_top->setVisible(!m_topHidden);
    if (old)
        old->deleteLater();
}

void uiTolvaneSplitterWnd::HideTopPane() {
    if (!m_top || !m_bottom || m_topHidden)
        return;
    if (m_top->isAncestorOf(focusWidget()) || focusWidget() == m_top)
        m_bottom->setFocus();
    m_top->hide();
    m_topHidden = true;
}

void uiTolvaneSplitterWnd::ShowTopPane() {
    if (!m_top || !m_bottom || !m_topHidden)
        return;
    m_top->show();
    m_topHidden = false;
}
