/*
 * Implements the undo steps for drawing objects, naming the objects by UUID because undo and redo
 * may replace the instances. Creating, modifying, grouping and ungrouping go through Swap, which
 * writes the objects leaving the drawing into a snapshot and brings others back from one, so each
 * direction prepares the data for the next. Deleting keeps the removed objects themselves with
 * their places, while transforms, layer moves and reordering keep no copies. The delete state
 * removes its objects while it is being built; the states that record a before-image or an old
 * place must be built before the change is made.
 */
#include "cad/umVectorUndoRedoState.h"

#include "cad/gxPicturePacking.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxCadObjectList.h"
#include "cad/gxObjectUuidIndex.h"
#include "cad/gxSelectionList.h"
#include "cad/zeEntityGroup.h"
#include "geometry/zdContour.h"
#include "platform/Archive.h"

#include <QHashFunctions>
#include <exception>
#include <unordered_set>

namespace {
// Gives null for a null document. The undo and redo paths here all test this result, so a step
// without a document fails and leaves the drawing alone.
gxCadLayerManager* LayersOf(gxCadDocument* document) {
    return document ? document->GetLayerManager() : nullptr;
}
} // namespace

// ---- Construction and size ----------------------------------------------------------------------

umVectorUndoRedoState::umVectorUndoRedoState(int32_t descriptionId, const gxCadObject* object)
    : umUndoRedoState(descriptionId) {
    // A null object leaves the id list empty; the steps that look objects up then find nothing and
    // report failure.
    if (object)
        m_ids.push_back(object->GetId());
}

umVectorUndoRedoState::umVectorUndoRedoState(int32_t descriptionId, const gxCadObjectList* list)
    : umUndoRedoState(descriptionId) {
    if (!list)
        return;
    m_ids.reserve(size_t(list->GetCount()));
    for (const gxCadObject* object : *list)
        m_ids.push_back(object->GetId());
}

umVectorUndoRedoState::umVectorUndoRedoState(int32_t descriptionId, const zeEntityGroup* group)
    : umUndoRedoState(descriptionId) {
    if (!group)
        return;
    for (int i = 0; i < group->GetCount(); ++i)
        m_ids.push_back(group->GetUuid(i));
}

// The figure moves as snapshots are written and released: a create state counts just its ids while
// its objects are in the drawing, and the snapshot as well once it is undone.
int umVectorUndoRedoState::GetSize() const {
    return kBaseSize + kIdBytes * int(m_ids.size()) + umSnapshot::Size(m_first) + umSnapshot::Size(m_second);
}

// ---- Snapshots ----------------------------------------------------------------------------------

std::unique_ptr<QByteArray> umVectorUndoRedoState::Snapshot(const gxCadObjectList* list) {
    // Nothing to write gives null rather than an empty snapshot, and Swap treats that null as a
    // reason to put the objects back.
    if (!list || list->IsEmpty())
        return nullptr;
    // Not used by name, but it has to stay in scope until the write has finished.
    const gxQuickPicturePacking quick;
    return umSnapshot::Write([&](Archive& ar) { ar.WriteObject(list); });
}

std::unique_ptr<gxCadObjectList> umVectorUndoRedoState::ReadSnapshot(const QByteArray* snapshot) {
    return umSnapshot::Read(snapshot, [](Archive& ar) {
        return std::unique_ptr<gxCadObjectList>(ar.ReadObject<gxCadObjectList>());
    });
}

// Puts the objects of `list` into the drawing through the layer manager, which chooses the layer.
// False without a list or layers, before an object is touched.
bool umVectorUndoRedoState::RestoreObjects(gxCadObjectList* list, gxCadDocument* document, bool reselect) {
    gxCadLayerManager* layers = LayersOf(document);
    if (!list || !layers)
        return false;
    gxSelectionList* selection = reselect ? document->GetSelectionList() : nullptr;
    // A second list that does not own its objects. The OnRestored loop runs over it, so it does
    // not depend on what AddObjects leaves in `list`.
    gxCadObjectList restored(false);
    for (gxCadObject* object : *list) {
        // Clears a selection mark the object may have brought along; it becomes selected again
        // just through the selection list, and then only when `reselect` asks for it.
        object->SetSelected(false);
        if (selection)
            selection->Add(object, true, false);
        restored.AddTail(object);
    }
    const bool added = layers->AddObjects(list, true, true);
    if (added) {
        // Told after the whole list is in, so an object's OnRestored can already count on the
        // others being in the drawing.
        for (gxCadObject* object : restored)
            object->OnRestored();
    }
    return added;
}

