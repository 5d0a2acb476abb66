/*
 * Feeds Qt's mouse, wheel, key and scroll events to the view and shows the picture the view draws,
 * held in a persistent image. Invalidation only collects a dirty region; a paint or a forced
 * update lets the view redraw that region into the image, and the paint then copies pixels to the
 * screen. A window canvas can draw into the same image between paints, so the code here that
 * repaints, shifts or replaces the image closes that canvas first. Scroll bars work in both
 * directions, the view setting them and user actions going back as scroll codes, with a flag
 * keeping the two apart.
 */
#include "cad/gui/gxCadViewWidget.h"
#include "cad/gui/gxToolCursors.h"

#include "cad/gxCadDocument.h"
#include "util/gui/utVirtualKey.h"
#include "util/utUiHooks.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace {
QPoint PixelOf(const QMouseEvent* event) {
    return event->position().toPoint();
}
} // namespace

// The rulers are stored in m_rulers before they are attached, because resizeEvent and
// MappingChanged use that pointer without a check and attaching may change the margins.
gxCadViewWidget::gxCadViewWidget(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // paintEvent covers the whole exposed rectangle with image pixels, so Qt need not clear it
    // first, which would flicker.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->setRange(0, kGxScrollRange);
        bar->setPageStep(1);
    }
    // actionTriggered reports what the user does to the bar; a plain valueChanged would also fire
    // when the view itself sets the position.
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollAction(gxScrollBar::Horizontal, action); });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollAction(gxScrollBar::Vertical, action); });
    m_view.SetHost(this);
    m_rulers = std::make_unique<gxRulerBarOrganizer>(
        m_view, *this, [this](int left, int top) { SetRulerMargins(left, top); });
    m_rulers->Attach(true, true);
}

// The host is cleared while the rulers still exist: a late MappingChanged from the view would
// otherwise go through an empty m_rulers.
gxCadViewWidget::~gxCadViewWidget() {
    m_windowCanvas.reset();
    m_view.SetHost(nullptr);
    m_rulers.reset();
}

// ---- Surface ------------------------------------------------------------------------------------

void gxCadViewWidget::ResizeImage() {
    // A QImage must not be replaced while a painter is open on it. The canvas holds a reference to
    // m_image, so it stays usable and opens on the new image at its next drawing.
    if (m_windowCanvas)
        m_windowCanvas->End();
    const QSize size = viewport()->size();
    // A viewport with no width or height still gets a paintable image: 0 by 300 becomes 1 by 300.
    m_image = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    m_image.fill(Qt::white);
    // The kept picture is dropped with the old size, but its count of recordings runs on.
    m_kept = gxKeptPicture{QImage(), 0, false, m_kept.recordings};
    m_dirty = QRegion(m_image.rect());
}

// Called by paintEvent, and by UpdateNow when no paint event can come. With nothing dirty it costs
// next to nothing, so calling it again is harmless.
void gxCadViewWidget::RenderDirty() {
    if (m_windowCanvas)
        m_windowCanvas->End();
    if (m_dirty.isEmpty() || m_image.isNull())
        return;
    // ScrollPixels may have shifted part of the region off the image, so it is cut to the image
    // here. The member is emptied before drawing starts, so that whatever the view invalidates
    // while drawing stays marked for the next paint.
    const QRegion dirty = m_dirty.intersected(m_image.rect());
    m_dirty = QRegion();
    // One pass clipped to the region: the strips a pan uncovers are thin, their bounding box is not.
    gxPainterCanvas canvas(m_image, dirty);
    // Only this canvas is given the kept picture; the window canvas has none and would render such
    // a picture directly.
    canvas.SetKeptPicture(&m_kept);
    for (const QRect& r : dirty)
        canvas.FillRect(QRectF(r), kGxWhite, gxRasterMode::Copy); // the window's background
    m_view.OnDraw(canvas, dirty.boundingRect());
}

