#pragma once
// The job's toolpaths in display and output order.  The manager owns them, keeps the current
// one, hands out the preview slots (1 to 255, one per toolpath while there are at most 255; 0
// when all are taken), shows and hides, copies and renames toolpaths, and tells its monitors of
// every change.  The document stores it in its "Toolpaths" stream.
//
// Archive form, version 3: int32 version; int32 count; each toolpath as an object reference
// (the mcToolpath family); int32 current index; 256 bytes of the slot table (from 2); the
// tiling manager as an object reference, may be null (from 3).  Versions 1 to 3 are read.  A
// load reads everything into a scratch list first: a count beyond the bytes left, a toolpath
// id met twice, a current index out of range or a damaged tiling record fails the load with
// ArchiveError and leaves the manager as it was.
#include "cad/gxCadToolpathOutline.h"
#include "cad/gxCadToolpathPreview.h"
#include "machining/mcToolpath.h"
#include "platform/Guid.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Archive;
class mcDicedPanelManager;
class mcToolpathMonitor;
class z3dDrawableList;

struct mcToolpathCurrentOptions {
    // Select the vectors the toolpath was made from in `document` (none when null).
    bool selectVectors = false;
    gxCadDocument* document = nullptr;
};

struct mcToolpathCopyOptions {
    // At the end of the list instead of after the original (or its group).
    bool atEnd = false;
    // Numbered names ("Name [1]") for the copies.
    bool uniqueNames = true;
    // The drawing that holds an imported toolpath's outline, copied with it (none when null).
    gxCadDocument* document = nullptr;
};

// What the manager asks of the application when its windows must follow a change.  Either may be
// empty: a manager without an application redraws nothing.
struct mcToolpathRedrawHooks {
    std::function<void()> mainWindow; // the main frame's views (the 3D view, the lists)
    std::function<void()> document;   // the drawing, with the toolpaths' 2D previews
};

class mcToolpathManager {
public:
    static constexpr int32_t kVersion = 3;
    static constexpr int kSlotCount = 256;
    static constexpr int kLastSlot = 255;
    // Insert position meaning "at the head" (InsertToolpath).
    static constexpr int kAtHead = -1;
    // MakeUniqueName tries this many numbered names.
    static constexpr int kUniqueNameTries = 100;

    // `drawables`: the 3D view's list the toolpaths join (null: none).
    explicit mcToolpathManager(z3dDrawableList* drawables = nullptr);
    // Detaches every monitor, then deletes the toolpaths.
    virtual ~mcToolpathManager();
    mcToolpathManager(const mcToolpathManager&) = delete;
    mcToolpathManager& operator=(const mcToolpathManager&) = delete;

    virtual void Serialize(Archive& ar);

    // Called whenever the job changes (the document marks itself modified).
    void SetModifiedHandler(std::function<void()> handler) { m_onModified = std::move(handler); }
    // Installed by the application (empty hooks: nothing is redrawn).
    void SetRedrawHooks(mcToolpathRedrawHooks hooks) { m_redraw = std::move(hooks); }

    // ---- Lookup -------------------------------------------------------------------------------
    int GetCount() const { return int(m_toolpaths.size()); }
    mcToolpath* GetToolpath(int index) const;
    mcToolpath* FindToolpath(const GUID& id) const;
    int GetToolpathIndex(const GUID& id) const;
    int GetToolpathIndex(const mcToolpath* toolpath) const;
    int CountToolpathsInGroup(const GUID& groupId) const;
    mcToolpath* GetToolpathInGroup(const GUID& groupId, int n) const;
    // Appends the group's toolpaths not in the list yet.
    void CollectGroup(const GUID& groupId, std::vector<mcToolpath*>& list) const;
    // Index of the first (last) member of the group; the last index when none (-1 when empty).
    int FindGroupPosition(const GUID& groupId) const;
    int FindLastGroupPosition(const GUID& groupId) const;
    // Case ignored.
    bool ToolpathNameExists(const QString& name) const;
    int GetNumVisibleToolpaths() const;
    int GetCurrentIndex() const { return m_current; }

    // ---- Adding and removing ------------------------------------------------------------------
    // Takes the toolpath (only on success) after the index (kAtHead: at the head): a free
    // preview slot, current, the 3D list, OnToolpathAdded, the list notice.  False for null or
    // an id already listed.
    bool InsertToolpath(std::unique_ptr<mcToolpath>& toolpath, int afterIndex);
    bool AddToolpath(std::unique_ptr<mcToolpath> toolpath);
    // A new id goes to the head (or with replaceGroup before the rest of its group, which is then
    // deleted, the new one taking a deleted member's colour); a listed id is replaced in place,
    // keeping the old one's colour, with OnToolpathChanged.  False for null.
    bool AddOrReplaceToolpath(std::unique_ptr<mcToolpath> toolpath, bool replaceGroup);
    bool DeleteToolpath(const GUID& id);
    void DeleteToolpathAt(int index);
    void DeleteGroupMembers(const GUID& groupId, const mcToolpath* keep, bool takeColour);
    void DeleteAllToolpaths();
    // Takes the toolpath out of the list without deleting it (undo keeps it): its slot is freed
    // and monitors hear OnToolpathDeleted; `index` receives its former position.  Null when
    // absent.
    std::unique_ptr<mcToolpath> TakeToolpath(const GUID& id, int* index);
    // Puts a toolpath back at `index` (clamped); it becomes current.  False as InsertToolpath.
    bool PutToolpathBack(std::unique_ptr<mcToolpath>& toolpath, int index);

