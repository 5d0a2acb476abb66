/*
 * Turns a contour into draggable handles for its nodes, arc mid-points and Bezier control points,
 * and writes moved handles back into its spans. Each handle points at two spans: one in the
 * object's contour and its twin in a cloned working copy. During a drag, DrawHandles applies the
 * handles to the copy and draws only the spans being dragged; ApplyHandleEdits then writes the
 * same positions to the object. Write-back skips handles still at their start position, so
 * StoreStartPositions must come after it. Smooth flags mark the nodes whose two control arms stay
 * in line, and the list can also smooth or delete selected nodes.
 */
#include "cad/gxContourHandleList.h"

#include "cad/gxCadContour.h"
#include "cad/gxViewCanvas.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdLineSpan.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Tangent lengths below these are degenerate.
constexpr double kMinTangentLength = 1e-11;
// Tested against the sum of two unit tangents, which nears zero when they point in opposite
// directions: (1, 0) + (-1, 0) = (0, 0).
constexpr double kMinTangentSum = 1e-14;
// SmoothSelectedNodes uses this pair of limits; MakeSmooth uses the pair above.
constexpr double kMinSmoothLength = 1e-8;
constexpr double kMinSmoothSum = 1e-15;
// Finding the node again after its neighbours became Bezier spans.
constexpr double kRefindTolerance = 0.0001;

// Compares squared lengths, so no square root is needed, and a shift of exactly the epsilon
// already counts as moved. ApplyToContour relies on this to leave the spans of untouched handles
// alone.
bool Moved(const gxHandle& handle) {
    return (handle.Position() - handle.StartPosition()).LengthSq() >=
           kGxHandleMovedEpsilon * kGxHandleMovedEpsilon;
}

// A quarter turn with y pointing up: (1, 0) becomes (0, -1). The length is unchanged.
geVector2 TurnedClockwise(const geVector2& v) {
    return geVector2(v.y, -v.x);
}

// Takes its argument by value, so the caller's vector keeps its length. Callers test for a
// near-zero length first.
geVector2 Unit(geVector2 v) {
    v.Normalize();
    return v;
}

} // namespace

// ---- gxContourHandle ----------------------------------------------------------------------------

gxContourHandle::gxContourHandle(const gePoint2& position, int spanIndex, int kind, zdSpan* objectSpan,
                                 zdSpan* copySpan)
    : gxHandle(position, spanIndex), m_kind(kind), m_objectSpan(objectSpan), m_copySpan(copySpan) {}

// Only unselected nodes are drawn here, as squares whose colour shows the smooth flag. Selected
// nodes and all arc and control handles use the base drawing.
void gxContourHandle::Draw(gxViewCanvas& view, bool dragging) const {
    if (IsNode() && !IsSelected()) {
        const COLORREF colour = m_smooth ? kGxSmoothNodeColour : kGxBlack;
        view.DrawSquareMarker(Position(), kGxNodeHandleHalfSize, colour, dragging, true, colour);
        return;
    }
    gxHandle::Draw(view, dragging);
}

// When a single smooth control handle moves, the control on the other side of its node is swung
// round to keep the tangent in line. With several handles moving, each one just takes the offset.
void gxContourHandle::MoveBy(double dx, double dy, bool several, gxHandleList* list) {
    gxHandle::MoveBy(dx, dy, several, list);
    auto* contourList = dynamic_cast<gxContourHandleList*>(list);
    if (several || !contourList || !IsControlPoint() || !m_smooth)
        return;
    gxContourHandle* node = nullptr;
    gxContourHandle* opposite = nullptr;
    // The list runs node, first control, second control, next node. A second control therefore
    // belongs to the node after it, and a first control to the node before it.
    if (m_kind == kGxSecondControl) {
        node = contourList->NextHandle(this);
        if (!node || !node->IsNode())
            return;
        opposite = contourList->NextHandle(node);
        if (!opposite || opposite->Kind() == kGxSecondControl)
            return;
    } else {
        node = contourList->PreviousHandle(this);
        if (!node || !node->IsNode())
            return;
        opposite = contourList->PreviousHandle(node);
        if (!opposite || opposite->Kind() == kGxFirstControl)
            return;
    }
    if (node->IsSmooth()) {
        if (m_kind == kGxSecondControl)
            KeepTangent(this, node, opposite, this);
        else
            KeepTangent(opposite, node, this, this);
    } else {
        // The node is now a corner, so the flags on its two arms are out of date. Clearing both
        // makes later moves of either arm return at the test above.
        m_smooth = false;
        opposite->SetSmooth(false);
    }
}

