#include "import/trace/imgMaskRasteriser.h"

#include "geometry/geBox2.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
// Two flattened points closer than this (drawing units) are one: the polygon is already closed.
constexpr double kMaskCloseTolerance = 1e-8;
// Snapped corners further out than this (pixels) are refused: below it every corner is a whole
// number held exactly and every crossing computed from two of them is finite.
constexpr double kMaskLargestCorner = 4503599627370496.0; // 2^52
// Outline steps are clipped to this margin (pixels) around the mask; a segment far outside costs
// nothing.
constexpr double kMaskOutlineMargin = 1.0;

// A polygon in pixel corners (whole numbers held as doubles, so that far-away points cannot
// overflow), closed implicitly from its last point to its first.
using MaskPolygon = std::vector<gePoint2>;

struct MaskFrame {
    gePoint2 min;
    double sx = 0.0; // drawing units per pixel
    double sy = 0.0;
};

bool FrameOf(const imgMaskBits& mask, const geBox2& box, MaskFrame& frame) {
    if (!mask.IsValid() || box.IsInvalid())
        return false;
    const double w = box.max.x - box.min.x, h = box.max.y - box.min.y;
    if (!(w > 0.0) || !(h > 0.0) || !std::isfinite(w) || !std::isfinite(h))
        return false;
    frame.min = box.min;
    frame.sx = w / mask.width;
    frame.sy = h / mask.height;
    return true;
}

enum class MaskPolygonStatus { Made, TooFewPoints, OutOfRange };

// The contour's polygon in snapped pixel corners.
MaskPolygonStatus PixelPolygon(const zdContour& contour, const MaskFrame& frame, MaskPolygon& polygon) {
    std::vector<gePoint2> points;
    const int n = contour.GetPolygon(points, (frame.sx + frame.sy) / 4.0);
    if (n <= 2)
        return MaskPolygonStatus::TooFewPoints;
    points.resize(size_t(n));
    if (points.back().IsCoincident(points.front(), kMaskCloseTolerance))
        points.pop_back();
    if (points.size() <= 2)
        return MaskPolygonStatus::TooFewPoints;
    polygon.clear();
    polygon.reserve(points.size());
    for (const gePoint2& p : points) {
        // Nearest corner, halves upwards on both sides of the box.
        const double x = std::floor((p.x - frame.min.x) / frame.sx + 0.5);
        const double y = std::floor((p.y - frame.min.y) / frame.sy + 0.5);
        if (!(std::abs(x) <= kMaskLargestCorner) || !(std::abs(y) <= kMaskLargestCorner))
            return MaskPolygonStatus::OutOfRange;
        polygon.emplace_back(x, y);
    }
    return MaskPolygonStatus::Made;
}

// The first whole number n with n + 0.5 >= v, clamped to [lo, hi + 1] before conversion.
int FirstCentreAtOrAfter(double v, int lo, int hi) {
    const double n = std::ceil(v - 0.5);
    return int(std::clamp(n, double(lo), double(hi) + 1.0));
}

struct MaskEdge {
    gePoint2 a, b; // a.y < b.y
    int firstRow;  // rows whose centre lies in [a.y, b.y), within the mask
    int lastRow;
};

// Sets the pixels whose centres lie inside an odd number of the polygons.
void FillEvenOdd(imgMaskBits& mask, const std::vector<MaskPolygon>& polygons) {
    std::vector<MaskEdge> edges;
    for (const MaskPolygon& polygon : polygons) {
        for (size_t i = 0; i < polygon.size(); ++i) {
            gePoint2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
            if (a.y == b.y)
                continue;
            if (a.y > b.y)
                std::swap(a, b);
            const int first = FirstCentreAtOrAfter(a.y, 0, mask.height - 1);
            const int last = FirstCentreAtOrAfter(b.y, 0, mask.height - 1) - 1;
            if (first <= last)
                edges.push_back({a, b, first, last});
        }
    }
    std::sort(edges.begin(), edges.end(),
              [](const MaskEdge& l, const MaskEdge& r) { return l.firstRow < r.firstRow; });
    std::vector<const MaskEdge*> active;
    std::vector<double> crossings;
    size_t next = 0;
    for (int row = 0; row < mask.height; ++row) {
        while (next < edges.size() && edges[next].firstRow == row)
            active.push_back(&edges[next++]);
        std::erase_if(active, [row](const MaskEdge* e) { return e->lastRow < row; });
        if (active.empty()) {
            if (next == edges.size())
                break;
            continue;
        }
        const double y = row + 0.5;
        crossings.clear();
        for (const MaskEdge* e : active)
            crossings.push_back(e->a.x + (y - e->a.y) * (e->b.x - e->a.x) / (e->b.y - e->a.y));
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const int from = FirstCentreAtOrAfter(crossings[i], 0, mask.width - 1);
            const int to = FirstCentreAtOrAfter(crossings[i + 1], 0, mask.width - 1);
            for (int c = from; c < to; ++c)
                mask.Set(c, row);
        }
    }
}

