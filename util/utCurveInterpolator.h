#pragma once
// A profile curve sampled into a table of values at equal steps along one axis, so that the
// curve's value at any position is a look-up and a linear interpolation.  Cutting tools keep
// two: the profile's height at a radius (the lower envelope sampled along x) and its radius at
// a height (the upper envelope sampled along y).
//
// Archive form (version 1): int32 1, float length, float step, int32 count, then count floats.
#include "platform/SerialObject.h"

#include <functional>
#include <memory>

// How the interpolator reads a curve: the curve facetted at a tolerance, each point reported
// with its position in its segment (0 first, 1 inner, 2 last; a segment's first point repeats
// the previous segment's last).  The facetter answers false when the curve cannot be facetted.
// A bulge polyline's Polygonize has exactly this shape.
using utCurvePointSink = std::function<bool(double x, double y, int position)>;
using utCurveFacetter = std::function<bool(double tol, const utCurvePointSink& sink)>;

class utCurveInterpolator : public SerialObject {
    GX_DECLARE_SERIAL(utCurveInterpolator)
public:
    // Marks a table entry no part of the curve reached while the table is built.
    static constexpr float kUnset = 9999999.0f;
    // Fewest entries of a table, and most (a larger table is refused and left empty).
    static constexpr int kMinCount = 100;
    static constexpr int kMaxCount = 1 << 24;
    // Entries after the last that repeat it, so that interpolating at the end stays inside.
    static constexpr int kSpareEntries = 3;

    // Empty: no table.
    utCurveInterpolator();
    // Samples `curve` along x (value y) or, with `alongY`, along y (value x; the curve must then
    // start at height 0), at about a quarter of `tol` per entry, the first at 0 and the last at
    // the curve's far end.  Each entry holds the facetted curve's value at its position; where the
    // curve passes a position more than once the entry keeps the smallest value with
    // `lowerEnvelope`, else the largest.  A vertical step of the curve marks the entries either
    // side of it, a backward one only the entries nearest its two ends.  An empty, unfacettable or degenerate
    // curve, or tol <= 0, leaves no table.
    utCurveInterpolator(const utCurveFacetter& curve, bool alongY, double tol, bool lowerEnvelope);
    ~utCurveInterpolator() override;
    // Whether the constructor would make a table of `curve` (memory permitting), at the cost
    // of one walk along the curve instead of filling the table.
    static bool CanSample(const utCurveFacetter& curve, bool alongY, double tol);

    bool HasTable() const { return m_values != nullptr; }
    float GetLength() const { return m_length; }
    float GetStep() const { return m_step; }
    int GetCount() const { return m_count; }
    // count + kSpareEntries entries, or null.
    const float* GetValues() const { return m_values.get(); }

    // The table's value at `u` (float arithmetic).  Meant for u in [0, length + 2 step]; outside
    // it answers the nearest end value.  0 without a table.
    float GetValue(float u) const {
        if (!m_values)
            return 0.0f;
        float a = u / m_step;
        if (!(a >= 0.0f))
            a = 0.0f;
        else if (a > float(m_count + 1))
            a = float(m_count + 1);
        const int i = int(a);
        return m_values[i] + (m_values[i + 1] - m_values[i]) * (a - float(i));
    }
    // The smallest and largest of the count entries; both 0 without a table.
    void GetRange(float& min, float& max) const;
    // Multiplies length, step and every entry by f (changing the table's units).
    void Scale(double f);
    // Null when memory runs out.
    std::unique_ptr<utCurveInterpolator> Clone() const;
    // Throws WrongVersionError for a version other than 1 and ArchiveError for short data.
    void Serialize(Archive& ar) override;

private:
    void Build(const utCurveFacetter& curve, bool alongY, double tol, bool lowerEnvelope);
    void Reset();

    float m_length = 0.0f;
    float m_step = 0.0f;
    int m_count = 0;
    std::unique_ptr<float[]> m_values;
};
