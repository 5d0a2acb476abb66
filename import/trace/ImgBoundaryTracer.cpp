#include "import/trace/ImgBoundaryTracer.h"

#include "util/utProgressBar.h"

#include <algorithm>
#include <bit>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The pixels of the traced index as bits, 64 to a word, rows upwards; pixels beyond the image
// read as clear.  Tracing flips the inside of every boundary it finds, so what is set at any
// moment is what still waits to be traced.
class ImgBoundaryTracer::BitPlane {
public:
    BitPlane(const imgIndexedImage& image, uint8_t index)
        : m_width(image.Width()), m_height(image.Height()), m_stride((size_t(m_width) + 63) / 64),
          m_words(m_stride * size_t(m_height)) {
        for (int y = 0; y < m_height; ++y) {
            const uint8_t* row = image.Row(y);
            uint64_t* words = m_words.data() + size_t(y) * m_stride;
            int x = 0;
#if defined(__SSE2__)
            // Sixteen pixels at a time: compare, and take the bytes' top bits.
            const __m128i wanted = _mm_set1_epi8(char(index));
            for (; x + 16 <= m_width; x += 16) {
                const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
                const uint64_t bits = uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(pixels, wanted))));
                words[size_t(x) / 64] |= bits << (x % 64);
            }
#endif
            for (; x < m_width; ++x)
                words[size_t(x) / 64] |= uint64_t(row[x] == index) << (x % 64);
        }
    }

    int Width() const {
        return m_width;
    }
    int Height() const {
        return m_height;
    }

    bool Get(int x, int y) const {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return false;
        return (m_words[size_t(y) * m_stride + size_t(x) / 64] >> (x % 64)) & 1u;
    }

    // How many pixels are set in row y from column a up to (not including) column b; pixels
    // beyond the image count as clear.
    int CountSet(int y, int a, int b) const {
        if (y < 0 || y >= m_height)
            return 0;
        a = std::max(a, 0);
        b = std::min(b, m_width);
        if (a >= b)
            return 0;
        const uint64_t* words = m_words.data() + size_t(y) * m_stride;
        const size_t first = size_t(a) / 64, last = size_t(b - 1) / 64;
        const uint64_t head = ~uint64_t(0) << (a % 64);
        const uint64_t tail = ~uint64_t(0) >> (63 - (b - 1) % 64);
        if (first == last)
            return std::popcount(words[first] & head & tail);
        int count = std::popcount(words[first] & head) + std::popcount(words[last] & tail);
        for (size_t w = first + 1; w < last; ++w)
            count += std::popcount(words[w]);
        return count;
    }

    // The first set pixel at or after (x, y), rows upwards and each row from the left; false when
    // none is left.
    bool FindNext(int& x, int& y) const {
        for (; y < m_height; ++y, x = 0) {
            const uint64_t* words = m_words.data() + size_t(y) * m_stride;
            size_t w = size_t(x) / 64;
            if (w >= m_stride)
                continue;
            uint64_t bits = words[w] & (~uint64_t(0) << (x % 64));
            for (;;) {
                if (bits) {
                    x = int(w * 64) + std::countr_zero(bits);
                    return true;
                }
                if (++w == m_stride)
                    break;
                bits = words[w];
            }
        }
        return false;
    }

    // Flips the pixels from column a up to (not including) column b of row y.
    void FlipRun(int y, int a, int b) {
        if (a > b)
            std::swap(a, b);
        if (a == b)
            return;
        uint64_t* words = m_words.data() + size_t(y) * m_stride;
        size_t first = size_t(a) / 64, last = size_t(b - 1) / 64;
        const uint64_t head = ~uint64_t(0) << (a % 64);
        const uint64_t tail = ~uint64_t(0) >> (63 - (b - 1) % 64);
        if (first == last) {
            words[first] ^= head & tail;
            return;
        }
        words[first] ^= head;
        for (size_t w = first + 1; w < last; ++w)
            words[w] = ~words[w];
        words[last] ^= tail;
    }

private:
    int m_width;
    int m_height;
    size_t m_stride;
    std::vector<uint64_t> m_words;
};

namespace {

// Whether the set pixels outnumber the clear ones round corner (x, y): in the square of 4 x 4
// pixels about it, then 6 x 6 and 8 x 8 while the count is even; an even count to the end
// says no.
template <typename Plane> bool SetIsMajorityAround(const Plane& plane, int x, int y) {
    for (int r = 2; r <= 4; ++r) {
        int set = 0;
        for (int j = y - r; j < y + r; ++j)
            set += plane.CountSet(j, x - r, x + r);
        const int clear = 4 * r * r - set;
        if (set != clear)
            return set > clear;
    }
    return false;
}

} // namespace

ImgBoundaryTracer::ImgBoundaryTracer(imgIndexedImage& image, bool halving, imgTurnPolicy policy)
    : m_image(image), m_halving(halving), m_policy(policy) {}

