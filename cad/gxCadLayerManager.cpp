/*
 * Owns the drawing's layers in order, from the bottom one drawn first to the top one hit first,
 * and keeps track of the active layer and the active sheet. Changes to the layers pass through
 * here so that attached monitors hear of them, with the list updated before they are told. Lookups
 * by id walk the layers in list order and return the first match. An active layer is chosen or
 * created on demand, and objects added without a layer of their own end up there. The layers'
 * calls back to their manager and the monitors' own registration are also defined here, because
 * both need the two sides.
 */
#include "cad/gxCadLayerManager.h"

#include "cad/gxArchiveSupport.h"
#include "cad/gxCadLayerMonitor.h"
#include "cad/gxCadObject.h"
#include "cad/gxFileProgress.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxMonitorList.h"
#include "cad/gxViewCanvas.h"
#include "platform/Archive.h"
#include "util/utAppServices.h"
#include "util/utTextConvert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <unordered_map>

GX_IMPLEMENT_SERIAL(gxCadLayerManager, SerialObject, 1)

namespace {
// A stored layer of version 1 behind its class tag: version, UUID, empty name, colour,
// reserved, two flags, object count.
constexpr size_t kMinStoredLayerBytes = 2 + 4 + 16 + 4 + 4 + 4 + 2 + 4;

// The kind of layer that may become active by itself: AddLayer and the fallback choices pass over
// bitmap and system layers as long as an ordinary one exists.
bool IsOrdinary(const gxCadLayer& layer) {
    return !layer.IsBitmapLayer() && !layer.IsSystemLayer();
}
} // namespace

// Saved drawings carry this id in their preview layer, so a changed value would no longer find
// that layer and a second one would be created.
UUID gxToolpathPreviewLayerId() {
    // {85667243-1302-4A85-B3AC-C7BF39B332EC}
    return UUID{0x85667243, 0x1302, 0x4A85, {0xB3, 0xAC, 0xC7, 0xBF, 0x39, 0xB3, 0x32, 0xEC}};
}

QString gxCadString(unsigned id) {
    const QString loaded = LoadAppString(id);
    // Tests for null, not for empty, so a resource that is deliberately blank is used as it is;
    // the built-in English text serves when nothing was loaded.
    if (!loaded.isNull())
        return loaded;
    switch (id) {
    case kGxDefaultLayerNameId:
        return QStringLiteral("Layer 1");
    case kGxBitmapLayerNameId:
        return QStringLiteral("Bitmap Layer");
    case kGxToolpathPreviewNameId:
        return QStringLiteral("Toolpath Previews");
    case kGxSheetLabelFormatId:
        return QStringLiteral("Sheet %d");
    case kGxDefaultSheetNameId:
        return QStringLiteral("Default Sheet");
    default:
        return {};
    }
}

gxCadLayerManager::gxCadLayerManager() = default;

gxCadLayerManager::~gxCadLayerManager() {
    // Monitors can outlive the manager. Clearing their back pointers first keeps their destructors
    // from calling RemoveMonitor on a manager that is gone; they are not told of the layers' end.
    for (gxCadLayerMonitor* monitor : m_monitors.TakeAll())
        monitor->m_manager = nullptr;
    m_activeLayer = nullptr;
    m_layers.clear();
}

// ---- Archive form -----------------------------------------------------------------------------

void gxCadLayerManager::Serialize(Archive& ar) {
    // Neither the active layer nor the active sheet is stored. On loading, AddLayer makes each
    // visible ordinary layer active in turn, so the last of them stays active: with A, B and a
    // hidden C that is B.
    if (ar.IsStoring()) {
        ar << uint32_t(kVersion) << int32_t(m_layers.size());
        for (const auto& layer : m_layers) {
            gxStepFileProgress();
            ar.WriteObject(layer.get());
        }
        m_sheets.Serialize(ar);
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "gxCadLayerManager::Serialize");
    gxRegisterCadClasses();
    const int32_t count = ar.ReadBoundedCount(kMinStoredLayerBytes);
    for (int32_t i = 0; i < count; ++i) {
        gxStepFileProgress();
        // At the end: position -1 would move bitmap and system layers to the front.
        AddLayer(gxReadOwnedObject<gxCadLayer>(ar, false, "layer"), GetCount());
    }
    // Version 1 has no sheet data, so the sheets already held stay as they are.
    if (version >= 2)
        m_sheets.Serialize(ar);
    // The active sheet survives loading if it still exists: with two sheets, index 1 is kept and
    // index 3 falls back to 0.
    if (m_activeSheet >= uint32_t(std::max(GetNumSheets(), 1)))
        m_activeSheet = 0;
}

