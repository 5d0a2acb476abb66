// Bitmap tracing beside Potrace, picture by picture.
//
// Baseline: libpotrace (the library of Potrace 1.16, linked into this benchmark only) at the
// settings the tracing form defaults to: corner threshold (alphamax) 1, curve optimisation
// tolerance 0.2, the same noise filter (our minimum boundary of 2 drops what is smaller than two
// pixels; Potrace's turdsize 1 drops areas up to one pixel), the
// minority turn policy, one thread each.  Both start from the same picture in memory, as the
// form does (the picture is already in the drawing): ours through the threshold (or colour)
// image and calcTraceImage, Potrace through packing its bitmap and potrace_trace.
//
// Measured per picture:
// - error: pixels whose centre the traced shapes (curves cut into chords of a quarter pixel at
//   most, alike for both, filled even-odd)
//   put on the other side from the source pixel, i.e. the area of the XOR at the source
//   resolution;
// - nodes: segment ends, counted alike (a line or a Bezier is one; a Potrace corner is two
//   lines);
// - time: min and median of interleaved runs of the trace itself, from the picture to each
//   tracer's own result (our contours, Potrace's path list); turning either into polygons for
//   the error measure is left out of the time.
// Goals: error <= Potrace's, nodes <= 1.0x, time <= 1.5x.
//
// Usage: bench_trace_potrace [runs]   (5 unless told; pictures of 4000 px and up run 3 times);
// TRACE_ONLY=<part of a name> runs only the pictures so named.
#include "calc/calcTraceBitmap.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

#include <potracelib.h>

#include <Magick++.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// A picture as the user sees it: row 0 at the top; `ink` where the traced colour is.
struct Bitmap {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> colour; // palette index per pixel, row 0 at the top
    uint8_t ink = 1;             // the traced index
    bool inked(int x, int y) const { return colour[size_t(y) * size_t(width) + size_t(x)] == ink; }
};

using Polygon = std::vector<gePoint2>; // x right, y up from the picture's bottom edge

Bitmap FromPredicate(std::string name, int width, int height, const std::function<bool(int, int)>& on) {
    Bitmap b{std::move(name), width, height, std::vector<uint8_t>(size_t(width) * size_t(height), 0), 1};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.colour[size_t(y) * size_t(width) + size_t(x)] = on(x, y) ? 1 : 0;
    return b;
}

// Text in Liberation Sans at `points`, thresholded from the rendered grey.
Bitmap Text(std::string name, const std::string& text, int width, int height, double points) {
    Magick::Image image(Magick::Geometry(size_t(width), size_t(height)), Magick::Color("white"));
    image.font("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
    image.fontPointsize(points);
    image.fillColor(Magick::Color("black"));
    image.annotate(text, Magick::CenterGravity);
    std::vector<uint8_t> grey(size_t(width) * size_t(height));
    image.write(0, 0, size_t(width), size_t(height), "I", Magick::CharPixel, grey.data());
    Bitmap b{std::move(name), width, height, std::vector<uint8_t>(grey.size()), 1};
    for (size_t i = 0; i < grey.size(); ++i)
        b.colour[i] = grey[i] < 128 ? 1 : 0;
    return b;
}

Bitmap RoundedFrame(int side) {
    const double outer = side * 0.45, inner = side * 0.38, round = side * 0.1, c = side / 2.0;
    auto inRounded = [&](double x, double y, double half) {
        const double dx = std::max(std::abs(x - c) - (half - round), 0.0);
        const double dy = std::max(std::abs(y - c) - (half - round), 0.0);
        return dx * dx + dy * dy <= round * round;
    };
    return FromPredicate("rounded frame " + std::to_string(side), side, side, [&](int x, int y) {
        return inRounded(x + 0.5, y + 0.5, outer) && !inRounded(x + 0.5, y + 0.5, inner);
    });
}

Bitmap ThinLines() {
    // 1 px lines at 45, 30, 60 and 10 degrees, and 2 px ones, as Bresenham draws them.
    Bitmap b = FromPredicate("thin diagonal lines", 600, 600, [](int, int) { return false; });
    auto line = [&](double x0, double y0, double angle, double length, int thickness) {
        const double dx = std::cos(angle), dy = std::sin(angle);
        const int steps = int(length * std::max(std::abs(dx), std::abs(dy)));
        for (int s = 0; s <= steps; ++s) {
            const double t = length * s / steps;
            for (int k = 0; k < thickness; ++k) {
                const int x = int(std::lround(x0 + t * dx)) + k, y = int(std::lround(y0 + t * dy));
                if (x >= 0 && y >= 0 && x < b.width && y < b.height)
                    b.colour[size_t(y) * size_t(b.width) + size_t(x)] = 1;
            }
        }
    };
    const double deg = M_PI / 180.0;
    for (int i = 0; i < 4; ++i) {
        line(20 + 30 * i, 20, 45 * deg, 400, 1);
        line(300 + 20 * i, 20, 30 * deg, 250, 1);
        line(20, 300 + 25 * i, 60 * deg, 250, 1);
        line(300, 350 + 40 * i, 10 * deg, 280, i < 2 ? 1 : 2);
    }
    return b;
}

Bitmap NoisyScan() {
    // Dark blobs with ragged edges, salt and pepper specks of 1 to 3 pixels, and thin strokes.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Bitmap b = Text("noisy scan", "Noise 42", 900, 500, 140);
    for (uint8_t& p : b.colour) {
        const double r = unit(random);
        if (r < 0.004)
            p = 1;
        else if (r < 0.006)
            p = 0;
    }
    for (int k = 0; k < 300; ++k) {
        const int x = int(unit(random) * (b.width - 4)), y = int(unit(random) * (b.height - 4));
        const int size = 1 + int(unit(random) * 3);
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i)
                b.colour[size_t(y + j) * size_t(b.width) + size_t(x + i)] = 1;
    }
    return b;
}

