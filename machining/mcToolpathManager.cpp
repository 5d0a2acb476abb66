/*
 * Owns an ordered list of toolpaths, together with the index of the current one, a table of
 * preview slots in use and an optional tiling object. Additions through InsertToolpath and
 * CopyToolpath, and removals through ReleaseToolpath, keep list, slots and drawables in step, then
 * tell the attached monitors. List notices end in CheckPreviewSlots, which compares the slot table
 * with the numbers the toolpaths hold and rebuilds it when they disagree. Lookups go by id,
 * address or index and meet in GetToolpath, whose range check turns a failed search into null.
 * Serialize stores the list and merges a stored one into it.
 */
#include "machining/mcToolpathManager.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxSelectionList.h"
#include "cad/umUndoRedoState.h"
#include "cad/umVectorUndoRedoState.h"
#include "cad/zeEntityGroup.h"
#include "geometry/z3dDrawableList.h"
#include "machining/mcDicedPanelManager.h"
#include "machining/mcToolpathMonitor.h"
#include "platform/Archive.h"
#include "util/utAppServices.h"
#include "util/utUuid.h"

#include <algorithm>
#include <exception>

namespace {
// Every stored toolpath takes at least a class tag (2 bytes), its version (4) and its id (16).
constexpr size_t kMinToolpathRecordBytes = 2 + 4 + 16;

// Slot 0 means "no slot": AllocatePreviewSlot returns it when the table is full and
// ReleaseToolpath resets a toolpath to it. The check also guards the indexing of m_slots.
bool IsValidSlot(int slot) {
    return slot >= 1 && slot <= mcToolpathManager::kLastSlot;
}
} // namespace

mcToolpathManager::mcToolpathManager(z3dDrawableList* drawables) : m_drawables(drawables) {}

mcToolpathManager::~mcToolpathManager() {
    // The order matters: the monitor list is emptied and each monitor's back pointer cleared
    // before the toolpaths die, so a notice raised while they are destroyed finds no listener, and
    // a monitor that outlives the manager holds no dangling pointer to it.
    m_tiling.reset();
    for (mcToolpathMonitor* monitor : std::exchange(m_monitors, {}))
        monitor->m_manager = nullptr;
    m_toolpaths.clear();
}

mcDicedPanelManager* mcToolpathManager::GetDicedPanelManager(bool create) {
    // Created on first demand, and only once a material is set, because the panel size comes from
    // it. Callers must expect null, even with create true.
    if (!m_tiling && create && m_material) {
        const mcMaterialBlock& material = *m_material;
        m_tiling = std::make_unique<mcDicedPanelManager>(material, material.GetWidth(), material.GetHeight(),
                                                         0, mcDicedBorders{});
    }
    return m_tiling.get();
}

void mcToolpathManager::DeleteDicedPanelManager() {
    if (!IsAppWorking())
        m_tiling.reset();
}

gxCadToolpathOutline::Transformer mcToolpathManager::MakeOutlineTransformer() {
    // The callable captures this, so it must not be used after the manager is gone. It looks the
    // toolpath up by id on every call, so a toolpath deleted in the meantime gives false instead
    // of a dangling pointer.
    return [this](const UUID& id, const geMatrix3& matrix) {
        mcToolpath* toolpath = FindToolpath(id);
        if (!toolpath)
            return false;
        toolpath->Transform(matrix);
        return true;
    };
}

gxCadToolpathPreview::Lookup mcToolpathManager::MakePreviewLookup() const {
    return [this](const UUID& id) {
        // The lookup runs at each call, so the answer follows deletions and visibility changes
        // made after the callable was handed out.
        const mcToolpath* toolpath = FindToolpath(id);
        if (!toolpath)
            return gxToolpathShown::Missing;
        return toolpath->IsVisibleFlagSet() ? gxToolpathShown::Visible : gxToolpathShown::Hidden;
    };
}

// ---- Notices ------------------------------------------------------------------------------------

template <class Notice> void mcToolpathManager::NotifyAll(Notice notice) {
    // A monitor may detach itself (or another) from inside a notice.
    const std::vector<mcToolpathMonitor*> snapshot = m_monitors;
    for (mcToolpathMonitor* monitor : snapshot) {
        // The address is compared with the live list before it is used, so a monitor detached by
        // an earlier notice is skipped. One attached during the round is not in the snapshot and
        // first hears the next notice.
        if (std::find(m_monitors.begin(), m_monitors.end(), monitor) != m_monitors.end())
            notice(*monitor);
    }
}