// Turns the arm that was not moved to point directly away from the moved one, keeping its own
// length. With the node at (0, 0), out moved to (3, 4) and in at (-10, 0), the unit direction is
// (-0.6, -0.8) and in lands on (-6, -8). Nothing happens if moved is neither in nor out.
void gxContourHandle::KeepTangent(gxContourHandle* in, const gxContourHandle* node, gxContourHandle* out,
                                  const gxContourHandle* moved) {
    if (!in || !node || !out)
        return;
    const gePoint2 p = node->Position();
    if (moved == out) {
        const geVector2 d = p - out->Position();
        // An arm lying exactly on its node has no direction, so the other arm stays where it is.
        if (d.Length() <= 0.0)
            return;
        in->SetPosition(p + Unit(d) * (p - in->Position()).Length());
    } else if (moved == in) {
        const geVector2 d = p - in->Position();
        if (d.Length() <= 0.0)
            return;
        out->SetPosition(p + Unit(d) * (out->Position() - p).Length());
    }
}

void gxContourHandle::SetSelected(bool selected, gxHandleList* list, bool withNeighbours) {
    gxHandle::SetSelected(selected, list, withNeighbours);
    if (auto* contourList = dynamic_cast<gxContourHandleList*>(list))
        contourList->OnHandleSelected(this, selected, withNeighbours);
}

// Looks only at the kinds of the neighbours, not at the geometry. An arc mid-point on either side
// rules smoothing out, and so does a missing neighbour, as at the ends of an open contour.
bool gxContourHandle::CanSmooth(const gxContourHandleList& list) const {
    if (!IsNode())
        return false;
    const gxContourHandle* before = list.PreviousHandle(this);
    const gxContourHandle* after = list.NextHandle(this);
    return before && after && (before->IsNode() || before->Kind() == kGxSecondControl) &&
           (after->IsNode() || after->Kind() == kGxFirstControl);
}

// Acts as a toggle. A smooth node only loses its flags and the curve keeps its shape; a corner has
// its arms lined up by MakeSmooth. With keepLines, a line next to a curve stays a line. A true
// result means the handle was a node, not that the geometry changed.
bool gxContourHandle::SmoothNode(gxViewCanvas& view, gxContourHandleList& list, bool keepLines) {
    if (!IsNode())
        return false;
    if (m_smooth) {
        m_smooth = false;
        gxContourHandle* before = list.PreviousHandle(this);
        gxContourHandle* after = list.NextHandle(this);
        if (before && before->Kind() == kGxSecondControl)
            before->SetSmooth(false);
        if (after && after->Kind() == kGxFirstControl)
            after->SetSmooth(false);
        view.InvalidateWorldRect(geBox2(Position(), Position()), kGxNodeHandleHalfSize + 2);
        return true;
    }
    // The old extent is taken before the change and merged with the new one below, so the old
    // outline is repainted too.
    geBox2 box = list.GetBounds(false);
    if (list.ContourObject())
        box.Merge(list.ContourObject()->GetBoundingBox());
    // MakeSmooth may rebuild the list, which deletes this handle as well. From here on the code
    // must use only the returned node, never its own members.
    gxContourHandle* node = list.MakeSmooth(this, !keepLines, view);
    if (node) {
        // Both contours have to be written before the start positions are stored, because
        // afterwards no handle counts as moved and the new positions would be skipped.
        list.ApplyToContour(false);
        list.ApplyToContour(true);
        list.StoreStartPositions();
        gxContourHandle* before = list.PreviousHandle(node);
        gxContourHandle* after = list.NextHandle(node);
        // The flags need a control handle on both sides. A curve lined up with a kept line is
        // tangent to it, but its node is not flagged.
        if (before && after && before->Kind() == kGxSecondControl && after->Kind() == kGxFirstControl) {
            before->SetSmooth(true);
            after->SetSmooth(true);
            node->SetSmooth(true);
        }
        box.Merge(list.GetBounds(false));
        if (list.ContourObject()) {
            list.ContourObject()->InvalidateBounds();
            box.Merge(list.ContourObject()->GetBoundingBox());
        }
        view.InvalidateWorldRect(box, kGxNodeHandleHalfSize + 2);
    }
    return true;
}