// ---- Layers -----------------------------------------------------------------------------------

gxCadLayerList::iterator gxCadLayerManager::IteratorOf(const gxCadLayer* layer) {
    return std::find_if(m_layers.begin(), m_layers.end(),
                        [layer](const auto& l) { return l.get() == layer; });
}

bool gxCadLayerManager::Contains(const gxCadLayer* layer) const {
    return layer &&
           std::any_of(m_layers.begin(), m_layers.end(), [layer](const auto& l) { return l.get() == layer; });
}

bool gxCadLayerManager::AddLayer(std::unique_ptr<gxCadLayer>&& layer, int position) {
    // Refuses before anything is moved, so after false the caller's pointer still holds the layer.
    // A layer listed twice would be deleted twice.
    if (!layer || Contains(layer.get()))
        return false;
    gxCadLayer* added = layer.get();
    // A negative position lets the kind of layer decide: bitmap and system layers go to the front,
    // under everything else, ordinary ones to the end.
    if (position < 0) {
        if (added->IsBitmapLayer() || added->IsSystemLayer())
            m_layers.push_front(std::move(layer));
        else
            m_layers.push_back(std::move(layer));
    } else {
        auto where = m_layers.begin();
        // A position beyond the end means the end: 9 in a list of three appends.
        std::advance(where, std::min(position, GetCount()));
        m_layers.insert(where, std::move(layer));
    }
    // Set before the monitors are told, so a monitor that changes the new layer gets its
    // notification through this manager.
    added->SetLayerManager(this);
    m_monitors.Notify([added](gxCadLayerMonitor& m) { m.OnLayerAdded(added); });
    m_monitors.Notify([](gxCadLayerMonitor& m) { m.OnLayersChanged(); });
    // Adding a visible ordinary layer takes the active role from the layer that had it. Callers
    // that must keep the former one have to set it again.
    if (added->IsVisible() && IsOrdinary(*added)) {
        m_activeLayer = added;
        m_monitors.Notify([added](gxCadLayerMonitor& m) { m.OnActiveLayerChanged(added); });
    }
    return true;
}

std::unique_ptr<gxCadLayer> gxCadLayerManager::RemoveLayer(gxCadLayer* layer) {
    const auto it = IteratorOf(layer);
    if (!layer || it == m_layers.end())
        return nullptr;
    // Held here until the return, so the pointer passed to the monitors stays valid while they are
    // called.
    std::unique_ptr<gxCadLayer> removed = std::move(*it);
    m_layers.erase(it);
    removed->SetLayerManager(nullptr);
    if (m_activeLayer == layer) {
        // The layer has already left the list, so the call with null picks a replacement among
        // those that remain, or leaves no active layer if the list is empty.
        m_activeLayer = nullptr;
        SetActiveLayer(nullptr);
    }
    m_monitors.Notify([layer](gxCadLayerMonitor& m) { m.OnLayerRemoved(layer); });
    m_monitors.Notify([](gxCadLayerMonitor& m) { m.OnLayersChanged(); });
    return removed;
}

void gxCadLayerManager::DeleteAllLayers() {
    // The layers move to a local list first: a monitor asking the manager during the calls finds
    // it empty, while the layer it is told about still exists until this function returns.
    gxCadLayerList layers = std::move(m_layers);
    m_layers.clear();
    // No replacement is created here; the next GetActiveLayer does that.
    m_activeLayer = nullptr;
    for (const auto& layer : layers) {
        layer->SetLayerManager(nullptr);
        gxCadLayer* removed = layer.get();
        m_monitors.Notify([removed](gxCadLayerMonitor& m) { m.OnLayerRemoved(removed); });
    }
    m_monitors.Notify([](gxCadLayerMonitor& m) { m.OnLayersChanged(); });
}

gxCadLayer* gxCadLayerManager::GetLayerWithId(const UUID& id) const {
    for (const auto& layer : m_layers) {
        if (layer->GetId() == id)
            return layer.get();
    }
    return nullptr;
}

