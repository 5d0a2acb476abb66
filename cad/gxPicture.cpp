/*
 * Turns a grey or RGB picture with optional alpha into an image of palette indexes. The entry
 * function checks the sizes, picks an index for transparent pixels and hands over to a grey or a
 * colour path. Grey levels serve directly as indexes, while colours go through a quantiser and are
 * dithered against its palette. Both paths rely on the checked sizes and on a transparent index
 * being set whenever some pixel is transparent.
 */
#include "cad/gxPicture.h"

#include "util/utCQuantizer.h"
#include "util/utNearestColour.h"

#include <algorithm>

namespace {

// An empty alpha array means that every pixel is opaque.
bool IsTransparent(const gxPicture& picture, size_t pixel) {
    return !picture.alpha.empty() && picture.alpha[pixel] < kGxPictureOpaqueAlpha;
}

bool HasTransparentPixel(const gxPicture& picture) {
    return std::any_of(picture.alpha.begin(), picture.alpha.end(),
                       [](uint8_t a) { return a < kGxPictureOpaqueAlpha; });
}

std::unique_ptr<gxBitmapImage> IndexGrey(const gxPicture& picture, int transparentIndex) {
    std::unique_ptr<gxBitmapImage> image = gxBitmapImage::Create(picture.width, picture.height);
    if (!image)
        return nullptr;
    gxPalette palette{};
    // Entry i is grey level i, so a grey byte can be stored as its own index without loss.
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = gxRgbQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    image->SetPalette(palette);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const size_t pixel = size_t(y) * size_t(picture.width) + size_t(x);
            image->SetPixel(
                x, y, IsTransparent(picture, pixel) ? uint8_t(transparentIndex) : picture.pixels[pixel]);
        }
    return image;
}

// Floyd-Steinberg: each pixel takes its nearest palette colour and passes the difference on,
// 7/16 right, 3/16 below left, 5/16 below, 1/16 below right.  Transparent pixels neither take
// nor pass on any error.
std::unique_ptr<gxBitmapImage> IndexColour(const gxPicture& picture, int transparentIndex) {
    // With transparency the colours may fill only 0..254, which leaves 255 free for the
    // transparent entry.
    const int wanted = transparentIndex >= 0 ? 255 : 256;
    utCQuantizer quantizer(wanted, 8);
    const size_t count = size_t(picture.width) * size_t(picture.height);
    // Transparent pixels are left out so that their hidden colours take no share of the palette.
    for (size_t pixel = 0; pixel < count; ++pixel)
        if (!IsTransparent(picture, pixel))
            quantizer.AddColour(picture.pixels[3 * pixel], picture.pixels[3 * pixel + 1],
                                picture.pixels[3 * pixel + 2]);
    std::vector<utRgbQuad> colours = quantizer.FillPalette();
    // A fully transparent picture yields no colours; one entry keeps the list for the
    // nearest-colour search from being empty.
    if (colours.empty())
        colours.push_back(utRgbQuad{});
    colours.resize(std::min<size_t>(colours.size(), size_t(wanted)));

    std::unique_ptr<gxBitmapImage> image = gxBitmapImage::Create(picture.width, picture.height);
    if (!image)
        return nullptr;
    gxPalette palette{};
    for (size_t i = 0; i < colours.size(); ++i)
        palette[i] = gxRgbQuad{colours[i].blue, colours[i].green, colours[i].red, 0};
    if (transparentIndex >= 0)
        palette[size_t(transparentIndex)] = gxRgbQuad{255, 255, 255, 0};
    image->SetPalette(palette);

    // The search sees only the quantised colours, not the white transparent entry, so an opaque
    // pixel cannot be given the transparent index.
    utNearestColour nearest(colours);
    // Pixel x keeps its error at slot x + 1, so the neighbours of the first and last pixels fall
    // in the margins and need no edge test. For width 4 there are 18 values, and the last pixel's
    // right neighbour uses 15..17.
    const size_t rowLength = 3 * (size_t(picture.width) + 2);
    std::vector<int> errorHere(rowLength, 0), errorBelow(rowLength, 0); // in 16ths, one pixel of margin
    for (int y = 0; y < picture.height; ++y) {
        // The errors gathered for the row below become those of the current row; the other buffer
        // is cleared for the next one.
        std::swap(errorHere, errorBelow);
        std::fill(errorBelow.begin(), errorBelow.end(), 0);
        for (int x = 0; x < picture.width; ++x) {
            const size_t pixel = size_t(y) * size_t(picture.width) + size_t(x);
            if (IsTransparent(picture, pixel)) {
                image->SetPixel(x, y, uint8_t(transparentIndex));
                continue;
            }
            int wantedColour[3];
            for (int c = 0; c < 3; ++c)
                wantedColour[c] = std::clamp(int(picture.pixels[3 * pixel + size_t(c)]) +
                                                 errorHere[3 * size_t(x + 1) + size_t(c)] / 16,
                                             0, 255);
            const uint8_t index = nearest.Of(wantedColour[0], wantedColour[1], wantedColour[2]);
            image->SetPixel(x, y, index);
            const int got[3] = {colours[index].red, colours[index].green, colours[index].blue};
            for (int c = 0; c < 3; ++c) {
                // The error is taken from the clamped value, so overshoot beyond 0..255 is
                // dropped. If 100 is wanted and 110 is got, the error is -10 and the right
                // neighbour receives -70, which lowers it by 4 after the division by 16. The four
                // shares add up to 16 times the error.
                const int error = wantedColour[c] - got[c];
                errorHere[3 * size_t(x + 2) + size_t(c)] += 7 * error;
                errorBelow[3 * size_t(x) + size_t(c)] += 3 * error;
                errorBelow[3 * size_t(x + 1) + size_t(c)] += 5 * error;
                errorBelow[3 * size_t(x + 2) + size_t(c)] += error;
            }
        }
    }
    return image;
}

} // namespace

