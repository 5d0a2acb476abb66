#pragma once
// The picture-in-a-frame shared by bitmaps and toolpath outlines: an 8-bit image stretched over
// the bounds of a closed rectangle contour.  Drawing y runs up, image rows run top first.
#include "cad/gxBitmapImage.h"
#include "geometry/geBox2.h"
#include "geometry/geMatrix3.h"
#include "geometry/gePoint2.h"

#include <QRectF>
#include <memory>

class gxCadContour;
class gxViewCanvas;

namespace gxFramedPicture {

// The rectangle from `origin` (lower left) by width x height drawing units, traced with the job's
// contour tolerance; null for a size not above 0 or an origin that is not finite.
std::unique_ptr<gxCadContour> MakeFrame(const gePoint2& origin, double width, double height,
                                        double frameTolerance);

// Mirrors the pixels as the matrix mirrors the frame.
void MirrorLike(gxBitmapImage& image, const geMatrix3& m);

// Draws the image's pixels with `palette` over `box` (drawing units); nothing without a canvas.
void Draw(const gxViewCanvas& view, const gxBitmapImage& image, const gxPalette& palette, const geBox2& box);
// The same over `target`, client pixels.
void DrawInScreenRect(const gxViewCanvas& view, const gxBitmapImage& image, const gxPalette& palette,
                      const QRectF& target);

// What a cursor exactly on the box's right or top edge touches.
enum class FarEdge { Outside, LastPixel };

// True when the cursor lies on a pixel of the image stretched over `box` that is not transparent.
bool IsOnOpaquePixel(const gxBitmapImage& image, const geBox2& box, const gePoint2& cursor, FarEdge farEdge);

} // namespace gxFramedPicture
