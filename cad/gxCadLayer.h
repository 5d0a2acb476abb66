#pragma once
// A named, coloured layer of the drawing that owns its drawing objects in drawing order.  Layers
// belong to the layer manager, which draws them, hit-tests them and tells the layer monitors of
// their changes.  Component previews (background objects) are kept at the front of the list so
// that they are drawn first, under the vectors.
//
// Archive form (class "gxCadLayer", schema 1), version 4: uint32 version, Id, name, int32 colour,
// reserved, byte locked, byte snappable, int32 object count, the objects as object references,
// byte visible (version 2 on), byte bitmap layer (version 3 on), byte system layer (version 4).
#include "cad/gxCadObjectList.h"
#include "cad/gxColour.h"
#include "geometry/geBox2.h"
#include "platform/Guid.h"
#include "platform/SerialObject.h"
#include "util/utLifetimeWatch.h"

#include <QString>
#include <memory>

class gxCadLayerManager;
class gxCadObject;
class gxViewCanvas;
struct gxHitTestRequest;
class zCursorHitInfo;

// The passes in which a layer draws its objects.
enum class gxLayerPass { Pictures, Unselected, Selected };

class gxCadLayer : public SerialObject {
    GX_DECLARE_SERIAL(gxCadLayer)
public:
    static constexpr int32_t kVersion = 4;

    // A new UUID, no name, black, visible, unlocked, snappable, not special.
    gxCadLayer();
    explicit gxCadLayer(const QString& name);
    // A system layer (the toolpath previews) with a fixed UUID.
    gxCadLayer(const QString& name, const UUID& fixedId);
    ~gxCadLayer() override;
    gxCadLayer(const gxCadLayer&) = delete;
    gxCadLayer& operator=(const gxCadLayer&) = delete;

    // Loading appends the objects read to those held.
    void Serialize(Archive& ar) override;

    // ---- Objects --------------------------------------------------------------------------------
    // The layer takes over the object (on success; null gives false).  With stampSheet and a
    // manager the object moves to the manager's active sheet.  Background objects go to the
    // end of the background run, others to the tail.
    bool AddObject(gxCadObject* object, bool stampSheet);
    // Background objects: at the head when there are none yet, else at the end (afterRun) or the
    // start of the run.  Others: at the tail (afterRun) or right after the run.  The layer takes
    // over the object.
    bool InsertBackground(gxCadObject* object, bool afterRun);
    // Right after the object with that UUID (true), or at the tail when there is none (false;
    // the layer takes over the object either way).
    bool AddObjectAfter(gxCadObject* object, const UUID& after, bool stampSheet);
    // Puts the object back before `pos` (at the tail for a null position) as it is, sheet and
    // all: the undo of a deletion.  The layer takes over the object.
    bool InsertObjectBefore(gxCadObjectPosition pos, gxCadObject* object);
    // "Move To Back" (toBack) and "Move to Front" of one object of this layer.
    bool ReorderObject(gxCadObject* object, bool toBack);
    // Unlink and hand back (not deleted): the caller takes over the object.  Null when absent.
    gxCadObject* RemoveObject(gxCadObject* object);
    gxCadObject* RemoveAt(gxCadObjectPosition pos);
    // Position of the top-level object with that Id, or null.
    gxCadObjectPosition Find(const UUID& id) const;
    // The object with that Id, looking inside groups.
    gxCadObject* FindObjectByIdDeep(const UUID& id);
    const gxCadObject* FindObjectByIdDeep(const UUID& id) const;
    // The first object with that IntId (-1 never matches).
    gxCadObject* FindByIntId(int32_t id);
    const gxCadObject* FindByIntId(int32_t id) const;
    void DeleteAllObjects();
    // Every object, in order, to the other layer (on its manager's active sheet); this layer
    // ends empty.
    void MoveAllObjectsTo(gxCadLayer* other);
    // The object with that Id to the other layer (sheet stamped); false when absent.
    bool MoveObjectTo(const UUID& id, gxCadLayer* other);

