/*
 * Ties two gxRulerBar widgets and a corner square to a scroll area. Attach builds all three, asks
 * the owner for viewport margins and calls Layout, which derives the rectangles from where the
 * viewport then lies. Detach undoes this, and while detached the repaint and cursor calls do
 * nothing. Nothing here listens for the viewport moving or resizing, so Layout has to be called
 * again after that.
 */
#include "cad/gui/gxRulerBarOrganizer.h"

#include "cad/gui/gxRulerBar.h"
#include "cad/gxCadView.h"

#include <QAbstractScrollArea>

#include <QMouseEvent>
#include <QPainter>

namespace {
// The square where the rulers meet; a click on it reports to the organizer.
class RulerCorner : public QWidget {
public:
    RulerCorner(std::function<void()>& clicked, QWidget* parent) : QWidget(parent), m_clicked(clicked) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release that slid off the square does not count. An empty handler is skipped because
        // calling an empty std::function throws.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_clicked)
            m_clicked();
    }

private:
    // Refers to the organizer's own handler, so one set later takes effect without rebuilding the
    // corner; the organizer must outlive it.
    std::function<void()>& m_clicked;
};
} // namespace

gxRulerBarOrganizer::gxRulerBarOrganizer(gxCadView& view, QAbstractScrollArea& area,
                                         std::function<void(int, int)> setMargins)
    : m_view(view), m_area(area), m_setMargins(std::move(setMargins)) {}

// Defined here because the header only forward-declares gxRulerBar, and unique_ptr needs the
// complete type to delete it.
gxRulerBarOrganizer::~gxRulerBarOrganizer() = default;

bool gxRulerBarOrganizer::Attach(bool showHorizontal, bool showVertical) {
    if (m_attached)
        return false;
    m_attached = true;
    m_showHorizontal = showHorizontal;
    m_showVertical = showVertical;
    // Both rulers are made even when only one is shown; Layout uses both pointers and hides the
    // unwanted one.
    m_horizontal = std::make_unique<gxRulerBar>(m_view, Qt::Horizontal, m_area.viewport(), &m_area);
    m_vertical = std::make_unique<gxRulerBar>(m_view, Qt::Vertical, m_area.viewport(), &m_area);
    m_corner = std::make_unique<RulerCorner>(m_cornerClicked, &m_area);
    m_cornerClicked = [this] { m_view.OnRulerCornerClicked(); };
    // Comes after the widgets exist and before Layout, which reads the viewport geometry that the
    // margins shift. The left margin is the vertical ruler's room, the top one the horizontal
    // ruler's.
    m_setMargins(showVertical ? kGxRulerMarginPixels : 0, showHorizontal ? kGxRulerMarginPixels : 0);
    Layout();
    return true;
}

void gxRulerBarOrganizer::Detach() {
    m_horizontal.reset();
    m_vertical.reset();
    m_corner.reset();
    m_showHorizontal = m_showVertical = false;
    m_horizontalRect = m_verticalRect = m_cornerRect = QRect();
    if (m_attached)
        m_setMargins(0, 0);
    m_attached = false;
}

void gxRulerBarOrganizer::Layout() {
    m_horizontalRect = m_verticalRect = m_cornerRect = QRect();
    if (!m_attached)
        return;
    // With the viewport at (27, 27) and 400 pixels wide, left and top are 0, the corner covers 0
    // to 24 and the horizontal ruler runs from x = 25 to 426, because QRect::right() is the last
    // pixel inside.
    const QRect client = m_area.viewport()->geometry();
    const int left = client.left() - kGxRulerMarginPixels;
    const int top = client.top() - kGxRulerMarginPixels;
    if (m_showHorizontal && m_showVertical)
        m_cornerRect = QRect(left, top, kGxRulerSizePixels, kGxRulerSizePixels);
    // Each ruler starts kGxRulerMarginPixels - kGxRulerSizePixels before the client area.
    const int gap = kGxRulerMarginPixels - kGxRulerSizePixels;
    if (m_showHorizontal)
        m_horizontalRect =
            QRect(QPoint(client.left() - gap, top), QPoint(client.right(), top + kGxRulerSizePixels - 1));
    if (m_showVertical)
        m_verticalRect =
            QRect(QPoint(left, client.top() - gap), QPoint(left + kGxRulerSizePixels - 1, client.bottom()));
    m_horizontal->setGeometry(m_horizontalRect);
    m_horizontal->setVisible(m_showHorizontal);
    m_vertical->setGeometry(m_verticalRect);
    m_vertical->setVisible(m_showVertical);
    m_corner->setGeometry(m_cornerRect);
    m_corner->setVisible(!m_cornerRect.isEmpty());
}

void gxRulerBarOrganizer::PaintRulers() {
    if (m_horizontal)
        m_horizontal->update();
    if (m_vertical)
        m_vertical->update();
}

void gxRulerBarOrganizer::TrackCursor(int pixel, bool horizontal, int width) {
    gxRulerBar* ruler = horizontal ? m_horizontal.get() : m_vertical.get();
    if (ruler)
        ruler->TrackCursor(pixel, width);
}

void gxRulerBarOrganizer::SetCornerClickHandler(std::function<void()> handler) {
    m_cornerClicked = std::move(handler);
}
