/*
 * Keeps the list of selected drawing objects without owning them and reports each step to the
 * attached monitors. An addition asks the monitors for consent, links the object, sets its flag
 * and sends a per-object notice; a removal takes back the link and the flag. Both end in
 * GroupSelectionFinished, which Add and Remove let a caller defer when many objects change
 * together. Geometry changes go through Transform or NotifySelectionEdited, which drop the cached
 * bounds but leave the change counter alone.
 */
#include "cad/gxSelectionList.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadObject.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxSelectionMonitor.h"
#include "geometry/zdContour.h"
#include "platform/Archive.h"

#include <stdexcept>
#include <vector>

gxSelectionList::gxSelectionList() : gxCadObjectList(false) {}

gxSelectionList::~gxSelectionList() {
    Clear();
    // Must follow Clear, whose notices still need the monitors. A monitor can outlive the list,
    // and its destructor calls Detach, which would follow m_list into a destroyed list if the link
    // stayed set.
    for (gxSelectionMonitor* monitor : m_monitors.TakeAll())
        monitor->m_list = nullptr;
}

void gxSelectionList::Serialize(Archive& ar) {
    if (ar.IsLoading())
        throw std::logic_error("gxSelectionList::Serialize - a selection cannot be loaded");
    gxCadObjectList::Serialize(ar);
}

// ---- Monitors ---------------------------------------------------------------------------------

bool gxSelectionList::AddMonitor(gxSelectionMonitor* monitor) {
    if (!monitor || m_monitors.Contains(monitor))
        return false;
    // A monitor holds a single list pointer, so it leaves its old list first. RemoveMonitor nulls
    // m_list, so the new link can only be stored after this.
    if (monitor->m_list)
        monitor->m_list->RemoveMonitor(monitor);
    m_monitors.AddHead(monitor);
    monitor->m_list = this;
    return true;
}

bool gxSelectionList::RemoveMonitor(gxSelectionMonitor* monitor) {
    if (!monitor || !m_monitors.Remove(monitor))
        return false;
    monitor->m_list = nullptr;
    return true;
}

// ---- Selection changes ------------------------------------------------------------------------

bool gxSelectionList::CanSelect(gxCadObject* object) {
    if (!object)
        return false;
    // One refusal is final: once accepted is false, the && skips the remaining CanSelect calls, so
    // a later monitor may not be asked at all.
    bool accepted = true;
    m_monitors.Notify([&accepted, object](gxSelectionMonitor& m) {
        if (accepted && !m.CanSelect(object))
            accepted = false;
    });
    return accepted;
}

bool gxSelectionList::Add(gxCadObject* object, bool atTail, bool deferNotify) {
    if (!CanSelect(object))
        return false;
    if (!Link(atTail ? Container().end() : Container().begin(), object))
        return false;
    object->SetSelected(true);
    InvalidateBounds();
    m_monitors.Notify([object](gxSelectionMonitor& m) { m.OnObjectAdded(object); });
    // With deferNotify the caller must call GroupSelectionFinished after the last change. Adding
    // 50 objects that way raises the counter by 1 instead of 50, though each still sends its
    // OnObjectAdded.
    if (!deferNotify)
        GroupSelectionFinished();
    return true;
}

bool gxSelectionList::Remove(gxCadObject* object, bool deferNotify) {
    if (!object)
        return false;
    object->SetSelected(false);
    const gxCadObjectPosition pos = Find(object);
    if (!pos)
        return false;
    Unlink(IteratorOf(pos));
    InvalidateBounds();
    m_monitors.Notify([object](gxSelectionMonitor& m) { m.OnObjectRemoved(object); });
    if (!deferNotify)
        GroupSelectionFinished();
    return true;
}

void gxSelectionList::GroupSelectionFinished() {
    ++m_changeCount;
    m_monitors.Notify([](gxSelectionMonitor& m) { m.OnSelectionChanged(); });
}

// The flags are cleared while the list still leads to the objects. Monitors get OnSelectionCleared
// and then OnSelectionChanged, with no OnObjectRemoved for the members, and the counter rises even
// if the selection was already empty.
void gxSelectionList::Clear() {
    for (gxCadObject* object : Objects())
        object->SetSelected(false);
    ClearWithoutDeselect();
}

void gxSelectionList::ClearWithoutDeselect() {
    Container().clear();
    InvalidateBounds();
    m_monitors.Notify([](gxSelectionMonitor& m) { m.OnSelectionCleared(); });
    GroupSelectionFinished();
}

template <class Pred> int gxSelectionList::RemoveIf(Pred&& pred) {
    if (IsEmpty())
        return 0;
    // The matches are found first: a monitor may change the selection inside a notice.
    std::vector<gxCadObject*> matches;
    for (gxCadObject* object : Objects()) {
        if (pred(*object))
            matches.push_back(object);
    }
    int removed = 0;
    for (gxCadObject* object : matches) {
        // A monitor told about an earlier match may have unlinked this one already; it is then
        // skipped and not counted.
        if (!Find(object))
            continue;
        object->SetSelected(false);
        m_monitors.Notify([object](gxSelectionMonitor& m) { m.OnObjectRemoved(object); });
        // Looked up again because the notice just sent can also unlink the object, which would
        // leave an earlier position stale.
        if (const gxCadObjectPosition pos = Find(object))
            Unlink(IteratorOf(pos));
        ++removed;
    }
    if (removed > 0) {
        InvalidateBounds();
        GroupSelectionFinished();
    }
    return removed;
}

int gxSelectionList::RemoveOnLayer(const UUID& layerId) {
    return RemoveIf([&layerId](const gxCadObject& o) { return o.GetLayerId() == layerId; });
}

