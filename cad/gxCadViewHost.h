#pragma once
// What the 2D view needs of the window that shows it: invalidation, scrolling the shown pixels,
// the mouse capture, the scroll bars, the cursor and a surface to draw on outside a paint.  The
// widget implements it; a view without a host works headless (every request does nothing).
#include <QPoint>
#include <QRect>

class gxCanvas;

enum class gxScrollBar { Horizontal, Vertical };

class gxCadViewHost {
public:
    virtual ~gxCadViewHost() = default;
    // Marks client pixels for repainting; an empty rectangle means the whole client area.
    virtual void InvalidateRect(const QRect& pixels, bool erase) = 0;
    // Moves the shown pixels by (dx, dy) without repainting them.
    virtual void ScrollPixels(int dx, int dy) { (void)dx, (void)dy; }
    // Repaints what is invalid now instead of at the next event-loop turn.
    virtual void UpdateNow() {}
    // Takes (true) or gives back (false) the mouse capture for the view's window.
    virtual void SetMouseCapture(bool captured) { (void)captured; }
    // True when any window of the program holds the mouse capture.
    virtual bool IsMouseCapturedElsewhere() const { return false; }
    // Range 0 ... 1000, `page` and `position` set together.
    virtual void SetScrollBar(gxScrollBar bar, int page, int position) {
        (void)bar, (void)page, (void)position;
    }
    // The cursor in client pixels, wherever it is.
    virtual QPoint CursorClientPosition() const { return {-1, -1}; }
    // A client pixel on the screen (where menus open); headless the same pixel.
    virtual QPoint ClientToScreen(const QPoint& client) const { return client; }
    // The window's own surface, for feedback drawn outside a paint; null when there is none.
    virtual gxCanvas* WindowCanvas() { return nullptr; }
    // The rulers show the mapping: called after every change of it.
    virtual void MappingChanged() {}
};