// ---- gxContourHandleList ------------------------------------------------------------------------

gxContourHandleList::gxContourHandleList(gxCadContour* object, zdContour* contour)
    : gxHandleList(object), m_object(object), m_objectContour(contour) {
    BuildHandles();
}

gxContourHandleList::~gxContourHandleList() = default;

// Starts the list afresh and leaves it empty when there is no contour, no span or no matching
// clone. Each span adds its start node, then one arc handle or two Bezier handles. A closed
// contour of a line and a Bezier gives 1 + 3 = 4 handles; an open one gets an end node as well,
// making 5.
bool gxContourHandleList::BuildHandles() {
    m_workingCopy.reset();
    DeleteHandles();
    if (!m_objectContour || m_objectContour->IsEmpty())
        return false;
    m_workingCopy = m_objectContour->Clone();
    // The loop below pairs the spans by walking both contours in step, so the counts must agree.
    if (!m_workingCopy || m_workingCopy->Count() != m_objectContour->Count()) {
        m_workingCopy.reset();
        return false;
    }
    m_closed = m_objectContour->IsClosed();
    zdSpanPosition objectPos = m_objectContour->GetHeadPosition();
    zdSpanPosition copyPos = m_workingCopy->GetHeadPosition();
    zdSpan* lastObject = nullptr;
    zdSpan* lastCopy = nullptr;
    int index = 0;
    while (objectPos && copyPos) {
        zdSpan* span = m_objectContour->GetNext(objectPos);
        zdSpan* copy = m_workingCopy->GetNext(copyPos);
        Append(std::make_unique<gxContourHandle>(span->StartPoint2D(), index,
                                                 index == 0 ? kGxFirstNode : kGxNode, span, copy));
        if (span->NumberOfControlPoints() > 0) {
            if (span->IsArcType()) {
                Append(std::make_unique<gxContourHandle>(span->GetControlPointPosition(0), index,
                                                         kGxArcMidPoint, span, copy));
            } else if (span->IsBezierType()) {
                Append(std::make_unique<gxContourHandle>(span->GetControlPointPosition(0), index,
                                                         kGxFirstControl, span, copy));
                Append(std::make_unique<gxContourHandle>(span->GetControlPointPosition(1), index,
                                                         kGxSecondControl, span, copy));
            }
        }
        lastObject = span;
        lastCopy = copy;
        ++index;
    }
    // A closed contour needs no end node, since its last span ends on the first node. On an open
    // one the end node refers to the last span and shares its index.
    if (!m_closed && lastObject)
        Append(std::make_unique<gxContourHandle>(lastObject->EndPoint2D(), index - 1, kGxEndNode, lastObject,
                                                 lastCopy));
    RefreshSmoothFlags();
    return !IsEmpty();
}

// With both contours dropped, ApplyToContour and GetNodeSpans return false from here on.
void gxContourHandleList::Detach() {
    m_workingCopy.reset();
    m_object = nullptr;
    m_objectContour = nullptr;
    gxHandleList::Detach();
}

gxContourHandle* gxContourHandleList::ContourHandleAt(int index) const {
    return static_cast<gxContourHandle*>(HandleAt(index));
}

// Wraps from the first handle to the last on a closed contour. The result is null for a handle
// that is not in the list, at the start of an open contour, or when the only neighbour would be
// the handle itself.
gxContourHandle* gxContourHandleList::PreviousHandle(const gxHandle* handle) const {
    const int i = IndexOf(handle);
    if (i < 0)
        return nullptr;
    if (i > 0)
        return ContourHandleAt(i - 1);
    return m_closed && Count() > 1 ? ContourHandleAt(Count() - 1) : nullptr;
}

gxContourHandle* gxContourHandleList::NextHandle(const gxHandle* handle) const {
    const int i = IndexOf(handle);
    if (i < 0)
        return nullptr;
    if (i + 1 < Count())
        return ContourHandleAt(i + 1);
    return m_closed && Count() > 1 ? ContourHandleAt(0) : nullptr;
}

