/*
 * Reduces a palette picture to a small indexed image and traces one of its indices into contours.
 * Three builders, for ticked colours, a brightness threshold and an outline, each fill a 256-entry
 * lookup and share IndexedImage to apply it. calcTraceImage then takes ownership of such an image,
 * finds the boundaries of the requested index, fits each as a contour and places it in the
 * request's box. There a null result means the user cancelled, while an empty group means nothing
 * was found.
 */
#include "calc/calcTraceBitmap.h"

#include "geometry/geMatrix3.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "import/trace/ImgBoundaryTracer.h"
#include "util/utProgressBar.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {

bool SameColour(const gxRgbQuad& a, const gxRgbQuad& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The picture through a lookup from palette index to traced index, rows upwards.
std::unique_ptr<imgIndexedImage> IndexedImage(const gxBitmapImage& picture,
                                              const std::array<uint8_t, 256>& lookup,
                                              const std::vector<uint32_t>& palette) {
    const int width = picture.GetWidth(), height = picture.GetHeight();
    auto image = std::make_unique<imgIndexedImage>(width, height, palette.data(), int(palette.size()));
    if (!image->HasPixels())
        return nullptr;
    for (int y = 0; y < height; ++y) {
        // Picture rows run top first, the traced image's upwards.
        uint8_t* row = image->Row(height - 1 - y);
        // Source rows are packed one byte per pixel without padding, so row y starts at y * width.
        // Any byte value is a valid position in the 256-entry lookup.
        const uint8_t* source = picture.Pixels().data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x)
            row[x] = lookup[source[x]];
    }
    return image;
}

// Packs red highest: red 255, green 128, blue 0 becomes 0xFF8000.
uint32_t Rgb(const gxRgbQuad& c) {
    return uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
}

} // namespace

// Keeps the first occurrence of each colour in palette order. A colour's position matters
// afterwards: it is the swatch's bit in the ticked mask and its index in the colour image.
std::vector<gxRgbQuad> calcCompactPalette(const gxPalette& palette) {
    std::vector<gxRgbQuad> colours;
    for (const gxRgbQuad& entry : palette) {
        if (colours.size() >= size_t(kCalcTraceMaxSwatches))
            break;
        if (std::none_of(colours.begin(), colours.end(),
                         [&](const gxRgbQuad& c) { return SameColour(c, entry); }))
            colours.push_back(entry);
    }
    return colours;
}

std::unique_ptr<imgIndexedImage> calcMakeColourImage(const gxBitmapImage& picture, const gxPalette& shown,
                                                     const std::vector<gxRgbQuad>& swatches,
                                                     uint32_t tickedMask, int* tracedIndex) {
    const int count = std::min<int>(int(swatches.size()), kCalcTraceMaxSwatches);
    // The lowest ticked swatch stands for all ticked ones. With mask binary 0110, swatches 1 and 2
    // both map to index 1, and 1 is the index reported for tracing.
    int firstTicked = -1;
    for (int i = 0; i < count && firstTicked < 0; ++i)
        if (tickedMask & (1u << i))
            firstTicked = i;
    if (firstTicked < 0)
        return nullptr;
    std::array<uint8_t, 256> lookup{};
    for (size_t entry = 0; entry < shown.size(); ++entry) {
        int swatch = 0;
        while (swatch < count && !SameColour(swatches[size_t(swatch)], shown[entry]))
            ++swatch;
        // A shown colour without a swatch fails the whole image, even if no pixel uses that entry.
        if (swatch == count)
            return nullptr;
        // Ticked colours link into one region.
        lookup[entry] = uint8_t((tickedMask & (1u << swatch)) ? firstTicked : swatch);
    }
    // Merged swatches keep their palette slots, so an index still equals its swatch's position.
    std::vector<uint32_t> palette;
    for (int i = 0; i < count; ++i)
        palette.push_back(Rgb(swatches[size_t(i)]));
    std::unique_ptr<imgIndexedImage> image = IndexedImage(picture, lookup, palette);
    // The caller's index is written only on success; on failure it keeps its old value.
    if (image && tracedIndex)
        *tracedIndex = firstTicked;
    return image;
}