Bitmap Checkerboard() {
    return FromPredicate("3 px checkerboard", 384, 384,
                         [](int x, int y) { return (x / 3 + y / 3) % 2 == 0; });
}

Bitmap Discs(int side, int count) {
    std::vector<bool> on(size_t(side) * size_t(side), false);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> centre(side / 60, side - side / 60);
    std::uniform_int_distribution<int> radius(side / 260 + 2, side / 70 + 3);
    for (int d = 0; d < count; ++d) {
        const int cx = centre(random), cy = centre(random), r = radius(random);
        for (int y = std::max(cy - r, 0); y <= std::min(cy + r, side - 1); ++y)
            for (int x = std::max(cx - r, 0); x <= std::min(cx + r, side - 1); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    on[size_t(y) * size_t(side) + size_t(x)] = true;
    }
    return FromPredicate("discs " + std::to_string(side), side, side,
                         [&](int x, int y) { return bool(on[size_t(y) * size_t(side) + size_t(x)]); });
}

Bitmap ColourPicture() {
    // Five colours of overlapping shapes; the traced one is index 2 (what a user ticks).
    const int w = 1200, h = 900;
    Bitmap b{"colour picture (one of 5)", w, h, std::vector<uint8_t>(size_t(w) * size_t(h), 0), 2};
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int s = 0; s < 60; ++s) {
        const uint8_t index = uint8_t(1 + s % 4);
        const double cx = unit(random) * w, cy = unit(random) * h, r = 20 + unit(random) * 110;
        const double a = 1.0 + unit(random), phase = unit(random) * 6.28;
        for (int y = std::max(0, int(cy - 2 * r)); y < std::min(h, int(cy + 2 * r)); ++y)
            for (int x = std::max(0, int(cx - 2 * r)); x < std::min(w, int(cx + 2 * r)); ++x) {
                const double dx = x - cx, dy = (y - cy) * a;
                const double wobble = 1.0 + 0.25 * std::sin(5 * std::atan2(dy, dx) + phase);
                if (dx * dx + dy * dy <= r * r * wobble * wobble)
                    b.colour[size_t(y) * size_t(w) + size_t(x)] = index;
            }
    }
    return b;
}

std::unique_ptr<gxBitmapImage> PictureOf(const Bitmap& b) {
    std::unique_ptr<gxBitmapImage> picture = gxBitmapImage::Create(b.width, b.height);
    gxPalette palette{};
    // Five colours; the rest of the palette repeats the first, as an indexed picture's does.
    for (size_t i = 0; i < palette.size(); ++i) {
        const size_t k = i < 5 ? i : 0;
        palette[i] = gxRgbQuad{uint8_t(50 * k), uint8_t(255 - 50 * k), uint8_t(30 * k), 0};
    }
    picture->SetPalette(palette);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            picture->SetPixel(x, y, b.colour[size_t(y) * size_t(b.width) + size_t(x)]);
    return picture;
}

struct Result {
    std::vector<Polygon> shapes;
    long nodes = 0;
};