bool mcToolpathManager::AddMonitor(mcToolpathMonitor* monitor) {
    // Null and repeated monitors are refused, so a monitor gets each notice once and a single
    // RemoveMonitor detaches it fully.
    if (!monitor || std::find(m_monitors.begin(), m_monitors.end(), monitor) != m_monitors.end())
        return false;
    m_monitors.push_back(monitor);
    return true;
}

bool mcToolpathManager::RemoveMonitor(mcToolpathMonitor* monitor) {
    auto it = std::find(m_monitors.begin(), m_monitors.end(), monitor);
    if (it == m_monitors.end())
        return false;
    m_monitors.erase(it);
    return true;
}

void mcToolpathManager::NotifyToolpathChanged(mcToolpath* toolpath) {
    NotifyAll([toolpath](mcToolpathMonitor& m) { m.OnToolpathChanged(toolpath); });
}

void mcToolpathManager::NotifyCurrentChanged(mcToolpath* toolpath) {
    NotifyAll([toolpath](mcToolpathMonitor& m) { m.OnCurrentToolpathChanged(toolpath); });
}

bool mcToolpathManager::NotifyListChanged() {
    NotifyAll([](mcToolpathMonitor& m) { m.OnToolpathListChanged(); });
    // False means the slots had to be rebuilt, so some toolpaths may now carry another preview
    // slot than before.
    return CheckPreviewSlots();
}

void mcToolpathManager::RedrawMainWindow() const {
    if (m_redraw.mainWindow)
        m_redraw.mainWindow();
}

void mcToolpathManager::RedrawDocument() const {
    if (m_redraw.document)
        m_redraw.document();
}

void mcToolpathManager::Modified() {
    if (m_onModified)
        m_onModified();
}

// ---- Lookup -------------------------------------------------------------------------------------

mcToolpath* mcToolpathManager::GetToolpath(int index) const {
    return index >= 0 && index < GetCount() ? m_toolpaths[size_t(index)].get() : nullptr;
}

mcToolpath* mcToolpathManager::FindToolpath(const GUID& id) const {
    // An unknown id becomes index -1, which GetToolpath turns into null.
    return GetToolpath(GetToolpathIndex(id));
}

int mcToolpathManager::GetToolpathIndex(const GUID& id) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (m_toolpaths[size_t(i)]->GetId() == id)
            return i;
    }
    return -1;
}

int mcToolpathManager::GetToolpathIndex(const mcToolpath* toolpath) const {
    for (int i = 0; i < GetCount(); ++i) {
        // Only addresses are compared and the argument is never dereferenced, so a pointer that is
        // not in the list simply gives -1.
        if (m_toolpaths[size_t(i)].get() == toolpath)
            return i;
    }
    return -1;
}

int mcToolpathManager::CountToolpathsInGroup(const GUID& groupId) const {
    return int(std::count_if(m_toolpaths.begin(), m_toolpaths.end(),
                             [&](const auto& t) { return t->GetGroupId() == groupId; }));
}

mcToolpath* mcToolpathManager::GetToolpathInGroup(const GUID& groupId, int n) const {
    for (const auto& toolpath : m_toolpaths) {
        // The countdown runs only for members of the group, because && stops at the first false
        // test. With n = 1 the first member lowers n to 0 and the second is returned.
        if (toolpath->GetGroupId() == groupId && n-- == 0)
            return toolpath.get();
    }
    return nullptr;
}

// Appends in list order and leaves out toolpaths already in the caller's list, so it can be called
// for several groups with the same list.
void mcToolpathManager::CollectGroup(const GUID& groupId, std::vector<mcToolpath*>& list) const {
    for (const auto& toolpath : m_toolpaths) {
        if (toolpath->GetGroupId() == groupId &&
            std::find(list.begin(), list.end(), toolpath.get()) == list.end())
            list.push_back(toolpath.get());
    }
}

int mcToolpathManager::FindGroupPosition(const GUID& groupId) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (m_toolpaths[size_t(i)]->GetGroupId() == groupId)
            return i;
    }
    // Without a member this is the last index, so an insert after it appends. On an empty list it
    // is -1, which InsertToolpath takes as the head.
    return GetCount() - 1;
}