// ---- Finding and taking objects -----------------------------------------------------------------

std::unique_ptr<gxCadObjectList> umVectorUndoRedoState::TakeObjects(gxCadDocument* document) const {
    return TakeObjectsWithIds(document, m_ids);
}

// Detaches the objects from their layers without deleting them; the returned list owns them, so
// dropping it deletes them. Null when there are no layers or no ids.
std::unique_ptr<gxCadObjectList> umVectorUndoRedoState::TakeObjectsWithIds(gxCadDocument* document,
                                                                           const std::vector<UUID>& ids) {
    gxCadLayerManager* layers = LayersOf(document);
    if (!layers || ids.empty())
        return nullptr;
    return layers->DetachObjectsByIds(ids);
}

// Finds the objects without removing them. Ids that are no longer in the drawing are skipped, so
// the result may be shorter than the id list; null means that none was found. The index costs one
// pass over the drawing, which pays off just above kLinearLookupIds ids.
std::unique_ptr<gxCadObjectList> umVectorUndoRedoState::FindObjects(gxCadDocument* document) const {
    gxCadLayerManager* layers = LayersOf(document);
    if (!layers || m_ids.empty())
        return nullptr;
    if (m_ids.size() <= kLinearLookupIds)
        return layers->FindObjectsByIds(m_ids);
    // Walking the layers once per id is quadratic: index the drawing by UUID instead.
    gxObjectUuidIndex index;
    // Without a usable index the slower lookup still gives an answer, so large steps do not fail
    // for this reason.
    if (!index.Build(layers))
        return layers->FindObjectsByIds(m_ids);
    auto found = std::make_unique<gxCadObjectList>(false);
    for (const UUID& id : m_ids) {
        if (gxCadObject* object = index.Find(id))
            found->AddTail(object);
    }
    if (found->IsEmpty())
        return nullptr;
    return found;
}

// A count of 0 fails all three expectations. A count of 1 passes ExactlyOne and AtLeastOne but not
// MoreThanOne; a count of 2 passes MoreThanOne and AtLeastOne.
bool umVectorUndoRedoState::Matches(int count, Expect expect) {
    switch (expect) {
    case Expect::ExactlyOne:
        return count == 1;
    case Expect::MoreThanOne:
        return count > 1;
    case Expect::AtLeastOne:
        break;
    }
    return count > 0;
}

// The exchange behind the snapshot steps: `out` names the objects to take out and where their
// snapshot goes, `in` the snapshot to bring back. Either half may be left empty, which makes the
// step a pure removal or a pure insertion. The incoming side is checked first, then the outgoing
// objects leave, and the incoming ones enter last, since both may carry the same UUIDs and a
// lookup by id must not meet the newcomers.
bool umVectorUndoRedoState::Swap(gxCadDocument* document, const SwapOut& out, const SwapIn& in) {
    if (!LayersOf(document))
        return false;
    std::unique_ptr<gxCadObjectList> incoming;
    // Reads the incoming objects before the drawing is touched, so an unreadable snapshot or a
    // wrong count fails with nothing changed.
    if (in.from) {
        incoming = ReadSnapshot(in.from->get());
        if (!incoming || !Matches(incoming->GetCount(), in.expect))
            return false;
    }
    if (out.ids) {
        std::unique_ptr<gxCadObjectList> taken = TakeObjectsWithIds(document, *out.ids);
        if (!taken)
            return false;
        std::unique_ptr<QByteArray> written;
        // Written from the objects as they are now, not as they were when the state was made, so
        // the opposite step brings back exactly what left.
        if (Matches(taken->GetCount(), out.expect))
            written = Snapshot(taken.get());
        // Covers both a wrong count and a failed write. The detached objects go back into the
        // drawing, and `*out.into` keeps its old value.
        if (!written) {
            RestoreObjects(taken.get(), document, false);
            return false;
        }
        *out.into = std::move(written);
        // `taken` owns the objects that left: they are deleted here.
    }
    if (in.from) {
        // The objects now live in `incoming`, so the bytes can go. A modify state thus holds one
        // snapshot between steps: m_first before an undo, m_second after it.
        in.from->reset();
        return RestoreObjects(incoming.get(), document, false);
    }
    return true;
}