int gxSelectionList::RemoveKindOf(const SerialClass* cls) {
    return RemoveIf([cls](const gxCadObject& o) { return o.IsKindOf(cls); });
}

int gxSelectionList::RemoveUntransformable(int kind) {
    return RemoveIf([kind](const gxCadObject& o) { return !o.CanTransform(kind); });
}

int gxSelectionList::CountUntransformable(int kind) const {
    int count = 0;
    for (const gxCadObject* object : *this) {
        if (!object->CanTransform(kind))
            ++count;
    }
    return count;
}

void gxSelectionList::NotifySelectionEdited() {
    // An edit changes the members' geometry: the cached union is stale.
    InvalidateBounds();
    m_monitors.Notify([](gxSelectionMonitor& m) { m.OnSelectionEdited(); });
}

bool gxSelectionList::HitTest(gxHitTestRequest& request) const {
    for (const gxCadObject* object : *this) {
        if (object->IsVisible() && object->HitTest(request))
            return true;
    }
    return false;
}

const geBox2& gxSelectionList::GetBoundingBox() const {
    // An invalid box doubles as the mark for "not computed yet". With no members nothing is merged
    // and the box stays invalid, so callers must allow for that.
    if (m_bounds.IsInvalid()) {
        for (const gxCadObject* object : *this)
            m_bounds.Merge(object->GetBoundingBox());
    }
    return m_bounds;
}

// ---- Object list operations -------------------------------------------------------------------

bool gxSelectionList::AddHead(gxCadObject* object) {
    return Add(object, false, false);
}
bool gxSelectionList::AddTail(gxCadObject* object) {
    return Add(object, true, false);
}
bool gxSelectionList::InsertAfter(gxCadObjectPosition, gxCadObject*) {
    return false;
}
bool gxSelectionList::InsertBefore(gxCadObjectPosition, gxCadObject*) {
    return false;
}

bool gxSelectionList::AddList(gxCadObjectList* other, bool remove) {
    // Walking this list while linking to its own tail would never reach the end, so it is refused.
    if (!other || other == this)
        return false;
    bool linked = true;
    for (gxCadObjectPosition pos = other->GetHeadPosition(); pos;) {
        const gxCadObjectPosition current = pos;
        // GetNext moves pos on before RemoveAt takes the current entry away, so the walk does not
        // stand on a removed position.
        gxCadObject* object = other->GetNext(pos);
        if (remove)
            other->RemoveAt(current);
        if (!CanSelect(object))
            continue;
        if (!Link(Container().end(), object)) {
            linked = false;
            break;
        }
        object->SetSelected(true);
        m_monitors.Notify([object](gxSelectionMonitor& m) { m.OnObjectAdded(object); });
    }
    // Done once for the whole batch: three objects added raise the counter by 1. A veto only skips
    // its object, while a failed Link ends the loop, keeps what was linked before and makes the
    // result false.
    InvalidateBounds();
    GroupSelectionFinished();
    return linked;
}

void gxSelectionList::Transform(const geMatrix3& m) {
    InvalidateBounds();
    for (gxCadObject* object : Objects())
        object->Transform(m);
    m_monitors.Notify([](gxSelectionMonitor& monitor) { monitor.OnSelectionTransformed(); });
}

// pos must name a member; the callers rule out an empty list and a null position. Unlike in
// RemoveIf, the object is already unlinked when OnObjectRemoved arrives.
gxCadObject* gxSelectionList::RemoveMember(gxCadObjectPosition pos) {
    gxCadObject* object = Unlink(IteratorOf(pos));
    object->SetSelected(false);
    InvalidateBounds();
    m_monitors.Notify([object](gxSelectionMonitor& m) { m.OnObjectRemoved(object); });
    ++m_changeCount;
    m_monitors.Notify([](gxSelectionMonitor& m) { m.OnSelectionChanged(); });
    return object;
}

gxCadObject* gxSelectionList::RemoveHead() {
    return IsEmpty() ? nullptr : RemoveMember(GetHeadPosition());
}
gxCadObject* gxSelectionList::RemoveTail() {
    return IsEmpty() ? nullptr : RemoveMember(GetTailPosition());
}

gxCadObject* gxSelectionList::RemoveAt(gxCadObjectPosition pos) {
    if (IsEmpty() || !pos)
        return nullptr;
    return RemoveMember(pos);
}

namespace {
const gxCadContour* OpenVector(const gxCadObject* object) {
    const auto* vector = dynamic_cast<const gxCadContour*>(object);
    return vector && !vector->IsClosed() ? vector : nullptr;
}
} // namespace

bool IsSingleOpenCurveSelection(const gxSelectionList& selection) {
    if (selection.GetCount() != 1)
        return false;
    const gxCadContour* vector = OpenVector(selection.GetHead());
    const zdContour* contour = vector ? vector->GetContour() : nullptr;
    if (!contour || vector->GetSpanCount() < 1)
        return false;
    const zdSpan* first = contour->GetFirstSpan();
    // One straight span gives false; one arc, or two straight spans, gives true.
    return !(vector->GetSpanCount() == 1 && first && first->IsStraight());
}

bool IsTwoOpenContourSelection(const gxSelectionList& selection) {
    return selection.GetCount() == 2 && OpenVector(selection.GetHead()) && OpenVector(selection.GetTail());
}

// ---- gxSelectionMonitor's attachment, kept with the list it attaches to --------------------------

bool gxSelectionMonitor::Attach(gxSelectionList* list) {
    if (!list || list == m_list)
        return false;
    return list->AddMonitor(this);
}

void gxSelectionMonitor::Detach() {
    if (m_list)
        m_list->RemoveMonitor(this);
}
