/*
 * Stores the depths of a toolpath's passes and plans equal ones from a cut depth and a step-down.
 * Stored depths are relative to the start depth, which is added only on reading by GetDepth.
 */
#include "machining/mcToolpathDepths.h"

#include "platform/Archive.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
// A last pass shorter than this fraction of the step-down is spread over the others.
constexpr double kMergedRestFraction = 0.1;
// More passes than this are a unit mix-up or a broken record, never a real job.
constexpr double kMaxPassCount = 100000.0;
} // namespace

double mcToolpathDepths::GetDepth(int index) const {
    if (index < 0 || index >= GetCount())
        throw std::out_of_range("mcToolpathDepths::GetDepth - index out of range");
    return m_depths[size_t(index)] + m_startDepth;
}

void mcToolpathDepths::CopyFrom(const mcToolpathDepths& other) {
    m_depths = other.m_depths;
    m_startDepth = other.m_startDepth;
}

void mcToolpathDepths::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kVersion << int32_t(m_depths.size());
        for (double depth : m_depths)
            ar << depth;
        ar << m_startDepth;
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "mcToolpathDepths::Serialize");
    const int32_t count = ar.ReadBoundedCount(sizeof(double));
    m_depths.reserve(m_depths.size() + size_t(count));
    for (int32_t i = 0; i < count; ++i)
        m_depths.push_back(ar.Read<double>());
    if (version >= 2)
        ar >> m_startDepth;
}

bool mcFillEqualPassDepths(mcToolpathDepths& depths, double startDepth, double cutDepth, double stepDown) {
    // The negated comparison also refuses a NaN step.
    if (!(stepDown > 0.0) || !std::isfinite(cutDepth) || !std::isfinite(startDepth))
        return false;
    const double whole = std::trunc(cutDepth / stepDown);
    // Tested before the conversion to int, which a quotient too large for the type would make
    // undefined.
    if (!(whole < kMaxPassCount))
        return false;
    depths.SetStartDepth(startDepth);
    int passes = int(whole);
    // With step 3, depth 6.2 leaves 0.2, under the 0.3 limit, and stays at two passes of 3.1;
    // depth 6.5 leaves 0.5 and gets a third.
    if (cutDepth - passes * stepDown > kMergedRestFraction * stepDown)
        ++passes;
    // Depth 0.2 with step 3 counts no pass at all, and still needs one.
    passes = std::max(passes, 1);
    // The last pass takes cutDepth itself, so rounding cannot shift the floor.
    for (int i = 1; i <= passes; ++i)
        depths.AddDepth(i == passes ? cutDepth : cutDepth * i / passes);
    return true;
}