// ---- Create -------------------------------------------------------------------------------------

umVectorCreateState::umVectorCreateState(int32_t descriptionId, const gxCadObject* object)
    : umVectorUndoRedoState(descriptionId, object) {}
umVectorCreateState::umVectorCreateState(int32_t descriptionId, const gxCadObjectList* list)
    : umVectorUndoRedoState(descriptionId, list) {}
umVectorCreateState::umVectorCreateState(int32_t descriptionId, const zeEntityGroup* group)
    : umVectorUndoRedoState(descriptionId, group) {}

// AtLeastOne lets the step go on when some objects have since been removed: two left of three
// recorded ids are still taken out and saved.
bool umVectorCreateState::Undo(gxCadDocument* document) {
    return Swap(document, {&m_ids, &m_second, Expect::AtLeastOne}, {});
}

// Fails until an undo has filled m_second. The ids stay as they are, because the next undo looks
// the restored objects up by UUID.
bool umVectorCreateState::Redo(gxCadDocument* document) {
    return Swap(document, {}, {&m_second, Expect::AtLeastOne});
}

// ---- Delete -------------------------------------------------------------------------------------

namespace {
// Hashes the raw bytes of the UUID; the structure has no padding, so equal ids give equal hashes.
struct UuidHash {
    size_t operator()(const UUID& id) const noexcept { return qHashBits(&id, sizeof(UUID)); }
};

// An estimate for the size limit, not a measurement: a contour of 10 spans counts kHeldObjectBytes
// + 10 * kHeldSpanBytes, and an object without a contour counts the fixed part alone.
int HeldBytes(const gxCadObject* object) {
    const zdContour* contour = object->GetContour();
    return umVectorDeleteState::kHeldObjectBytes +
           (contour ? umVectorDeleteState::kHeldSpanBytes * contour->Count() : 0);
}
} // namespace

// Building the state performs the deletion. The base class gets a null list, with a cast to pick
// the overload, because the ids are gathered afterwards from what really left the layers; an
// object in the list that is in no layer is not recorded. The pointer set keeps the test per
// drawing object cheap for long lists.
umVectorDeleteState::umVectorDeleteState(int32_t descriptionId, gxCadDocument* document,
                                         const gxCadObjectList& objects)
    : umVectorUndoRedoState(descriptionId, static_cast<const gxCadObjectList*>(nullptr)) {
    std::unordered_set<const gxCadObject*> leaving;
    leaving.reserve(size_t(objects.GetCount()));
    for (const gxCadObject* object : objects)
        leaving.insert(object);
    TakeOut(document, [&leaving](const gxCadObject* object) { return leaving.count(object) != 0; });
    m_ids.reserve(m_held.size());
    for (const Held& held : m_held)
        m_ids.push_back(held.object->GetId());
}

umVectorDeleteState::umVectorDeleteState(int32_t descriptionId, gxCadDocument* document, gxCadObject* object)
    : umVectorUndoRedoState(descriptionId, static_cast<const gxCadObjectList*>(nullptr)) {
    // Matches this very instance. If no layer holds it, nothing is held and no id is kept, so both
    // Undo and Redo return false.
    TakeOut(document, [object](const gxCadObject* candidate) { return candidate == object; });
    if (!m_held.empty())
        m_ids.push_back(m_held.front().object->GetId());
}

