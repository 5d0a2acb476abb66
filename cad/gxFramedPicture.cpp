/*
 * Builds the rectangle that frames a picture, draws the picture over it and tells whether a cursor
 * touches it. Drawing by world box converts the box to client pixels and goes on to the
 * screen-rectangle version, which hands the canvas pointers to the pixels and palette. The hit
 * test runs the same stretch backwards, from drawing position to pixel. The functions keep no
 * state between calls.
 */
#include "cad/gxFramedPicture.h"

#include "cad/gxCadContour.h"
#include "cad/gxCanvas.h"
#include "cad/gxViewCanvas.h"
#include "geometry/zdContour.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace gxFramedPicture {

std::unique_ptr<gxCadContour> MakeFrame(const gePoint2& origin, double width, double height,
                                        double frameTolerance) {
    // The negated comparisons also turn away a NaN size.
    if (!(width > 0.0) || !(height > 0.0) || !std::isfinite(origin.x) || !std::isfinite(origin.y))
        return nullptr;
    auto frame = std::make_unique<zdContour>(-1, frameTolerance);
    // Anticlockwise from the lower left; the repeated origin lets the fourth line close the
    // rectangle.
    const gePoint2 corners[5] = {origin, origin + geVector2(width, 0), origin + geVector2(width, height),
                                 origin + geVector2(0, height), origin};
    for (int i = 0; i < 4; ++i)
        frame->AddLine(corners[i], corners[i + 1]);
    return std::make_unique<gxCadContour>(std::move(frame));
}

// Only the signs on the diagonal count. A half turn has -1 in both places, so both mirrors are
// applied, which together turn the picture round.
void MirrorLike(gxBitmapImage& image, const geMatrix3& m) {
    if (m.m[0][0] < 0.0)
        image.MirrorRows();
    if (m.m[1][1] < 0.0)
        image.MirrorColumns();
}

void Draw(const gxViewCanvas& view, const gxBitmapImage& image, const gxPalette& palette, const geBox2& box) {
    // Drawing y runs up and screen y runs down, so the rectangle's top left comes from max.y and
    // its bottom right from min.y.
    DrawInScreenRect(view, image, palette,
                     QRectF(view.WorldToScreen(gePoint2(box.min.x, box.max.y)),
                            view.WorldToScreen(gePoint2(box.max.x, box.min.y))));
}

void DrawInScreenRect(const gxViewCanvas& view, const gxBitmapImage& image, const gxPalette& palette,
                      const QRectF& target) {
    gxCanvas* canvas = view.GetCanvas();
    if (!canvas)
        return;
    std::array<COLORREF, 256> colours{};
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = gxRGB(palette[i].red, palette[i].green, palette[i].blue);
    gxCanvasImage picture;
    picture.width = image.GetWidth();
    picture.height = image.GetHeight();
    // Bare pointers into the image and the local colour table; both must stay alive until the draw
    // call returns.
    picture.indices = image.Pixels().data();
    picture.palette = colours.data();
    picture.transparentIndex = image.GetTransparentIndex();
    canvas->DrawImage(target, picture);
}

bool IsOnOpaquePixel(const gxBitmapImage& image, const geBox2& box, const gePoint2& cursor, FarEdge farEdge) {
    const double w = box.max.x - box.min.x, h = box.max.y - box.min.y;
    if (box.IsInvalid() || !(w > 0.0) || !(h > 0.0) || !box.IsInsideOrOn(cursor, 0.0))
        return false;
    int column = int((cursor.x - box.min.x) / w * image.GetWidth());
    int rowFromBottom = int((cursor.y - box.min.y) / h * image.GetHeight());
    // In a box 10 wide with 100 columns, a cursor at its right edge gives column 100, one too
    // many. LastPixel pulls it back to 99; Outside lets the range check below refuse it.
    if (farEdge == FarEdge::LastPixel) {
        column = std::min(column, image.GetWidth() - 1);
        rowFromBottom = std::min(rowFromBottom, image.GetHeight() - 1);
    }
    if (column < 0 || column >= image.GetWidth() || rowFromBottom < 0 || rowFromBottom >= image.GetHeight())
        return false;
    // Rows are stored top first: in an image 50 high, the bottom row 0 is stored row 49.
    const int row = image.GetHeight() - 1 - rowFromBottom;
    // A negative transparent index means that no pixel is transparent.
    return image.GetTransparentIndex() < 0 || image.GetPixel(column, row) != image.GetTransparentIndex();
}

} // namespace gxFramedPicture