// Sets the pixels under the one-pixel outline from corner a to corner b: one pixel per step
// along the longer axis, at the corner nearest the segment, clipped to the mask.
void DrawOutlineSegment(imgMaskBits& mask, const gePoint2& a, const gePoint2& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const bool alongX = std::abs(dx) >= std::abs(dy);
    const double from = alongX ? std::min(a.x, b.x) : std::min(a.y, b.y);
    const double to = alongX ? std::max(a.x, b.x) : std::max(a.y, b.y);
    const double limit = double(alongX ? mask.width : mask.height) + kMaskOutlineMargin;
    const double start = std::max(from, -kMaskOutlineMargin);
    const double end = std::min(to, limit);
    for (double s = start; s <= end; s += 1.0) {
        double x, y;
        if (alongX) {
            x = s;
            y = dx == 0.0 ? a.y : std::floor(a.y + (s - a.x) * dy / dx + 0.5);
        } else {
            y = s;
            x = std::floor(a.x + (s - a.y) * dx / dy + 0.5);
        }
        if (x >= 0.0 && y >= 0.0 && x < mask.width && y < mask.height)
            mask.Set(int(x), int(y));
    }
}

void Draw(imgMaskBits& mask, const std::vector<MaskPolygon>& polygons) {
    FillEvenOdd(mask, polygons);
    for (const MaskPolygon& polygon : polygons)
        for (size_t i = 0; i < polygon.size(); ++i)
            DrawOutlineSegment(mask, polygon[i], polygon[(i + 1) % polygon.size()]);
}
} // namespace

int imgMaskBits::BytesPerRow(int width) {
    if (width <= 0)
        return 0;
    const int bytes = int((int64_t(width) + 7) / 8);
    return bytes + (bytes & 1);
}

bool imgMaskBits::IsValid() const {
    return bits != nullptr && width > 0 && height > 0 && bytesPerRow == BytesPerRow(width) &&
           uint64_t(bytesPerRow) * uint64_t(height) <= byteCount;
}

bool imgMaskBits::Get(int column, int row) const {
    return (bits[size_t(row) * size_t(bytesPerRow) + size_t(column / 8)] & (0x80u >> (column % 8))) != 0;
}

void imgMaskBits::Set(int column, int row) {
    bits[size_t(row) * size_t(bytesPerRow) + size_t(column / 8)] |= uint8_t(0x80u >> (column % 8));
}

bool imgRasteriseContourGroup(imgMaskBits& mask, const geBox2& box, const zdContourGroup* group) {
    MaskFrame frame;
    if (!FrameOf(mask, box, frame) || group == nullptr || group->IsEmpty())
        return false;
    std::vector<const zdContour*> closed;
    for (const zdContour* contour : group->Contours())
        if (contour->IsClosed())
            closed.push_back(contour);
    if (closed.empty())
        return false;
    if (closed.size() == 1)
        return imgRasteriseContour(mask, box, closed.front());
    std::vector<MaskPolygon> polygons;
    MaskPolygon polygon;
    for (const zdContour* contour : closed) {
        const MaskPolygonStatus status = PixelPolygon(*contour, frame, polygon);
        if (status == MaskPolygonStatus::OutOfRange)
            return false;
        if (status == MaskPolygonStatus::Made)
            polygons.push_back(std::move(polygon));
    }
    if (polygons.empty())
        return false;
    Draw(mask, polygons);
    return true;
}

bool imgRasteriseContour(imgMaskBits& mask, const geBox2& box, const zdContour* contour) {
    MaskFrame frame;
    if (!FrameOf(mask, box, frame) || contour == nullptr || contour->IsEmpty() || contour->IsSinglePoint() ||
        !contour->IsClosed())
        return false;
    std::vector<MaskPolygon> polygons(1);
    if (PixelPolygon(*contour, frame, polygons.front()) != MaskPolygonStatus::Made)
        return false;
    Draw(mask, polygons);
    return true;
}