int mcToolpathManager::FindLastGroupPosition(const GUID& groupId) const {
    for (int i = GetCount() - 1; i >= 0; --i) {
        if (m_toolpaths[size_t(i)]->GetGroupId() == groupId)
            return i;
    }
    return GetCount() - 1;
}

bool mcToolpathManager::ToolpathNameExists(const QString& name) const {
    // The comparison ignores case, so "Pocket" and "POCKET" count as the same name.
    return std::any_of(m_toolpaths.begin(), m_toolpaths.end(),
                       [&](const auto& t) { return t->GetName().compare(name, Qt::CaseInsensitive) == 0; });
}

int mcToolpathManager::GetNumVisibleToolpaths() const {
    return int(std::count_if(m_toolpaths.begin(), m_toolpaths.end(),
                             [](const auto& t) { return t->IsVisibleFlagSet(); }));
}

// ---- Adding and removing ------------------------------------------------------------------------

void mcToolpathManager::Adopt(mcToolpath* toolpath) {
    // Must run once the list owns the toolpath, since the drawables receive only the raw pointer.
    toolpath->SetManager(this);
    if (!m_drawables)
        return;
    m_drawables->Add(toolpath, toolpath->IsVisibleFlagSet(), false);
    m_drawables->Invalidate();
}

// The pointer is taken by reference so that a refusal (null, or an id already listed) leaves the
// toolpath with the caller. On success it is moved from, and the new toolpath becomes the current
// one.
bool mcToolpathManager::InsertToolpath(std::unique_ptr<mcToolpath>& toolpath, int afterIndex) {
    if (!toolpath || FindToolpath(toolpath->GetId()))
        return false;
    toolpath->SetPreviewSlot(AllocatePreviewSlot());
    // The toolpath goes behind afterIndex: with 3 in the list, 1 gives position 2, a negative
    // index gives 0, and 7 is cut to 3, the end.
    const int position = afterIndex < 0 ? 0 : std::min(afterIndex + 1, GetCount());
    mcToolpath* added = toolpath.get();
    m_toolpaths.insert(m_toolpaths.begin() + position, std::move(toolpath));
    m_current = position;
    // The toolpath has its slot, its manager and its place in the list before monitors hear of it,
    // so they can look it up from inside the notice.
    Adopt(added);
    NotifyAll([added](mcToolpathMonitor& m) { m.OnToolpathAdded(added); });
    NotifyListChanged();
    Modified();
    return true;
}

bool mcToolpathManager::AddToolpath(std::unique_ptr<mcToolpath> toolpath) {
    return InsertToolpath(toolpath, GetCount() - 1);
}

bool mcToolpathManager::AddOrReplaceToolpath(std::unique_ptr<mcToolpath> toolpath, bool replaceGroup) {
    if (!toolpath)
        return false;
    // The raw pointer, group and id are read before the ownership moves on, since toolpath is
    // empty afterwards.
    mcToolpath* added = toolpath.get();
    const bool withGroup = replaceGroup && toolpath->HasGroupId();
    const GUID groupId = toolpath->GetGroupId();
    const int index = GetToolpathIndex(toolpath->GetId());
    if (index < 0) {
        // For a new id the group's old members go only after the insert, so their place is still
        // known and their colour can pass to the newcomer. With A, G1, G2 the new N lands at 2 (A,
        // G1, N, G2). Removing G1 and G2 leaves A, N with current index 1.
        const int after = withGroup ? FindGroupPosition(groupId) : kAtHead;
        if (!InsertToolpath(toolpath, after))
            return false;
        if (withGroup)
            DeleteGroupMembers(groupId, added, true);
        return true;
    }
    // A recalculation: the new toolpath takes the old one's place and colour.
    std::unique_ptr<mcToolpath>& slot = m_toolpaths[size_t(index)];
    // The old slot is freed before a new one is asked for. With a full table the allocation would
    // otherwise return 0.
    if (IsValidSlot(slot->GetPreviewSlot()))
        m_slots[size_t(slot->GetPreviewSlot())] = 0;
    toolpath->SetPreviewSlot(AllocatePreviewSlot());
    toolpath->SetPreviewColourSet(slot->IsPreviewColourSet());
    toolpath->SetPreviewColour(slot->GetPreviewColour());
    slot = std::move(toolpath); // the old toolpath is deleted here
    m_current = index;
    NotifyToolpathChanged(added);
    if (withGroup)
        DeleteGroupMembers(groupId, added, false);
    Adopt(added);
    NotifyListChanged();
    Modified();
    return true;
}