// Adds the line from a control handle to the node it steers; other kinds have no arm.
void gxContourHandleList::DrawHandleWithArm(gxViewCanvas& view, const gxContourHandle& handle,
                                            bool dragging) const {
    handle.Draw(view, dragging);
    const gxContourHandle* node = nullptr;
    if (handle.Kind() == kGxFirstControl)
        node = PreviousHandle(&handle);
    else if (handle.Kind() == kGxSecondControl)
        node = NextHandle(&handle);
    if (!node)
        return;
    const gePoint2 line[2] = {node->Position(), handle.Position()};
    view.SetPen(kGxHandleOutlineColour, false, false);
    view.DrawPolyline(line, 2, dragging);
}

void gxContourHandleList::DrawAll(gxViewCanvas& view, bool dragging) const {
    if (IsEmpty())
        return;
    for (int i = 0; i < Count(); ++i) {
        DrawHandleWithArm(view, *ContourHandleAt(i), dragging);
    }
    // Drawn after the loop so that the start fill covers the plain marker of the first node.
    const gxContourHandle* first = ContourHandleAt(0);
    if (!first->IsSelected() && !dragging)
        view.DrawSquareMarker(first->Position(), kGxNodeHandleHalfSize, kGxBlack, false, true,
                              kGxStartNodeFill);
}

void gxContourHandleList::DrawDragged(gxViewCanvas& view) const {
    for (int i = 0; i < Count(); ++i) {
        const gxContourHandle* handle = ContourHandleAt(i);
        if (!handle->IsSelected())
            continue;
        DrawHandleWithArm(view, *handle, true);
    }
}

// Collects the copy spans that the selected handles can change, each one once. Take a node between
// spans A and B, selected along with its two controls: the handles give A, then A and B, then B,
// and the result is A, B.
std::vector<const zdSpan*> gxContourHandleList::DraggedCopySpans() const {
    std::vector<const zdSpan*> spans;
    auto add = [&spans](const zdSpan* span) {
        // The last entry is checked first because neighbouring handles tend to share a span; the
        // full search catches the rest, such as the last span met again on a closed contour.
        if (span && (spans.empty() || spans.back() != span) &&
            std::find(spans.begin(), spans.end(), span) == spans.end())
            spans.push_back(span);
    };
    for (int i = 0; i < Count(); ++i) {
        const gxContourHandle* handle = ContourHandleAt(i);
        if (!handle->IsSelected())
            continue;
        if (handle->IsNode()) {
            zdSpan* previous = nullptr;
            zdSpan* next = nullptr;
            GetNodeSpans(handle, previous, next, false);
            add(previous);
            add(next);
        } else {
            add(handle->CopySpan());
        }
    }
    return spans;
}

// MoveBy does not keep tangents in line when several handles move together, so smoothness is read
// again from the object's geometry.
void gxContourHandleList::StoreStartPositions() {
    gxHandleList::StoreStartPositions();
    if (HasSeveralSelected())
        RefreshSmoothFlags();
}

// Selecting a node also selects the control handles next to it, so its arms travel with it. They
// are selected with withNeighbours false, which stops the call from spreading further. Deselecting
// does not spread.
void gxContourHandleList::OnHandleSelected(gxContourHandle* handle, bool selected, bool withNeighbours) {
    if (!handle || !selected || !withNeighbours || !handle->IsNode())
        return;
    gxContourHandle* before = PreviousHandle(handle);
    if (before && before->Kind() == kGxSecondControl)
        before->SetSelected(true, this, false);
    gxContourHandle* after = NextHandle(handle);
    if (after && after->Kind() == kGxFirstControl)
        after->SetSelected(true, this, false);
}