void gxCadViewWidget::paintEvent(QPaintEvent* event) {
    if (!m_settling) {
        // The panes round a newly shown view settle once the events queued with it are handled.
        m_settling = true;
        // Passing this as the context drops the call if the widget is destroyed first. Until it
        // runs, each resize asks the view to fit the drawing again.
        QTimer::singleShot(0, this, [this] { m_shown = true; });
    }
    // The image is brought up to date before the viewport is painted. Image and viewport share
    // pixel coordinates, so one rectangle serves as both source and target.
    RenderDirty();
    QPainter p(viewport());
    p.drawImage(event->rect(), m_image, event->rect());
}

// The image is replaced before the view hears of the new size, since any rectangle the view then
// invalidates is clipped against the image.
void gxCadViewWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    ResizeImage();
    m_rulers->Layout();
    // Where the client area now lies in the window, against where it lay at the last size.
    const QPoint place = viewport()->mapTo(window(), QPoint());
    // If a pane 200 pixels wide opens on the left, the viewport goes from x 20 to x 220 and moved
    // is (200, 0). At the first resize, or in a different window, there is nothing to compare with
    // and moved is (0, 0).
    const QPoint moved = m_placedIn == window() ? place - m_placeInWindow : QPoint();
    m_placeInWindow = place;
    m_placedIn = window();
    // Until the drawing was first shown, the panes settling round the view fit it afresh.
    if (!m_shown)
        m_view.SetZoomToFitPending(true);
    m_view.OnSize(viewport()->width(), viewport()->height(), true, moved);
    viewport()->update();
}

// ---- Host services ------------------------------------------------------------------------------

void gxCadViewWidget::InvalidateRect(const QRect& pixels, bool erase) {
    (void)erase; // every repaint paints the background first
    // An empty rectangle stands for the whole image, while one lying wholly outside the image is
    // dropped.
    const QRect r = pixels.isEmpty() ? m_image.rect() : pixels.intersected(m_image.rect());
    if (r.isEmpty())
        return;
    m_dirty += r;
    viewport()->update(r);
}

// Shifts the pixels already drawn so that a pan need not render them again. The uncovered strips
// keep their old pixels and are not marked dirty here: the caller has to invalidate them.
void gxCadViewWidget::ScrollPixels(int dx, int dy) {
    if (m_image.isNull())
        return;
    if (m_windowCanvas)
        m_windowCanvas->End();
    // Source and target overlap, so the pixels are read from a separate copy.
    const QImage shown = m_image.copy();
    QPainter p(&m_image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(dx, dy, shown);
    p.end();
    // Areas still waiting to be redrawn travel with their pixels: with dx 10, dirty columns 0 to 4
    // become 10 to 14.
    m_dirty.translate(dx, dy);
    viewport()->update();
}

void gxCadViewWidget::UpdateNow() {
    // repaint() paints before it returns, but a hidden widget gets no paint event; its image is
    // then rendered directly so that Image() is current.
    if (viewport()->isVisible())
        viewport()->repaint();
    else
        RenderDirty();
}

void gxCadViewWidget::SetMouseCapture(bool captured) {
    if (captured) {
        // Qt lets only a visible widget grab the mouse.
        if (viewport()->isVisible())
            viewport()->grabMouse();
    } else if (QWidget::mouseGrabber() == viewport()) {
        // Released only when this viewport is the grabber, so a grab held by another widget is
        // left alone.
        viewport()->releaseMouse();
    }
}

bool gxCadViewWidget::IsMouseCapturedElsewhere() const {
    const QWidget* grabber = QWidget::mouseGrabber();
    return grabber && grabber != viewport();
}

void gxCadViewWidget::SetScrollBar(gxScrollBar bar, int page, int position) {
    QScrollBar* scrollBar = bar == gxScrollBar::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    // While the flag is up, OnScrollAction ignores the bar, so a position set by the view does not
    // come back to it as a user's scroll.
    m_settingScrollBars = true;
    scrollBar->setEnabled(true);
    // The largest position leaves room for one page: a page of a quarter of kGxScrollRange ends at
    // three quarters. The range must be set before the value, which Qt clamps to it.
    scrollBar->setRange(0, std::max(0, kGxScrollRange - page));
    scrollBar->setPageStep(page);
    // A page of 400 gives a line step of 20; a page of 15 would give 0, so the step is held at 1.
    scrollBar->setSingleStep(std::max(1, page / 20));
    scrollBar->setValue(position);
    m_settingScrollBars = false;
}

QPoint gxCadViewWidget::CursorClientPosition() const {
    return viewport()->mapFromGlobal(utGetUiHooks().CursorPosition());
}

QPoint gxCadViewWidget::ClientToScreen(const QPoint& client) const {
    return viewport()->mapToGlobal(client);
}

// The canvas is created at the first request and then kept, its painter opening and closing as
// needed. Null until the first resize has made an image.
gxCanvas* gxCadViewWidget::WindowCanvas() {
    if (m_image.isNull())
        return nullptr;
    if (!m_windowCanvas) {
        m_windowCanvas = std::make_unique<gxPainterCanvas>(m_image);
        // Only a screen update is asked for. Marking the area dirty would make the next paint
        // render over the feedback just drawn.
        m_windowCanvas->SetChangedHandler([this] { viewport()->update(); });
    }
    return m_windowCanvas.get();
}

void gxCadViewWidget::MappingChanged() {
    m_rulers->PaintRulers();
}

void gxCadViewWidget::scrollContentsBy(int dx, int dy) {
    (void)dx, (void)dy; // the view moves its mapping itself
}

void gxCadViewWidget::OnScrollAction(gxScrollBar bar, int action) {
    if (m_settingScrollBars)
        return;
    QScrollBar* scrollBar = bar == gxScrollBar::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = kGxScrollLineUp;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = kGxScrollLineDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = kGxScrollPageUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = kGxScrollPageDown;
        break;
    case QAbstractSlider::SliderMove:
        code = kGxScrollThumbTrack;
        break;
    // Jumps to either end and other actions have no scroll code here and are dropped.
    default:
        return;
    }
    // When actionTriggered arrives, the slider position has already moved but value() is still the
    // old one.
    const unsigned position = unsigned(std::max(0, scrollBar->sliderPosition()));
    if (bar == gxScrollBar::Horizontal)
        m_view.OnHScroll(code, position);
    else
        m_view.OnVScroll(code, position);
}