// Ours as the form runs it: a black-and-white picture through the threshold image, a colour one
// through the swatches with the traced colour ticked.
std::unique_ptr<zdContourGroup> TraceOurs(const Bitmap& b, const gxBitmapImage& picture) {
    calcTraceRequest request;
    request.box = geBox2(gePoint2(0, 0), gePoint2(b.width, b.height));
    std::unique_ptr<imgIndexedImage> image;
    if (b.ink == 1) {
        gxPalette bw{};
        for (gxRgbQuad& entry : bw)
            entry = gxRgbQuad{255, 255, 255, 0};
        bw[1] = gxRgbQuad{0, 0, 0, 0};
        image = calcMakeThresholdImage(picture, bw, 0.5);
        request.index = 0;
    } else {
        const std::vector<gxRgbQuad> swatches = calcCompactPalette(picture.GetPalette());
        int traced = 0;
        image = calcMakeColourImage(picture, picture.GetPalette(), swatches, 1u << b.ink, &traced);
        request.index = unsigned(traced);
    }
    return calcTraceImage(std::move(image), request);
}

gePoint2 BezierAt(const gePoint2& a, const gePoint2& b, const gePoint2& c, const gePoint2& d, double t) {
    const double u = 1.0 - t;
    return gePoint2(u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                    u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y);
}

// Both tracers' curves become chords of at most a quarter pixel along the control polygon (at
// least 4), so the error measures the curves, not two ways of flattening them.
void FlattenBezier(const gePoint2& a, const gePoint2& b, const gePoint2& c, const gePoint2& d, Polygon& out) {
    const double length = std::hypot(b.x - a.x, b.y - a.y) + std::hypot(c.x - b.x, c.y - b.y) +
                          std::hypot(d.x - c.x, d.y - c.y);
    const int pieces = std::clamp(int(length / 0.25), 4, 4096);
    for (int k = 0; k < pieces; ++k)
        out.push_back(BezierAt(a, b, c, d, double(k) / pieces));
}

Result ShapesOf(const zdContourGroup* contours) {
    Result result;
    if (!contours)
        return result;
    for (zdContourPosition p = contours->GetHeadPosition(); p;) {
        const zdContour* contour = contours->GetNext(p);
        result.nodes += contour->Count();
        Polygon polygon;
        contour->ForEachSpan([&](const zdSpan& span) {
            const gePoint2 start(span.StartPoint().x, span.StartPoint().y);
            if (!span.IsBezierType()) {
                polygon.push_back(start);
                return;
            }
            const auto& bezier = static_cast<const zdBezierSpan&>(span);
            FlattenBezier(start, bezier.Control1(), bezier.Control2(),
                          gePoint2(span.EndPoint().x, span.EndPoint().y), polygon);
        });
        result.shapes.push_back(std::move(polygon));
    }
    return result;
}

potrace_state_t* TracePotrace(const Bitmap& b) {
    constexpr int kBits = int(sizeof(potrace_word) * 8);
    const int words = (b.width + kBits - 1) / kBits;
    std::vector<potrace_word> map(size_t(words) * size_t(b.height), 0);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (b.inked(x, y))
                map[size_t(b.height - 1 - y) * size_t(words) + size_t(x / kBits)] |=
                    potrace_word(1) << (kBits - 1 - x % kBits);
    potrace_bitmap_t bitmap{b.width, b.height, words, map.data()};
    potrace_param_t* param = potrace_param_default();
    param->alphamax = 1.0;
    param->opttolerance = 0.2;
    param->turdsize = 1;
    param->turnpolicy = POTRACE_TURNPOLICY_MINORITY;
    potrace_state_t* state = potrace_trace(param, &bitmap);
    potrace_param_free(param);
    return state;
}

Result ShapesOf(const potrace_state_t* state) {
    Result result;
    for (const potrace_path_t* path = state ? state->plist : nullptr; path; path = path->next) {
        const potrace_curve_t& curve = path->curve;
        Polygon polygon;
        potrace_dpoint_t start = curve.c[curve.n - 1][2];
        for (int i = 0; i < curve.n; ++i) {
            const potrace_dpoint_t* c = curve.c[i];
            if (curve.tag[i] == POTRACE_CORNER) {
                result.nodes += 2;
                polygon.push_back(gePoint2(start.x, start.y));
                polygon.push_back(gePoint2(c[1].x, c[1].y));
            } else {
                result.nodes += 1;
                FlattenBezier(gePoint2(start.x, start.y), gePoint2(c[0].x, c[0].y), gePoint2(c[1].x, c[1].y),
                              gePoint2(c[2].x, c[2].y), polygon);
            }
            start = c[2];
        }
        result.shapes.push_back(std::move(polygon));
    }
    return result;
}