// Writes the moved handles into either the working copy or the object. Positions are absolute, not
// offsets, so repeated calls during a drag do not add up. On a false result from inside the loop,
// the handles before the failing one have already been written.
bool gxContourHandleList::ApplyToContour(bool toWorkingCopy) {
    zdContour* target = toWorkingCopy ? m_workingCopy.get() : m_objectContour;
    if (!target)
        return false;
    const bool severalSelected = HasSeveralSelected();
    const bool closed = m_objectContour && m_objectContour->IsClosed();
    for (int i = 0; i < Count(); ++i) {
        gxContourHandle* handle = ContourHandleAt(i);
        if (!Moved(*handle))
            continue;
        zdSpan* span = toWorkingCopy ? handle->CopySpan() : handle->ObjectSpan();
        if (!span)
            return false;
        const gePoint2 p = handle->Position();
        switch (handle->Kind()) {
        case kGxFirstNode:
            span->SetStartPoint2D(p);
            // On a closed contour the last span ends at this same point and must move too, or the
            // outline would open.
            if (closed && target->GetLastSpan())
                target->GetLastSpan()->SetEndPoint2D(p);
            break;
        case kGxNode: {
            span->SetStartPoint2D(p);
            // The node is shared with the span before it, whose end has to follow to keep the two
            // joined.
            zdSpanPosition pos = target->Find(span);
            if (zdSpan* previous = target->GetAt(target->PrevPosition(pos)))
                previous->SetEndPoint2D(p);
            break;
        }
        case kGxEndNode:
            span->SetEndPoint2D(p);
            break;
        case kGxArcMidPoint:
            // The arc may settle its mid-point somewhere other than p, so the handle takes the
            // position back from the span. With several handles selected the mid-point is not
            // imposed, and RefreshArcMidHandles later reads it from the object's arc.
            if (!severalSelected) {
                span->MoveControlPoint(0, p);
                handle->SetPosition(span->GetControlPointPosition(0));
            }
            break;
        case kGxFirstControl:
            span->MoveControlPoint(0, p);
            break;
        case kGxSecondControl:
            span->MoveControlPoint(1, p);
            break;
        default:
            return false;
        }
    }
    target->InvalidateBoundingBox();
    if (!toWorkingCopy)
        RefreshArcMidHandles();
    return true;
}

// Moving an end node changes an arc's mid-point, so these handles are read back from the object.
// Setting the start position as well keeps them from counting as moved at the next write.
void gxContourHandleList::RefreshArcMidHandles() {
    for (int i = 0; i < Count(); ++i) {
        gxContourHandle* handle = ContourHandleAt(i);
        if (handle->Kind() != kGxArcMidPoint || !handle->ObjectSpan())
            continue;
        const gePoint2 mid = handle->ObjectSpan()->GetControlPointPosition(0);
        handle->SetPosition(mid);
        handle->SetStartPosition(mid);
    }
}

// Finds the spans on both sides of a node, in the object or in the copy. A true result can still
// leave one of them null: an open contour has no span before its first node and none after its end
// node, so callers must test both.
bool gxContourHandleList::GetNodeSpans(const gxContourHandle* node, zdSpan*& previous, zdSpan*& next,
                                       bool fromObject) const {
    previous = nullptr;
    next = nullptr;
    if (!node || !node->IsNode())
        return false;
    zdContour* contour = fromObject ? m_objectContour : m_workingCopy.get();
    if (!contour)
        return false;
    auto spanOf = [fromObject](const gxContourHandle* h) {
        return fromObject ? h->ObjectSpan() : h->CopySpan();
    };
    if (node->Kind() != kGxEndNode)
        next = spanOf(node);
    if (node->Kind() == kGxFirstNode) {
        if (m_closed)
            previous = contour->GetLastSpan();
    } else {
        // The handle just before a node belongs to the previous span, whether it is a line's start
        // node, an arc's mid-point or a second control.
        const gxContourHandle* before = PreviousHandle(node);
        if (!before)
            return false;
        previous = spanOf(before);
    }
    return true;
}

// Only a node between two Bezier spans can be smooth. For unit tangents the squared sum is 4 when
// they run straight on, 2 at a right angle and 0 when the curve doubles back.
bool gxContourHandleList::IsSmoothNode(const gxContourHandle* node) const {
    zdSpan* previous = nullptr;
    zdSpan* next = nullptr;
    if (!GetNodeSpans(node, previous, next, true) || !previous || !next)
        return false;
    if (!previous->IsBezierType() || !next->IsBezierType())
        return false;
    const geVector2 sum = previous->EndVector(true) + next->StartVector(true);
    return sum.LengthSq() > kGxSmoothTangentSumSq;
}

// One pass flags each smooth node together with the control handles on either side of it.
void gxContourHandleList::RefreshSmoothFlags() {
    if (IsEmpty())
        return;
    // Starting from the last handle lets the first node of a closed contour flag the control that
    // precedes it across the seam.
    gxContourHandle* previous = ContourHandleAt(Count() - 1);
    bool followsSmoothNode = false;
    for (int i = 0; i < Count(); ++i) {
        gxContourHandle* handle = ContourHandleAt(i);
        if (handle->IsNode()) {
            const bool smooth = IsSmoothNode(handle);
            handle->SetSmooth(smooth);
            if (smooth && previous)
                previous->SetSmooth(true);
            followsSmoothNode = smooth;
        } else {
            if (followsSmoothNode)
                handle->SetSmooth(true);
            followsSmoothNode = false;
        }
        previous = handle;
    }
}