// Held objects belong to this state, so dropping it from the undo list is what finally deletes
// them. After an undo nothing is held and the drawing keeps its objects.
umVectorDeleteState::~umVectorDeleteState() {
    DeleteHeld();
}

void umVectorDeleteState::DeleteHeld() {
    for (Held& held : m_held)
        delete held.object;
    m_held.clear();
    m_heldBytes = 0;
}

// Uses the running total instead of walking the contours, since the manager asks for sizes
// whenever a state is added. Held objects count only while they are out of the drawing.
int umVectorDeleteState::GetSize() const {
    return kBaseSize + kIdBytes * int(m_ids.size()) + m_heldBytes;
}

// Moves the objects chosen by `leaves` from the layers into m_held, noting layer, place and
// selection. Places count the layer as it was before the removal: taking B and D out of A B C D
// records 1 and 3.
template <class Leaves> void umVectorDeleteState::TakeOut(gxCadDocument* document, Leaves&& leaves) {
    gxCadLayerManager* layers = LayersOf(document);
    if (!layers)
        return;
    std::vector<gxCadObject*> deselected;
    for (const auto& layer : layers->Layers()) {
        int index = 0;
        for (gxCadObjectPosition pos = layer->GetHeadPosition(); pos; ++index) {
            // Kept because GetNext moves `pos` on; the object can then be removed by its own
            // position without disturbing the walk.
            const gxCadObjectPosition at = pos;
            gxCadObject* object = layer->GetNext(pos);
            if (!leaves(object))
                continue;
            layer->RemoveAt(at);
            const bool selected = object->IsSelected();
            if (selected)
                deselected.push_back(object);
            m_held.push_back({object, layer->GetId(), index, selected});
            m_heldBytes += HeldBytes(object);
        }
    }
    gxSelectionList* selection = document->GetSelectionList();
    if (!selection || deselected.empty())
        return;
    // Equal counts mean the whole selection is leaving, so it is cleared in one go. With two of
    // three selected objects leaving, they are removed singly and the selection is told once at
    // the end.
    if (int(deselected.size()) == selection->GetCount()) {
        selection->Clear();
        return;
    }
    for (gxCadObject* object : deselected)
        selection->Remove(object, true);
    selection->GroupSelectionFinished();
}

// Puts the held objects themselves back, so no snapshot has to be read. With B and D held at 1 and
// 3 and A C left in the layer, the walk passes A and inserts B before C, then passes C and inserts
// D at the end, giving A B C D again.
bool umVectorDeleteState::Undo(gxCadDocument* document) {
    gxCadLayerManager* layers = LayersOf(document);
    if (!layers || m_held.empty())
        return false;
    gxSelectionList* selection = document->GetSelectionList();
    // The held objects run layer by layer, each layer's in rising places: walking each layer once
    // puts every object back where it was.
    gxCadLayer* layer = nullptr;
    gxCadObjectPosition pos;
    int index = 0;
    bool reselected = false;
    for (size_t i = 0; i < m_held.size(); ++i) {
        Held& held = m_held[i];
        // Held objects of one layer follow each other, so a change of layer id starts a new walk
        // from the head of the next layer.
        if (i == 0 || !(held.layerId == m_held[i - 1].layerId)) {
            layer = layers->GetLayerWithId(held.layerId);
            pos = layer ? layer->GetHeadPosition() : gxCadObjectPosition();
            index = 0;
        }
        // The object still carries its mark from before the deletion; held.selected remembers it,
        // and the selection list sets it again below.
        held.object->SetSelected(false);
        if (!layer) {
            // Its layer went meanwhile: the bitmap or the active layer takes it, as restoring does.
            gxCadObjectList one(false);
            one.AddTail(held.object);
            layers->AddObjects(&one, true, true);
        } else {
            // Stops early if the layer has become shorter than the recorded place; the object then
            // goes in at the null position, the end.
            while (pos && index < held.index) {
                layer->GetNext(pos);
                ++index;
            }
            layer->InsertObjectBefore(pos, held.object);
            // Counts the object just inserted, as the recorded places include it; without this the
            // next one would land too far back.
            ++index;
        }
        if (held.selected && selection) {
            selection->Add(held.object, true, true);
            reselected = true;
        }
    }
    if (reselected)
        selection->GroupSelectionFinished();
    for (Held& held : m_held)
        held.object->OnRestored();
    // Cleared without deleting, because the drawing owns the objects again. DeleteHeld here would
    // destroy objects that are in use.
    m_held.clear();
    m_heldBytes = 0;
    return true;
}