    // ---- Current toolpath and visibility ------------------------------------------------------
    void SetCurrentToolpath(int index, const mcToolpathCurrentOptions& options = {});
    void SetCurrentToolpath(const mcToolpath* toolpath, const mcToolpathCurrentOptions& options = {});
    void SetToolpathVisible(int index, bool visible);
    void SetToolpathVisible(const GUID& id, bool visible);
    // All get `visible`, the toolpath at exceptIndex (when valid) the opposite.
    void SetAllVisible(bool visible, int exceptIndex);
    void HideAllToolpaths();
    bool MoveCurrentUp();
    bool MoveCurrentDown();
    void InvalidateAllBounds();

    // ---- Copies and names ---------------------------------------------------------------------
    // A full copy through the archive form (same id); null when that fails.
    static std::unique_ptr<mcToolpath> CloneToolpath(const mcToolpath* toolpath);
    // "Name [n]" with the first free n after the name's own number (case ignored); the name
    // stays when 100 tries are taken.
    void MakeUniqueName(mcToolpath* toolpath) const;
    bool RenameToolpath(const GUID& id, const QString& name);
    // Copies the toolpath, or its whole group under one new group id, after it (after its
    // group, or at the end); the first copy becomes current.  Null when absent or a clone fails
    // (copies made stay).
    mcToolpath* CopyToolpath(const GUID& id, const mcToolpathCopyOptions& options);
    mcToolpath* DuplicateToolpath(int index);

    // How toolpath previews on the drawing find their toolpath in this manager.
    gxCadToolpathPreview::Lookup MakePreviewLookup() const;
    // How toolpath outlines move the toolpaths of this manager they stand for.
    gxCadToolpathOutline::Transformer MakeOutlineTransformer();

    // ---- Tiling -------------------------------------------------------------------------------
    // The job's material block, which the tiling is laid over (not owned; must outlive the
    // manager).  The application's manager has the application's block.
    void SetMaterialBlock(const mcMaterialBlock* material) { m_material = material; }
    const mcMaterialBlock* GetMaterialBlock() const { return m_material; }
    // The tiling manager; made on request for the job's material in one tile (none without a
    // material block).
    mcDicedPanelManager* GetDicedPanelManager(bool create);
    // Refused while the application is working.
    void DeleteDicedPanelManager();

    // ---- Monitors and slots -------------------------------------------------------------------
    bool AddMonitor(mcToolpathMonitor* monitor);
    bool RemoveMonitor(mcToolpathMonitor* monitor);
    int GetMonitorCount() const { return int(m_monitors.size()); }
    void NotifyToolpathChanged(mcToolpath* toolpath);
    void NotifyCurrentChanged(mcToolpath* toolpath);
    // OnToolpathListChanged to every monitor, then CheckPreviewSlots.
    bool NotifyListChanged();
    // The lowest free slot from 1, marked taken; 0 when none is free.
    int AllocatePreviewSlot();
    // True when the table and the toolpaths' slots agree; otherwise rebuilds and answers false.
    bool CheckPreviewSlots();
    void RebuildPreviewSlots();
    bool IsSlotTaken(int slot) const { return slot >= 0 && slot < kSlotCount && m_slots[size_t(slot)] != 0; }

private:
    template <class Notice> void NotifyAll(Notice notice);
    void ReleaseToolpath(mcToolpath* toolpath);
    // A toolpath coming in: it learns its manager and joins the 3D list.
    void Adopt(mcToolpath* toolpath);
    void ClampCurrent();
    void Modified();
    void RedrawMainWindow() const;
    void RedrawDocument() const;
    // Unlinks (without notices) the toolpath at the index and hands it over.
    std::unique_ptr<mcToolpath> Unlink(int index);

    std::vector<std::unique_ptr<mcToolpath>> m_toolpaths;
    int32_t m_current = 0;
    std::vector<mcToolpathMonitor*> m_monitors;
    std::array<uint8_t, kSlotCount> m_slots{};
    std::unique_ptr<mcDicedPanelManager> m_tiling;
    const mcMaterialBlock* m_material = nullptr;
    z3dDrawableList* m_drawables;
    std::function<void()> m_onModified;
    mcToolpathRedrawHooks m_redraw;
};