// Lines up the two sides of a node and returns the node's handle, or null if that cannot be done.
// If enough sides are already Bezier, only handles move and the caller must write them to the
// contour. Otherwise lines are converted, the list is rebuilt and the call repeats with curves on
// both sides, so the returned handle may not be the one passed in.
gxContourHandle* gxContourHandleList::MakeSmooth(gxContourHandle* node, bool bothSidesCurved,
                                                 gxViewCanvas& view) {
    zdSpan* p = nullptr;
    zdSpan* n = nullptr;
    if (!GetNodeSpans(node, p, n, true) || !p || !n)
        return nullptr;
    const bool pCurve = p->IsBezierType();
    const bool nCurve = n->IsBezierType();
    if ((pCurve && nCurve) || (!bothSidesCurved && (pCurve || nCurve))) {
        gxContourHandle* f = PreviousHandle(node);
        gxContourHandle* h = NextHandle(node);
        if (!f || !h || (pCurve && f->Kind() != kGxSecondControl) || (nCurve && h->Kind() != kGxFirstControl))
            return nullptr;
        const gePoint2 at = node->Position();
        // Both l and o point along the direction of travel, into the node and out of it. Their
        // lengths m and v are kept, so only the direction of the arms changes. With the node at
        // (0, 0), f at (-2, 0) and h at (0, 3), t is about (0.71, 0.71); f moves to (-1.41, -1.41)
        // and h to (2.12, 2.12).
        geVector2 l = pCurve ? at - f->Position() : p->EndVector(false);
        const double m = l.Length();
        if (m < kMinTangentLength)
            return nullptr;
        geVector2 o = nCurve ? h->Position() - at : n->StartVector(false);
        const double v = o.Length();
        if (v < kMinTangentLength)
            return nullptr;
        l = l * (1.0 / m);
        o = o * (1.0 / v);
        geVector2 t = l + o;
        // At a cusp the two directions cancel and have no usable middle, so the tangent is set
        // square to the outgoing arm.
        if (t.Length() < kMinTangentSum)
            t = TurnedClockwise(o);
        else
            t.Normalize();
        // A side that is not a Bezier has no arm to turn, so its own direction becomes the tangent
        // and only the curve's arm moves.
        if (!pCurve)
            t = l;
        if (!nCurve)
            t = o;
        if (pCurve) {
            f->SetPosition(at - t * m);
            f->SetSmooth(true);
        }
        if (nCurve) {
            h->SetPosition(at + t * v);
            h->SetSmooth(true);
        }
        return node;
    }
    // Besides Bezier spans, only normal lines are accepted, as these are what gets converted. This
    // is tested before anything changes.
    const bool pPlain = pCurve || p->Type() == zdSpanType::NormalLine;
    const bool nPlain = nCurve || n->Type() == zdSpanType::NormalLine;
    if (!pPlain || !nPlain || !m_object)
        return nullptr;
    const gePoint2 at = node->Position();
    // Two lines are both converted even when bothSidesCurved is false, since neither has an arm
    // that could be turned.
    for (zdSpan* span : {p, n}) {
        if (span->IsBezierType())
            continue;
        // The undo state has to be recorded before the conversion changes the object.
        view.AddModifyUndoState(kGxUndoSpanToBezier, m_object);
        if (!m_object->ConvertSpanToBezier(m_objectContour->Find(span)))
            return nullptr;
    }
    // The handles still refer to the spans from before the conversion, so they are built again and
    // the node is looked up by its saved position.
    BuildHandles();
    auto* again = static_cast<gxContourHandle*>(FindNearest(at, kRefindTolerance));
    return again ? MakeSmooth(again, bothSidesCurved, view) : nullptr;
}

bool gxContourHandleList::IsHandleSelectedAt(const gePoint2& point) const {
    const gxHandle* handle = FindNearest(point, kGxHandleMatchTolerance);
    return handle && handle->IsSelected();
}