// Refuses while objects are still held, that is before an undo. The new removal records places and
// selection afresh, so the next undo restores the drawing as it was just before this redo.
bool umVectorDeleteState::Redo(gxCadDocument* document) {
    if (!LayersOf(document) || !m_held.empty() || m_ids.empty())
        return false;
    // The objects back in the drawing may be other instances with the same UUIDs.
    std::unordered_set<UUID, UuidHash> leaving(m_ids.begin(), m_ids.end());
    TakeOut(document, [&leaving](const gxCadObject* object) { return leaving.count(object->GetId()) != 0; });
    return !m_held.empty();
}

// ---- Modify -------------------------------------------------------------------------------------

umVectorModifyState::umVectorModifyState(int32_t descriptionId, const gxCadObject* object)
    : umVectorUndoRedoState(descriptionId, object) {
    // A list that does not own the object, which stays in the drawing; the cast is there to fit
    // the list's type, as the object is just written to the snapshot.
    gxCadObjectList view(false);
    if (object)
        view.AddTail(const_cast<gxCadObject*>(object));
    m_first = Snapshot(&view);
}

umVectorModifyState::umVectorModifyState(int32_t descriptionId, const gxCadObjectList* list)
    : umVectorUndoRedoState(descriptionId, list) {
    // Must run before the change, since this snapshot is what Undo brings back.
    m_first = Snapshot(list);
}

// Trades the present form for the earlier one: the current objects go to m_second and m_first is
// used up. Redo runs the same exchange the other way. The change must keep the UUIDs, as the
// objects are found by them.
bool umVectorModifyState::Undo(gxCadDocument* document) {
    return Swap(document, {&m_ids, &m_second, Expect::AtLeastOne}, {&m_first, Expect::AtLeastOne});
}

bool umVectorModifyState::Redo(gxCadDocument* document) {
    return Swap(document, {&m_ids, &m_first, Expect::AtLeastOne}, {&m_second, Expect::AtLeastOne});
}

// ---- Transform ----------------------------------------------------------------------------------

umVectorTransformState::umVectorTransformState(int32_t descriptionId, const gxCadObject* object,
                                               const geMatrix3& matrix)
    : umVectorUndoRedoState(descriptionId, object), m_matrix(matrix) {
    // Worked out once here; undo applies the inverse and redo the matrix itself, so no snapshot is
    // needed.
    matrix.Inverse(m_inverse);
}

umVectorTransformState::umVectorTransformState(int32_t descriptionId, const gxCadObjectList* list,
                                               const geMatrix3& matrix)
    : umVectorUndoRedoState(descriptionId, list), m_matrix(matrix) {
    matrix.Inverse(m_inverse);
}

// Transforms the objects where they are, so instances, layers and order stay. Objects that have
// gone are passed over; the step fails when none is left.
bool umVectorTransformState::Undo(gxCadDocument* document) {
    std::unique_ptr<gxCadObjectList> objects = FindObjects(document);
    if (!objects)
        return false;
    objects->Transform(m_inverse);
    return true;
}

bool umVectorTransformState::Redo(gxCadDocument* document) {
    std::unique_ptr<gxCadObjectList> objects = FindObjects(document);
    if (!objects)
        return false;
    objects->Transform(m_matrix);
    return true;
}

int umVectorTransformState::GetSize() const {
    return umVectorUndoRedoState::GetSize() + kMatrixBytes;
}

// ---- Group --------------------------------------------------------------------------------------

