#pragma once
// What drawables ask of the 3D view while they draw themselves: a line colour, line strips, box
// outlines, the depth test, and the view's display switches.  Headless: the OpenGL view
// implements it and tests record the calls.  The drawing operations do nothing by default, so a
// recorder overrides only what it watches.  Geometry is Y-up, as the view is.
#include "geometry/geBox3.h"
#include "geometry/gePoint2.h"
#include "geometry/gePoint3.h"
#include "geometry/geVector3.h"

#include <cstdint>
#include <vector>

// A Windows COLORREF: 0x00BBGGRR.
using z3dColour = uint32_t;

// A height grid to draw as a lit surface: nx x ny points, row 0 at the lowest Y, point (i, j) at
// (originX + i cellX, originY + j cellY, originZ + heights[j nx + i]), coloured colours[j nx + i]
// (0x00BBGGRR, already lit).  Points holding `noHeight` are left out with their triangles.
struct z3dSurfaceGrid {
    int nx = 0;
    int ny = 0;
    double originX = 0.0;
    double originY = 0.0;
    double originZ = 0.0;
    double cellX = 1.0;
    double cellY = 1.0;
    const float* heights = nullptr;
    const uint32_t* colours = nullptr;
    float noHeight = 9999999.0f;
};

// The view's frame as RGBA bytes for drawables that render themselves in software: `width` x
// `height` pixels of 4 bytes, the window's bottom row first (buffer row height - 1 - y holds
// window row y).  BlitImageBuffer copies a rectangle of it to the window.
struct z3dImageBuffer {
    uint8_t* rgba = nullptr;
    int width = 0;
    int height = 0;
};

// The window rectangle x0..x1, y0..y1 (top-left pixels, inclusive) clamped into a buffer; false
// when nothing of it is left.
inline bool z3dClampSpan(const z3dImageBuffer& buffer, int& x0, int& y0, int& x1, int& y1) {
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > buffer.width - 1 ? buffer.width - 1 : x1;
    y1 = y1 > buffer.height - 1 ? buffer.height - 1 : y1;
    return x0 <= x1 && y0 <= y1;
}

// Modifier keys held, as the 3D cursor read-out asks for them.
struct z3dModifierKeys {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

class z3dGraphicsView {
public:
    virtual ~z3dGraphicsView() = default;

    // The colour of the lines drawn from now on.
    virtual void SetDrawColour(z3dColour colour) {}
    // One line strip through the first `count` points (all when count <= 0) at height z in the
    // current colour, fully opaque; nothing for fewer than 2 points.  Always true.
    virtual bool DrawLineStrip(const std::vector<gePoint2>& points, double z, int count) { return true; }
    // One line strip through `count` points; nothing for fewer than 2.
    virtual void DrawPolyline(const gePoint3* points, int count) {}
    // The twelve edges of the box.
    virtual void DrawBoxOutline(const geBox3& box) {}
    virtual void SetDepthTest(bool on) {}
    // Redraws the view soon.
    virtual void Invalidate() {}

    // A lit height grid as triangles; always true.
    virtual bool DrawSurfaceGrid(const z3dSurfaceGrid& grid) { return true; }
    // Called by the drawable list when no surface was drawn; the cleared back buffer already is
    // the background, so views draw nothing here by default.
    virtual void DrawBackground() {}
    // Surfaces are drawn, fitted and picked only in shaded mode.
    virtual bool IsShaded() const { return true; }
    // Unit vector from the eye into the scene, in model coordinates; invalid before the first
    // camera set-up.
    virtual geVector3 GetViewDirection() const { return geVector3(0.0, 0.0, -1.0); }
    // The line of sight through a top-left window pixel: a model point on it and the unit
    // direction into the scene; false when the view has no camera yet.
    virtual bool GetPixelRay(int x, int y, gePoint3& from, geVector3& direction) const { return false; }
    // The frame image software renderers draw into; false when the view keeps none.
    virtual bool GetImageBuffer(z3dImageBuffer& buffer) {
        (void)buffer;
        return false;
    }
    // Copies the window rectangle (top-left pixels, inclusive) of the frame image to the window.
    virtual void BlitImageBuffer(int left, int top, int right, int bottom) {}
    // The background's colours at the window's top and bottom (0x00BBGGRR).
    virtual void GetBackgroundColours(z3dColour& top, z3dColour& bottom) const {
        top = 0x00FFFFFF;
        bottom = 0x00A0A0A0;
    }
    // The 3D cursor read-out of the status bar: three numbers (the third left out with
    // `withoutZ`), or cleared.
    virtual void ShowCoordinates(double a, double b, double c, bool withoutZ) {}
    virtual void ClearCoordinates() {}
    virtual z3dModifierKeys GetModifierKeys() const { return {}; }

    // Toolpaths of a rotary-wrapped job are drawn wrapped until this is switched off.
    virtual void SetWrappedToolpathDrawing(bool on) { m_wrappedToolpathDrawing = on; }
    bool IsWrappedToolpathDrawing() const { return m_wrappedToolpathDrawing; }

    // The display switches for the move kinds (feed moves are always drawn by toolpaths).
    bool ShowRapidMoves() const { return m_showRapids; }
    bool ShowPlungeMoves() const { return m_showPlunges; }
    bool ShowRetractMoves() const { return m_showRetracts; }
    bool ShowFeedMoves() const { return m_showFeeds; }
    struct MoveDisplay {
        bool rapids = true;
        bool plunges = true;
        bool retracts = true;
        bool feeds = true;
    };
    MoveDisplay GetMoveDisplay() const { return {m_showRapids, m_showPlunges, m_showRetracts, m_showFeeds}; }
    void SetMoveDisplay(const MoveDisplay& display) {
        m_showRapids = display.rapids;
        m_showPlunges = display.plunges;
        m_showRetracts = display.retracts;
        m_showFeeds = display.feeds;
    }
    void SetMoveDisplay(bool rapids, bool plunges, bool retracts, bool feeds) {
        SetMoveDisplay(MoveDisplay{rapids, plunges, retracts, feeds});
    }

private:
    bool m_wrappedToolpathDrawing = true;
    bool m_showRapids = true;
    bool m_showPlunges = true;
    bool m_showRetracts = true;
    bool m_showFeeds = true;
};
