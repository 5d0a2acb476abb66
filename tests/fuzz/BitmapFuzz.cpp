// Pictures: a BMP file on its own, and the bitmap object's record with its packed pixel block.
// The input's first byte chooses.  Seeds: a picture written by the program and its object.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "cad/gxBitmapImage.h"
#include "cad/gxCadBitmap.h"
#include "platform/Archive.h"

namespace BitmapFuzz {
std::unique_ptr<gxBitmapImage> Picture() {
    auto image = gxBitmapImage::Create(9, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            image->SetPixel(x, y, uint8_t(x * 7 + y));
    return image;
}
} // namespace BitmapFuzz

GRAVIX_FUZZ_TARGET(Bitmap)(const uint8_t* data, size_t size) {
    gravixfuzz::Hooks();
    if (size == 0)
        return 0;
    const QByteArray bytes = GravixFuzzBytes(data + 1, size - 1);
    if (data[0] & 1) {
        gxCadBitmap bitmap;
        try {
            Archive ar(bytes, Archive::Mode::Load);
            bitmap.Serialize(ar);
        } catch (const std::exception&) {
        }
        return 0;
    }
    if (std::unique_ptr<gxBitmapImage> image = gxBitmapImage::FromBmp(bytes)) {
        if (image->GetWidth() <= 0 || image->GetHeight() <= 0)
            GravixFuzzFail();
        image->ToBmp();
    }
    return 0;
}

GRAVIX_FUZZ_SEEDS(Bitmap) {
    QByteArray file("\0", 1), object("\1", 1);
    file += BitmapFuzz::Picture()->ToBmp();
    gxCadBitmap bitmap(BitmapFuzz::Picture(), gePoint2(1, 2), 18, 10, 0.001, QStringLiteral("seed.bmp"));
    Archive ar(object, Archive::Mode::Store);
    bitmap.Serialize(ar);
    return {file, object};
}