// First half of a removal: it frees the slot and tells the monitors while the toolpath is alive,
// listed and still showing its slot number. The caller must then take it out of the list.
void mcToolpathManager::ReleaseToolpath(mcToolpath* toolpath) {
    const int slot = toolpath->GetPreviewSlot();
    if (IsValidSlot(slot))
        m_slots[size_t(slot)] = 0;
    NotifyAll([toolpath](mcToolpathMonitor& m) { m.OnToolpathDeleted(toolpath); });
    toolpath->SetPreviewSlot(0);
}

// The index must be valid. The result owns the toolpath, so a caller that ignores it, as
// DeleteToolpath does, destroys the toolpath on the spot.
std::unique_ptr<mcToolpath> mcToolpathManager::Unlink(int index) {
    std::unique_ptr<mcToolpath> toolpath = std::move(m_toolpaths[size_t(index)]);
    m_toolpaths.erase(m_toolpaths.begin() + index);
    toolpath->SetManager(nullptr);
    return toolpath;
}

void mcToolpathManager::ClampCurrent() {
    // Only the upper end is limited. An empty list gives -1, for which GetToolpath returns null.
    m_current = std::min(m_current, GetCount() - 1);
}

bool mcToolpathManager::DeleteToolpath(const GUID& id) {
    const int index = GetToolpathIndex(id);
    if (index < 0)
        return false;
    ReleaseToolpath(m_toolpaths[size_t(index)].get());
    Unlink(index);
    ClampCurrent();
    // When the last toolpath has gone the monitors receive null here, so they must accept it.
    NotifyCurrentChanged(GetToolpath(m_current));
    Modified();
    return NotifyListChanged();
}

void mcToolpathManager::DeleteToolpathAt(int index) {
    mcToolpath* toolpath = GetToolpath(index);
    if (!toolpath)
        return;
    DeleteToolpath(toolpath->GetId());
    if (GetCount() == 0)
        RedrawMainWindow();
}

void mcToolpathManager::DeleteGroupMembers(const GUID& groupId, const mcToolpath* keep, bool takeColour) {
    // The keeper is found by address in the list. If it is not there, no colour is handed over.
    mcToolpath* keeper = keep ? GetToolpath(GetToolpathIndex(keep)) : nullptr;
    for (int i = 0; i < GetCount();) {
        mcToolpath* toolpath = m_toolpaths[size_t(i)].get();
        if (toolpath == keep || !toolpath->IsInGroup(groupId)) {
            ++i;
            continue;
        }
        // Removing an entry ahead of the current one shifts that one down. With current 3 and
        // entry 1 removed, the same toolpath is found at 2.
        if (i < m_current)
            --m_current;
        // Each removed member overwrites the keeper's colour, so the last one in list order
        // decides.
        if (takeColour && keeper) {
            keeper->SetPreviewColour(toolpath->GetPreviewColour());
            keeper->SetPreviewColourSet(toolpath->IsPreviewColourSet());
        }
        ReleaseToolpath(toolpath);
        // The index stays where it is, because the next toolpath has moved into this position.
        Unlink(i);
    }
    ClampCurrent();
    Modified();
    NotifyAll([](mcToolpathMonitor& m) { m.OnToolpathListChanged(); });
    CheckPreviewSlots();
}

void mcToolpathManager::DeleteAllToolpaths() {
    m_current = 0;
    while (!m_toolpaths.empty()) {
        ReleaseToolpath(m_toolpaths.back().get());
        m_toolpaths.pop_back();
    }
    NotifyAll([](mcToolpathMonitor& m) { m.OnToolpathListChanged(); });
    CheckPreviewSlots();
}

std::unique_ptr<mcToolpath> mcToolpathManager::TakeToolpath(const GUID& id, int* index) {
    const int at = GetToolpathIndex(id);
    if (at < 0)
        return nullptr;
    // Written only when the toolpath is found. The value is the index PutToolpathBack needs to
    // restore the position.
    if (index)
        *index = at;
    ReleaseToolpath(m_toolpaths[size_t(at)].get());
    std::unique_ptr<mcToolpath> toolpath = Unlink(at);
    // The toolpath lives on with the caller, so it has to leave the drawables explicitly. It comes
    // back without a manager or slot, and PutToolpathBack gives it both again through
    // InsertToolpath.
    if (m_drawables)
        m_drawables->Remove(toolpath.get());
    ClampCurrent();
    NotifyCurrentChanged(GetToolpath(m_current));
    Modified();
    NotifyListChanged();
    return toolpath;
}

