#pragma once
// What drawables ask of the 3D view while they draw themselves: a line colour, line strips, box
// outlines, the depth test, and the view's display switches.  Headless: the OpenGL view
// implements it and tests record the calls.  The drawing operations do nothing by default, so a
// recorder overrides only what it watches.  Geometry is Y-up, as the view is.
#include "geometry/geBox3.h"
#include "geometry/gePoint2.h"
#include "geometry/gePoint3.h"
#include "geometry/geVector3.h"

#include <QString>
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

// Faces in one colour with one normal each: triangles (three vertices a face) or quads (four).
// Lit faces take two-sided lighting; an alpha below 255 blends them over what is drawn.
struct z3dFaces {
    enum class Kind { Triangles, Quads };
    Kind kind = Kind::Triangles;
    const gePoint3* vertices = nullptr;
    const geVector3* normals = nullptr; // one per face
    int faceCount = 0;
    z3dColour colour = 0;
    uint8_t alpha = 255;
    bool lit = true;
    bool wireframe = false;
    bool depthTest = true;
};

// An opacity 0..1 as the faces' alpha byte, truncated.
inline uint8_t z3dAlphaOf(float opacity) {
    const double alpha = double(opacity) * 255.0;
    return uint8_t(alpha <= 0.0 ? 0.0 : alpha >= 255.0 ? 255.0 : alpha);
}

// Window pixels (top-left origin) covered by a drawing, inclusive.
struct z3dPixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The look of a flat arrow with its axis letter (DrawArrowX, DrawArrowY): the shaft width, head
// width and head length as fractions of the arrow's length; the letter's gap, width and height
// in model units, its stroke as a fraction of its width.
struct z3dArrowStyle {
    double length = 1.0;
    double shaftWidth = 0.1;
    double headWidth = 0.2;
    double headLength = 0.1;
    double letterGap = 0.1;
    double letterWidth = 0.1;
    double letterHeight = 0.1;
    double letterStroke = 0.1;
    z3dColour colour = 0;
    bool filled = true;
};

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
    virtual bool DrawPolyline2D(const std::vector<gePoint2>& points, double z, int count) { return true; }
    // One line strip through `count` points; nothing for fewer than 2.
    virtual void DrawPolyline(const gePoint3* points, int count) {}
    // The twelve edges of the box as one line strip of sixteen corners; nothing for an empty box.
    virtual void DrawBox(const geBox3& box);
    // Each of the first `count` points (all when count <= 0) as a plus sign of `halfSize` pixels
    // on the screen in the current colour; nothing for fewer than 2 points.  Always true.
    virtual bool DrawCrossMarkers(const std::vector<gePoint3>& points, int halfSize, int count) {
        return true;
    }
    // The first `count` points (all when count <= 0) moved by `offset` as one grey line strip,
    // shown at once when `toFront` (the fast tool updates of the simulation); `covered`, when not
    // null, receives the window pixels the moved points project to.  Nothing for fewer than 2.
    virtual bool DrawOffsetPolyline(const std::vector<gePoint3>& points, int count, const geVector3& offset,
                                    z3dPixelRect* covered, bool toFront) {
        return true;
    }
    virtual void DrawFaces(const z3dFaces& faces) {}
    // A flat arrow from `tail` (the middle of the shaft's end) along +X or +Y with its letter.
    void DrawArrowX(const gePoint3& tail, const z3dArrowStyle& style);
    void DrawArrowY(const gePoint3& tail, const z3dArrowStyle& style);
    // The origin axes: for each axis two half arrows towards the other two, X red, Y green, Z blue.
    void DrawOriginAxes(double a, double b, double c, double d);
    // A five-point strip from the origin along `axis`, its head towards `side`.
    void DrawHalfArrow(const geVector3& axis, const geVector3& side, double a, double b, double c, double d);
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
    // True while the user turns, pans or zooms the camera with the mouse: software renderers then
    // draw in coarse blocks.
    virtual bool IsNavigating() const { return false; }
    // The window pixels (top-left, inclusive) covered by the box's projected corners; with `clip`
    // false when the box lies wholly outside the window, else clamped to it.  False without a
    // camera.
    virtual bool ProjectBoxToScreen(const geBox3& box, z3dPixelRect& rect, bool clip) const { return false; }
    // The line of sight through a top-left window pixel: a model point on it and the unit
    // direction into the scene; false when the view has no camera yet.
    virtual bool GetPixelRay(int x, int y, gePoint3& from, geVector3& direction) const { return false; }
    // The window's size in pixels; 0 x 0 for a view without a window.  The frame image has it.
    virtual int GetPixelWidth() const { return 0; }
    virtual int GetPixelHeight() const { return 0; }
    // A rectangle of window pixels (inclusive) kept inside the window: each side clamped to the
    // window's columns or rows, then left and top lowered to right and bottom where they passed them.
    void ClampRect(z3dPixelRect& rect) const;
    // A span x0..x1, y0..y1 of window pixels cut to the window: x0 and y0 raised to 0, x1 and y1
    // lowered to the last column and row.  Nothing is left of it when x0 > x1 or y0 > y1.
    void ClampSpan(int& x0, int& y0, int& x1, int& y1) const;
    // The frame image software renderers draw into; false when the view keeps none.
    virtual bool GetImageBuffer(z3dImageBuffer& buffer) {
        (void)buffer;
        return false;
    }
    // Copies the window rectangle (top-left pixels, inclusive) of the frame image to the window.
    virtual void BlitImageBuffer(int left, int top, int right, int bottom) {}
    // A navigating view's coarse frame is drawn in square blocks of `block` pixels from a window
    // rectangle's top-left corner, into an image of one pixel a block: `columns` x `rows` pixels
    // laid out as the frame image (the bottom row of blocks first).  A quarter of the frame's
    // pixels are written and copied at blocks of 2.  False when the view keeps none.
    virtual bool GetBlockImageBuffer(int columns, int rows, z3dImageBuffer& buffer) {
        (void)columns;
        (void)rows;
        (void)buffer;
        return false;
    }
    // Shows the block image over the window rectangle (top-left pixels, inclusive), each pixel
    // enlarged to a block; blocks cut by the rectangle's right and bottom edges stay inside it.
    virtual void BlitImageBlocks(int left, int top, int right, int bottom, int block) {}
    // The background's colours at the window's top and bottom (0x00BBGGRR).
    virtual void GetBackgroundColours(z3dColour& top, z3dColour& bottom) const {
        top = 0x00FFFFFF;
        bottom = 0x00A0A0A0;
    }
    // What software-shaded surfaces read of the view's settings.  The light moves with the
    // viewing direction: its point is then taken as a window point (WindowToModel).
    virtual bool IsLightFollowingViewer() const { return false; }
    // A window point (x, y across, depth) in model coordinates; without a camera unchanged.
    virtual gePoint3 WindowToModel(double x, double y, double depth) const { return gePoint3(x, y, depth); }
    // Machined areas (at or below the clip top) are drawn in the global fill colour.
    virtual bool IsGlobalFillMode() const { return false; }
    // The simulation's global fill colour (0x00BBGGRR); false when the view knows no simulation
    // settings (the surfaces then keep their own colours).
    virtual bool GetGlobalFillColour(z3dColour& colour) const {
        (void)colour;
        return false;
    }
    // The chosen simulation texture's file; false (and empty) when none is chosen.
    virtual bool GetSimulationTextureFile(QString& path) const {
        path.clear();
        return false;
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
