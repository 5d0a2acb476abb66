#include "import/trace/ImgBoundaryTracer.h"

#include "util/utProgressBar.h"

#include <cstring>

namespace {

// Directions of a step: 0 to the next row (y + 1), 1 to the next column, 2 to the previous row,
// 3 to the previous column.
constexpr int kDx[4] = {0, 1, 0, -1};
constexpr int kDy[4] = {1, 0, -1, 0};

// The corners a walk appends when it leaves a pixel, by the search start it entered with and the
// direction it leaves in.  A = (x, y + 1), B = (x, y), C = (x + 1, y), D = (x + 1, y + 1).
enum Corner : char { A, B, C, D };
struct CornerList {
    int count;
    Corner corners[3];
};
constexpr CornerList kCorners[4][4] = {
    {{3, {B, C, D}}, {2, {B, C}}, {1, {B}}, {0, {}}},
    {{0, {}}, {3, {A, B, C}}, {2, {A, B}}, {1, {A}}},
    {{1, {D}}, {0, {}}, {3, {D, A, B}}, {2, {D, A}}},
    {{2, {C, D}}, {1, {C}}, {0, {}}, {3, {C, D, A}}},
};

// The walk gives up when it passes through its start pixel this often.
constexpr int kMaxStartPassages = 3;

} // namespace

ImgBoundaryTracer::ImgBoundaryTracer(imgIndexedImage& image, bool halving)
    : m_image(image), m_halving(halving), m_lastColumn(image.Width() - 1), m_lastRow(image.Height() - 1) {}

ImgBoundaryTracer::ImgBoundaryTracer(std::unique_ptr<imgIndexedImage> image, bool halving)
    : m_owned(std::move(image)), m_image(*m_owned), m_halving(halving), m_lastColumn(m_image.Width() - 1),
      m_lastRow(m_image.Height() - 1) {}

bool ImgBoundaryTracer::Holds(int x, int y, uint8_t index) const {
    return x >= 0 && y >= 0 && x <= m_lastColumn && y <= m_lastRow && m_image.Get(x, y) == index;
}

bool ImgBoundaryTracer::HoldsOrVisited(int x, int y, uint8_t index) const {
    if (x < 0 || y < 0 || x > m_lastColumn || y > m_lastRow)
        return false;
    const uint8_t v = m_image.Get(x, y);
    return v == index || v == kVisited;
}

int ImgBoundaryTracer::FindStep(int x, int y, int start, uint8_t index) const {
    for (int k = 3; k >= 0; --k) {
        const int d = (start + k) % 4;
        if (HoldsOrVisited(x + kDx[d], y + kDy[d], index))
            return d;
    }
    return -1;
}

ImageBoundaryList ImgBoundaryTracer::TraceColour(unsigned index, double minimumArea,
                                                 utProgressBar* progress) {
    ImageBoundaryList list;
    if (index >= kVisited || !m_image.HasPixels())
        return list;
    const uint8_t value = uint8_t(index);
    const size_t width = size_t(m_lastColumn) + 1;
    bool cancelled = false;
    for (int y = 0; y <= m_lastRow && !cancelled; ++y) {
        if (progress && !progress->SetPercent(int(100.0 * y / (m_lastRow + 1.0)))) {
            cancelled = true;
            break;
        }
        // A boundary starts at each pixel of the colour whose left neighbour is neither of the
        // colour nor visited: scan for the colour, trace, then step over the run of the colour
        // and visited pixels it starts.  Reads the row live, as walks mark pixels in it.
        uint8_t* row = m_image.Row(y);
        size_t x = 0;
        while (x < width) {
            const void* found = std::memchr(row + x, value, width - x);
            if (!found)
                break;
            const size_t at = size_t(static_cast<const uint8_t*>(found) - row);
            if (at == 0 || row[at - 1] != kVisited) {
                if (std::unique_ptr<imgBoundary> boundary = TraceBoundaryFrom(int(at), y, value))
                    if (boundary->GetArea() >= minimumArea)
                        list.push_back(std::move(boundary));
                if (progress && !progress->Step()) {
                    cancelled = true;
                    break;
                }
            }
            x = at + 1;
            while (x < width && (row[x] == value || row[x] == kVisited))
                ++x;
        }
    }
    // The image goes back to what it was, whatever happened.  Walks mark only boundary pixels,
    // so the marks are few: find them rather than compare every pixel.
    for (int y = 0; y <= m_lastRow; ++y) {
        uint8_t* row = m_image.Row(y);
        for (uint8_t* at = row;
             (at = static_cast<uint8_t*>(std::memchr(at, kVisited, size_t(row + width - at))));)
            *at++ = value;
    }
    if (cancelled)
        list.clear();
    return list;
}

std::unique_ptr<imgBoundary> ImgBoundaryTracer::TraceBoundaryFrom(int x0, int y0, uint8_t index) {
    const bool hole = y0 > 0 && y0 < m_lastRow && HoldsOrVisited(x0, y0 - 1, index);
    auto boundary = std::make_unique<imgBoundary>(hole);
    if (!WalkBoundary(*boundary, x0, y0, index))
        return nullptr;
    if (!m_halving)
        return boundary;
    auto halved = std::make_unique<imgBoundary>(hole);
    for (const imgBoundaryPoint& p : boundary->Points())
        if (p.x % 2 == 0 && p.y % 2 == 0 && !halved->AddPoint(p.x / 2, p.y / 2))
            return nullptr;
    return halved;
}

bool ImgBoundaryTracer::WalkBoundary(imgBoundary& boundary, int x0, int y0, uint8_t index) {
    // Where the walk may end: the search start it must come back into the start pixel with.
    int start = 3, endCode = 1;
    if (!boundary.IsHole()) {
        if (y0 < m_lastRow && Holds(x0, y0 + 1, index))
            endCode = 0;
    } else {
        start = 0;
        endCode = 0;
        if (y0 < m_lastRow && !HoldsOrVisited(x0, y0 + 1, index))
            endCode = HoldsOrVisited(x0 + 1, y0, index) ? 1 : 2;
    }
    const int64_t maxPoints = int64_t(m_lastColumn) * int64_t(m_lastRow);
    boundary.AddPoint(x0, y0);
    int x = x0, y = y0, passages = 0;
    bool first = true;
    for (;;) {
        const int d = FindStep(x, y, start, index);
        if (d < 0)
            return false;
        const CornerList& corners = kCorners[start][d];
        for (int k = 0; k < corners.count; ++k) {
            const Corner c = corners.corners[k];
            if (c == B && first)
                continue;
            boundary.AddPoint(x + (c == C || c == D ? 1 : 0), y + (c == A || c == D ? 1 : 0));
        }
        first = false;
        if (boundary.Count() > maxPoints)
            return false;
        m_image.Set(x, y, kVisited);
        start = (d + 2) % 4;
        x += kDx[d];
        y += kDy[d];
        if (x == x0 && y == y0) {
            if (start == endCode) {
                if (endCode == 1)
                    boundary.AddPoint(x0, y0 + 1);
                return true;
            }
            if (++passages >= kMaxStartPassages)
                return false;
        }
    }
}
