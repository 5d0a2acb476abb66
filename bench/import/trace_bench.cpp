// Bitmap tracing and picture import.
//
// BM_TraceDiscsOurs traces a 4000 x 4000 black-and-white picture of 600 discs the way the
// tracing form does: the threshold image at twice the size, the tracer with halving, polygon
// fitting, smoothing and curve optimisation, contours in drawing units.  BM_TraceDiscsPotrace,
// the baseline, traces the same pixels with libpotrace at the same settings (corner threshold
// 1, curve optimisation tolerance 0.2, noise 2 pixels), in the same process (goal: ours within
// 4x of it).  Both count the nodes made.
//
// BM_ImportPhoto reads a 4000 x 3000 JPEG photo through the image library and quantises it to
// 256 colours with error diffusion, as File > Import Bitmap does (goal: under 1.5 s).
#include "cad/gxPicture.h"
#include "calc/calcTraceBitmap.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "import/ioPictureReader.h"

#include <benchmark/benchmark.h>

#include <potracelib.h>

#include <Magick++.h>

#include <QTemporaryDir>

#include <algorithm>

#include <random>

namespace {

constexpr int kSide = 4000;
constexpr int kDiscs = 600;

// Row-major, top row first: true where a disc is.
const std::vector<bool>& Discs() {
    static const std::vector<bool> pixels = [] {
        std::vector<bool> on(size_t(kSide) * kSide, false);
        std::mt19937 random(7);
        std::uniform_int_distribution<int> centre(60, kSide - 60);
        std::uniform_int_distribution<int> radius(15, 55);
        for (int d = 0; d < kDiscs; ++d) {
            const int cx = centre(random), cy = centre(random), r = radius(random);
            for (int y = cy - r; y <= cy + r; ++y)
                for (int x = cx - r; x <= cx + r; ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                        on[size_t(y) * kSide + size_t(x)] = true;
        }
        return on;
    }();
    return pixels;
}

void BM_TraceDiscsOurs(benchmark::State& state) {
    std::unique_ptr<gxBitmapImage> picture = gxBitmapImage::Create(kSide, kSide);
    gxPalette palette{};
    palette[0] = gxRgbQuad{255, 255, 255, 0};
    picture->SetPalette(palette);
    const std::vector<bool>& discs = Discs();
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            picture->SetPixel(x, y, discs[size_t(y) * kSide + size_t(x)] ? 1 : 0);
    calcTraceRequest request;
    request.box = geBox2(gePoint2(0, 0), gePoint2(kSide, kSide));
    int nodes = 0;
    for (auto _ : state) {
        std::unique_ptr<zdContourGroup> contours =
            calcTraceImage(calcMakeThresholdImage(*picture, picture->GetPalette(), 0.5), request);
        nodes = 0;
        for (zdContourPosition p = contours->GetHeadPosition(); p;)
            nodes += contours->GetNext(p)->Count();
        benchmark::DoNotOptimize(contours);
    }
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_TraceDiscsOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TraceDiscsPotrace(benchmark::State& state) {
    constexpr int kBits = int(sizeof(potrace_word) * 8);
    const int wordsPerRow = (kSide + kBits - 1) / kBits;
    std::vector<potrace_word> map(size_t(wordsPerRow) * kSide, 0);
    const std::vector<bool>& discs = Discs();
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (discs[size_t(y) * kSide + size_t(x)])
                map[size_t(kSide - 1 - y) * size_t(wordsPerRow) + size_t(x / kBits)] |=
                    potrace_word(1) << (kBits - 1 - x % kBits);
    potrace_bitmap_t bitmap{kSide, kSide, wordsPerRow, map.data()};
    potrace_param_t* param = potrace_param_default();
    param->alphamax = 1.0;
    param->opttolerance = 0.2;
    param->turdsize = 2;
    int nodes = 0;
    for (auto _ : state) {
        potrace_state_t* traced = potrace_trace(param, &bitmap);
        nodes = 0;
        for (potrace_path_t* path = traced ? traced->plist : nullptr; path; path = path->next)
            nodes += path->curve.n;
        potrace_state_free(traced);
    }
    potrace_param_free(param);
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_TraceDiscsPotrace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportPhoto(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    {
        // A "photo": smooth colour gradients with grain.
        constexpr int kWidth = 4000, kHeight = 3000;
        std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
        std::mt19937 random(3);
        std::uniform_int_distribution<int> grain(-12, 12);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &rgb[(size_t(y) * kWidth + size_t(x)) * 3];
                p[0] = uint8_t(std::clamp(x * 255 / kWidth + grain(random), 0, 255));
                p[1] = uint8_t(std::clamp(y * 255 / kHeight + grain(random), 0, 255));
                p[2] = uint8_t(std::clamp((x + y) * 255 / (kWidth + kHeight) + grain(random), 0, 255));
            }
        ioReadPicture(path); // sets the image library up
        Magick::Image photo(kWidth, kHeight, "RGB", Magick::CharPixel, rgb.data());
        photo.quality(90);
        photo.write(path.toStdString());
    }
    for (auto _ : state) {
        std::optional<gxPicture> picture = ioReadPicture(path);
        std::unique_ptr<gxBitmapImage> image = picture ? gxIndexPicture(*picture) : nullptr;
        if (!image)
            state.SkipWithError("the photo could not be imported");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_ImportPhoto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
