// Our black-and-white trace beside Potrace's on the same pixels (corner threshold 1, curve
// optimisation tolerance 0.2, noise 2 pixels): the curves lie within a pixel of each other both
// ways, and the node counts are within half as many again.
#include "calc/calcTraceBitmap.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

#include <gtest/gtest.h>

#include <potracelib.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace calcTraceAgainstPotraceTest {

using Inked = std::function<bool(double x, double y)>; // picture pixels, y down from the top row
using Polyline = std::vector<gePoint2>;

// A shape given as a yes-or-no question about a point. Both tracers ask it at pixel centres, such
// as (0.5, 0.5) for the first pixel, so they start from identical pixels.
struct Fixture {
    const char* name;
    int width, height;
    Inked inked;
};

// Distance from p to the segment a-b.
double SegmentDistance(const gePoint2& p, const gePoint2& a, const gePoint2& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // A segment of zero length has no direction, so t stays 0 and the distance is measured to a,
    // which avoids a division by zero.
    double t = length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
    // The clamp makes a point beyond an end measure to that end: for a = (0, 0), b = (10, 0) and p
    // = (13, 4), t falls from 1.3 to 1 and the distance is 5.
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The largest distance from a point of `from` to the nearest closed polyline of `to`.
double DirectedDistance(const std::vector<Polyline>& from, const std::vector<Polyline>& to) {
    // The measure is one-sided. A curve of `to` with nothing near it in `from` does not raise the
    // result, which is why the test calls this in both directions.
    double worst = 0.0;
    for (const Polyline& line : from)
        for (const gePoint2& p : line) {
            // The index wraps in the inner loop, so the last point joins the first and a polyline
            // need not repeat its start. With `to` empty this stays huge.
            double nearest = std::numeric_limits<double>::max();
            for (const Polyline& other : to)
                for (size_t i = 0; i < other.size(); ++i)
                    nearest = std::min(nearest, SegmentDistance(p, other[i], other[(i + 1) % other.size()]));
            worst = std::max(worst, nearest);
        }
    return worst;
}

gePoint2 Bezier(const gePoint2& a, const gePoint2& b, const gePoint2& c, const gePoint2& d, double t) {
    const double u = 1.0 - t;
    return gePoint2(u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                    u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y);
}

std::vector<Polyline> Potrace(const Fixture& f, int* nodes) {
    constexpr int kBits = int(sizeof(potrace_word) * 8);
    // Rounds up to whole words: with 64-bit words a width of 260 gives 323 / 64 = 5 words a row.
    const int words = (f.width + kBits - 1) / kBits;
    std::vector<potrace_word> map(size_t(words) * size_t(f.height), 0);
    // Potrace keeps the bottom row first and the leftmost pixel in the highest bit. For height
    // 120, y = 0 goes to row 119; with 64-bit words, x = 65 goes to word 1, bit 62.
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (f.inked(x + 0.5, y + 0.5))
                map[size_t(f.height - 1 - y) * size_t(words) + size_t(x / kBits)] |=
                    potrace_word(1) << (kBits - 1 - x % kBits);
    // The bitmap only points at `map`, which therefore has to live until the trace is done.
    potrace_bitmap_t bitmap{f.width, f.height, words, map.data()};
    potrace_param_t* param = potrace_param_default();
    param->alphamax = 1.0;
    param->opttolerance = 0.2;
    param->turdsize = 2;
    potrace_state_t* state = potrace_trace(param, &bitmap);
    std::vector<Polyline> lines;
    *nodes = 0;
    // Outlines and holes hang in one list linked by next, and each becomes one polyline, so the
    // number of lines can be compared with ours.
    for (potrace_path_t* path = state ? state->plist : nullptr; path; path = path->next) {
        const potrace_curve_t& curve = path->curve;
        *nodes += curve.n;
        Polyline line;
        auto point = [](const potrace_dpoint_t& p) { return gePoint2(p.x, p.y); };
        // The curve is closed, so its first segment starts where the last one ends.
        gePoint2 start = point(curve.c[curve.n - 1][2]);
        for (int i = 0; i < curve.n; ++i) {
            // A corner is two straight pieces, start to c[1] to c[2]. The end point is left out
            // here because the next segment adds it as its own start.
            if (curve.tag[i] == POTRACE_CORNER) {
                line.push_back(start);
                line.push_back(point(curve.c[i][1]));
            } else {
                // Sixteen samples from t = 0 to 15/16; t = 1 is the start of the next segment and
                // would be a duplicate.
                for (int k = 0; k < 16; ++k)
                    line.push_back(Bezier(start, point(curve.c[i][0]), point(curve.c[i][1]),
                                          point(curve.c[i][2]), k / 16.0));
            }
            start = point(curve.c[i][2]);
        }
        lines.push_back(std::move(line));
    }
    potrace_state_free(state);
    potrace_param_free(param);
    return lines;
}

std::vector<Polyline> Ours(const Fixture& f, int* nodes) {
    std::unique_ptr<gxBitmapImage> picture = gxBitmapImage::Create(f.width, f.height);
    gxPalette palette{};
    // The other entries stay zero, which is black, so index 1 is dark and index 0 bright on either
    // side of the 0.5 threshold.
    palette[0] = gxRgbQuad{255, 255, 255, 0};
    picture->SetPalette(palette);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            picture->SetPixel(x, y, f.inked(x + 0.5, y + 0.5) ? 1 : 0);
    calcTraceRequest request;
    // The box is as large as the picture, one unit to a pixel, so distances between the two traces
    // read as pixels.
    request.box = geBox2(gePoint2(0, 0), gePoint2(f.width, f.height));
    std::unique_ptr<zdContourGroup> contours =
        calcTraceImage(calcMakeThresholdImage(*picture, picture->GetPalette(), 0.5), request);
    std::vector<Polyline> lines;
    *nodes = 0;
    for (zdContourPosition p = contours->GetHeadPosition(); p;) {
        const zdContour* contour = contours->GetNext(p);
        *nodes += contour->Count();
        Polyline line;
        contour->GetPolygon(line, 0.01);
        lines.push_back(std::move(line));
    }
    return lines;
}

bool InDisc(double x, double y, double cx, double cy, double r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

TEST(calcTraceAgainstPotrace, CurvesWithinAPixelAndNodesWithinHalfAsManyAgain) {
    const Fixture fixtures[] = {
        {"discs", 240, 120,
         [](double x, double y) {
             return InDisc(x, y, 30, 40, 20) || InDisc(x, y, 100, 60, 35) || InDisc(x, y, 190, 50, 8) ||
                    InDisc(x, y, 200, 95, 14);
         }},
        {"ring and star", 200, 200,
         [](double x, double y) {
             if (InDisc(x, y, 60, 60, 45) && !InDisc(x, y, 60, 60, 30))
                 return true;
             // A five-pointed star round (140, 140).
             const double a = std::atan2(y - 140, x - 140), r = std::hypot(x - 140, y - 140);
             // Folds the angle into one of five equal sectors, from -pi/5 to pi/5. Adding 10 pi,
             // exactly 25 sectors, keeps fmod's argument positive without turning the star. The
             // limit below is 50 at a sector's middle and 22.5 at its edges.
             const double sector = std::fmod(a + 10 * M_PI, 2 * M_PI / 5) - M_PI / 5;
             return r <= 50 * (0.45 + 0.55 * (1 - std::abs(sector) / (M_PI / 5)));
         }},
        {"logo", 260, 160,
         [](double x, double y) {
             const bool plate =
                 x > 20 && x < 240 && y > 20 && y < 140 && !(x > 60 && x < 200 && y > 50 && y < 110);
             const bool bar = std::abs(y - 80) < 1.5 && x > 70 && x < 190; // a 3-pixel line in the hole
             // The disc sits on the bar and merges with it into one region, which stays apart from
             // the plate: the bar runs from 70 to 190, the hole from 60 to 200.
             return plate || bar || InDisc(x, y, 130, 80, 12);
         }},
    };
    for (const Fixture& f : fixtures) {
        int ourNodes = 0, theirNodes = 0;
        const std::vector<Polyline> ours = Ours(f, &ourNodes);
        const std::vector<Polyline> theirs = Potrace(f, &theirNodes);
        // Two empty results would agree in count and lie at distance 0, so emptiness is ruled out
        // first.
        ASSERT_FALSE(ours.empty()) << f.name;
        ASSERT_EQ(ours.size(), theirs.size()) << f.name << ": the same regions and holes";
        EXPECT_LT(DirectedDistance(ours, theirs), 1.0) << f.name;
        EXPECT_LT(DirectedDistance(theirs, ours), 1.0) << f.name;
        // Tested from both sides, since either tracer could be the wasteful one: against 20 nodes,
        // 30 pass and 31 fail.
        EXPECT_LE(ourNodes, 1.5 * theirNodes) << f.name;
        EXPECT_LE(theirNodes, 1.5 * ourNodes) << f.name;
    }
}

} // namespace calcTraceAgainstPotraceTest
