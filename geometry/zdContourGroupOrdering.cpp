// The contour group's two machining orderings (declared in zdContourGroup.h).
#include "geometry/mcTPO_Optimiser.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

#include <memory>
#include <optional>
#include <vector>

namespace {
// Presents a contour to the optimiser as a path from its start to its end. Both callers keep out
// null and empty contours first, since the ends are read unchecked.
template <class Element> std::unique_ptr<Element> ContourElement(zdContour* contour) {
    auto e = std::make_unique<Element>();
    e->m_start = mcTPO_Point::FromPoint3(contour->StartPoint3D());
    e->m_end = mcTPO_Point::FromPoint3(contour->EndPoint3D());
    e->m_box = contour->BoundingBox2D();
    e->m_contour = contour;
    return e;
}

// Returns the contours in the optimiser's order, or nullopt when it fails or hands back a
// different number of segments. No group is changed here, so a caller can give up with its list
// intact.
template <class Element>
std::optional<std::vector<zdContour*>> OrderedContours(const std::vector<std::unique_ptr<Element>>& elements,
                                                       const mcSequencingData* data, const gePoint3& start) {
    std::vector<mcTPO_Segment*> segments;
    segments.reserve(elements.size());
    for (const auto& e : elements)
        segments.push_back(e.get());
    mcTPO_Optimiser optimiser;
    if (!optimiser.Optimise(&segments, data, mcTPO_Point::FromPoint3(start)))
        return std::nullopt;
    const std::optional<std::vector<mcTPO_Segment*>> ordered = optimiser.GetOrderedSegments();
    if (!ordered || ordered->size() != elements.size())
        return std::nullopt;
    std::vector<zdContour*> contours;
    contours.reserve(ordered->size());
    for (mcTPO_Segment* s : *ordered)
        contours.push_back(static_cast<Element*>(s)->m_contour);
    return contours;
}
} // namespace

bool zdContourGroup::OrderForMachining(const mcSequencingData* data, const gePoint3& start) {
    if (Count() < 2)
        return true;
    std::vector<std::unique_ptr<mcTPO_SegmentContourSort>> elements;
    for (zdContour* contour : m_contours) {
        if (!contour || contour->IsEmpty())
            return false;
        elements.push_back(ContourElement<mcTPO_SegmentContourSort>(contour));
    }
    const std::optional<std::vector<zdContour*>> ordered = OrderedContours(elements, data, start);
    if (!ordered)
        return false;
    // Only pointers are replaced, so nothing is disposed of. A zdContourPosition kept from before
    // may no longer stand at its contour.
    m_contours.assign(ordered->begin(), ordered->end());
    return true;
}

// There is no shortcut for fewer than two contours, because even then empty ones have to go. For
// A, an empty contour and B, the optimiser sees two elements; if it answers B, A, that becomes the
// list.
bool zdContourGroup::SequenceContours(const mcSequencingData* data, const gePoint3& start) {
    std::vector<std::unique_ptr<mcTPO_SegmentContour>> elements;
    std::vector<zdContour*> empty;
    for (zdContour* contour : m_contours) {
        if (!contour || contour->IsEmpty())
            empty.push_back(contour);
        else
            elements.push_back(ContourElement<mcTPO_SegmentContour>(contour));
    }
    const std::optional<std::vector<zdContour*>> ordered = OrderedContours(elements, data, start);
    if (!ordered)
        return false;
    m_contours.assign(ordered->begin(), ordered->end());
    // Disposing waits until the optimiser has succeeded and the list no longer links these
    // contours, so a failure above leaves the group whole.
    for (zdContour* contour : empty)
        Dispose(contour);
    return true;
}