bool mcToolpathManager::PutToolpathBack(std::unique_ptr<mcToolpath>& toolpath, int index) {
    // InsertToolpath wants the index to insert after, hence the minus one: index 2 goes in after 1
    // and lands at 2, index 0 becomes -1, the head. An index past the end appends.
    return InsertToolpath(toolpath, std::clamp(index, 0, GetCount()) - 1);
}

// ---- Current and visibility ---------------------------------------------------------------------

void mcToolpathManager::SetCurrentToolpath(int index, const mcToolpathCurrentOptions& options) {
    mcToolpath* toolpath = GetToolpath(index);
    if (!toolpath)
        return;
    m_current = index;
    NotifyCurrentChanged(toolpath);
    if (options.selectVectors && toolpath->GetEntityGroup()) {
        if (gxCadDocument* document = options.document) {
            document->SelectEntityGroup(toolpath->GetEntityGroup());
            RedrawDocument();
        }
    }
    RedrawMainWindow();
}

void mcToolpathManager::SetCurrentToolpath(const mcToolpath* toolpath,
                                           const mcToolpathCurrentOptions& options) {
    SetCurrentToolpath(GetToolpathIndex(toolpath), options);
}

void mcToolpathManager::SetToolpathVisible(int index, bool visible) {
    mcToolpath* toolpath = GetToolpath(index);
    if (!toolpath)
        return;
    if (toolpath->IsVisibleFlagSet() != visible) {
        toolpath->SetVisible(visible, true);
        RedrawDocument(); // its 2D preview follows
    }
    // Sent even when the flag already had this value. Only the document redraw depends on a real
    // change.
    NotifyToolpathChanged(toolpath);
}

void mcToolpathManager::SetToolpathVisible(const GUID& id, bool visible) {
    SetToolpathVisible(GetToolpathIndex(id), visible);
}

void mcToolpathManager::SetAllVisible(bool visible, int exceptIndex) {
    for (const auto& toolpath : m_toolpaths)
        toolpath->SetVisible(visible, false);
    // The exception gets the opposite state: hiding all with exceptIndex 2 leaves just that
    // toolpath shown. An index out of range means no exception.
    if (mcToolpath* except = GetToolpath(exceptIndex))
        except->SetVisible(!visible, false);
    if (m_drawables)
        m_drawables->Invalidate();
    RedrawDocument();
    NotifyAll([](mcToolpathMonitor& m) { m.OnToolpathListChanged(); });
    CheckPreviewSlots();
}

void mcToolpathManager::HideAllToolpaths() {
    bool anyShown = false;
    for (const auto& toolpath : m_toolpaths) {
        if (toolpath->IsVisibleFlagSet()) {
            toolpath->SetVisible(false, false);
            anyShown = true;
        }
    }
    // With nothing shown beforehand there is no redraw and no notice.
    if (!anyShown)
        return;
    if (m_drawables)
        m_drawables->Invalidate();
    NotifyAll([](mcToolpathMonitor& m) { m.OnToolpathListChanged(); });
    CheckPreviewSlots();
    RedrawDocument();
}

bool mcToolpathManager::MoveCurrentUp() {
    if (GetCount() < 2 || m_current <= 0 || m_current >= GetCount())
        return false;
    // Only the owning pointers change places, so addresses of the toolpaths stay valid. The
    // current index moves along to keep the same toolpath current.
    std::swap(m_toolpaths[size_t(m_current)], m_toolpaths[size_t(m_current - 1)]);
    --m_current;
    Modified();
    NotifyListChanged();
    return true;
}

bool mcToolpathManager::MoveCurrentDown() {
    if (GetCount() < 2 || m_current < 0 || m_current >= GetCount() - 1)
        return false;
    std::swap(m_toolpaths[size_t(m_current)], m_toolpaths[size_t(m_current + 1)]);
    ++m_current;
    Modified();
    NotifyListChanged();
    return true;
}

