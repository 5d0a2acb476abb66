/*
 * Base behaviour of the node-edit handles and of the list that owns them. Moves are computed from
 * a handle's start position, so the caller settles a move by storing or restoring the starts. The
 * list passes moves, drawing and selection to its handles through virtual methods, so a subclass
 * can react to each. Clicks and keys on handles and spans are answered with false here, which
 * reports no node change. Each appended handle records its index, on which IndexOf relies.
 */
#include "cad/gxHandleList.h"

#include "cad/gxViewCanvas.h"

// ---- gxHandle -----------------------------------------------------------------------------------

gxHandle::gxHandle(const gePoint2& position, int handleId)
    : m_position(position), m_startPosition(position), m_handleId(handleId) {}

gxHandle::~gxHandle() = default;

void gxHandle::Draw(gxViewCanvas& view, bool dragging) const {
    if (m_selected && !dragging)
        view.DrawSquareMarker(m_position, kGxNodeHandleHalfSize, kGxHandleOutlineColour, false, true,
                              kGxSelectedHandleFill);
    else
        view.DrawSquareMarker(m_position, kGxNodeHandleHalfSize, kGxHandleOutlineColour, dragging, false,
                              kGxHandleOutlineColour);
}

void gxHandle::MoveBy(double dx, double dy, bool several, gxHandleList* list) {
    (void)several, (void)list;
    // Repeated calls replace each other: from a start of (10, 5), MoveBy(3, 0) and then MoveBy(4,
    // 0) give (14, 5), not (17, 5).
    m_position = gePoint2(m_startPosition.x + dx, m_startPosition.y + dy);
}

void gxHandle::SetSelected(bool selected, gxHandleList* list, bool withNeighbours) {
    (void)list, (void)withNeighbours;
    m_selected = selected;
}

bool gxHandle::OnRButtonDown(gxHandleEditTool& tool, gxHandleList& list, gxViewCanvas& view, unsigned flags,
                             const QPoint& pixel, const gePoint2& point) {
    (void)tool, (void)list, (void)view, (void)flags, (void)pixel, (void)point;
    return false;
}

bool gxHandle::OnKeyDown(gxHandleEditTool& tool, gxHandleList& list, gxViewCanvas& view, int key,
                         unsigned flags) {
    (void)tool, (void)list, (void)view, (void)key, (void)flags;
    return false;
}

// ---- gxHandleList -------------------------------------------------------------------------------

gxHandleList::gxHandleList(gxCadObject* editedObject) : m_editedObject(editedObject) {}

gxHandleList::~gxHandleList() = default;

void gxHandleList::MoveSelectedBy(double dx, double dy) {
    // Settled once before the loop, so every handle moved gets the same answer even if an override
    // changes the selection on the way.
    const bool several = HasSeveralSelected();
    for (const auto& handle : m_handles) {
        if (handle->IsSelected())
            handle->MoveBy(dx, dy, several, this);
    }
}

void gxHandleList::AlignSelected(bool alongX, double value) {
    if (!HasSeveralSelected())
        return;
    for (const auto& handle : m_handles) {
        if (!handle->IsSelected())
            continue;
        // The offset is taken from the current position but MoveBy applies it to the start
        // position, so the two must agree on entry. With both at x = 12 and a value of 20, the
        // offset 8 lands the handle on 20.
        const gePoint2& p = handle->Position();
        if (alongX)
            handle->MoveBy(value - p.x, 0.0, true, this);
        else
            handle->MoveBy(0.0, value - p.y, true, this);
    }
}

void gxHandleList::DrawAll(gxViewCanvas& view, bool dragging) const {
    for (const auto& handle : m_handles)
        handle->Draw(view, dragging);
}

void gxHandleList::DrawDragged(gxViewCanvas& view) const {
    for (const auto& handle : m_handles) {
        if (handle->IsSelected())
            handle->Draw(view, true);
    }
}

void gxHandleList::StoreStartPositions() {
    for (const auto& handle : m_handles)
        handle->SetStartPosition(handle->Position());
}

