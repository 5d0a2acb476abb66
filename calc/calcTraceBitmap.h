#pragma once
// The work behind the bitmap tracing form, headless: the indexed images it traces (the picture's
// colours mapped onto the form's swatches, or a brightness threshold) and the trace of one index
// into contours placed over the picture in drawing units.
//
// The indexed images are the picture's size, row 0 at the bottom.  The trace follows pixel edges,
// so features one pixel wide trace as they are, and pixels of the traced colour that touch only
// at a corner join where that colour is the rarer one round the corner (a thin diagonal line
// stays one line, a thin gap between two regions stays open).
#include "cad/gxBitmapImage.h"
#include "geometry/geBox2.h"
#include "import/trace/imgFitCurve.h"
#include "import/trace/imgIndexedImage.h"
#include "util/utJobContext.h"

#include <memory>
#include <vector>

class utProgressBar;
class zdContourGroup;

// At most this many colours show as swatches and trace.
inline constexpr int kCalcTraceMaxSwatches = 16;

// The distinct colours of a palette: entry 0 first, then each entry whose red, green and blue
// differ from every colour already taken, in palette order; at most 16.
std::vector<gxRgbQuad> calcCompactPalette(const gxPalette& palette);

// The picture with every pixel mapped to the swatch of its shown palette entry; ticked swatches
// (bit i of `tickedMask` for swatch i) all map to the first ticked one, which is the index to
// trace (`tracedIndex`).  Null when nothing is ticked, no swatch is given, or a shown entry
// matches no swatch.
std::unique_ptr<imgIndexedImage> calcMakeColourImage(const gxBitmapImage& picture, const gxPalette& shown,
                                                     const std::vector<gxRgbQuad>& swatches,
                                                     uint32_t tickedMask, int* tracedIndex);

// A toolpath outline's picture: its opaque pixels get 1, the index to trace, its transparent
// ones 0.
inline constexpr unsigned kCalcOutlineTracedIndex = 1;
std::unique_ptr<imgIndexedImage> calcMakeOutlineImage(const gxBitmapImage& picture);

// The picture split at a brightness threshold (0..1 of full brightness): pixels whose saved
// colour's luminance (306 R + 601 G + 117 B) / 1024 exceeds trunc(threshold * 256), and
// transparent pixels, get 1; the dark ones 0, the index to trace.
std::unique_ptr<imgIndexedImage> calcMakeThresholdImage(const gxBitmapImage& picture, const gxPalette& saved,
                                                        double threshold);

struct calcTraceRequest {
    unsigned index = 0;           // the palette index to trace
    double minimumBoundary = 2.0; // the noise filter: boundaries smaller than about this many pixels drop
    geBox2 box;                   // where the picture lies, drawing units
    imgTraceSettings settings;    // corner limit and pixel tolerance
    utJobContext job = utJobContext::Millimetres();
    // Told the share done (the scan for boundaries the first half, their fitting the rest) at each
    // row, trace start and boundary, and looked at for Cancel there; may be null.
    utProgressBar* progress = nullptr;
};

// Traces the index into closed contours of lines and Beziers over the box.  Null when the user
// cancelled; an empty group when nothing lies above the noise filter.
std::unique_ptr<zdContourGroup> calcTraceImage(std::unique_ptr<imgIndexedImage> image,
                                               const calcTraceRequest& request);