ImgBoundaryTracer::ImgBoundaryTracer(std::unique_ptr<imgIndexedImage> image, bool halving,
                                     imgTurnPolicy policy)
    : m_owned(std::move(image)), m_image(*m_owned), m_halving(halving), m_policy(policy) {}

ImgBoundaryTracer::~ImgBoundaryTracer() = default;

bool ImgBoundaryTracer::JoinsSet(const BitPlane& plane, int x, int y, bool hole) const {
    // Inside a hole's walk the set pixels are the index's background.
    switch (m_policy) {
    case imgTurnPolicy::kJoinIndex:
        return !hole;
    case imgTurnPolicy::kSplitIndex:
        return hole;
    case imgTurnPolicy::kMajority:
        return SetIsMajorityAround(plane, x, y);
    case imgTurnPolicy::kMinority:
        break;
    }
    return !SetIsMajorityAround(plane, x, y);
}

ImageBoundaryList ImgBoundaryTracer::TraceColour(unsigned index, double minimumArea,
                                                 utProgressBar* progress) {
    ImageBoundaryList list;
    if (index >= kVisited || !m_image.HasPixels())
        return list;
    std::unique_ptr<BitPlane> plane;
    try {
        plane = std::make_unique<BitPlane>(m_image, uint8_t(index));
    } catch (const std::bad_alloc&) {
        return list;
    }
    int x = 0, y = 0, rowTold = -1;
    while (plane->FindNext(x, y)) {
        // The share of rows scanned, told as the scan moves up a row (and the place to cancel).
        if (progress && y != rowTold) {
            rowTold = y;
            if (!progress->SetPercent(int(100.0 * y / m_image.Height()))) {
                list.clear();
                break;
            }
        }
        // The first pixel left lies lowest and leftmost in its region, so its lower edge is on
        // the region's boundary.  A pixel not of the index is a hole's, flipped by its region.
        const bool hole = !(m_image.Get(x, y) == index);
        std::unique_ptr<imgBoundary> boundary = TraceBoundaryFrom(*plane, x, y, hole);
        if (boundary && boundary->GetArea() >= minimumArea)
            list.push_back(std::move(boundary));
        if (progress && !progress->Step()) {
            list.clear();
            break;
        }
    }
    return list;
}

std::unique_ptr<imgBoundary> ImgBoundaryTracer::TraceBoundaryFrom(BitPlane& plane, int x0, int y0,
                                                                  bool hole) {
    // Walk the corners with the set pixels on the left: along the lower edge of the start pixel
    // first, so once round anticlockwise.  At each corner the two pixels ahead decide the turn.
    // The walk is kept as one direction a step (0 +x, 1 +y, 2 -x, 3 -y) and ends where it began:
    // the start corner has one set pixel round it, so the walk passes it once.
    static constexpr int kDx[4] = {1, 0, -1, 0};
    static constexpr int kDy[4] = {0, 1, 0, -1};
    std::vector<uint8_t> steps;
    int x = x0, y = y0, d = 0;
    try {
        do {
            steps.push_back(uint8_t(d));
            x += kDx[d];
            y += kDy[d];
            const int dx = kDx[d], dy = kDy[d];
            const bool left = plane.Get(x + (dx - dy - 1) / 2, y + (dy + dx - 1) / 2);
            const bool right = plane.Get(x + (dx + dy - 1) / 2, y + (dy - dx - 1) / 2);
            if (left && !right)
                continue; // along the edge
            // Right round set pixels ahead, left where none is; where only the right one is set
            // (it touches the last one at a corner), as the policy joins or parts them.
            const bool turnRight = left || (right && JoinsSet(plane, x, y, hole));
            d = (d + (turnRight ? 3 : 1)) % 4;
        } while (x != x0 || y != y0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Flip the inside, whatever becomes of the boundary: each vertical step flips its row from
    // the start column up to the step.
    x = x0;
    y = y0;
    for (const uint8_t step : steps) {
        if (kDy[step] != 0)
            plane.FlipRun(kDy[step] > 0 ? y : y - 1, x, x0);
        x += kDx[step];
        y += kDy[step];
    }
    if (hole) {
        // Clockwise from the same start: the steps reversed, each turned round.
        std::reverse(steps.begin(), steps.end());
        for (uint8_t& step : steps)
            step = uint8_t((step + 2) % 4);
    }
    std::vector<imgBoundaryPoint> points;
    try {
        points.reserve(m_halving ? steps.size() / 2 : steps.size());
        x = x0;
        y = y0;
        for (const uint8_t step : steps) {
            if (!m_halving)
                points.push_back({x, y});
            else if (x % 2 == 0 && y % 2 == 0)
                points.push_back({x / 2, y / 2});
            x += kDx[step];
            y += kDy[step];
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return std::make_unique<imgBoundary>(hole, std::move(points));
}
