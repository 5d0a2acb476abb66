/*
 * Turns height grids into pictures cell for cell: one function writes 16-bit greys for export, one
 * draws a 24-bit grey picture, one greys a photo and cuts it to a relief's outline. All three
 * reject a grid without cells before reading it. The 24-bit functions mark cells without height
 * with the transparent colour, which no grey can equal; the export writes them as white.
 */
#include "app/document/TolvaneModelImages.h"

#include "model/cmMeshModel.h"
#include "model/z3dTextureImage.h"
#include "util/utDiagnostics.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kMillimetresPerInch = 25.4;
// A height range below this (job units) counts as 1.
constexpr float kFlatRange = 0.00001f;
constexpr int kReliefGreyLevels = 245;
constexpr unsigned kMaskMessageStyle = 0x80;

// Puts one level in all three colour bytes, so the byte order does not matter: 0x40 becomes
// 0x404040.
uint32_t Grey(int level) {
    const uint32_t g = uint32_t(level) & 0xFF;
    return g | g << 8 | g << 16;
}
} // namespace

// 100 cells over 50.8 mm are 2 inches wide and give 50 per inch. A width or height of zero gives 0
// instead of a division by zero.
void GetImageResolution(const cmMeshModel& model, bool inMM, int& perX, int& perY) {
    const double scale = inMM ? kMillimetresPerInch : 1.0;
    const double width = model.GetWidth() / scale, height = model.GetHeight() / scale;
    perX = width > 0.0 ? int(std::lround(model.GetNX() / width)) : 0;
    perY = height > 0.0 ? int(std::lround(model.GetNY() / height)) : 0;
}

bool ModelToGreyImage(cmMeshModel& model, bool inMM, ModelGreyImage& image) {
    if (!model.IsAllocated())
        return false;
    float low = 0.0f, high = 0.0f;
    if (!model.GetHeightRange(low, high) || high == utFloatGrid::kNoHeight)
        return false;
    float range = high - low;
    if (range < kFlatRange)
        range = 1.0f;
    image.width = model.GetNX();
    image.height = model.GetNY();
    image.grey.assign(size_t(image.width) * size_t(image.height), 0);
    for (int r = 0; r < image.height; ++r) {
        // The picture starts at the highest Y, so with a height of 4 its row 0 reads grid row 3.
        const int row = image.height - 1 - r;
        for (int c = 0; c < image.width; ++c) {
            const float h = model.At(c, row);
            // A cell without height lies far above the range: it is written as white.
            const double v = h == utFloatGrid::kNoHeight ? 65535.0 : double(h - low) / range * 65535.0;
            image.grey[size_t(r) * size_t(image.width) + size_t(c)] = uint16_t(std::clamp(v, 0.0, 65535.0));
        }
    }
    GetImageResolution(model, inMM, image.pixelsPerInchX, image.pixelsPerInchY);
    return true;
}

std::unique_ptr<z3dTextureImage> CreateReliefImage(cmMeshModel& model) {
    if (!model.IsAllocated())
        return nullptr;
    auto image = std::make_unique<z3dTextureImage>(model.GetNX(), model.GetNY());
    if (!image->HasImage())
        return nullptr;
    float low = 0.0f, high = 0.0f;
    model.GetHeightRange(low, high);
    // Heights from 0 to 490 give a step of 2, so a height of 101 falls on level 50, the fraction
    // being cut off.
    const float step = (high - low) / float(kReliefGreyLevels);
    for (int r = 0; r < model.GetNY(); ++r)
        for (int c = 0; c < model.GetNX(); ++c) {
            const float h = model.At(c, r);
            if (h == utFloatGrid::kNoHeight) {
                image->SetPixelColour(c, r, kReliefImageTransparent);
                continue;
            }
            // A flat relief (step 0) is drawn at the lowest grey.
            const int level = step > 0.0f ? int((h - low) / step) : 0;
            image->SetPixelColour(c, r, Grey(std::clamp(level, 0, kReliefGreyLevels)));
        }
    return image;
}

bool ApplyReliefMask(z3dTextureImage& image, const cmMeshModel& relief, utDiagnosticSink& sink) {
    if (!image.HasImage() || !relief.IsAllocated())
        return false;
    // Pixels and cells are paired by index, so both sizes must agree before the first pixel is
    // changed.
    if (image.GetWidth() != relief.GetNX() || image.GetHeight() != relief.GetNY()) {
        sink.Report({"MaskSizeMismatch", {}, QString::fromLatin1(kMaskSizeMismatchText), kMaskMessageStyle});
        return false;
    }
    for (int r = 0; r < relief.GetNY(); ++r)
        for (int c = 0; c < relief.GetNX(); ++c) {
            if (relief.At(c, r) == utFloatGrid::kNoHeight) {
                image.SetPixelColour(c, r, kReliefImageTransparent);
                continue;
            }
            const uint32_t colour = image.PixelColour(c, r); // 0x00BBGGRR
            const float red = float(colour & 0xFF), green = float((colour >> 8) & 0xFF),
                        blue = float((colour >> 16) & 0xFF);
            const float luminance = (0.59f * green + 0.3f * red + 0.11f * blue) / 255.0f;
            // Black becomes 5 and pure red 78. A photo's own pure green becomes grey 149, so only
            // cells without height end up transparent.
            image.SetPixelColour(c, r, Grey(int(luminance * float(kReliefGreyLevels) + 5.0f)));
        }
    return true;
}