// Names need not be unique, so the first exact match in list order is returned; case matters.
gxCadLayer* gxCadLayerManager::FindLayerByName(const QString& name) const {
    if (name.isEmpty())
        return nullptr;
    for (const auto& layer : m_layers) {
        if (layer->GetName() == name)
            return layer.get();
    }
    return nullptr;
}

gxCadLayer* gxCadLayerManager::FindLayerWithName(const char* utf8Name) const {
    return FindLayerByName(utChar_LPCTSTR(utf8Name));
}

// Finds or creates. A created layer goes to the end and, being visible and ordinary, also becomes
// the active one; a found layer leaves the active one unchanged.
gxCadLayer* gxCadLayerManager::GetLayerWithName(const QString& name) {
    if (name.isEmpty())
        return nullptr;
    if (gxCadLayer* found = FindLayerByName(name))
        return found;
    auto layer = std::make_unique<gxCadLayer>(name);
    gxCadLayer* added = layer.get();
    AddLayer(std::move(layer), GetCount());
    return added;
}

// Counts every layer on the way, bitmap and system ones too, so the result is usable as a position
// for AddLayer.
int gxCadLayerManager::GetLayerIndex(const UUID& id) const {
    int index = 0;
    for (const auto& layer : m_layers) {
        if (layer->GetId() == id)
            return index;
        ++index;
    }
    return -1;
}

gxCadLayer* gxCadLayerManager::GetUserLayer(int n) const {
    for (const auto& layer : m_layers) {
        // The order of the tests matters: n is counted down for layers that are not system layers.
        // With a system layer, A and B, n = 1 passes the first untouched, drops to 0 at A and
        // matches at B.
        if (!layer->IsSystemLayer() && n-- == 0)
            return layer.get();
    }
    return nullptr;
}

int gxCadLayerManager::GetNumUserLayers() const {
    return int(std::count_if(m_layers.begin(), m_layers.end(), [](const auto& l) { return IsOrdinary(*l); }));
}

gxCadLayer* gxCadLayerManager::GetActiveLayer() {
    if (!m_activeLayer)
        ChooseActiveLayer();
    return m_activeLayer;
}

// A layer of another manager is refused. Null or a system layer asks for a fallback instead and
// still gives true.
bool gxCadLayerManager::SetActiveLayer(gxCadLayer* layer) {
    if (layer && !Contains(layer))
        return false;
    if (layer && !layer->IsSystemLayer()) {
        m_activeLayer = layer;
        m_monitors.Notify([layer](gxCadLayerMonitor& m) { m.OnActiveLayerChanged(layer); });
        return true;
    }
    // The front layer is taken if it is visible and ordinary, otherwise the first ordinary one,
    // hidden or not. If there is none, the front layer remains the pick: a bitmap layer is then
    // accepted, a system layer leads to a new default layer.
    gxCadLayer* pick = m_layers.empty() ? nullptr : m_layers.front().get();
    if (pick && (!pick->IsVisible() || !IsOrdinary(*pick))) {
        for (const auto& candidate : m_layers) {
            if (IsOrdinary(*candidate)) {
                pick = candidate.get();
                break;
            }
        }
    }
    if (pick && pick->IsSystemLayer())
        CreateDefaultLayer();
    else
        m_activeLayer = pick;
    gxCadLayer* active = m_activeLayer;
    m_monitors.Notify([active](gxCadLayerMonitor& m) { m.OnActiveLayerChanged(active); });
    return true;
}

// Prefers a visible ordinary layer, then shows the first hidden one, and creates a layer as the
// last resort. Unlike the fallback in SetActiveLayer it makes its choice visible, so new objects
// do not vanish on a hidden layer.
void gxCadLayerManager::ChooseActiveLayer() {
    for (const auto& layer : m_layers) {
        if (layer->IsVisible() && IsOrdinary(*layer)) {
            SetActiveLayer(layer.get());
            return;
        }
    }
    for (const auto& layer : m_layers) {
        if (IsOrdinary(*layer)) {
            layer->SetVisible(true);
            SetActiveLayer(layer.get());
            return;
        }
    }
    CreateDefaultLayer();
}

gxCadLayer* gxCadLayerManager::GetBitmapLayer() {
    for (const auto& layer : m_layers) {
        if (layer->IsBitmapLayer())
            return layer.get();
    }
    auto layer = std::make_unique<gxCadLayer>(gxCadString(kGxBitmapLayerNameId));
    // The flag has to be set before AddLayer, which reads it to put the layer at the front and to
    // leave the active layer alone.
    layer->SetBitmapLayer(true);
    gxCadLayer* added = layer.get();
    AddLayer(std::move(layer), -1);
    return added;
}

