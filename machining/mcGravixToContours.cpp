/*
 * Collects the end points of a toolpath's moves into a bounding box and turns that box into one
 * closed rectangle. BeginOutput creates the empty group, OutputMove widens the box, EndOutput adds
 * the rectangle, and TakeContours hands the group to the caller.
 */
#include "machining/mcGravixToContours.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"

mcGravixToContours::mcGravixToContours(double tolerance) : m_tolerance(tolerance) {}

mcGravixToContours::~mcGravixToContours() = default;

std::unique_ptr<mcGravixToContours> mcGravixToContours::ForToolpath(const mcToolpath& toolpath,
                                                                    double tolerance) {
    auto output = std::make_unique<mcGravixToContours>(tolerance);
    output->SetDiamondDrag(toolpath.GetTool() && toolpath.GetTool()->GetType() == DIAMOND_DRAG);
    return output;
}

bool mcGravixToContours::SupportsFeature(int32_t) const {
    return false;
}

bool mcGravixToContours::BeginOutput(mcToolpathOutputInfo* runInfo, mcToolpathMoveSource*, utParameterList*) {
    // The flag is not cleared afterwards, so an instance serves a single run, even once its group
    // has been taken.
    if (m_begun)
        return false;
    m_begun = true;
    m_contours = std::make_unique<zdContourGroup>(true);
    info = runInfo;
    m_bounds = geBox2();
    m_moves = 0;
    return true;
}

bool mcGravixToContours::BeginToolpath(mcToolpathOutputInfo*) {
    return false;
}

bool mcGravixToContours::OutputMove(const mcToolpathMove* move, bool) {
    if (!move || move->IsArc())
        return false;
    ++m_moves;
    // Rapids count as moves but do not widen the box.
    if (move->kind != mcMoveKind::rapid)
        m_bounds.Merge(gePoint2(move->x, move->y));
    return true;
}

bool mcGravixToContours::EndOutput() {
    info = nullptr;
    // Without a feed, plunge or retract the box stays invalid; the run still succeeds and the
    // group stays empty.
    if (!m_contours || m_bounds.IsInvalid())
        return true;
    const geBox2& b = m_bounds;
    auto outline = std::make_unique<zdContour>(m_tolerance);
    outline->StartAt(gePoint3(b.min.x, b.min.y, 0.0));
    outline->LineTo(b.max.x, b.min.y);
    outline->LineTo(b.max.x, b.max.y);
    outline->LineTo(b.min.x, b.max.y);
    // The fifth point repeats the first to close the outline: a box from (0, 0) to (10, 5) runs
    // through (10, 0), (10, 5) and (0, 5) back to (0, 0).
    outline->LineTo(b.min.x, b.min.y);
    m_contours->AddTail(std::move(outline));
    return true;
}

std::unique_ptr<zdContourGroup> mcGravixToContours::TakeContours() {
    return std::move(m_contours);
}
