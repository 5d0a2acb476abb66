#include "geometry/mcTPO_Optimiser.h"

#include <limits>

namespace {
// Cost of a trial that has not run yet.
constexpr double kUnrunTrialCost = 9.999e102;
const std::vector<int> kDefaultSequenceTypes{kSequenceLeftToRight, kSequenceBottomToTop, kSequenceGrid};
} // namespace

void mcTPO_Optimiser::Clear() {
    m_segments = nullptr;
    m_box.SetInvalid();
    m_order.clear();
}

bool mcTPO_Optimiser::Optimise(const std::vector<mcTPO_Segment*>* segments, const mcSequencingData* data,
                               const mcTPO_Point& start) {
    const std::vector<int>& types =
        data && data->GetSequenceTypeCount() > 0 ? data->SequenceTypes() : kDefaultSequenceTypes;
    int bestType = types.front();
    double bestCost = kUnrunTrialCost;
    bool first = true;
    for (int type : types) {
        if (!RunSequenceType(segments, type, start))
            return false;
        const double cost = CalcCost(start);
        if (first || cost < bestCost) {
            bestType = type;
            bestCost = cost;
        }
        first = false;
    }
    if (bestType == types.back())
        return true;
    return RunSequenceType(segments, bestType, start);
}

bool mcTPO_Optimiser::RunSequenceType(const std::vector<mcTPO_Segment*>* segments, int type,
                                      const mcTPO_Point& start) {
    Clear();
    if (!segments)
        return false;
    m_segments = segments;
    if (segments->empty())
        return true;
    for (const mcTPO_Segment* segment : *segments) {
        if (segment)
            m_box.Merge(segment->m_box);
    }
    if (m_box.IsInvalid()) {
        Clear();
        return false;
    }
    switch (type) {
    case kSequenceLeftToRight:
    case kSequenceBottomToTop:
    case kSequenceGrid:
    case kSequenceShortestPath:
        SolveNearestNeighbour(start);
        return true;
    case kSequenceSelectionOrder:
        return true;
    default:
        Clear();
        return false;
    }
}

void mcTPO_Optimiser::SolveNearestNeighbour(const mcTPO_Point& start) {
    const int n = int(m_segments->size());
    std::vector<int> left(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        left[size_t(i)] = i;
    m_order.reserve(size_t(n));
    mcTPO_Point current = start;
    while (!left.empty()) {
        size_t best = 0;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (size_t k = 0; k < left.size(); ++k) {
            const mcTPO_Segment* s = (*m_segments)[size_t(left[k])];
            const double d = s ? current.DistanceTo(s->m_start) : std::numeric_limits<double>::max();
            if (d < bestDistance) {
                bestDistance = d;
                best = k;
            }
        }
        const int chosen = left[best];
        left.erase(left.begin() + std::ptrdiff_t(best));
        m_order.push_back(chosen);
        if (const mcTPO_Segment* s = (*m_segments)[size_t(chosen)])
            current = s->m_end;
    }
}

double mcTPO_Optimiser::CalcCost(const mcTPO_Point& start) const {
    if (!m_segments)
        return 0.0;
    double cost = 0.0;
    mcTPO_Point current = start;
    const auto visit = [&](const mcTPO_Segment* s) {
        if (!s)
            return;
        cost += current.DistanceTo(s->m_start);
        current = s->m_end;
    };
    if (m_order.empty()) {
        for (const mcTPO_Segment* s : *m_segments)
            visit(s);
    } else {
        for (int i : m_order)
            visit((*m_segments)[size_t(i)]);
    }
    return cost + current.DistanceTo(start);
}

std::optional<std::vector<mcTPO_Segment*>> mcTPO_Optimiser::GetOrderedSegments() const {
    if (!m_segments)
        return std::nullopt;
    if (m_order.empty())
        return *m_segments;
    std::vector<mcTPO_Segment*> ordered;
    ordered.reserve(m_order.size());
    for (int i : m_order)
        ordered.push_back((*m_segments)[size_t(i)]);
    return ordered;
}