gxCadLayer* gxCadLayerManager::CreateDefaultLayer() {
    auto layer = std::make_unique<gxCadLayer>(gxCadString(kGxDefaultLayerNameId));
    gxCadLayer* added = layer.get();
    AddLayer(std::move(layer), -1);
    return added;
}

// The constructor with a fixed id marks the layer as a system layer, so adding it puts it at the
// front and does not make it active.
gxCadLayer* gxCadLayerManager::GetToolpathPreviewLayer(bool create) {
    if (gxCadLayer* found = GetLayerWithId(gxToolpathPreviewLayerId()))
        return found;
    if (!create)
        return nullptr;
    auto layer =
        std::make_unique<gxCadLayer>(gxCadString(kGxToolpathPreviewNameId), gxToolpathPreviewLayerId());
    gxCadLayer* added = layer.get();
    AddLayer(std::move(layer), -1);
    return added;
}

// Up means towards the front of the list. System layers are stepped over and do not count as a
// move: in A, S, B with S a system layer, moving B up gives B, A, S.
bool gxCadLayerManager::MoveLayerUp(gxCadLayer* layer) {
    if (!layer || layer->IsSystemLayer())
        return false;
    const auto it = IteratorOf(layer);
    if (it == m_layers.end())
        return false;
    for (auto before = it; before != m_layers.begin();) {
        --before;
        if (!(*before)->IsSystemLayer()) {
            // Splicing relinks the node without moving the layer itself, so pointers to it and
            // m_activeLayer stay valid.
            m_layers.splice(before, m_layers, it);
            m_monitors.Notify([](gxCadLayerMonitor& m) { m.OnLayersChanged(); });
            return true;
        }
    }
    return false;
}

bool gxCadLayerManager::MoveLayerDown(gxCadLayer* layer) {
    if (!layer || layer->IsSystemLayer())
        return false;
    const auto it = IteratorOf(layer);
    if (it == m_layers.end())
        return false;
    for (auto after = std::next(it); after != m_layers.end(); ++after) {
        if (!(*after)->IsSystemLayer()) {
            // Splice inserts before the given position, hence the step past the neighbour. In A,
            // S, B, moving A down passes S and gives S, B, A.
            m_layers.splice(std::next(after), m_layers, it);
            m_monitors.Notify([](gxCadLayerMonitor& m) { m.OnLayersChanged(); });
            return true;
        }
    }
    return false;
}

void gxCadLayerManager::NotifyLayerChanged(gxCadLayer* layer) {
    m_monitors.Notify([layer](gxCadLayerMonitor& m) { m.OnLayerChanged(layer); });
}

// ---- Monitors ---------------------------------------------------------------------------------

bool gxCadLayerManager::AddMonitor(gxCadLayerMonitor* monitor) {
    if (!monitor || m_monitors.Contains(monitor))
        return false;
    // A monitor has one back pointer and so belongs to one manager at a time. It leaves the old
    // one first; otherwise that one would go on calling it and could not be told of its end.
    if (monitor->m_manager)
        monitor->m_manager->RemoveMonitor(monitor);
    m_monitors.AddTail(monitor);
    monitor->m_manager = this;
    return true;
}

bool gxCadLayerManager::RemoveMonitor(gxCadLayerMonitor* monitor) {
    if (!monitor || !m_monitors.Remove(monitor))
        return false;
    monitor->m_manager = nullptr;
    return true;
}

// ---- Objects ----------------------------------------------------------------------------------

bool gxCadLayerManager::AddObjects(gxCadObjectList* list, bool toOwnLayers, bool keepSheet) {
    if (!list || list->IsEmpty())
        return false;
    // Fetched before the loop, as it may create a layer. The pointer stays good because the loop
    // can only add layers, not remove them.
    gxCadLayer* active = GetActiveLayer();
    if (!active)
        return false;
    while (gxCadObject* object = list->RemoveHead()) {
        // An id whose layer no longer exists gives null, and the object goes on to the rules
        // below.
        gxCadLayer* target = toOwnLayers ? GetLayerWithId(object->GetLayerId()) : nullptr;
        // Bitmaps share one layer, but component previews stay with the vectors because each layer
        // keeps its own run of them.
        if (!target && object->IsBitmap() && !object->IsComponentPreview())
            target = GetBitmapLayer();
        if (!target)
            target = active;
        // A refused object has already left the list, so if that list owned it, it must be deleted
        // here. A list that does not own its objects leaves them to their owner.
        if (!target->AddObject(object, !keepSheet) && list->OwnsObjects())
            delete object; // nobody else would ever delete it
    }
    return true;
}