// Removes selected nodes by replacing the spans on both sides with one straight line. For lines
// AB, BC and CD with B and C selected, BC merges with AB into AC, and CD then merges with that
// into AD. At least two spans are needed.
bool gxContourHandleList::DeleteSelectedNodes() {
    if (IsEmpty() || !m_objectContour || m_objectContour->Count() < 2)
        return false;
    // The selection is read from the handles before the contour changes under them.
    std::vector<zdSpan*> spans;
    for (zdSpanPosition pos = m_objectContour->GetHeadPosition(); pos;)
        spans.push_back(m_objectContour->GetNext(pos));
    std::vector<bool> startSelected(spans.size()), endSelected(spans.size());
    for (size_t i = 0; i < spans.size(); ++i) {
        startSelected[i] = IsHandleSelectedAt(spans[i]->StartPoint2D());
        endSelected[i] = IsHandleSelectedAt(spans[i]->EndPoint2D());
    }
    gxTabsInPlace tabs(m_object);
    bool changed = false;
    zdSpan* q = nullptr;
    bool qStartSelected = false;
    // Puts one line in place of the run from the first span to the last, which may be the same
    // span. The raw pointer is kept because ownership passes to the contour. Null means that the
    // replacement failed or that the line is not found in the contour.
    auto replaceByLine = [&](zdSpan* from, zdSpan* to) -> zdSpan* {
        auto line = std::make_unique<zdLineSpan>(from->StartPoint3D(), to->EndPoint3D());
        zdSpan* raw = line.get();
        auto section = std::make_unique<zdContour>(m_objectContour->Tolerance());
        section->AppendSpan(std::move(line));
        if (!m_objectContour->ReplaceSection(from, to, std::move(section)))
            return nullptr;
        changed = true;
        return m_objectContour->Find(raw) ? m_objectContour->GetAt(m_objectContour->Find(raw)) : nullptr;
    };
    for (size_t i = 0; i < spans.size(); ++i) {
        zdSpan* current = spans[i];
        zdSpan* replaced = nullptr;
        if (q && qStartSelected && startSelected[i] && endSelected[i])
            replaced = replaceByLine(q, current);
        else if (!current->IsStraight() && startSelected[i] && endSelected[i]) {
            // A curve between two selected nodes is replaced by its own chord.
            replaced = replaceByLine(current, current);
            qStartSelected = true;
        } else if (startSelected[i] && q)
            replaced = replaceByLine(q, current);
        // After a merge q is the new line, which still begins where the old q did, so
        // qStartSelected stays valid.
        if (replaced) {
            q = replaced;
        } else {
            q = current;
            qStartSelected = startSelected[i];
        }
    }
    // The loop has no span before the first one, so the join across the seam of a closed contour
    // is handled here.
    if (m_closed && m_objectContour->Count() > 1 && !spans.empty()) {
        zdSpan* last = m_objectContour->GetLastSpan();
        zdSpan* first = m_objectContour->GetFirstSpan();
        // The distance test avoids a line of zero length when the last span starts where the first
        // one ends.
        if (IsHandleSelectedAt(last->StartPoint2D()) && startSelected[0] && endSelected[0] &&
            (last->StartPoint2D() - first->EndPoint2D()).LengthSq() > 0.0) {
            // Making the last span the start puts it directly before the first, so the two form
            // one forward run that can be replaced.
            if (m_objectContour->SetStartSpan(last) && replaceByLine(last, first))
                changed = true;
        }
    }
    if (!changed)
        return false;
    m_objectContour->InvalidateBoundingBox();
    m_object->InvalidateBounds();
    tabs.Restore();
    // The copy no longer matches the object's spans. Until BuildHandles makes another,
    // ApplyToContour fails for the copy and DrawHandles draws nothing.
    m_workingCopy.reset();
    return true;
}

