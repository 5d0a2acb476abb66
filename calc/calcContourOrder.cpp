/*
 * Clones a contour group, then copies the order indices across by walking source and clone side by
 * side.
 */
#include "calc/calcContourOrder.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

std::unique_ptr<zdContourGroup> calcCloneKeepingOrder(const zdContourGroup& group) {
    std::unique_ptr<zdContourGroup> copy = group.Clone();
    if (!copy)
        return nullptr;
    // The clone holds the non-empty contours, in order.
    auto to = copy->Contours().begin();
    // Only non-empty sources advance the clone's position, which keeps the pairs matched.
    for (const zdContour* from : group.Contours()) {
        if (from->IsEmpty())
            continue;
        if (to == copy->Contours().end())
            break;
        (*to)->SetOrderIndex(from->OrderIndex());
        ++to;
    }
    return copy;
}