// Trusts the layer id stored in the object and looks at the top level only, so a member of a group
// gives false. On true the caller owns the object.
bool gxCadLayerManager::RemoveObjectFromLayer(gxCadObject* object) {
    if (!object)
        return false;
    gxCadLayer* layer = GetLayerWithId(object->GetLayerId());
    return layer && layer->RemoveObject(object);
}

std::unique_ptr<gxCadObject> gxCadLayerManager::DetachObjectById(const UUID& id) {
    for (const auto& layer : m_layers) {
        if (const gxCadObjectPosition pos = layer->Find(id))
            return std::unique_ptr<gxCadObject>(layer->RemoveAt(pos));
    }
    return nullptr;
}

std::unique_ptr<gxCadObjectList> gxCadLayerManager::DetachObjectsByIds(const std::vector<UUID>& ids) {
    auto detached = std::make_unique<gxCadObjectList>(true);
    // The result follows the order of the ids. Unknown ids are skipped, and so is a repeated one,
    // because its object has already left its layer.
    for (const UUID& id : ids) {
        if (std::unique_ptr<gxCadObject> object = DetachObjectById(id)) {
            // Ownership is let go only once the list has accepted the object.
            if (detached->AddTail(object.get()))
                object.release();
        }
    }
    if (detached->IsEmpty())
        return nullptr;
    return detached;
}

// Looks at top-level objects only; a member of a group needs FindObjectByIdDeep.
gxCadObject* gxCadLayerManager::FindObjectById(const UUID& id) const {
    for (const auto& layer : m_layers) {
        if (const gxCadObjectPosition pos = layer->Find(id))
            return layer->GetAt(pos);
    }
    return nullptr;
}

gxCadObject* gxCadLayerManager::FindObjectByIdDeep(const UUID& id) const {
    for (const auto& layer : m_layers) {
        if (gxCadObject* found = layer->FindObjectByIdDeep(id))
            return found;
    }
    return nullptr;
}

gxCadObject* gxCadLayerManager::FindObjectByIntId(int32_t id) const {
    for (const auto& layer : m_layers) {
        if (gxCadObject* found = layer->FindByIntId(id))
            return found;
    }
    return nullptr;
}

namespace {
// Below this many ids a scan per id is cheaper than building the index.
constexpr size_t kGxLayerManagerIndexFromIds = 8;

struct gxLayerManagerUuidHash {
    size_t operator()(const UUID& id) const {
        uint64_t halves[2];
        static_assert(sizeof(halves) == sizeof(UUID));
        // Copying the bytes avoids reading the UUID through a pointer of another type, which the
        // language does not allow.
        std::memcpy(halves, &id, sizeof(halves));
        // One half is multiplied first so that the two halves are not interchangeable: a plain XOR
        // would give 0 for every id with equal halves.
        return std::hash<uint64_t>{}(halves[0] ^ (halves[1] * 0x9E3779B97F4A7C15ull));
    }
};
} // namespace

std::unique_ptr<gxCadObjectList> gxCadLayerManager::FindObjectsByIds(const std::vector<UUID>& ids) const {
    // The list does not own its objects; they stay in their layers, so it must not be used after
    // one of them is deleted.
    auto found = std::make_unique<gxCadObjectList>(false);
    // Seven ids are looked up one by one, eight or more through the index. Both ways follow the
    // order of the ids and skip unknown ones.
    if (ids.size() < kGxLayerManagerIndexFromIds) {
        for (const UUID& id : ids) {
            if (gxCadObject* object = FindObjectById(id))
                found->AddTail(object);
        }
    } else {
        // One pass over the drawing builds the index; the first object with an id wins, as in
        // FindObjectById (layer order, then list order).
        std::unordered_map<UUID, gxCadObject*, gxLayerManagerUuidHash> byId;
        // Sized for all objects in advance, so the table need not grow while it is filled.
        byId.reserve(size_t(GetObjectCount()));
        for (const auto& layer : m_layers) {
            for (gxCadObjectPosition pos = layer->GetHeadPosition(); pos;) {
                gxCadObject* object = layer->GetNext(pos);
                byId.emplace(object->GetId(), object);
            }
        }
        for (const UUID& id : ids) {
            const auto it = byId.find(id);
            if (it != byId.end())
                found->AddTail(it->second);
        }
    }
    if (found->IsEmpty())
        return nullptr;
    return found;
}