std::unique_ptr<imgIndexedImage> calcMakeThresholdImage(const gxBitmapImage& picture, const gxPalette& saved,
                                                        double threshold) {
    // The weights below sum to 1024, so the shift by 10 leaves a luminance of 0 to 255. A
    // threshold of 0.5 gives limit 128: pure red comes to 76 and is dark, index 0. At 1.0 the
    // limit is 256, which no colour exceeds, so only the transparent entry becomes light.
    const int limit = int(threshold * 256.0);
    std::array<uint8_t, 256> lookup{};
    for (int entry = 0; entry < 256; ++entry) {
        const gxRgbQuad& c = saved[size_t(entry)];
        const int luminance = (306 * c.red + 601 * c.green + 117 * c.blue) >> 10;
        lookup[size_t(entry)] = (entry == picture.GetTransparentIndex() || luminance > limit) ? 1 : 0;
    }
    return IndexedImage(picture, lookup, {0x000000, 0xFFFFFF});
}

namespace {
// The tracer's own 0 to 100 shown as the first half of the trace: the curve fitting is the rest.
class TracerHalf : public utProgressBar {
public:
    explicit TracerHalf(utProgressBar& whole) : m_whole(whole) {}
    bool SetPercent(int percent) override {
        // The tracer's 100 shows as 50. Cancel is checked separately, so the tracer sees false
        // even when the outer bar accepts the percentage.
        return m_whole.SetPercent(percent / 2) && !m_whole.IsCancelled();
    }
    bool Step() override { return m_whole.Step(); }
    bool IsCancelled() override { return m_whole.IsCancelled(); }
    bool SetText(const QString& text, bool redraw) override { return m_whole.SetText(text, redraw); }

private:
    utProgressBar& m_whole;
};
} // namespace

std::unique_ptr<zdContourGroup> calcTraceImage(std::unique_ptr<imgIndexedImage> image,
                                               const calcTraceRequest& request) {
    auto group = std::make_unique<zdContourGroup>();
    if (!image || !image->HasPixels())
        return group;
    // The size must be read before the image is moved into the tracer, which leaves this pointer
    // null.
    const double pictureWidth = image->Width(), pictureHeight = image->Height();
    const geVector2 pixel(request.box.IsInvalid() ? 0.0 : request.box.XLength() / pictureWidth,
                          request.box.IsInvalid() ? 0.0 : request.box.YLength() / pictureHeight);
    ImgBoundaryTracer tracer(std::move(image), false, imgTurnPolicy::kMinority);
    std::optional<TracerHalf> tracing;
    if (request.progress)
        tracing.emplace(*request.progress);
    ImageBoundaryList boundaries =
        tracer.TraceColour(request.index, request.minimumBoundary - 0.9, tracing ? &*tracing : nullptr);
    // A cancelled trace can also come back without boundaries, so Cancel decides between null and
    // the empty group.
    if (boundaries.empty())
        return request.progress && request.progress->IsCancelled() ? nullptr : std::move(group);
    // Pixel coordinates are scaled first, then shifted to the box's minimum corner. With a 0.5
    // scale and a corner at (100, 50), pixel (10, 20) lands on (105, 60).
    const geMatrix3 place =
        TranslationMatrix2D(geVector2(request.box.min.x, request.box.min.y)) * ScalingMatrix2D(pixel);
    const double count = double(boundaries.size());
    size_t fitted = 0;
    // A long boundary's fit looks at Cancel on its way too.
    imgFitStop cancelled;
    if (request.progress)
        cancelled = [progress = request.progress] { return progress->IsCancelled(); };
    for (const std::unique_ptr<imgBoundary>& boundary : boundaries) {
        // Four boundaries report 50, 62, 75 and 87: each value is shown before its fit starts.
        if (request.progress && (!request.progress->SetPercent(int(50.0 + 50.0 * double(fitted++) / count)) ||
                                 request.progress->IsCancelled()))
            return nullptr;
        std::unique_ptr<zdContour> contour =
            ImgBoundaryToContour(*boundary, request.settings, request.job.InMM(), {}, cancelled);
        // Without Cancel, a null contour just means this boundary gave no curve; it is skipped and
        // the others continue. The first test of the function object matters because it is empty
        // when there is no progress bar, and calling it then would throw.
        if (!contour && cancelled && cancelled())
            return nullptr;
        if (contour && !contour->IsEmpty()) {
            contour->Transform(place);
            group->AddTail(std::move(contour));
        }
    }
    return group;
}

// Every palette entry except the transparent one maps to the traced index, whatever its colour.
// Without a transparent entry the whole picture is therefore one solid rectangle.
std::unique_ptr<imgIndexedImage> calcMakeOutlineImage(const gxBitmapImage& picture) {
    std::array<uint8_t, 256> lookup;
    lookup.fill(uint8_t(kCalcOutlineTracedIndex));
    if (picture.GetTransparentIndex() >= 0)
        lookup[size_t(picture.GetTransparentIndex() & 0xFF)] = 0;
    return IndexedImage(picture, lookup, {0xFFFFFF, 0x000000});
}
