#pragma once
// What the drawables ask of the 3D view while they draw themselves: a line colour, line strips,
// box outlines, the depth test, and the view's display switches.  The OpenGL view implements
// it; tests record the calls.
#include "geometry/geBox3.h"
#include "geometry/gePoint3.h"

#include <cstdint>

// A Windows COLORREF: 0x00BBGGRR.
using z3dColour = uint32_t;

class z3dGraphicsView {
public:
    virtual ~z3dGraphicsView() = default;

    // The colour of the lines drawn from now on.
    virtual void SetDrawColour(z3dColour colour) = 0;
    // One line strip through `count` points; nothing for fewer than 2.
    virtual void DrawPolyline(const gePoint3* points, int count) = 0;
    // The twelve edges of the box.
    virtual void DrawBoxOutline(const geBox3& box) = 0;
    virtual void SetDepthTest(bool on) = 0;
    // Redraws the view soon.
    virtual void Invalidate() = 0;

    // Toolpaths of a rotary-wrapped job are drawn wrapped until this is switched off.
    virtual void SetWrappedToolpathDrawing(bool on) { m_wrappedToolpathDrawing = on; }
    bool IsWrappedToolpathDrawing() const { return m_wrappedToolpathDrawing; }

    // The display switches for the move kinds (feed moves are always drawn by toolpaths).
    bool ShowRapidMoves() const { return m_showRapids; }
    bool ShowPlungeMoves() const { return m_showPlunges; }
    bool ShowRetractMoves() const { return m_showRetracts; }
    bool ShowFeedMoves() const { return m_showFeeds; }
    void SetMoveDisplay(bool rapids, bool plunges, bool retracts, bool feeds) {
        m_showRapids = rapids;
        m_showPlunges = plunges;
        m_showRetracts = retracts;
        m_showFeeds = feeds;
    }

private:
    bool m_wrappedToolpathDrawing = true;
    bool m_showRapids = true;
    bool m_showPlunges = true;
    bool m_showRetracts = true;
    bool m_showFeeds = true;
};
