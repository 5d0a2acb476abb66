#include "util/utCurveInterpolator.h"

#include "platform/Archive.h"

#include <algorithm>
#include <cmath>
#include <new>

GX_IMPLEMENT_SERIAL(utCurveInterpolator, SerialObject, 1)

namespace {
// Start values of the extents while facetting.
constexpr double kExtentMinStart = 999999.0;
constexpr double kExtentMaxStart = -999999.0;
// Along y the curve must start at this height or closer to 0.
constexpr double kStartHeightTolerance = 1e-14;
// A sampled axis no longer than this is degenerate.
constexpr double kShortestLength = 1e-8;
// Length and step of the one-entry table of a vertical profile.
constexpr float kVerticalLength = 1e-6f;
// Steps shorter than this along the axis are treated as vertical.
constexpr double kShortestStep = 1e-5;
// Entries per tolerance of the sampled length.
constexpr int kEntriesPerTolerance = 4;
// An entry this share of a step beyond a piece's end still takes the piece's end value.
constexpr double kEntrySlack = 1e-9;

std::unique_ptr<float[]> AllocateTable(int count) {
    return std::unique_ptr<float[]>(
        new (std::nothrow) float[size_t(count) + utCurveInterpolator::kSpareEntries]);
}
} // namespace

utCurveInterpolator::utCurveInterpolator() = default;

utCurveInterpolator::utCurveInterpolator(const utCurveFacetter& curve, bool alongY, double tol,
                                         bool lowerEnvelope) {
    Build(curve, alongY, tol, lowerEnvelope);
}

utCurveInterpolator::~utCurveInterpolator() = default;

void utCurveInterpolator::Reset() {
    m_length = 0.0f;
    m_step = 0.0f;
    m_count = 0;
    m_values.reset();
}

namespace {
// The first pass of a build: the curve's extents, and whether a table can be made of them.
struct utCurveInterpolatorExtents {
    double minX = kExtentMinStart, minY = kExtentMinStart;
    double maxX = kExtentMaxStart, maxY = kExtentMaxStart;
    double length = 0.0;   // along the sampled axis
    bool vertical = false; // one entry: the curve has no length along the axis
    bool usable = false;
};

utCurveInterpolatorExtents MeasureCurve(const utCurveFacetter& curve, bool alongY, double tol) {
    utCurveInterpolatorExtents e;
    if (!curve || !(tol > 0.0))
        return e;
    const bool facetted = curve(tol / 4.0, [&e](double x, double y, int) {
        e.minX = std::min(e.minX, x);
        e.maxX = std::max(e.maxX, x);
        e.minY = std::min(e.minY, y);
        e.maxY = std::max(e.maxY, y);
        return true;
    });
    if (!facetted)
        return e;
    e.length = e.maxX;
    if (alongY) {
        if (!(std::fabs(e.minY) <= kStartHeightTolerance))
            return e;
        e.length = e.maxY;
    }
    if (e.length <= kShortestLength) {
        e.vertical = true;
        e.usable = !alongY && e.maxY > e.minY;
        return e;
    }
    const double entries = kEntriesPerTolerance * std::floor(e.length / tol + 0.5);
    e.usable = entries <= utCurveInterpolator::kMaxCount;
    return e;
}
} // namespace

bool utCurveInterpolator::CanSample(const utCurveFacetter& curve, bool alongY, double tol) {
    return MeasureCurve(curve, alongY, tol).usable;
}

