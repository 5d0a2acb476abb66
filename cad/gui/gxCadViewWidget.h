#pragma once
// The 2D view's window: a scroll area whose viewport shows the view's image, with the rulers in
// its margins.  It owns the gxCadView and forwards every event to it with Windows-style key
// flags and virtual-key codes: the view does the zooming, panning and scrolling and hands the
// rest to the document's active tool.
//
// The persistent QImage is the window surface: invalidation marks regions dirty, a paint
// re-renders the dirty part (background, bed, material, then the document) and copies the image
// to the screen.  Feedback drawn between paints (XOR rubber bands, tips) goes straight into the
// image through WindowCanvas().  The drawing's unselected objects are kept as a picture of their
// own, so a repaint that changes neither them nor the mapping lays it down instead of drawing them.
#include "cad/gui/gxMouseKeyFlags.h"
#include "cad/gui/gxPainterCanvas.h"
#include "cad/gui/gxRulerBarOrganizer.h"
#include "cad/gxCadView.h"
#include "cad/gxCadViewHost.h"
#include "cad/gxSelectTool.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QRegion>
#include <memory>

class gxCadViewWidget : public QAbstractScrollArea, public gxCadViewHost {
public:
    explicit gxCadViewWidget(QWidget* parent = nullptr);
    ~gxCadViewWidget() override;

    gxCadView& View() { return m_view; }
    const QImage& Image() const { return m_image; }
    // The picture of the drawing's unselected objects kept between paints.
    const gxKeptPicture& KeptPicture() const { return m_kept; }
    gxRulerBarOrganizer& Rulers() { return *m_rulers; }
    // Re-renders what is dirty into the image now (what a paint does before showing it).
    void RenderDirty();
    // The room the rulers take from the viewport.
    void SetRulerMargins(int left, int top) { setViewportMargins(left, top, 0, 0); }

    // The pointer shown for a tool's cursor.
    static Qt::CursorShape CursorShapeOf(gxToolCursor cursor);

    // Wheel units of one zoom step; finer (trackpad) deltas are added up to it.
    static constexpr int kWheelStep = 120;

    // gxCadViewHost
    void InvalidateRect(const QRect& pixels, bool erase) override;
    void ScrollPixels(int dx, int dy) override;
    void UpdateNow() override;
    void SetMouseCapture(bool captured) override;
    bool IsMouseCapturedElsewhere() const override;
    void SetScrollBar(gxScrollBar bar, int page, int position) override;
    QPoint CursorClientPosition() const override;
    QPoint ClientToScreen(const QPoint& client) const override;
    gxCanvas* WindowCanvas() override;
    void MappingChanged() override;

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void OnScrollAction(gxScrollBar bar, int action);
    // The window has no cursor of its own: it shows the one the active tool last chose.
    void ShowToolCursor();
    void ResizeImage();

    gxCadView m_view;
    QImage m_image;
    // Where the client area lay in its window at the last size (compared only within the same
    // window): the drawing keeps its place on the screen when panes beside the view change.
    QPoint m_placeInWindow;
    const QWidget* m_placedIn = nullptr;
    bool m_settling = false; // painted at least once
    bool m_shown = false;    // and the events queued then were handled
    QRegion m_dirty;
    gxKeptPicture m_kept;
    std::unique_ptr<gxPainterCanvas> m_windowCanvas;
    std::unique_ptr<gxRulerBarOrganizer> m_rulers;
    int m_wheelRemainder = 0;
    bool m_settingScrollBars = false;
    int m_shownCursorResource = 0; // the program cursor shown, 0 for a shape
};
