/*
 * Draws a height grid into an indexed image of the bitmap's size, converts that to the drawing's
 * picture type and swaps it in last, so a failure on the way leaves the bitmap as it was.
 */
#include "model/cmHeightGridPicture.h"

#include "cad/gxBitmapImage.h"
#include "cad/gxCadBitmap.h"
#include "model/cmIndexedImage.h"
#include "model/cmMeshModel.h"

#include <memory>

bool RenderModel(gxCadBitmap& bitmap, cmMeshModel& grid, const cmHeightGridPicture& picture) {
    const int width = bitmap.GetImageWidth();
    const int height = bitmap.GetImageHeight();
    if (width <= 0 || height <= 0)
        return false;
    cmIndexedImage rendered(width, height);
    if (!grid.RenderToImage(&rendered, picture.firstIndex, picture.lastIndex, picture.rampColour,
                            kCmUndefinedPictureColour))
        return false;
    std::unique_ptr<gxBitmapImage> image = ToDrawingPicture(rendered);
    if (!image)
        return false;
    return bitmap.ReplaceImage(std::move(image));
}

std::unique_ptr<gxBitmapImage> ToDrawingPicture(const cmIndexedImage& rendered) {
    if (!rendered.HasPixels())
        return nullptr;
    const int width = rendered.width, height = rendered.height;
    std::unique_ptr<gxBitmapImage> image = gxBitmapImage::Create(width, height);
    if (!image)
        return nullptr;
    // Turns the rows over: in a picture 3 rows high, row 0 of the grid goes to row 2.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->SetPixel(x, height - 1 - y, rendered.At(x, y));
    gxPalette palette{};
    // Copied field by field because the two entry types are separate; indices stay the same, so
    // the pixels need no translation.
    for (size_t i = 0; i < palette.size(); ++i) {
        const cmIndexedImage::PaletteEntry& e = rendered.palette[i];
        palette[i] = gxRgbQuad{e.blue, e.green, e.red, e.reserved};
    }
    image->SetPalette(palette);
    image->SetTransparentIndex(rendered.transparentIndex);
    return image;
}
