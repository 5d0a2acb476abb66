#include "geometry/zdSpanEndIndex.h"

#include "geometry/gePointFunctions.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

#include <algorithm>
#include <cmath>

namespace {
// Keys of the same span end agree to this (they are computed from the same coordinates).
constexpr double kKeyTolerance = 1e-9;
// Result vertices lie on facet points within this (3D).
constexpr double kPointTolerance = 1e-7;
// A cut point may stray off its facet's chord by this fraction of the tolerance (the clipper's
// integer grid is a thousand times finer).
constexpr double kCutOffChordFraction = 0.01;

double KeyOf(const gePoint2& p, const gePoint2& reference) {
    return DistBetweenPointsSq(p, reference);
}

// Puts the source span back over the run of lines that starts at `at`; returns the position to go
// on from, null when the pass must stop (end of the list, or the run wrapped past it).
class RunRestorer {
public:
    RunRestorer(zdContour& contour, double tol) : m_contour(contour), m_tol(tol) {}

    zdSpanPosition PutBack(zdSpanPosition at, const zdSpan& source, std::vector<gePoint3> facets,
                           bool reversed) {
        const int n = int(facets.size()) - 1;
        if (n <= 1)
            return PutBackSingleFacet(at, source, reversed);
        if (reversed)
            std::reverse(facets.begin(), facets.end());
        const bool closed = m_contour.IsClosed();
        const zdSpan* first = m_contour.GetAt(at);

        std::vector<zdSpanPosition> run;
        zdSpanPosition cut;
        bool crossedEnd = false;
        bool runWrapped = false;
        zdSpanPosition pos = at;
        for (int j = 1; j <= n && pos; ++j) {
            const zdSpan* span = m_contour.GetAt(pos);
            if (j > 1 && span == first)
                break;
            if (!span->IsLineType())
                break;
            runWrapped = runWrapped || crossedEnd;
            if (!span->EndPoint3D().IsCoincident(facets[size_t(j)], kPointTolerance)) {
                cut = pos;
                break;
            }
            run.push_back(pos);
            pos = m_contour.NextPosition(pos);
            if (!pos && closed) {
                pos = m_contour.GetHeadPosition();
                crossedEnd = true;
            }
        }
        const int s = int(run.size());
        if (s == 0)
            return m_contour.NextPosition(at);

        std::unique_ptr<zdSpan> copy = source.Clone();
        if (!copy)
            return Fail();
        if (reversed)
            copy->Reverse();
        if (s < n) {
            // The run ends inside facet s + 1 (at the cut span's end, when that lies on the
            // facet's chord: a cut by the other shape's edge) or at facet point s.
            gePoint3 end = facets[size_t(s)];
            if (cut &&
                IsCutOnFacet(m_contour.GetAt(cut)->EndPoint3D(), facets[size_t(s)], facets[size_t(s) + 1]))
                end = m_contour.GetAt(cut)->EndPoint3D();
            else
                cut = zdSpanPosition();
            copy = LeadingPart(*copy, end);
            if (!copy)
                return Fail();
        } else {
            cut = zdSpanPosition();
        }
        if (cut)
            run.push_back(cut);

        zdSpanPosition after = m_contour.NextPosition(run.back());
        if (!after && closed) {
            after = m_contour.GetHeadPosition();
            runWrapped = true;
        }
        // A run over the whole contour leaves nothing to insert before.
        if (std::find(run.begin(), run.end(), after) != run.end())
            after = zdSpanPosition();
        for (const zdSpanPosition& p : run)
            m_contour.RemoveAt(p);
        if (after)
            m_contour.InsertBefore(after, std::move(copy));
        else if (!m_contour.AppendSpan(std::move(copy)))
            return Fail();
        return runWrapped ? zdSpanPosition() : after;
    }

    bool Failed() const { return m_failed; }

private:
    zdSpanPosition PutBackSingleFacet(zdSpanPosition at, const zdSpan& source, bool reversed) {
        const zdSpanPosition next = m_contour.NextPosition(at);
        if (source.IsLineType())
            return next;
        std::unique_ptr<zdSpan> copy = source.Clone();
        if (!copy)
            return Fail();
        if (reversed)
            copy->Reverse();
        m_contour.SetNodeSpan(at, std::move(copy));
        return next;
    }

    bool IsCutOnFacet(const gePoint3& e, const gePoint3& from, const gePoint3& to) const {
        if (e.IsCoincident(from, kPointTolerance))
            return false;
        const double allowed = std::max(kPointTolerance, kCutOffChordFraction * m_tol);
        return DistBetweenPointsSq(ClosestPointOnSegment(from, to, e), e) < allowed * allowed;
    }

