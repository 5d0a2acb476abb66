#pragma once
// The document's selection: the ordered objects the user, a script, a form or an undo step has
// selected.  It never owns them (they stay on their layers); selecting an object sets its
// selected flag and links it here.  Every adding and removing operation keeps the flags, a cached
// bounding box and a change counter in step and tells the monitors, newest attached first.
// Per-object notices come before the closing OnSelectionChanged, which alone follows a rise of
// the change counter.
#include "cad/gxCadObjectList.h"
#include "cad/gxMonitorList.h"
#include "geometry/geBox2.h"
#include "util/utLifetimeWatch.h"

#include <cstdint>

class gxSelectionMonitor;
struct gxHitTestRequest;

class gxSelectionList : public gxCadObjectList {
public:
    gxSelectionList();
    // Clears the selection (with notices), then unlinks the remaining monitors silently.
    ~gxSelectionList() override;

    // Stores as a viewing object list; a selection cannot be loaded (std::logic_error): objects
    // read from an archive have no layer to own them.
    void Serialize(Archive& ar) override;

    // ---- Selection changes ----------------------------------------------------------------------
    // Every monitor accepts the object (false for null).
    bool CanSelect(gxCadObject* object);
    // Selects the object unless a monitor refuses.  An object already selected is linked again.
    bool Add(gxCadObject* object, bool atTail, bool deferNotify);
    // Always clears the object's selected flag; false (no notice) when it is not a member.
    bool Remove(gxCadObject* object, bool deferNotify);
    // Raises the change counter and sends OnSelectionChanged.
    void GroupSelectionFinished();
    void Clear();
    // Empties the list but leaves the objects' selected flags as they are.
    void ClearWithoutDeselect();
    // Each removes the matching members and returns how many went.
    int RemoveOnLayer(const UUID& layerId);
    int RemoveKindOf(const SerialClass* cls);
    int RemoveUntransformable(int kind);
    int CountUntransformable(int kind) const;
    // Also forgets the cached bounds: the members' geometry changed.
    void NotifySelectionEdited();
    // Visible members, head first.
    bool HitTest(gxHitTestRequest& request) const;
    // Union of the members' bounds, cached until the membership or the geometry changes.
    const geBox2& GetBoundingBox() const;
    int32_t GetChangeCount() const { return m_changeCount; }

    // ---- Monitors -------------------------------------------------------------------------------
    // At the head; false for null or a monitor already here.
    bool AddMonitor(gxSelectionMonitor* monitor);
    // Clears the monitor's link too; false for null or a monitor not here.
    bool RemoveMonitor(gxSelectionMonitor* monitor);
    const gxMonitorList<gxSelectionMonitor>& Monitors() const { return m_monitors; }
    // Tells the handles scripts keep of the selection that it ended (with its document).
    utLifetimeWatch& LifetimeWatch() const { return m_lifetime; }

    // ---- Object list operations -----------------------------------------------------------------
    bool AddHead(gxCadObject* object) override;
    bool AddTail(gxCadObject* object) override;
    // The selection has no place for an object other than its ends: refused.
    bool InsertAfter(gxCadObjectPosition pos, gxCadObject* object) override;
    bool InsertBefore(gxCadObjectPosition pos, gxCadObject* object) override;
    bool AddList(gxCadObjectList* other, bool remove) override;
    // Transforms every member; OnSelectionTransformed, the counter stays.
    void Transform(const geMatrix3& m) override;
    gxCadObject* RemoveHead() override;
    gxCadObject* RemoveTail() override;
    gxCadObject* RemoveAt(gxCadObjectPosition pos) override;

private:
    // Removes the members for which pred holds (notice before unlinking); returns how many.
    template <class Pred> int RemoveIf(Pred&& pred);
    gxCadObject* RemoveMember(gxCadObjectPosition pos);
    void InvalidateBounds() { m_bounds.SetInvalid(); }

    gxMonitorList<gxSelectionMonitor> m_monitors;
    mutable geBox2 m_bounds;
    int32_t m_changeCount = 0;
    mutable utLifetimeWatch m_lifetime;
};

// Exactly one member, an open vector that is more than a single straight span (one arc or Bezier
// span qualifies): what closing a vector and joining its ends need.
bool IsSingleOpenCurveSelection(const gxSelectionList& selection);
// Exactly two members, both open vectors: what joining two vectors needs.
bool IsTwoOpenContourSelection(const gxSelectionList& selection);