// Counts top-level objects of every sheet and of hidden layers too; a group counts as one.
int gxCadLayerManager::GetObjectCount() const {
    int count = 0;
    for (const auto& layer : m_layers)
        count += layer->GetCount();
    return count;
}

void gxCadLayerManager::GetBounds(geBox2& box, bool visibleOnly) const {
    for (const auto& layer : m_layers) {
        if (!visibleOnly || layer->IsVisible())
            layer->GetBounds(box, visibleOnly);
    }
}

bool gxCadLayerManager::HitTest(gxHitTestRequest& request) const {
    // A picture (a component's or a bitmap) answers anywhere over its opaque pixels, a vector
    // only within the pick radius of its outline.  So an outline hit on any layer wins over an
    // area hit: a boundary drawn over a component can be picked on its line, and the picture
    // anywhere else.
    // Asked for areas first, the first outline hit is only kept in case no picture answers.
    std::unique_ptr<zCursorHitInfo> areaHit;
    std::unique_ptr<zCursorHitInfo> outlineHit;
    const bool areasFirst = (request.flags & kGxHitAreasFirst) != 0;
    // Locked layers are drawn but cannot be picked.
    auto takesPart = [](const gxCadLayer& layer) { return layer.IsVisible() && !layer.IsLocked(); };
    // The layers run from last to first, so the topmost drawn one answers first. Bitmap layers
    // wait for a second round, wherever they stand in the list.
    for (const bool bitmapLayers : {false, true}) {
        for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it) {
            const gxCadLayer& layer = **it;
            // The layer's test comes last so that it runs just for layers taking part. Even when
            // it gives false it may have filled areaHit, which later layers then leave as it is.
            if (layer.IsBitmapLayer() != bitmapLayers || !takesPart(layer) ||
                !layer.HitTest(request, areaHit))
                continue;
            // Returns at once even if a higher layer has already left an area hit, which is then
            // dropped.
            if (!areasFirst)
                return true;
            if (!outlineHit)
                outlineHit = std::move(request.hit);
            // The next layer must start without a record, or the hit of this one could be taken
            // for its own.
            request.hit.reset();
        }
    }
    // Reached without an outline hit, or with areas asked for first; in both cases an area hit
    // goes before a kept outline hit.
    request.hit = areaHit ? std::move(areaHit) : std::move(outlineHit);
    return request.hit != nullptr;
}

// ---- Sheets -----------------------------------------------------------------------------------

bool gxCadLayerManager::SetActiveSheet(uint32_t index) {
    // Tested before the range, so index 0 is accepted even when there are no sheets yet.
    if (index == m_activeSheet)
        return true;
    if (index >= uint32_t(GetNumSheets()))
        return false;
    m_activeSheet = index;
    m_monitors.Notify([](gxCadLayerMonitor& m) { m.OnLayersChanged(); });
    return true;
}

void gxCadLayerManager::SetSheetLayout(const gePoint2& origin, double width, double height) {
    m_sheets.Layout(origin, width, height, 0.0);
}

bool gxCadLayerManager::SetupSheets(int count, const geBox2& materialBox, bool removeExtra) {
    // The null receiver means that the objects on the other sheets are deleted, not handed back.
    // This happens before the new layout, so the sheets made below start without them.
    if (removeExtra && GetNumSheets() > 1)
        RemoveExtraSheets(nullptr);
    // Without material the sheets keep their origin and size.
    if (materialBox.IsInvalid())
        m_sheets.Layout(m_sheets.GetOrigin(), m_sheets.GetWidth(), m_sheets.GetHeight(), 0.0);
    else
        m_sheets.Layout(materialBox.min, materialBox.XLength(), materialBox.YLength(), 0.0);
    const bool counted = m_sheets.SetSheetCount(count);
    // The active sheet must stay one that exists.
    if (m_activeSheet >= uint32_t(GetNumSheets()))
        m_activeSheet = 0;
    // Sent even if the count was refused, since the layout has changed in any case.
    m_monitors.Notify([](gxCadLayerMonitor& m) { m.OnLayersChanged(); });
    return counted;
}