void mcToolpathManager::InvalidateAllBounds() {
    for (const auto& toolpath : m_toolpaths)
        toolpath->InvalidateBounds();
}

// ---- Copies and names ---------------------------------------------------------------------------

std::unique_ptr<mcToolpath> mcToolpathManager::CloneToolpath(const mcToolpath* toolpath) {
    if (!toolpath)
        return nullptr;
    try {
        // The copy is made by storing the toolpath and loading it back, so it has the source's id.
        // A caller that wants both in the list must give the copy a new one, as CopyToolpath does.
        // The inner block ends the writer before the bytes are read.
        QByteArray bytes;
        {
            Archive out(bytes, Archive::Mode::Store);
            out.WriteObject(toolpath);
        }
        Archive in(std::as_const(bytes), Archive::Mode::Load);
        std::unique_ptr<mcToolpath> copy;
        in >> copy;
        return copy;
    } catch (const std::exception&) {
        return nullptr;
    }
}

void mcToolpathManager::MakeUniqueName(mcToolpath* toolpath) const {
    if (!toolpath)
        return;
    // A trailing number in brackets is raised instead of adding a second one: "Pocket [3]" splits
    // into "Pocket" and 3, and the first candidate is "Pocket [4]". Plain "Pocket" starts at
    // "Pocket [1]".
    const QString name = toolpath->GetName().trimmed();
    QString base = name;
    long long number = 0;
    const qsizetype open = name.lastIndexOf(QLatin1Char('['));
    if (name.endsWith(QLatin1Char(']')) && open >= 0) {
        const QString digits = name.mid(open + 1, name.size() - open - 2);
        // Only the digits 0 to 9 count, so "[-3]" or "[]" stays part of the name. A number too
        // large for long long clears isNumber in the conversion and is also kept as text.
        bool isNumber = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        const long long value = isNumber ? digits.toLongLong(&isNumber) : 0;
        if (isNumber) {
            number = value;
            base = name.left(open);
            while (!base.isEmpty() && base.back().isSpace())
                base.chop(1);
        }
    }
    // If every try is taken, the toolpath keeps its name.
    for (int i = 1; i <= kUniqueNameTries; ++i) {
        const QString candidate = QStringLiteral("%1 [%2]").arg(base).arg(number + i);
        if (!ToolpathNameExists(candidate)) {
            toolpath->SetName(candidate);
            return;
        }
    }
}

bool mcToolpathManager::RenameToolpath(const GUID& id, const QString& name) {
    mcToolpath* toolpath = FindToolpath(id);
    if (!toolpath)
        return false;
    toolpath->SetName(name);
    NotifyToolpathChanged(toolpath);
    return true;
}

namespace {
// The outline an imported toolpath stands on in the document's drawing, when its entity group is
// that one outline; null otherwise.  Selecting the group is how the document finds it.
gxCadToolpathOutline* FindImportedOutline(mcToolpath& toolpath, gxCadDocument& document) {
    if (toolpath.GetString(QStringLiteral("ImportedToolpath"), QString(), false).isEmpty())
        return nullptr;
    zeEntityGroup* group = toolpath.GetEntityGroup();
    gxSelectionList* selection = document.GetSelectionList();
    // Selecting comes last in the chain, so the user's selection changes only when the other
    // conditions hold.
    if (!group || group->GetCount() != 1 || !selection || !document.SelectEntityGroup(group))
        return nullptr;
    if (selection->GetCount() != 1)
        return nullptr;
    gxCadObjectPosition pos = selection->GetHeadPosition();
    return dynamic_cast<gxCadToolpathOutline*>(selection->GetNext(pos));
}

// A copy of the outline on the active layer (shown), undoable and selected; null when it could
// not be placed.
gxCadToolpathOutline* PlaceOutlineCopy(const gxCadToolpathOutline& outline, gxCadDocument& document) {
    gxCadLayerManager* layers = document.GetLayerManager();
    gxCadLayer* layer = layers ? layers->GetActiveLayer() : nullptr;
    std::unique_ptr<gxCadToolpathOutline> copy = outline.CopyOutline();
    if (!layer || !copy)
        return nullptr;
    if (!layer->IsVisible())
        layer->SetVisible(true);
    gxCadToolpathOutline* placed = copy.get();
    // On failure the unique_ptr still owns the copy and frees it. Ownership is released only after
    // the layer has accepted the object.
    if (!layer->AddObject(placed, true))
        return nullptr;
    copy.release(); // the layer owns it now
    document.AddUndoState(std::make_unique<umVectorCreateState>(kUmCopyToolpathPreviewId, placed));
    if (gxSelectionList* selection = document.GetSelectionList()) {
        selection->Clear();
        selection->Add(placed, true, false);
    }
    return placed;
}
} // namespace

