/*
 * Builds the outline of an inlay's female pocket by running three chained group offsets on each
 * region of a shape. The shape is copied and split by a containment tree, each region goes through
 * the same sequence, and the pieces are gathered in one group. It is all or nothing: one region
 * without a result makes the whole outline null. The merged flag is passed down by reference and
 * only ever set, so the caller must clear it first.
 */
#include "calc/calcInlayOffsets.h"

#include "calc/calcContourOrder.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourGroupList.h"
#include "geometry/zdContourTree.h"

#include <cmath>

std::unique_ptr<zdContourGroup> calcOffsetClosedContours(const zdContourGroup& group,
                                                         zdGroupOffsetOptions options, bool& merged) {
    std::unique_ptr<zdContourGroup> work = calcCloneKeepingOrder(group);
    if (!work || work->IsEmpty())
        return nullptr;
    options.linkIdentity = true;
    zdGroupOffsetResult r = zdContourGroupOffsetting(*work).OffsetWithOptions(options);
    if (r.status == zdGroupOffsetStatus::Incomplete || r.status == zdGroupOffsetStatus::LinkFailed)
        merged = true;
    if (r.status == zdGroupOffsetStatus::LinkFailed) {
        // The offsets are still good; only the link to their sources failed.
        options.linkIdentity = false;
        // The retry starts from a fresh copy of the source, not from the group already handed to
        // the first attempt. The merged flag stays set even when this second run succeeds.
        work = calcCloneKeepingOrder(group);
        r = zdContourGroupOffsetting(*work).OffsetWithOptions(options);
    }
    return std::move(r.contours);
}

namespace {

// One region: closed by the radius, opened by it, grown by the allowance.
std::unique_ptr<zdContourGroup> InlayPocketRegion(const zdContourGroup& region, double radius,
                                                  double allowance, zdGroupOffsetOptions options,
                                                  bool& merged) {
    // Each distance applies to the previous result, so together they add up to |allowance|: radius
    // 3 and allowance -0.1 give 3, -6 and 3.1, which leaves a straight edge 0.1 outside where it
    // began.
    const double steps[] = {radius, -2.0 * radius, radius + std::fabs(allowance)};
    std::unique_ptr<zdContourGroup> current;
    for (double distance : steps) {
        options.distance = distance;
        // The first pass reads the region itself, later ones the previous result, which is
        // released only by the assignment, after the call has finished with it.
        current = calcOffsetClosedContours(current ? *current : region, options, merged);
        if (!current || current->IsEmpty())
            return nullptr;
    }
    return current;
}

} // namespace

std::unique_ptr<zdContourGroup> calcInlayPocketOutline(const zdContourGroup& shape, double radius,
                                                       double allowance, const zdGroupOffsetOptions& options,
                                                       bool& merged) {
    // The negated comparison also refuses a NaN radius.
    if (shape.IsEmpty() || !(radius > 0.0))
        return nullptr;
    // Each region on its own: two parts nearer than the cutter stay two pockets, as their inserts
    // are two.
    std::unique_ptr<zdContourGroup> work = calcCloneKeepingOrder(shape);
    if (!work)
        return nullptr;
    const double treeTolerance = options.inMM ? kCalcInlayTreeToleranceMM : kCalcInlayTreeToleranceInch;
    zdContourTree tree(work.get(), false, zdContourTreeOptions{.orient = true}, treeTolerance, nullptr);
    if (tree.Failed())
        return nullptr;
    std::unique_ptr<zdContourGroup> outline;
    if (tree.GetOuterCount() < 2) {
        outline = InlayPocketRegion(*work, radius, allowance, options, merged);
    } else {
        std::unique_ptr<zdContourGroupList> regions = tree.CreateGroupList();
        if (!regions || regions->GetCount() == 0)
            return nullptr;
        outline = std::make_unique<zdContourGroup>(true);
        for (zdContourGroup* region : *regions) {
            std::unique_ptr<zdContourGroup> piece =
                InlayPocketRegion(*region, radius, allowance, options, merged);
            if (!piece || piece->IsEmpty())
                return nullptr;
            outline->AppendGroup(std::move(piece));
        }
    }
    if (outline)
        outline->SetZHeight(0.0);
    return outline;
}