// Pixels whose centre the shapes (even-odd) put on the other side from the source.
long XorError(const Bitmap& b, const std::vector<Polygon>& shapes) {
    std::vector<std::vector<double>> crossings(size_t(b.height));
    for (const Polygon& polygon : shapes)
        for (size_t i = 0; i < polygon.size(); ++i) {
            const gePoint2& p = polygon[i];
            const gePoint2& q = polygon[(i + 1) % polygon.size()];
            if (p.y == q.y)
                continue;
            const double lo = std::min(p.y, q.y), hi = std::max(p.y, q.y);
            // Rows whose centre (row + 0.5, y up) lies in [lo, hi).
            for (int row = std::max(0, int(std::ceil(lo - 0.5))); row < b.height && row + 0.5 < hi; ++row) {
                const double yc = row + 0.5;
                crossings[size_t(row)].push_back(p.x + (yc - p.y) * (q.x - p.x) / (q.y - p.y));
            }
        }
    long wrong = 0;
    for (int row = 0; row < b.height; ++row) {
        std::vector<double>& xs = crossings[size_t(row)];
        std::sort(xs.begin(), xs.end());
        const int pictureRow = b.height - 1 - row;
        size_t k = 0;
        bool inside = false;
        for (int x = 0; x < b.width; ++x) {
            while (k < xs.size() && xs[k] <= x + 0.5) {
                inside = !inside;
                ++k;
            }
            wrong += inside != b.inked(x, pictureRow);
        }
    }
    return wrong;
}

double Milliseconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    Magick::InitializeMagick(*argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // Each picture is made only when it runs, so TRACE_ONLY profiles just the trace asked for.
    std::vector<std::pair<std::string, std::function<Bitmap()>>> bitmaps = {
        {"thin diagonal lines", ThinLines},
        {"noisy scan", NoisyScan},
        {"small text (12 pt)",
         [] {
             return Text("small text (12 pt)", "The quick brown fox jumps over the lazy dog 0123456789", 520,
                         40, 12);
         }},
        {"letters 50 px", [] { return Text("letters 50 px", "Gravix", 260, 90, 50); }},
        {"letters 600 px", [] { return Text("letters 600 px", "Ag", 1500, 900, 600); }},
        {"3 px checkerboard", Checkerboard},
    };
    for (int side : {500, 1000, 2000, 4000, 8000})
        bitmaps.emplace_back("rounded frame " + std::to_string(side), [side] { return RoundedFrame(side); });
    bitmaps.emplace_back("discs 4000", [] { return Discs(4000, 600); });
    bitmaps.emplace_back("colour picture (one of 5)", ColourPicture);

    std::printf(
        "| picture | px | error ours | error Potrace | error ratio | nodes ours | nodes Potrace | nodes "
        "ratio | ms ours min/med | ms Potrace min/med | time ratio (med) |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    const char* only = std::getenv("TRACE_ONLY"); // a part of a picture's name
    for (const auto& [name, make] : bitmaps) {
        if (only && name.find(only) == std::string::npos)
            continue;
        const Bitmap b = make();
        const std::unique_ptr<gxBitmapImage> picture = PictureOf(b);
        std::unique_ptr<zdContourGroup> oursTraced;
        std::unique_ptr<potrace_state_t, void (*)(potrace_state_t*)> theirsTraced(nullptr,
                                                                                  potrace_state_free);
        std::vector<double> oursMs, theirsMs;
        const int n = b.width * b.height >= 4000 * 4000 ? std::min(runs, 3) : runs;
        for (int r = 0; r < n; ++r) {
            oursTraced.reset();
            theirsTraced.reset();
            oursMs.push_back(Milliseconds([&] { oursTraced = TraceOurs(b, *picture); }));
            theirsMs.push_back(Milliseconds([&] { theirsTraced.reset(TracePotrace(b)); }));
        }
        const Result ours = ShapesOf(oursTraced.get()), theirs = ShapesOf(theirsTraced.get());
        const long errorOurs = XorError(b, ours.shapes), errorTheirs = XorError(b, theirs.shapes);
        std::printf(
            "| %s | %dx%d | %ld | %ld | %.2f | %ld | %ld | %.2f | %.1f / %.1f | %.1f / %.1f | %.2f |\n",
            b.name.c_str(), b.width, b.height, errorOurs, errorTheirs,
            errorTheirs ? double(errorOurs) / double(errorTheirs) : (errorOurs ? 99.0 : 1.0), ours.nodes,
            theirs.nodes, theirs.nodes ? double(ours.nodes) / double(theirs.nodes) : 0.0,
            *std::min_element(oursMs.begin(), oursMs.end()), Median(oursMs),
            *std::min_element(theirsMs.begin(), theirsMs.end()), Median(theirsMs),
            Median(oursMs) / Median(theirsMs));
        std::fflush(stdout);
    }
    return 0;
}
