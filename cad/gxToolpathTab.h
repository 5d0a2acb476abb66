#pragma once
// A holding tab placed on a contour object: a place where a profile cut leaves a bridge of
// material.  The tab is only a position on its contour (span index and parameter), so it follows
// the contour through transforms and edits that keep the span structure.
//
// Archive form (class "gxToolpathTab", schema 1): the carriage's record (int32 version 1, int32
// span index, double parameter), then the tab's own int32 version 1.
#include "cad/gxColour.h"
#include "geometry/zdContourCarriage.h"

class gxViewCanvas;

// Half size in pixels of the drawn tab marker.
inline constexpr int kGxTabMarkerHalfSize = 4;
inline constexpr COLORREF kGxTabOutlineColour = gxRGB(20, 120, 120);
inline constexpr COLORREF kGxTabFillColour = gxRGB(240, 240, 0);

class gxToolpathTab : public zdContourCarriage {
    GX_DECLARE_SERIAL(gxToolpathTab)
public:
    static constexpr int32_t kVersion = 1;

    gxToolpathTab() = default;
    explicit gxToolpathTab(const zdContourCarriage& position) : zdContourCarriage(position) {}
    gxToolpathTab(const gxToolpathTab&) = default;
    gxToolpathTab& operator=(const gxToolpathTab&) = default;
    // At the contour point nearest `point`.
    gxToolpathTab(const zdContour* contour, const gePoint2& point) : zdContourCarriage(contour, point) {}
    // Invalid unless index >= 0 and 0 <= parameter <= 1.
    gxToolpathTab(int spanIndex, double parameter) : zdContourCarriage(spanIndex, parameter) {}
    ~gxToolpathTab() override = default;

    void Serialize(Archive& ar) override;

    // Draws the tab on its contour when `show` is set: a filled square with a small T standing on
    // the point, or, in XOR mode (while dragged), the square outline only.
    void Draw(const zdContour* contour, gxViewCanvas& view, bool xorMode, bool show) const;
    // The same marker at a given drawing point (a tab drawn with its contour moved by a matrix).
    static void DrawMarker(const gePoint2& point, gxViewCanvas& view, bool xorMode);
};
