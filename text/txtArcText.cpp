#include "text/txtArcText.h"

#include "geometry/zdContour.h"
#include "platform/Archive.h"
#include "text/txtBaseCurve.h"
#include "text/txtBlock.h"

#include <cmath>

GX_IMPLEMENT_SERIAL(txtArcText, SerialObject, 1)

namespace {
constexpr int32_t kArcTextVersion = 1;
// The full circle holds the text with this much to spare.
constexpr double kMinRadiusMargin = 1.001;
// A text as long as the circle sweeps this fraction of it, so its ends never meet.
constexpr double kMaxSweepFraction = 0.999;
// Arc polylines deviate from the arc by this fraction of the line height.
constexpr double kArcToleranceFactor = 0.001;
const double kMaxArcStep = M_PI / 20.0;
// Output budget of an arc baseline: beyond this many segments the text stays straight.
constexpr double kMaxArcSegments = 1e6;
const double kMinStraightDirection = std::sqrt(1e-6);
} // namespace

txtArcText::txtArcText(txtBlock* block) : m_block(block) {
    if (!block || block->GetLineCount() == 0 || !block->Curve()) {
        m_failed = true;
        return;
    }
    const txtBaseCurve* c = block->Curve();
    const gePoint2 a = c->GetStartPoint(), b = c->GetEndPoint();
    m_centre = m_arcPoint = gePoint2((a.x + b.x) / 2.0, (a.y + b.y) / 2.0);
}

txtArcText::txtArcText(txtBlock* block, const txtArcText& s)
    : m_block(block), m_radius(s.m_radius), m_centre(s.m_centre), m_arcPoint(s.m_arcPoint),
      m_reserved(s.m_reserved), m_inside(s.m_inside) {}

double txtArcText::LineHeight() {
    if (m_cachedLineHeight >= 0.0)
        return m_cachedLineHeight;
    if (!m_block || m_block->GetLineCount() == 0) {
        m_cachedLineHeight = 0.0;
        return 1.0;
    }
    m_cachedLineHeight = m_block->GetLine(0)->GetHeight();
    return m_cachedLineHeight;
}

double txtArcText::TextLength() {
    const double w = m_block && m_block->GetLineCount() > 0 ? m_block->GetLine(0)->GetWidth() : 0.0;
    return w > 0.0 ? w : LineHeight();
}

double txtArcText::GetLineOffset() {
    return m_inside ? LineHeight() : 0.0;
}

double txtArcText::MinimumRadius() {
    return kMinRadiusMargin * TextLength() / (2.0 * M_PI);
}

void txtArcText::SetRadius(double radius) {
    const double rMin = MinimumRadius();
    if (radius != 0.0 && std::abs(radius) < rMin)
        radius = radius < 0.0 ? -rMin : rMin;
    m_radius = radius;
    // The centre lies below the arc point for outside text, above it for inside text.
    const double side = m_inside ? 1.0 : -1.0;
    m_centre = m_arcPoint + geVector2(0.0, side * std::abs(radius));
    RebuildCurve();
}

void txtArcText::RebuildCurve() {
    if (!m_block || m_failed)
        return;
    const double length = TextLength();
    const double h = LineHeight();
    auto straight = [&] {
        const txtLinePlacement where = m_block->GetPlacement(0);
        const txtLine* line = m_block->GetLine(0);
        const gePoint2 s = line ? line->GetStartPoint(where) : gePoint2(0.0, 0.0);
        const gePoint2 e = line ? line->GetEndPoint(where) : gePoint2(1.0, 0.0);
        geVector2 u = e - s;
        if (u.Length() < kMinStraightDirection)
            u = geVector2(1.0, 0.0);
        u.Normalize();
        m_block->SetCurve(
            std::make_unique<txtBaseCurve>(m_arcPoint - (length / 2.0) * u, m_arcPoint + (length / 2.0) * u));
    };
    if (m_radius == 0.0) {
        straight();
        return;
    }
    const double rMin = MinimumRadius();
    if (std::abs(m_radius) < rMin)
        m_radius = m_radius < 0.0 ? -rMin : rMin;
    const double r = std::abs(m_radius);
    double ratio = length / (2.0 * M_PI * r);
    if (ratio >= 1.0)
        ratio = kMaxSweepFraction;
    const double sweep = 2.0 * M_PI * ratio;
    const double tol = kArcToleranceFactor * h;
    // A line height of 0 (or one beyond the radius) bounds no deviation: the coarsest step.
    const double step =
        tol > 0.0 && tol < r ? std::min(2.0 * std::acos((r - tol) / r), kMaxArcStep) : kMaxArcStep;
    const double steps = std::ceil(sweep / step);
    if (!(steps <= kMaxArcSegments)) {
        straight();
        return;
    }
    const int n = int(steps);
    if (n <= 1) {
        straight();
        return;
    }
    const int m = n / 2;
    const geVector2 toArc = m_arcPoint - m_centre;
    const double middle = std::atan2(toArc.y, toArc.x);
    const double first = m_inside ? middle - sweep / 2.0 : middle + sweep / 2.0;
    const double delta = (m_inside ? sweep : -sweep) / (2.0 * m);
    zdContour contour(tol);
    contour.AppendPoint(m_centre + r * geVector2(std::cos(first), std::sin(first)));
    for (int k = 1; k <= 2 * m; ++k) {
        const double a = first + k * delta;
        contour.LineTo(m_centre + r * geVector2(std::cos(a), std::sin(a)));
    }
    m_block->SetCurve(std::make_unique<txtBaseCurve>(&contour));
}

void txtArcText::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kArcTextVersion << m_radius << m_reserved << m_inside << m_centre.x << m_centre.y
           << m_arcPoint.x << m_arcPoint.y;
        return;
    }
    if (ar.Read<int32_t>() != kArcTextVersion)
        ThrowWrongVersion("txtArcText::Serialize");
    m_radius = ar.ReadFinite("txtArcText::radius");
    m_reserved = ar.ReadFinite("txtArcText::reserved");
    ar >> m_inside;
    m_centre.x = ar.ReadFinite("txtArcText::centre");
    m_centre.y = ar.ReadFinite("txtArcText::centre");
    m_arcPoint.x = ar.ReadFinite("txtArcText::arcPoint");
    m_arcPoint.y = ar.ReadFinite("txtArcText::arcPoint");
}