    // A const layer hands out const objects; editing one takes the layer itself.
    const gxCadObjectList& Objects() const { return m_objects; }
    const gxCadObjectContainer& Objects() { return m_objects.Objects(); }
    int GetCount() const { return m_objects.GetCount(); }
    bool IsEmpty() const { return m_objects.IsEmpty(); }
    gxCadObjectPosition GetHeadPosition() const { return m_objects.GetHeadPosition(); }
    gxCadObjectPosition GetTailPosition() const { return m_objects.GetTailPosition(); }
    const gxCadObject* GetNext(gxCadObjectPosition& pos) const { return m_objects.GetNext(pos); }
    gxCadObject* GetNext(gxCadObjectPosition& pos) { return m_objects.GetNext(pos); }
    const gxCadObject* GetPrev(gxCadObjectPosition& pos) const { return m_objects.GetPrev(pos); }
    gxCadObject* GetPrev(gxCadObjectPosition& pos) { return m_objects.GetPrev(pos); }
    const gxCadObject* GetAt(gxCadObjectPosition pos) const { return m_objects.GetAt(pos); }
    gxCadObject* GetAt(gxCadObjectPosition pos) { return m_objects.GetAt(pos); }

    // ---- Drawing and hit testing (objects of the active sheet only) -----------------------------
    // Nothing when hidden.  Pictures (bitmaps and component pictures) draw in their own pass,
    // which the drawing runs for every layer before the others: an opaque picture covering the
    // material must not hide the vectors and toolpath previews of the layers below its own.
    // Other objects draw in the pass that matches their selected state.
    void Draw(gxViewCanvas& view, gxLayerPass pass) const;
    // Mixes into `stamp` what the unselected pass draws: the layer's look and, object by object,
    // identity, flags, colour, sheet, modification count and bounds (selected objects by identity
    // and flags only, as their pass is drawn apart).
    uint64_t UnselectedDrawingStamp(uint64_t stamp) const;
    // The first visible object hit on its outline (a node or span), in list order.  A picture
    // hit over its area does not end the walk: the first such hit goes to `areaHit` when that
    // is still empty.
    bool HitTest(gxHitTestRequest& request, std::unique_ptr<zCursorHitInfo>& areaHit) const;
    void GetBounds(geBox2& box, bool visibleOnly) const;

    // ---- Properties (changes are told to the manager's monitors) --------------------------------
    const UUID& GetId() const { return m_id; }
    const QString& GetName() const { return m_name; }
    // Ignored when empty.
    void SetName(const QString& name);
    COLORREF GetColour() const { return m_colour; }
    void SetColour(COLORREF colour);
    // Components 0..1 (clamped; NaN counts as 0), scaled to 255 and truncated.
    void SetColour(double red, double green, double blue);
    int32_t GetReserved() const { return m_reserved; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible);
    bool IsLocked() const { return m_locked; }
    void SetLocked(bool locked);
    bool IsSnappable() const { return m_snappable; }
    bool IsBitmapLayer() const { return m_isBitmapLayer; }
    void SetBitmapLayer(bool isBitmapLayer) { m_isBitmapLayer = isBitmapLayer; }
    bool IsSystemLayer() const { return m_isSystemLayer; }

    gxCadLayerManager* GetManager() const { return m_manager; }
    void SetLayerManager(gxCadLayerManager* manager) { m_manager = manager; }
    // NotifyChanged, ActiveSheet and StampSheet ask the manager and are defined with it
    // (gxCadLayerManager.cpp).
    void NotifyChanged();
    // Tells the handles scripts keep of this layer that it ended.
    utLifetimeWatch& LifetimeWatch() const { return m_lifetime; }

private:
    int ActiveSheet() const;
    void StampSheet(gxCadObject* object) const;

    gxCadLayerManager* m_manager = nullptr;
    UUID m_id;
    QString m_name;
    gxCadObjectList m_objects{true};
    COLORREF m_colour = 0;
    int32_t m_reserved = 0;
    bool m_visible = true;
    bool m_locked = false;
    bool m_snappable = true;
    bool m_isBitmapLayer = false;
    bool m_isSystemLayer = false;
    mutable utLifetimeWatch m_lifetime;
};