umVectorGroupState::umVectorGroupState(int32_t descriptionId, const UUID& groupId,
                                       const gxCadObjectList* looseObjects)
    : umVectorUndoRedoState(descriptionId, looseObjects), m_groupIds{groupId} {
    // Holds the members as they were when loose; m_ids has their ids and m_groupIds the single id
    // of the group, kept as a vector because Swap takes one.
    m_first = Snapshot(looseObjects);
}

// The group leaves as one object into m_second and the loose members return from m_first.
// ExactlyOne makes the step fail, with the group put back, if anything but one object was taken.
bool umVectorGroupState::Undo(gxCadDocument* document) {
    return Swap(document, {&m_groupIds, &m_second, Expect::ExactlyOne}, {&m_first, Expect::AtLeastOne});
}

bool umVectorGroupState::Redo(gxCadDocument* document) {
    return Swap(document, {&m_ids, &m_first, Expect::AtLeastOne}, {&m_second, Expect::ExactlyOne});
}

// ---- Ungroup ------------------------------------------------------------------------------------

umVectorUnGroupState::umVectorUnGroupState(int32_t descriptionId, const gxCadObjectGroup* group,
                                           bool recursive)
    : umVectorUndoRedoState(descriptionId, static_cast<const gxCadObject*>(group)), m_recursive(recursive) {
    // The group is written whole, so the state has to be built before the group is taken apart.
    gxCadObjectList view(false);
    if (group)
        view.AddTail(const_cast<gxCadObjectGroup*>(group));
    m_first = Snapshot(&view);
}

bool umVectorUnGroupState::Undo(gxCadDocument* document) {
    // The group comes back from the first snapshot; its members, wherever they are now, leave.
    std::unique_ptr<gxCadObjectList> group = ReadSnapshot(m_first.get());
    if (!group || group->GetCount() != 1)
        return false;
    const auto* asGroup = dynamic_cast<const gxCadObjectGroup*>(group->GetHead());
    if (!asGroup)
        return false;
    // The member ids are not stored in the state but read from the saved group. m_recursive must
    // match how the group was taken apart, or the wrong objects would be looked for.
    std::vector<UUID> memberIds;
    asGroup->CollectIds(memberIds, m_recursive);
    // Just the outgoing half, since the group has already been read above. If only one member is
    // left, MoreThanOne fails and Swap puts that member back.
    if (!Swap(document, {&memberIds, &m_second, Expect::MoreThanOne}, {}))
        return false;
    // Released only after the members have left, so a refused undo still has the group's snapshot.
    m_first.reset();
    return RestoreObjects(group.get(), document, false);
}

bool umVectorUnGroupState::Redo(gxCadDocument* document) {
    return Swap(document, {&m_ids, &m_first, Expect::AtLeastOne}, {&m_second, Expect::MoreThanOne});
}

// ---- Layer moves --------------------------------------------------------------------------------

umVectorLayerMoveState::umVectorLayerMoveState(int32_t descriptionId, const gxCadObjectList* list,
                                               const gxCadLayer* source, const gxCadLayer* destination)
    : umVectorUndoRedoState(descriptionId, list), m_singleSource(true) {
    // Layers are kept by id and looked up again at each step, so the state holds no pointer to a
    // layer that may be deleted meanwhile.
    if (source)
        m_sourceLayerId = source->GetId();
    if (destination)
        m_destinationLayerId = destination->GetId();
}

umVectorLayerMoveState::umVectorLayerMoveState(int32_t descriptionId, const gxCadObjectList* list,
                                               const gxCadLayer* destination)
    : umVectorUndoRedoState(descriptionId, list), m_singleSource(false) {
    if (destination)
        m_destinationLayerId = destination->GetId();
    if (list) {
        // Reads each object's present layer, so the state must be built before the move. The base
        // class walked the same list, so entry i here belongs to m_ids[i].
        for (const gxCadObject* object : *list)
            m_sourceLayerIds.push_back(object->GetLayerId());
    }
}