void utCurveInterpolator::Build(const utCurveFacetter& curve, bool alongY, double tol, bool lowerEnvelope) {
    Reset();
    const utCurveInterpolatorExtents extents = MeasureCurve(curve, alongY, tol);
    if (!extents.usable)
        return;
    const double minY = extents.minY, maxY = extents.maxY;
    const double length = extents.length;
    if (extents.vertical) {
        // A vertical profile: one entry, the bottom or the top of the line.
        m_values = AllocateTable(1);
        if (!m_values)
            return;
        std::fill_n(m_values.get(), 1 + kSpareEntries, float(lowerEnvelope ? minY : maxY));
        m_count = 1;
        m_length = kVerticalLength;
        m_step = kVerticalLength;
        return;
    }

    const double entries = kEntriesPerTolerance * std::floor(length / tol + 0.5);
    const int count = std::max(int(entries), kMinCount);
    // The first entry stands at 0, the last at the curve's far end.
    const double stepD = length / (count - 1);
    const float step = float(stepD);
    std::unique_ptr<float[]> values = AllocateTable(count);
    if (!values)
        return;
    std::fill_n(values.get(), count, kUnset);

    auto indexOf = [&](double u) {
        double r = u / stepD + 0.5;
        if (!(r >= 0.0))
            r = 0.0;
        return int(std::min(r, double(count - 1)));
    };
    auto write = [&](int i, double w) {
        if (values[i] == kUnset || (lowerEnvelope ? w < values[i] : w > values[i]))
            values[i] = float(w);
    };

    bool havePrevious = false;
    double uL = 0.0, vL = 0.0;
    const bool fed = curve(tol, [&](double x, double y, int position) {
        const double u = alongY ? y : x;
        const double v = alongY ? x : y;
        if (position == 0 && havePrevious)
            return true; // a segment start repeats the previous segment's end
        if (havePrevious) {
            if (u - uL >= kShortestStep && std::isfinite(u) && std::isfinite(uL)) {
                // A piece forwards gives each entry it spans its own value there: a straight
                // piece's entries lie on it.
                const int i0 = int(std::clamp(std::ceil(uL / stepD - kEntrySlack), 0.0, double(count)));
                const int i1 = int(std::clamp(std::floor(u / stepD + kEntrySlack), -1.0, double(count - 1)));
                for (int i = i0; i <= i1; ++i)
                    write(i, vL + std::clamp((i * stepD - uL) / (u - uL), 0.0, 1.0) * (v - vL));
            } else if (std::fabs(u - uL) < kShortestStep) {
                // A vertical step: the envelope of its ends at the entries either side of it, so
                // that between them the table does not lean across the step (a table of heights
                // stays at or below the step's foot, a table of radii at or beyond its ledge).
                const double w = lowerEnvelope ? std::min(v, vL) : std::max(v, vL);
                const double at = std::clamp(u / stepD, 0.0, double(count - 1));
                write(int(std::floor(at)), w);
                write(int(std::ceil(at)), w);
            } else {
                // A backward step: the envelope of its ends at the entries of both.
                const double w = lowerEnvelope ? std::min(v, vL) : std::max(v, vL);
                write(indexOf(uL), w);
                write(indexOf(u), w);
            }
        }
        uL = u;
        vL = v;
        havePrevious = true;
        return true;
    });
    if (!fed)
        return;

    // Entries past the last one the curve reached take its value, and an entry between pieces
    // that none spanned (by rounding) the one before it.
    int last = count - 1;
    while (last > 0 && values[last] == kUnset)
        --last;
    std::fill(values.get() + last + 1, values.get() + count, values[last]);
    for (int i = 1; i < last; ++i)
        if (values[i] == kUnset && values[i - 1] != kUnset)
            values[i] = values[i - 1];
    std::fill_n(values.get() + count, kSpareEntries, values[count - 1]);

    m_length = float(length);
    m_step = step;
    m_count = count;
    m_values = std::move(values);
}

void utCurveInterpolator::GetRange(float& min, float& max) const {
    if (!m_values || m_count <= 0) {
        min = max = 0.0f;
        return;
    }
    const auto [lo, hi] = std::minmax_element(m_values.get(), m_values.get() + m_count);
    min = *lo;
    max = *hi;
}

void utCurveInterpolator::Scale(double f) {
    m_length = float(m_length * f);
    m_step = float(m_step * f);
    if (m_values) {
        for (int i = 0; i < m_count + kSpareEntries; ++i)
            m_values[i] = float(m_values[i] * f);
    }
}

std::unique_ptr<utCurveInterpolator> utCurveInterpolator::Clone() const {
    std::unique_ptr<utCurveInterpolator> copy(new (std::nothrow) utCurveInterpolator);
    if (!copy)
        return nullptr;
    if (m_values) {
        copy->m_values = AllocateTable(m_count);
        if (!copy->m_values)
            return nullptr;
        std::copy_n(m_values.get(), m_count + kSpareEntries, copy->m_values.get());
    }
    copy->m_length = m_length;
    copy->m_step = m_step;
    copy->m_count = m_values ? m_count : 0;
    return copy;
}

void utCurveInterpolator::Serialize(Archive& ar) {
    static constexpr const char* kMethod = "utCurveInterpolator::Serialize";
    if (ar.IsStoring()) {
        const int32_t count = m_values ? m_count : 0;
        ar << int32_t(1) << m_length << m_step << count;
        for (int32_t i = 0; i < count; ++i)
            ar << m_values[i];
        return;
    }
    if (ar.Read<int32_t>() != 1)
        ThrowWrongVersion(kMethod);
    const float length = ar.Read<float>();
    const float step = ar.Read<float>();
    const int32_t count = ar.Read<int32_t>();
    std::unique_ptr<float[]> values;
    if (count > 0) {
        ar.CheckCount(uint64_t(count), sizeof(float));
        values = AllocateTable(count);
        if (!values)
            throw ArchiveError(std::string(kMethod) + " - out of memory");
        for (int32_t i = 0; i < count; ++i)
            ar >> values[i];
        std::fill_n(values.get() + count, kSpareEntries, values[count - 1]);
    }
    m_length = length;
    m_step = step;
    m_count = count > 0 ? count : 0;
    m_values = std::move(values);
}