mcToolpath* mcToolpathManager::CopyToolpath(const GUID& id, const mcToolpathCopyOptions& options) {
    mcToolpath* source = FindToolpath(id);
    if (!source)
        return nullptr;
    gxCadToolpathOutline* outlineCopy = nullptr;
    if (gxCadDocument* document = options.document) {
        if (const gxCadToolpathOutline* outline = FindImportedOutline(*source, *document))
            outlineCopy = PlaceOutlineCopy(*outline, *document);
    }
    // These raw pointers survive the inserts below: a growing vector moves the owning pointers,
    // not the toolpaths.
    std::vector<mcToolpath*> originals;
    GUID newGroupId{};
    int after = GetToolpathIndex(source);
    if (source->HasGroupId()) {
        CollectGroup(source->GetGroupId(), originals);
        utUuidCreate(&newGroupId);
        // Copies of a group go behind its last member, even when other toolpaths lie between the
        // members: with G1, B, G2 they start at index 3. They share one new group id, while the
        // copy of a single toolpath gets the zero id.
        after = FindLastGroupPosition(source->GetGroupId());
    } else {
        originals.push_back(source);
    }
    if (options.atEnd)
        after = GetCount() - 1;
    const int firstCopyIndex = after + 1;
    mcToolpath* firstCopy = nullptr;
    for (mcToolpath* original : originals) {
        std::unique_ptr<mcToolpath> copy = CloneToolpath(original);
        if (!copy) {
            NotifyListChanged();
            return nullptr;
        }
        GUID copyId;
        utUuidCreate(&copyId);
        copy->SetId(copyId);
        copy->SetGroupId(newGroupId);
        if (outlineCopy) {
            // The copy stands on the outline's copy, and that outline moves the copy.
            outlineCopy->AddToolpathId(copyId);
            auto group = std::make_unique<zeEntityGroup>();
            group->AddUuid(outlineCopy->GetId());
            copy->SetEntityGroup(std::move(group));
        }
        if (options.uniqueNames)
            MakeUniqueName(copy.get());
        // The steps of InsertToolpath are repeated here so that the list notice and Modified come
        // once, after the last copy. The fresh id takes the place of its duplicate check.
        copy->SetPreviewSlot(AllocatePreviewSlot());
        mcToolpath* added = copy.get();
        m_toolpaths.insert(m_toolpaths.begin() + (++after), std::move(copy));
        Adopt(added);
        NotifyAll([added](mcToolpathMonitor& m) { m.OnToolpathAdded(added); });
        if (!firstCopy)
            firstCopy = added;
    }
    m_current = firstCopyIndex;
    Modified();
    NotifyListChanged();
    return firstCopy;
}

mcToolpath* mcToolpathManager::DuplicateToolpath(int index) {
    mcToolpath* toolpath = GetToolpath(index);
    return toolpath ? CopyToolpath(toolpath->GetId(), mcToolpathCopyOptions{false, true}) : nullptr;
}

// ---- Preview slots ------------------------------------------------------------------------------

int mcToolpathManager::AllocatePreviewSlot() {
    // Takes the lowest free number and marks it at once. A result of 0 means that all slots are in
    // use.
    for (int slot = 1; slot <= kLastSlot; ++slot) {
        if (!m_slots[size_t(slot)]) {
            m_slots[size_t(slot)] = 1;
            return slot;
        }
    }
    return 0;
}

bool mcToolpathManager::CheckPreviewSlots() {
    std::array<uint8_t, kSlotCount> fresh{};
    for (const auto& toolpath : m_toolpaths) {
        const int slot = toolpath->GetPreviewSlot();
        // A number out of range or held twice forces a rebuild at once.
        if (slot < 0 || slot >= kSlotCount || fresh[size_t(slot)]) {
            RebuildPreviewSlots();
            return false;
        }
        fresh[size_t(slot)] = 1;
    }
    // Index 0 is left out of the count, so a toolpath without a slot makes taken smaller than the
    // list and triggers a rebuild that can give it one. A mark in m_slots that no toolpath holds
    // shows up as a difference too. From kLastSlot toolpaths on, such differences are accepted.
    const int taken = int(std::count(fresh.begin() + 1, fresh.end(), uint8_t(1)));
    if ((fresh == m_slots && taken == GetCount()) || GetCount() > kLastSlot - 1)
        return true;
    RebuildPreviewSlots();
    return false;
}