bool umVectorLayerMoveState::Undo(gxCadDocument* document) {
    return Move(document, Direction::Back);
}

bool umVectorLayerMoveState::Redo(gxCadDocument* document) {
    return Move(document, Direction::Forward);
}

// Both directions share this loop and differ in which layer gives the object up. A failure part
// way leaves the earlier objects moved and reports false.
bool umVectorLayerMoveState::Move(gxCadDocument* document, Direction direction) {
    gxCadLayerManager* layers = LayersOf(document);
    if (!layers)
        return false;
    gxCadLayer* destination = layers->GetLayerWithId(m_destinationLayerId);
    if (!destination)
        return false;
    gxCadLayer* source = nullptr;
    if (m_singleSource) {
        source = layers->GetLayerWithId(m_sourceLayerId);
        if (!source)
            return false;
    }
    const UUID* sourceIdLookedUp = nullptr;
    for (size_t i = 0; i < m_ids.size(); ++i) {
        // Looks a layer up only when the source id changes: sources L1, L1, L2 need two lookups.
        if (!m_singleSource && i < m_sourceLayerIds.size() &&
            (!sourceIdLookedUp || !(*sourceIdLookedUp == m_sourceLayerIds[i]))) {
            sourceIdLookedUp = &m_sourceLayerIds[i];
            source = layers->GetLayerWithId(*sourceIdLookedUp);
        }
        if (!source)
            return false;
        const bool moved = direction == Direction::Back ? destination->MoveObjectTo(m_ids[i], source)
                                                        : source->MoveObjectTo(m_ids[i], destination);
        if (!moved)
            return false;
    }
    return true;
}

// ---- Drawing order ------------------------------------------------------------------------------

namespace {
// The UUID of the object after the one with `id` in the layer; nil when it is last or absent.
UUID FollowerOf(const gxCadLayer& layer, const UUID& id) {
    gxCadObjectPosition pos = layer.Find(id);
    if (!pos)
        return {};
    // GetNext returns the object at the position and moves on, so the first call steps past the
    // object itself and the second reads its follower.
    layer.GetNext(pos);
    return pos ? layer.GetNext(pos)->GetId() : UUID{};
}
} // namespace

umVectorOrderState::umVectorOrderState(int32_t descriptionId, const gxCadLayer& layer,
                                       const gxCadObject& object, bool toBack)
    : umUndoRedoState(descriptionId), m_layerId(layer.GetId()), m_objectId(object.GetId()),
      m_followerId(FollowerOf(layer, object.GetId())), m_toBack(toBack) {}

// Compares the present follower with the one recorded at construction, so it tells whether a
// reordering made after that had an effect.
bool umVectorOrderState::OrderChanged(const gxCadLayer& layer) const {
    return FollowerOf(layer, m_objectId) != m_followerId;
}

bool umVectorOrderState::Undo(gxCadDocument* document) {
    gxCadLayerManager* layers = LayersOf(document);
    gxCadLayer* layer = layers ? layers->GetLayerWithId(m_layerId) : nullptr;
    const gxCadObjectPosition pos = layer ? layer->Find(m_objectId) : gxCadObjectPosition{};
    if (!pos)
        return false;
    // Taken out before the follower is looked up. If B of A B C went to the end, the layer is A C
    // B with C recorded; removing B and inserting it before C gives A B C. A nil follower means
    // the object was last.
    gxCadObject* object = layer->RemoveAt(pos);
    return layer->InsertObjectBefore(layer->Find(m_followerId), object);
}

bool umVectorOrderState::Redo(gxCadDocument* document) {
    gxCadLayerManager* layers = LayersOf(document);
    gxCadLayer* layer = layers ? layers->GetLayerWithId(m_layerId) : nullptr;
    gxCadObjectPosition pos = layer ? layer->Find(m_objectId) : gxCadObjectPosition{};
    // A null position ends the test before GetNext is called, so a missing layer or object gives
    // false. Otherwise the original reordering is simply repeated.
    return pos && layer->ReorderObject(layer->GetNext(pos), m_toBack);
}