// Toggles each selected node by editing the object's spans directly, where MakeSmooth moves
// handles. The result is true if a curve or just a flag changed.
bool gxContourHandleList::SmoothSelectedNodes() {
    if (IsEmpty() || !m_objectContour || m_objectContour->Count() < 2)
        return false;
    bool geometry = false;
    bool flags = false;
    std::vector<zdSpan*> spans;
    for (zdSpanPosition pos = m_objectContour->GetHeadPosition(); pos;)
        spans.push_back(m_objectContour->GetNext(pos));
    // The first node of a closed contour lies between the last and first spans. On an open one q
    // starts as null, so the first node is passed over.
    zdSpan* q = m_closed ? spans.back() : nullptr;
    for (zdSpan* r : spans) {
        gxContourHandle* node =
            static_cast<gxContourHandle*>(FindNearest(r->StartPoint2D(), kGxHandleMatchTolerance));
        if (q && node && node->IsSelected()) {
            if (node->IsSmooth()) {
                node->SetSmooth(false);
                flags = true;
            } else {
                // Both sides are checked before either is converted, so a line next to an arc is
                // left as it is.
                const bool qPlain = q->IsBezierType() || q->Type() == zdSpanType::NormalLine;
                const bool rPlain = r->IsBezierType() || r->Type() == zdSpanType::NormalLine;
                if (qPlain && rPlain) {
                    if (!q->IsBezierType())
                        q = m_objectContour->ConvertSpanToBezier(q);
                    if (!r->IsBezierType())
                        r = m_objectContour->ConvertSpanToBezier(r);
                    if (q && r) {
                        auto* a = static_cast<zdBezierSpan*>(q);
                        auto* b = static_cast<zdBezierSpan*>(r);
                        const gePoint2 p = r->StartPoint2D();
                        const double l1 = (p - a->Control2()).Length();
                        const double l2 = (b->Control1() - p).Length();
                        if (l1 > kMinSmoothLength && l2 > kMinSmoothLength) {
                            // Adding unit vectors gives both arms equal weight whatever their
                            // lengths. With p at (0, 0) and controls at (3, 0) and (5, 0) the sum
                            // is zero, so t becomes (0, -1) and the controls move to (0, 3) and
                            // (0, -5).
                            geVector2 t = Unit(p - a->Control2()) + Unit(b->Control1() - p);
                            t = t.Length() < kMinSmoothSum ? TurnedClockwise(Unit(b->Control1() - p))
                                                           : Unit(t);
                            a->MoveControlPoint(1, p - t * l1);
                            b->MoveControlPoint(0, p + t * l2);
                            geometry = true;
                        }
                    }
                }
            }
        }
        // Conversion may have given r a new span, and that one is what the next node must see as
        // its previous side.
        q = r;
    }
    if (geometry) {
        m_objectContour->InvalidateBoundingBox();
        m_object->InvalidateBounds();
        m_workingCopy.reset();
    }
    return geometry || flags;
}

// ---- gxCadContour's node editing ----------------------------------------------------------------

std::unique_ptr<gxHandleList> gxCadContour::CreateHandleList() {
    if (!m_contour)
        return nullptr;
    return std::make_unique<gxContourHandleList>(this, m_contour.get());
}

void gxCadContour::DrawHandles(gxViewCanvas& view, gxHandleList& handles, COLORREF colour) {
    auto* list = dynamic_cast<gxContourHandleList*>(&handles);
    // The handles are applied to the working copy only, so the object keeps its shape while the
    // drag is drawn.
    if (!m_contour || !list || !list->ApplyToContour(true))
        return;
    // Only the spans the drag moves: the rest of the outline stands still on the screen, and a
    // drag costs the same on a contour of any size.
    view.SetPen(colour, false, false);
    std::vector<gePoint2>& points = view.PointBuffer();
    const double tolerance = view.GetDrawingTolerance() * kGxFineFlattenFraction;
    for (const zdSpan* span : list->DraggedCopySpans()) {
        // The view's buffer is reused for each span, so it must be emptied or the polylines would
        // run together.
        points.clear();
        const int count = span->GetPolygonPoints2D(points, tolerance, true);
        view.DrawPolyline(points.data(), count, true);
    }
}

bool gxCadContour::ApplyHandleEdits(gxHandleList& handles) {
    auto* list = dynamic_cast<gxContourHandleList*>(&handles);
    // The list holds a bare pointer to the contour it was built from. If the object has a
    // different contour by now, the edit is refused.
    if (!m_contour || !list || list->ObjectContour() != m_contour.get())
        return false;
    // The working copy first: an arc's mid-point handle lands on the new arc, which the object's
    // arc then takes through the same point.
    list->ApplyToContour(true);
    if (!list->ApplyToContour(false))
        return false;
    // Reached only when the object's contour was written, so a failed edit does not count as a
    // modification.
    IncrementModificationCount();
    InvalidateBounds();
    return true;
}