void gxCadLayerManager::RemoveExtraSheets(gxCadObjectList* receiver) {
    for (const auto& layer : m_layers) {
        for (gxCadObjectPosition pos = layer->GetHeadPosition(); pos;) {
            // GetNext steps on before the object is unlinked, so the walk does not depend on a
            // removed position.
            const gxCadObjectPosition current = pos;
            gxCadObject* object = layer->GetNext(pos);
            if (object->GetSheetIndex() == 0)
                continue;
            layer->RemoveAt(current);
            // The object has no owner at this point, so it is deleted when there is no receiver or
            // the receiver refuses it. One that is handed over still carries its old sheet index.
            if (!receiver || !receiver->AddTail(object))
                delete object;
        }
    }
    m_sheets.SetSheetCount(1);
    m_activeSheet = 0;
    m_monitors.Notify([](gxCadLayerMonitor& m) { m.OnLayersChanged(); });
}

bool gxCadLayerManager::HasObjectsOnOtherSheets() const {
    for (const auto& layer : m_layers) {
        for (const gxCadObject* object : layer->Objects()) {
            if (object->GetSheetIndex() != 0)
                return true;
        }
    }
    return false;
}

QString gxCadLayerManager::SheetLabel(int index, const QString& format, const QString& sheet0Name) const {
    if (index == 0 && !sheet0Name.isEmpty())
        return sheet0Name;
    // A plain text replacement instead of printf formatting, so other percent signs in a
    // translated format do no harm. "Sheet %d" with index 3 gives "Sheet 3". The copy is needed
    // because replace changes the string in place.
    return QString(format).replace(QStringLiteral("%d"), QString::number(index));
}

void gxCadLayerManager::DrawUnselectedObjects(gxViewCanvas& view, uint64_t documentRevision) const {
    // The stamp of one layer feeds into the next, so it covers the whole drawing together with the
    // caller's revision. Whatever the two passes below draw must be reflected in it, or an
    // outdated picture could be kept.
    uint64_t stamp = gxViewCanvas::MixStamp(0, documentRevision);
    for (const auto& layer : m_layers)
        stamp = layer->UnselectedDrawingStamp(stamp);
    view.DrawKeptPicture(stamp, [&] {
        // The pass is the outer loop: the pictures of all layers are drawn before the first vector
        // of any layer.
        for (const gxLayerPass pass : {gxLayerPass::Pictures, gxLayerPass::Unselected})
            for (const auto& layer : m_layers)
                layer->Draw(view, pass);
    });
}

void gxCadLayerManager::DrawSheets(gxViewCanvas& view, const QString& labelFormat,
                                   const QString& sheet0Name) const {
    const gePoint2 origin = m_sheets.GetOrigin();
    const double w = m_sheets.GetWidth();
    const double h = m_sheets.GetHeight();
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    // The return comes before any change of the pen.
    if (origin.IsInvalid() || !(w > 0.0) || !(h > 0.0))
        return;
    const COLORREF entryColour = view.GetPenColour();
    const bool entryDotted = view.IsPenDotted();
    const gePoint2 corners[4] = {
        origin, {origin.x + w, origin.y}, {origin.x + w, origin.y + h}, {origin.x, origin.y + h}};
    for (int i = 0; i < m_sheets.GetCount(); ++i) {
        const gxCadSheet* sheet = m_sheets.GetSheet(i);
        if (!sheet)
            break;
        const geMatrix3& m = sheet->GetTransform();
        // The first corner is repeated as the fifth point to close the outline.
        const gePoint2 slot[5] = {m * corners[0], m * corners[1], m * corners[2], m * corners[3],
                                  m * corners[0]};
        view.SetPen(kGxSheetOutlineColour, false, false);
        view.DrawPolyline(slot, 5, false);
        // The slot of the active sheet is crossed out and its objects are skipped, because the
        // layers draw them untransformed at the origin. Its label follows after the loop.
        if (uint32_t(i) == m_activeSheet) {
            const gePoint2 diagonal1[2] = {slot[0], slot[2]};
            const gePoint2 diagonal2[2] = {slot[1], slot[3]};
            view.DrawPolyline(diagonal1, 2, false);
            view.DrawPolyline(diagonal2, 2, false);
            continue;
        }
        if (!labelFormat.isEmpty())
            view.DrawLabel(SheetLabel(i, labelFormat, sheet0Name),
                           view.WorldToScreen(sheet->GetLabelAnchor()), gxTextAlignment::TopCentre,
                           kGxSheetLabelColour, nullptr);
        view.SetPen(kGxOtherSheetObjectColour, false, false);
        for (const auto& layer : m_layers) {
            if (!layer->IsVisible())
                continue;
            for (const gxCadObject* object : layer->Objects()) {
                // The layers' own Draw leaves these objects out, as they are not on the active
                // sheet. Here they appear in one colour, moved into their slot by the sheet's
                // transform.
                if (object->IsVisible() && object->GetSheetIndex() == i)
                    object->DrawTransformed(view, m, kGxOtherSheetObjectColour);
            }
        }
    }
    if (!labelFormat.isEmpty()) {
        if (const gxCadSheet* active = m_sheets.GetSheet(int(m_activeSheet))) {
            // Centred under the sheet at half the gap: with origin (0, 0), width 100 and gap 10
            // the anchor is (50, -5).
            const gePoint2 anchor(origin.x + w / 2.0, origin.y - active->GetGap() / 2.0);
            view.DrawLabel(SheetLabel(int(m_activeSheet), labelFormat, sheet0Name),
                           view.WorldToScreen(anchor), gxTextAlignment::TopCentre, kGxSheetLabelColour,
                           nullptr);
        }
    }
    // Gives the caller back the colour and dotting it had set before the call.
    view.SetPen(entryColour, entryDotted, false);
}