void mcToolpathManager::RebuildPreviewSlots() {
    m_slots.fill(0);
    std::vector<mcToolpath*> queued;
    // Two passes, so that a toolpath waiting for a number cannot take one that a later toolpath
    // rightly holds. Slots 2, 2, 1 become 2, 3, 1: the first and third keep theirs, then the
    // second gets the lowest free one.
    for (const auto& toolpath : m_toolpaths) {
        const int slot = toolpath->GetPreviewSlot();
        if (IsValidSlot(slot) && !m_slots[size_t(slot)])
            m_slots[size_t(slot)] = 1;
        else
            queued.push_back(toolpath.get());
    }
    for (mcToolpath* toolpath : queued)
        toolpath->SetPreviewSlot(AllocatePreviewSlot());
}

// ---- Archive form -------------------------------------------------------------------------------

void mcToolpathManager::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        // The load branch reads in this same order. A new field needs a higher kVersion and a
        // version test there, or older archives no longer load.
        ar << kVersion << int32_t(GetCount());
        for (const auto& toolpath : m_toolpaths)
            ar.WriteObject(toolpath.get());
        ar << m_current;
        ar.Write(m_slots.data(), m_slots.size());
        ar.WriteObject(m_tiling.get());
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "mcToolpathManager::Serialize");
    if (version < 1)
        ThrowWrongVersion("mcToolpathManager::Serialize");
    const int32_t count = ar.ReadBoundedCount(kMinToolpathRecordBytes);
    // Everything is read and checked in local variables first, so a throw on bad data leaves the
    // manager's list, slots and tiling as they were.
    std::vector<std::unique_ptr<mcToolpath>> read;
    read.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<mcToolpath> toolpath;
        ar >> toolpath;
        if (!toolpath)
            throw ArchiveError("mcToolpathManager::Serialize - missing toolpath");
        const GUID& id = toolpath->GetId();
        // Loading adds to the toolpaths already present, so an id must be new to both the list and
        // the batch. InsertToolpath would refuse a repeated one, and its result is not looked at
        // below.
        const bool duplicate = FindToolpath(id) || std::any_of(read.begin(), read.end(), [&](const auto& t) {
                                   return t->GetId() == id;
                               });
        if (duplicate)
            throw ArchiveError("mcToolpathManager::Serialize - duplicate toolpath id");
        read.push_back(std::move(toolpath));
    }
    const int32_t current = ar.Read<int32_t>();
    const int total = GetCount() + count;
    // An empty list may carry -1, as ClampCurrent leaves it, or 0, as DeleteAllToolpaths does. The
    // max with 1 lets that 0 through.
    if (current < -1 || current >= std::max(total, 1))
        throw ArchiveError("mcToolpathManager::Serialize - current toolpath out of range");
    std::array<uint8_t, kSlotCount> slots{};
    if (version > 1)
        ar.Read(slots.data(), slots.size());
    std::unique_ptr<mcDicedPanelManager> tiling;
    if (version > 2)
        tiling.reset(ar.ReadObject<mcDicedPanelManager>());
    for (auto& toolpath : read)
        InsertToolpath(toolpath, GetCount() - 1);
    m_current = current;
    // Each insert made its toolpath current and said so: the list must hear of the one kept.
    if (current >= 0 && current < GetCount())
        NotifyCurrentChanged(GetToolpath(current));
    if (version > 1) {
        // Any non-zero byte becomes 1, because CheckPreviewSlots compares whole tables and writes
        // only 0 and 1 in its own.
        for (uint8_t& entry : slots)
            entry = entry ? 1 : 0;
        m_slots = slots;
    }
    if (version > 2) {
        // The material is set before the tiling is stored. An archive without a tiling clears the
        // present one, while versions 1 and 2 leave it alone.
        if (tiling && m_material)
            tiling->SetMaterial(*m_material);
        m_tiling = std::move(tiling);
    }
}
