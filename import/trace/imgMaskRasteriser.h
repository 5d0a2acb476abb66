#pragma once
// Filling closed vectors into a one-bit mask: the reverse of tracing.  The component code splits
// a 3D component along closed vectors with it, one mask pixel per cell of the component's height
// grid.
//
// The mask bits are laid out as a monochrome Windows bitmap: `height` rows of `bytesPerRow`
// bytes, row 0 first, the leftmost pixel of a byte in its most significant bit, every row padded
// to an even number of bytes.  The mask covers a drawing box (drawing units, y up): pixel
// (column c, row r) covers min + (c * sx, r * sy) to min + ((c + 1) * sx, (r + 1) * sy), where
// sx = box width / width and sy = box height / height, so row 0 lies at the box's minimum y.
//
// What is drawn: every pixel whose centre lies inside an odd number of the closed contours
// (even-odd rule), and every pixel under the contours' one-pixel outlines, is set.  Bits are only
// ever set: a pixel outside keeps the value it had.  Each contour is first flattened at
// (sx + sy) / 4 drawing units and its points snapped to whole pixel corners (nearest, halves
// upwards); the outline of a segment between snapped corners sets, along its longer axis, the
// pixel whose corner is nearest the segment at each step, as a one-pixel pen does.
//
// Cost: O(points * log points + rows * crossings per row + outline length clipped to the mask).
// Every refusal answers false and leaves the mask untouched.
#include <cstddef>
#include <cstdint>

struct geBox2;
class zdContour;
class zdContourGroup;

// A view onto mask bits owned elsewhere (the component code's mask record).
struct imgMaskBits {
    uint8_t* bits = nullptr;
    size_t byteCount = 0; // bytes the caller holds at `bits`: at least bytesPerRow * height
    int width = 0;        // pixels
    int height = 0;       // pixels
    int bytesPerRow = 0;  // must be BytesPerRow(width)

    // The width in bits taken up to whole bytes, then to an even number of bytes.
    static int BytesPerRow(int width);
    // A usable mask: positive size, bits present, rows laid out as above and within byteCount.
    bool IsValid() const;
    bool Get(int column, int row) const;
    void Set(int column, int row);
};

// Fills the closed contours of `group` over `box` (drawing units); its open contours are
// ignored.  False for an unusable mask, an invalid box or one of zero width or height, a missing
// or empty group, no closed contour, no closed contour of more than 2 polygon points, or a point
// more than 2^52 pixels from the box.
bool imgRasteriseContourGroup(imgMaskBits& mask, const geBox2& box, const zdContourGroup* group);
// Fills one closed contour: false as above, and for an empty, single-point or open contour.
bool imgRasteriseContour(imgMaskBits& mask, const geBox2& box, const zdContour* contour);