Qt::CursorShape gxCadViewWidget::CursorShapeOf(gxToolCursor cursor) {
    switch (cursor) {
    case gxToolCursor::Arrow:
        return Qt::ArrowCursor;
    case gxToolCursor::Transform:
        return Qt::PointingHandCursor;
    case gxToolCursor::SizeAll:
        return Qt::SizeAllCursor;
    // Qt's BDiag cursor is the one running from bottom left to top right, FDiag the other
    // diagonal.
    case gxToolCursor::SizeNESW:
        return Qt::SizeBDiagCursor;
    case gxToolCursor::SizeNWSE:
        return Qt::SizeFDiagCursor;
    case gxToolCursor::SizeWE:
        return Qt::SizeHorCursor;
    case gxToolCursor::SizeNS:
        return Qt::SizeVerCursor;
    case gxToolCursor::Rotate:
        return Qt::CrossCursor;
    }
    // Reached only by a value outside the enumerators; without a default case the compiler can
    // warn when a new one is not handled.
    return Qt::ArrowCursor;
}

// Runs after each forwarded mouse button, move and key event, as any of them may change the tool
// or its cursor. Without a document or an active tool the pointer stays as it is.
void gxCadViewWidget::ShowToolCursor() {
    gxCadDocument* document = m_view.GetDocument();
    const gxCadTool* tool = document ? document->GetActiveTool() : nullptr;
    if (!tool)
        return;
    const int resource = tool->GetCursorResource();
    // A resource of 0, or one not known, falls through to the plain shapes below.
    if (resource != 0 && gxIsKnownCursorResource(resource)) {
        if (m_shownCursorResource != resource) {
            viewport()->setCursor(gxCursorForResource(resource));
            m_shownCursorResource = resource;
        }
        return;
    }
    const auto* select = dynamic_cast<const gxSelectTool*>(tool);
    const Qt::CursorShape shape = select ? CursorShapeOf(select->GetCursor()) : Qt::ArrowCursor;
    // After a program cursor the shape is set without comparing; otherwise only a change is passed
    // on, which spares a call on every mouse move.
    if (m_shownCursorResource != 0 || viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
    m_shownCursorResource = 0;
}

// ---- Input --------------------------------------------------------------------------------------

bool gxCadViewWidget::event(QEvent* event) {
    // Tab would move the focus before keyPressEvent sees it; the tools want it.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool gxCadViewWidget::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) {
        // A position of -1 removes the marker from a ruler once the pointer has left the viewport.
        m_rulers->TrackCursor(-1, true, 1);
        m_rulers->TrackCursor(-1, false, 1);
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void gxCadViewWidget::mousePressEvent(QMouseEvent* event) {
    // At a press buttons() already includes the pressed button, so a left press carries
    // MK_LBUTTON.
    const unsigned flags = gxMouseKeyFlagsOf(event->buttons(), event->modifiers());
    const QPoint p = PixelOf(event);
    switch (event->button()) {
    case Qt::LeftButton:
        m_view.OnLButtonDown(flags, p.x(), p.y());
        break;
    case Qt::RightButton:
        m_view.OnRButtonDown(flags, p.x(), p.y());
        break;
    case Qt::MiddleButton:
        m_view.OnMButtonDown(flags, p.x(), p.y());
        break;
    default:
        return;
    }
    ShowToolCursor();
    event->accept();
}

void gxCadViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    // At a release buttons() no longer includes the button let go, so a left release comes without
    // MK_LBUTTON.
    const unsigned flags = gxMouseKeyFlagsOf(event->buttons(), event->modifiers());
    const QPoint p = PixelOf(event);
    switch (event->button()) {
    case Qt::LeftButton:
        m_view.OnLButtonUp(flags, p.x(), p.y());
        break;
    case Qt::RightButton:
        m_view.OnRButtonUp(flags, p.x(), p.y());
        break;
    case Qt::MiddleButton:
        m_view.OnMButtonUp(flags, p.x(), p.y());
        break;
    default:
        return;
    }
    ShowToolCursor();
    event->accept();
}

void gxCadViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a left double click is the double click alone; other buttons have
    // no double click and press again.
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    const QPoint p = PixelOf(event);
    m_view.OnLButtonDblClk(gxMouseKeyFlagsOf(event->buttons(), event->modifiers()), p.x(), p.y());
    ShowToolCursor();
    event->accept();
}

void gxCadViewWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = PixelOf(event);
    m_view.OnMouseMove(gxMouseKeyFlagsOf(event->buttons(), event->modifiers()), p.x(), p.y());
    // The horizontal ruler follows x and the vertical one y. Mouse tracking is on, so this also
    // happens with no button held.
    m_rulers->TrackCursor(p.x(), true, 1);
    m_rulers->TrackCursor(p.y(), false, 1);
    ShowToolCursor();
    event->accept();
}

void gxCadViewWidget::wheelEvent(QWheelEvent* event) {
    // The horizontal delta counts only when there is no vertical one.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    event->accept();
    if (delta == 0)
        return;
    if ((m_wheelRemainder < 0) != (delta < 0))
        m_wheelRemainder = 0; // a turn back starts afresh
    m_wheelRemainder += delta;
    const QPoint p = event->position().toPoint();
    const unsigned flags = gxMouseKeyFlagsOf(event->buttons(), event->modifiers());
    // Three deltas of 50 add up to 150, which makes one step of 120 and leaves 30; a single delta
    // of 300 makes two steps and leaves 60.
    while (std::abs(m_wheelRemainder) >= kWheelStep) {
        const int step = m_wheelRemainder > 0 ? kWheelStep : -kWheelStep;
        m_wheelRemainder -= step;
        m_view.OnMouseWheel(flags, step, p.x(), p.y());
    }
}

void gxCadViewWidget::keyPressEvent(QKeyEvent* event) {
    const int key = utVirtualKeyFromEvent(event);
    // A key without a virtual-key code is ignored, which lets Qt offer it to the parent widget.
    if (key == 0) {
        event->ignore();
        return;
    }
    // Arrow keys belong to the tools (nudging), not to the scroll bars.
    m_view.OnKeyDown(key, std::max(1, event->count()), gxMouseKeyFlagsOf(Qt::NoButton, event->modifiers()));
    ShowToolCursor();
    event->accept();
}
