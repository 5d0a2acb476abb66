#pragma once
// Every span end of a contour group, sorted by distance from a reference point beyond the
// group's box, and the repair it serves: after a Boolean has turned arcs and Beziers into straight
// facets (the clipper sees polygons only), RestoreSpans finds runs of result lines that lie on the
// facets of a source span and puts the source span, or the leading part of it that survived, back
// in their place.  The weld and Boolean commands index their source vectors once and restore
// every contour of the result.
//
// The index holds pointers to the group's spans: the group must outlive the index's use (an
// index made from a unique_ptr owns its group).  Facets are compared exactly as the Boolean made
// them, so the tolerance given to RestoreSpans must be the one the Boolean used, and the Boolean
// must hand back surviving vertices unchanged (zdContourBoolean does).
//
// Cost: building O(s log s) for s spans; each line of a repaired contour costs a binary search
// and the facetting of its few candidate spans.
#include "geometry/gePoint2.h"
#include "geometry/gePoint3.h"

#include <memory>
#include <vector>

class zdContour;
class zdContourGroup;
class zdSpan;

class zdSpanEndIndex {
public:
    struct Entry {
        bool isStart; // the span's start (else its end)
        double key;   // squared 2D distance of that end from the reference point
        const zdSpan* span;
    };

    // Indexes a group held elsewhere.
    explicit zdSpanEndIndex(const zdContourGroup* group);
    // Indexes and owns the group.
    explicit zdSpanEndIndex(std::unique_ptr<zdContourGroup> group);
    ~zdSpanEndIndex();
    zdSpanEndIndex(const zdSpanEndIndex&) = delete;
    zdSpanEndIndex& operator=(const zdSpanEndIndex&) = delete;

    bool IsEmpty() const { return m_entries.empty(); }
    int Count() const { return int(m_entries.size()); }
    const gePoint2& Reference() const { return m_reference; }
    const std::vector<Entry>& Entries() const { return m_entries; }

    // An entry whose key lies within tol of key (strictly), or -1.
    int FindEntry(double key, double tol) const;
    // The source span whose first facet (from either end) the straight span `line` covers; its
    // facets at tol, in its own direction, go to `facets`, and `reversed` says whether the line
    // runs against it.  Null when none.
    const zdSpan* FindMatchingSpan(const zdSpan& line, double tol, std::vector<gePoint3>& facets,
                                   bool* reversed) const;
    // A copy of the contour with the source spans put back; null when the index is empty, the
    // contour is null or empty, tol <= 0 or nothing is left.  The contour is not changed.
    std::unique_ptr<zdContour> RestoreSpans(const zdContour* contour, double tol) const;

private:
    void Build();

    std::unique_ptr<zdContourGroup> m_ownedGroup;
    const zdContourGroup* m_group;
    gePoint2 m_reference;
    std::vector<Entry> m_entries;
};
