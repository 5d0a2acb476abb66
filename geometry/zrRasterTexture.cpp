#include "geometry/zrRasterTexture.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "util/utRandom.h"

#include <cmath>

namespace {
// A line shorter than this fraction of the nominal stroke length gets no stroke; a stroke always
// advances by at least as much (an overlap of 1 or more, or a stroke of no length, would
// otherwise never move on).
constexpr double kMinStrokeFraction = 0.05;
// Strokes one texture may hold.
constexpr long kMaxStrokes = 10000000;
// Tolerance of the stroke contours by the job's units.
constexpr double kStrokeToleranceMM = 0.001;
constexpr double kStrokeToleranceInch = 0.00004;
// rand() below this pushes a stroke end to the left of the line.
constexpr int kHalfRandRange = 16384;
} // namespace

zrRasterTexture::zrRasterTexture(const utJobContext& job, const geBox2& box,
                                 const utRandomValue& strokeLength, const utRandomValue& stepover,
                                 const utRandomValue& overlap, const utRandomValue& angleDegrees)
    : m_job(job), m_box(box), m_strokeLength(strokeLength), m_stepover(stepover), m_overlap(overlap),
      m_angle(angleDegrees) {
    if (box.IsInvalid() || !(strokeLength.GetValue() > 0.0) || !(stepover.GetValue() > 0.0) ||
        !(overlap.GetValue() > 0.0))
        return;
    m_lines = zrLayRasterLines(box, stepover.GetValue(), angleDegrees.GetValue());
    if (m_lines.empty())
        return;
    m_result = std::make_unique<zdContourGroup>(true);
    for (const auto& line : m_lines) {
        gePoint2 a = line->Origin();
        gePoint2 b = a + line->Direction() * line->Length();
        if (line->Flag())
            std::swap(a, b);
        if (!AddStrokes(a, b)) {
            m_result.reset();
            return;
        }
    }
    if (m_result->IsEmpty())
        m_result.reset();
}

zrRasterTexture::~zrRasterTexture() = default;

std::unique_ptr<zdContourGroup> zrRasterTexture::DetachContourGroup() {
    return std::move(m_result);
}

bool zrRasterTexture::AddStrokes(const gePoint2& a, const gePoint2& b) {
    const double length = std::sqrt((b - a).LengthSq());
    const double nominal = m_strokeLength.GetValue();
    if (kMinStrokeFraction * nominal > length)
        return true;
    const geVector2 u = (b - a) / length;
    const geVector2 n(u.y, -u.x);
    const double tol = m_job.ByUnits(kStrokeToleranceMM, kStrokeToleranceInch);
    auto pushed = [&](double along) {
        const double side = m_stepover.GetRandomValue();
        const double sign = utRand() < kHalfRandRange ? 1.0 : -1.0;
        return a + u * along + n * (sign * side);
    };
    for (double x = 0.0; x < length;) {
        const double dash = m_strokeLength.GetRandomValue();
        const double end = std::min(x + dash, length);
        const double next =
            std::max(x + dash - m_overlap.GetRandomValue() * dash, x + kMinStrokeFraction * nominal);
        const gePoint2 from = pushed(x);
        const gePoint2 to = pushed(end);
        if (end > x) {
            if (++m_strokes > kMaxStrokes)
                return false;
            auto stroke = std::make_unique<zdContour>(-1, tol);
            if (!stroke->AddLine(from, to, zdSpanType::NormalLine))
                return false;
            m_result->AddTail(std::move(stroke));
        }
        x = next;
    }
    return true;
}