// ---- A layer's calls to its manager: kept with the manager they reach -----------------------------

int gxCadLayer::ActiveSheet() const {
    // A layer without a manager works on sheet 0, so its objects on other sheets are neither drawn
    // nor hit.
    return m_manager ? int(m_manager->GetActiveSheet()) : 0;
}

void gxCadLayer::StampSheet(gxCadObject* object) const {
    // Without a manager the object keeps the sheet it has.
    if (m_manager)
        object->SetSheetIndex(int(m_manager->GetActiveSheet()));
}

void gxCadLayer::NotifyChanged() {
    // A layer outside a manager changes silently, which lets it be prepared before it is added.
    if (m_manager)
        m_manager->NotifyLayerChanged(this);
}

// ---- gxCadLayerMonitor: kept with the manager it attaches to ------------------------------------

namespace {
// Every monitor that exists, in creation order.
gxMonitorList<gxCadLayerMonitor>& AllMonitors() {
    // Created on first use, so a monitor that is itself a static object can register at start-up.
    // As its constructor calls this, the list is also destroyed after that monitor.
    static gxMonitorList<gxCadLayerMonitor> monitors;
    return monitors;
}
} // namespace

gxCadLayerMonitor::gxCadLayerMonitor(gxCadLayerManager* manager) {
    // Registered even without a manager, so that AttachAllToManager can find the monitor later.
    AllMonitors().AddTail(this);
    if (manager)
        manager->AddMonitor(this);
}

gxCadLayerMonitor::~gxCadLayerMonitor() {
    // Leaves the manager as well as the global list, so neither can call a monitor that no longer
    // exists.
    if (m_manager)
        m_manager->RemoveMonitor(this);
    AllMonitors().Remove(this);
}

void gxCadLayerMonitor::OnLayerAdded(gxCadLayer*) {}
void gxCadLayerMonitor::OnLayerRemoved(gxCadLayer*) {}
void gxCadLayerMonitor::OnLayerChanged(gxCadLayer*) {}
void gxCadLayerMonitor::OnActiveLayerChanged(gxCadLayer*) {}
void gxCadLayerMonitor::OnLayersChanged() {}

void gxCadLayerMonitor::AttachAllToManager(gxCadLayerManager* manager) {
    if (manager) {
        // Monitors that already have a manager stay with it, even if it is a different one.
        AllMonitors().Notify([manager](gxCadLayerMonitor& monitor) {
            if (!monitor.m_manager)
                manager->AddMonitor(&monitor);
        });
    }
    // A second round, so every free monitor is attached before the first is told to refresh. It
    // also runs for a null manager and reaches monitors attached elsewhere.
    AllMonitors().Notify([](gxCadLayerMonitor& monitor) { monitor.OnLayersChanged(); });
}

int gxCadLayerMonitor::GetMonitorCount() {
    return AllMonitors().Count();
}