    // The part of `span` from its start to its point nearest `end`, ending exactly at `end`.
    std::unique_ptr<zdSpan> LeadingPart(const zdSpan& span, const gePoint3& end) const {
        double t = 0.0;
        span.ClosestDistSq(end.XY(), &t, nullptr, m_tol);
        std::unique_ptr<zdSpan> first, second;
        span.SplitAtParameter(t, first, second);
        if (!first)
            return nullptr;
        first->SetEndPoint3D(end);
        return first;
    }

    zdSpanPosition Fail() {
        m_failed = true;
        return zdSpanPosition();
    }

    zdContour& m_contour;
    double m_tol;
    bool m_failed = false;
};
} // namespace

zdSpanEndIndex::zdSpanEndIndex(const zdContourGroup* group) : m_group(group) {
    Build();
}

zdSpanEndIndex::zdSpanEndIndex(std::unique_ptr<zdContourGroup> group)
    : m_ownedGroup(std::move(group)), m_group(m_ownedGroup.get()) {
    Build();
}

zdSpanEndIndex::~zdSpanEndIndex() = default;

void zdSpanEndIndex::Build() {
    if (!m_group || m_group->IsEmpty())
        return;
    const geBox2 box = m_group->BoundingBox2D();
    if (box.IsInvalid())
        return;
    // Beyond the box's upper right corner, so that no span end lies at distance 0 by accident.
    m_reference = gePoint2(box.max.x + (box.max.x - box.min.x), box.max.y + (box.max.y - box.min.y));
    for (const zdContour* contour : m_group->Contours())
        contour->ForEachSpan([&](const zdSpan& span) {
            m_entries.push_back({true, KeyOf(span.StartPoint2D(), m_reference), &span});
            m_entries.push_back({false, KeyOf(span.EndPoint2D(), m_reference), &span});
        });
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry& a, const Entry& b) { return a.key < b.key; });
}

int zdSpanEndIndex::FindEntry(double key, double tol) const {
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key - tol,
                                     [](const Entry& e, double k) { return e.key <= k; });
    if (it == m_entries.end() || !(std::fabs(it->key - key) < tol))
        return -1;
    return int(it - m_entries.begin());
}

const zdSpan* zdSpanEndIndex::FindMatchingSpan(const zdSpan& line, double tol, std::vector<gePoint3>& facets,
                                               bool* reversed) const {
    const double key = KeyOf(line.StartPoint2D(), m_reference);
    int i = FindEntry(key, kKeyTolerance);
    if (i < 0)
        return nullptr;
    while (i > 0 && std::fabs(m_entries[size_t(i) - 1].key - key) < kKeyTolerance)
        --i;
    for (; i < Count() && std::fabs(m_entries[size_t(i)].key - key) < kKeyTolerance; ++i) {
        const Entry& e = m_entries[size_t(i)];
        const gePoint3& end = e.isStart ? e.span->StartPoint3D() : e.span->EndPoint3D();
        if (!line.StartPoint3D().IsCoincident(end, kPointTolerance))
            continue;
        facets.clear();
        e.span->GetPolygonPoints(facets, tol, true);
        if (facets.size() < 2)
            continue;
        const gePoint3& firstFacet = e.isStart ? facets[1] : facets[facets.size() - 2];
        if (!line.EndPoint3D().IsCoincident(firstFacet, kPointTolerance))
            continue;
        if (reversed)
            *reversed = !e.isStart;
        return e.span;
    }
    return nullptr;
}

std::unique_ptr<zdContour> zdSpanEndIndex::RestoreSpans(const zdContour* contour, double tol) const {
    if (IsEmpty() || !contour || contour->IsEmpty() || !(tol > 0.0))
        return nullptr;
    std::unique_ptr<zdContour> clone = contour->Clone();
    if (!clone)
        return nullptr;
    std::vector<gePoint3> facets;
    auto pass = [&]() {
        RunRestorer restorer(*clone, tol);
        zdSpanPosition pos = clone->GetHeadPosition();
        while (pos) {
            const zdSpan* span = clone->GetAt(pos);
            bool reversed = false;
            const zdSpan* source =
                span->IsLineType() ? FindMatchingSpan(*span, tol, facets, &reversed) : nullptr;
            pos = source ? restorer.PutBack(pos, *source, facets, reversed) : clone->NextPosition(pos);
        }
        return !restorer.Failed();
    };
    // The second pass, over the reversed contour, catches runs whose first facet was cut.
    if (!pass() || !clone->Reverse() || !pass() || !clone->Reverse())
        return nullptr;
    clone->InvalidateBoundingBox();
    if (clone->IsEmpty())
        return nullptr;
    return clone;
}
