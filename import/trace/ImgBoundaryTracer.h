#pragma once
// Traces the regions of one palette index of an indexed image into closed chains of pixel
// corners: an outer boundary per region and a hole boundary per hole, each walked along the
// pixel edges.  Outer boundaries run anticlockwise, holes clockwise (y up).
//
// The walk follows the edges between pixels of the index and other pixels, so regions one pixel
// wide (single pixels, thin lines, thin rings round holes) trace as they are.  Where two pixels
// of the index touch only at a corner, the turn policy says whether they belong to one region or
// two.  Each traced boundary's inside is flipped in a working bit plane, so its holes and the
// regions inside them come up later as boundaries of their own: nesting needs no search.
//
// Cost: one pass over the bit plane's words per traced index, each boundary's steps once, and
// the flip of each boundary's rows between its start column and its vertical edges.  The image
// itself is never written.
//
// Halving: callers that write every source pixel as a 2 x 2 block of equal pixels may set it; the
// chains then come back in source pixel corners.
#include "import/trace/imgBoundary.h"
#include "import/trace/imgIndexedImage.h"

#include <memory>

class utProgressBar;

// Which of two pixels of the traced index that touch only at a corner join into one region.
enum class imgTurnPolicy {
    kMinority,   // the colour that is rarer round the corner joins (thin lines of either colour stay whole)
    kMajority,   // the commoner colour joins
    kJoinIndex,  // the index always joins (its regions are 8-connected)
    kSplitIndex, // the index never joins (its regions are 4-connected)
};

class ImgBoundaryTracer {
public:
    // Index 255 is reserved: images to be traced hold indices below it.
    static constexpr uint8_t kVisited = 255;

    // The image must outlive the tracer; it is read, never written.
    ImgBoundaryTracer(imgIndexedImage& image, bool halving,
                      imgTurnPolicy policy = imgTurnPolicy::kSplitIndex);
    // The tracer owns the image.
    ImgBoundaryTracer(std::unique_ptr<imgIndexedImage> image, bool halving,
                      imgTurnPolicy policy = imgTurnPolicy::kSplitIndex);
    ~ImgBoundaryTracer();

    // Every boundary of the pixels holding `index` whose area is at least `minimumArea` (square
    // pixels of the traced image), in the order they were started (rows upwards, each row from
    // the left).  The area of an outer boundary includes its holes.  Empty for an index above
    // 254, an image without pixels, no boundary, or when `progress` (may be null; told the share
    // of rows scanned as the scan moves up, and stepped once per trace start) says the user
    // cancelled.
    ImageBoundaryList TraceColour(unsigned index, double minimumArea, utProgressBar* progress);

private:
    class BitPlane;
    std::unique_ptr<imgBoundary> TraceBoundaryFrom(BitPlane& plane, int x0, int y0, bool hole);
    bool JoinsSet(const BitPlane& plane, int x, int y, bool hole) const;

    std::unique_ptr<imgIndexedImage> m_owned;
    imgIndexedImage& m_image;
    bool m_halving;
    imgTurnPolicy m_policy;
};