// Sets the positions directly, so MoveBy overrides do not run, and handles that are not selected
// go back as well.
void gxHandleList::RestoreStartPositions() {
    for (const auto& handle : m_handles)
        handle->SetPosition(handle->StartPosition());
}

void gxHandleList::Detach() {
    m_editedObject = nullptr;
    m_handles.clear();
}

bool gxHandleList::OnSpanRButtonDown(gxHandleEditTool& tool, const zCursorHitInfo& hit, gxViewCanvas& view,
                                     unsigned flags, const QPoint& pixel, const gePoint2& point) {
    (void)tool, (void)hit, (void)view, (void)flags, (void)pixel, (void)point;
    return false;
}

bool gxHandleList::OnSpanKeyDown(gxHandleEditTool& tool, const zCursorHitInfo& hit, gxViewCanvas& view,
                                 int key, unsigned flags) {
    (void)tool, (void)hit, (void)view, (void)key, (void)flags;
    return false;
}

gxHandle* gxHandleList::FindNearest(const gePoint2& point, double tolerance) const {
    gxHandle* nearest = nullptr;
    // This is also a cap: a handle more than about 3162 units away (the square root) is not found,
    // whatever the tolerance.
    double bestSq = kGxHandleSearchStartSq;
    for (const auto& handle : m_handles) {
        const double dSq = (handle->Position() - point).LengthSq();
        if (dSq < bestSq) {
            bestSq = dSq;
            nearest = handle.get();
        }
    }
    // Squares are compared, which saves a root. A handle at exactly the tolerance still counts:
    // with a tolerance of 5, a bestSq of 25 is accepted.
    if (!nearest || bestSq > tolerance * tolerance)
        return nullptr;
    return nearest;
}

void gxHandleList::DeselectAll() {
    // Overrides of SetSelected must cope with the null list passed here.
    for (const auto& handle : m_handles)
        handle->SetSelected(false, nullptr, false);
}

bool gxHandleList::SelectInBox(const geBox2& box, bool toggle) {
    if (!toggle)
        DeselectAll();
    bool changed = false;
    for (const auto& handle : m_handles) {
        const gePoint2& p = handle->Position();
        const bool inside = p.x > box.min.x && p.x < box.max.x && p.y > box.min.y && p.y < box.max.y;
        if (!inside)
            continue;
        if (!handle->IsSelected()) {
            handle->SetSelected(true, this, false);
            changed = true;
        } else if (toggle) {
            handle->SetSelected(false, this, false);
            changed = true;
        }
    }
    return changed;
}

int gxHandleList::CountSelected() const {
    int count = 0;
    for (const auto& handle : m_handles)
        count += handle->IsSelected() ? 1 : 0;
    return count;
}

bool gxHandleList::HasSeveralSelected() const {
    int count = 0;
    for (const auto& handle : m_handles) {
        if (handle->IsSelected() && ++count >= 2)
            return true;
    }
    return false;
}

geBox2 gxHandleList::GetBounds(bool selectedOnly) const {
    geBox2 box;
    for (const auto& handle : m_handles) {
        if (!selectedOnly || handle->IsSelected())
            box.Merge(handle->Position());
    }
    return box;
}

int gxHandleList::IndexOf(const gxHandle* handle) const {
    if (!handle)
        return -1;
    const int index = handle->m_listIndex;
    // The pointer comparison rejects a handle of another list that has the same index. A handle
    // never appended still has -1 and fails the range test. The handle must be alive, as it is
    // dereferenced.
    return index >= 0 && index < Count() && m_handles[size_t(index)].get() == handle ? index : -1;
}

gxHandle* gxHandleList::HandleAt(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return m_handles[size_t(index)].get();
}

gxHandle* gxHandleList::FirstSelected() const {
    for (const auto& handle : m_handles) {
        if (handle->IsSelected())
            return handle.get();
    }
    return nullptr;
}

void gxHandleList::Append(std::unique_ptr<gxHandle> handle) {
    if (!handle)
        return;
    // Taken before push_back, so the first handle gets 0. Handles are only added at the end or
    // cleared together, which keeps the stored indexes right.
    handle->m_listIndex = Count();
    m_handles.push_back(std::move(handle));
}
