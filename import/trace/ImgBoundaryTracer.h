#pragma once
// Traces the regions of one palette index of an indexed image into closed chains of pixel
// corners: an outer boundary per region and a hole boundary per hole, each walked along the
// pixel edges.  Outer boundaries run anticlockwise, holes clockwise (y up).
//
// Cost: one pass over every pixel per traced index, plus each boundary's pixels once per
// passage of its walk.  The image is marked while tracing (index 255 for visited pixels) and is
// exactly as before when TraceColour returns, so one tracer can trace several indices in turn.
//
// Halving: callers that write every source pixel as a 2 x 2 block of equal pixels set it; the
// chains then come back in source pixel corners, and regions one source pixel wide (single
// pixels, thin lines, thin rings round holes) trace correctly.
#include "import/trace/imgBoundary.h"
#include "import/trace/imgIndexedImage.h"

#include <memory>

class utProgressBar;

class ImgBoundaryTracer {
public:
    // The index that marks a visited pixel while tracing.
    static constexpr uint8_t kVisited = 255;

    // The image is traced in place and must outlive the tracer.
    ImgBoundaryTracer(imgIndexedImage& image, bool halving);
    // The tracer owns the image.
    ImgBoundaryTracer(std::unique_ptr<imgIndexedImage> image, bool halving);

    // Every boundary of the pixels holding `index` whose area is at least `minimumArea` (square
    // pixels of the traced image), in the order they were started.  Empty for an index above
    // 254, an image without pixels, no boundary, or when `progress` (may be null; told the share
    // of rows scanned at each row, and stepped once per trace start) says the user cancelled.
    ImageBoundaryList TraceColour(unsigned index, double minimumArea, utProgressBar* progress);

private:
    std::unique_ptr<imgBoundary> TraceBoundaryFrom(int x0, int y0, uint8_t index);
    bool WalkBoundary(imgBoundary& boundary, int x0, int y0, uint8_t index);
    // The first possible direction of the search from `start`; -1 when none.
    int FindStep(int x, int y, int start, uint8_t index) const;
    bool Holds(int x, int y, uint8_t index) const;
    bool HoldsOrVisited(int x, int y, uint8_t index) const;

    std::unique_ptr<imgIndexedImage> m_owned;
    imgIndexedImage& m_image;
    bool m_halving;
    int m_lastColumn;
    int m_lastRow;
};