std::unique_ptr<gxBitmapImage> gxIndexPicture(const gxPicture& picture) {
    // The product is formed in 64 bits, as two large int sizes could overflow before the limit is
    // tested.
    if (picture.width <= 0 || picture.height <= 0 ||
        int64_t(picture.width) * picture.height > gxBitmapImage::kMaxPixels)
        return nullptr;
    const size_t count = size_t(picture.width) * size_t(picture.height);
    // Later loops index both arrays without bounds checks, so pixels must hold exactly one or
    // three bytes per pixel, and alpha one byte or nothing at all.
    if (picture.pixels.size() != count * (picture.grey ? 1 : 3) ||
        (!picture.alpha.empty() && picture.alpha.size() != count))
        return nullptr;
    // Grey keeps all 256 levels; a transparent grey pixel takes the level nearest white that no
    // pixel uses, else white.
    int transparentIndex = -1;
    if (HasTransparentPixel(picture)) {
        if (picture.grey) {
            std::array<bool, 256> used{};
            for (size_t pixel = 0; pixel < count; ++pixel)
                if (!IsTransparent(picture, pixel))
                    used[picture.pixels[pixel]] = true;
            transparentIndex = 255;
            // If 255 and 254 are used and 253 is not, 253 is taken. The loop also stops at 0
            // without testing it, hence the check that follows.
            while (transparentIndex > 0 && used[size_t(transparentIndex)])
                --transparentIndex;
            if (used[size_t(transparentIndex)])
                transparentIndex = 255;
        } else {
            transparentIndex = 255;
        }
    }
    std::unique_ptr<gxBitmapImage> image =
        picture.grey ? IndexGrey(picture, transparentIndex) : IndexColour(picture, transparentIndex);
    if (image)
        image->SetTransparentIndex(transparentIndex);
    return image;
}
