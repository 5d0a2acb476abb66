#pragma once
// Base of every object that lives on a layer of the drawing: contours, polylines, bitmaps,
// markers, groups, component and toolpath previews, text blocks, envelope distorters.  It gives
// each object a permanent UUID, the UUID of its layer, its sheet, a colour, draw and state flags, a
// modification counter and optional named attributes, and the virtual interface through which layers, the
// selection, the 2D view, the node-editing tool, undo and scripts treat all objects alike.
//
// Archive form (class "gxCadObject", schema 1), version 5: uint32 version, Id, LayerId (16 bytes
// each), int32 colour, reserved, draw flags, state flags (never the selected bit), modification
// count, IntId (version 2 on), the attribute list as an object reference, null allowed (version
// 3 on), int32 sheet index (version 5).  Records older than version 4 get draw flags 0x82 added.
#include "cad/gxColour.h"
#include "cad/luaParameterList.h"
#include "geometry/geBox2.h"
#include "geometry/geMatrix3.h"
#include "geometry/gePoint2.h"
#include "geometry/zdSnapPoint.h"
#include "geometry/zdSnapPointCache.h"
#include "geometry/zdSpanPool.h"
#include "platform/Guid.h"
#include "platform/SerialObject.h"
#include "util/utLifetimeWatch.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class gxCadLayer;
class gxViewCanvas;
class gxHandleList;
class utParameterList;
class zdContour;
class zdContourGroup;
class zdSpan;
struct gxHitTestRequest;

// State flag bits.
inline constexpr uint32_t kGxStateVisible = 0x02;
inline constexpr uint32_t kGxStateLocked = 0x04;
inline constexpr uint32_t kGxStateSnappable = 0x08; // offered to geometry snapping and filleting
inline constexpr uint32_t kGxStateSelected = 0x10;  // never stored
inline constexpr uint32_t kGxStateComplete = 0x20;
inline constexpr uint32_t kGxStateBeingEdited = 0x40;
inline constexpr uint32_t kGxDefaultStateFlags = 0x2A;

// Draw flag bits.
inline constexpr uint32_t kGxDrawWhateverVisible = 0x02; // drawn even with the visible bit clear
inline constexpr uint32_t kGxDrawInLayerColour = 0x80;
inline constexpr uint32_t kGxDefaultDrawFlags = 0x82;

// Transformation kinds an object may accept (CanTransform).
enum gxTransformKind : int {
    kGxTransformMove = 1,    // centre handle
    kGxTransformRotate = 2,  // rotation handles
    kGxTransformKind4 = 4,   // asked by the select tool, used by no handle
    kGxTransformScale = 8,   // proportional scaling: corner handles, unit conversion of pasted objects
    kGxTransformStretch = 16 // edge handles
};

// A part a subclass keeps for few of its objects (a contour's holding tabs): it lives with the
// object's seldom fields, so that objects without one pay nothing for it.
class gxCadObjectAddOn {
public:
    virtual ~gxCadObjectAddOn() = default;
};

// What GetLayerId answers for an object on no layer.
inline constexpr UUID kGxNilUuid{};

class gxCadObject : public SerialObject, public luaParameterList {
    GX_DECLARE_SERIAL(gxCadObject)
public:
    static constexpr int32_t kVersion = 5;

    // A new UUID, nil layer, sheet 0, colour 0, draw flags 0x82, state flags 0x2A,
    // IntId -1, no attributes.
    gxCadObject();
    ~gxCadObject() override;
    gxCadObject(const gxCadObject&) = delete;
    gxCadObject& operator=(const gxCadObject&) = delete;
    // A drawing holds one object per vector: objects of every class live in the span pool (the
    // sized delete gets the dynamic type's size; large classes pass on to the general heap).
    static void* operator new(std::size_t bytes) { return zdSpanPool::Allocate(bytes); }
    static void operator delete(void* block, std::size_t bytes) noexcept { zdSpanPool::Free(block, bytes); }

    // ---- Virtual interface ----------------------------------------------------------------------
    void Serialize(Archive& ar) override;
    virtual void SetId(const UUID& id);
    // A fresh UUID (groups: for every member too).
    virtual void CreateNewId();
    // Empties whatever box the object keeps of its geometry (nothing here).
    virtual void InvalidateBounds();
    // An independent copy with a new Id, this object's attributes (CopyAttributes) and its named
    // attributes, or null.
    virtual std::unique_ptr<gxCadObject> Clone() const;
    // The geometry's bounds; here an empty box (an object without geometry).
    virtual const geBox2& GetBoundingBox() const;
    // Where drawing the object may put pixels, beyond the marks every view allows for
    // (gxViewCanvas::GetCullBox); invalid: anywhere, never left out of a paint.
    virtual geBox2 GetDrawnBox() const { return GetBoundingBox(); }
    virtual bool CanTransform(int kind) const;
    // Applies a 2D transform to the geometry, counts the modification, empties the bounds.
    virtual void Transform(const geMatrix3& m);
    // Draws the object moved by a matrix in one colour (rubber bands, other sheets).
    virtual void DrawTransformed(gxViewCanvas& view, const geMatrix3& m, COLORREF colour) const;
    // layer supplies the layer colour; parent is the enclosing group when drawn as a member.
    virtual void Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject* parent) const;
    // On a hit: stores a hit record in the request and returns true.
    virtual bool HitTest(gxHitTestRequest& request) const;
    // Window selection: the bounds lie inside the box (crossing is for subclasses).
    virtual bool IsInBox(const geBox2& box, bool crossing, gxViewCanvas* view) const;
    // The object's own contour (owned by the object), or null.
    virtual zdContour* GetContour() const;
    // Appends copies of the object's contours, each tagged with this object's Id, to an owning
    // group.  allComplete (may be null) is cleared when the object is not complete.
    virtual bool AddContourCopy(zdContourGroup& group, double tolerance, bool* allComplete);
    // An object nested inside this one with that Id, or null.
    virtual gxCadObject* FindById(const UUID& id);
    virtual bool HasProperties() const;
    virtual void EditProperties();
    virtual void PrepareDraw(gxViewCanvas& view);
    virtual void ReleaseDrawCache(gxViewCanvas& view);
    virtual bool CanEditNodes() const;
    virtual bool BeginNodeEdit();
    // A node-handle list for the node tool (owned by the caller), or null.
    virtual std::unique_ptr<gxHandleList> CreateHandleList();
    virtual void DrawHandles(gxViewCanvas& view, gxHandleList& handles, COLORREF colour);
    virtual bool ApplyHandleEdits(gxHandleList& handles);
    virtual void EndNodeEdit();
    virtual bool CanInsertNode(const zdSpan* span, double t);
    virtual void NodeInserted();
    virtual bool CanDeleteNode(const zdSpan* spanBefore, const zdSpan* spanAfter);
    virtual bool CanDeletePoints();
    // Told that the object was changed from outside (scripts).
    virtual void Modified();
    // Told after undo or redo has put the object back into the drawing.
    virtual void OnRestored();
    // Layer, colour, reserved word, flags and modification count of the other object; the
    // copy is left unselected.  Id, sheet, IntId, attributes and geometry are not copied.
    virtual void CopyAttributes(const gxCadObject* other);
    // Drawn as a raster: a layer draws it only in its unselected pass.
    virtual bool IsBitmap() const;
    virtual void SetSheetIndex(int index);
    virtual void SetSelected(bool selected);
    virtual bool IsComplete() const;
    virtual void SetComplete(bool complete);
    virtual bool IsBeingEdited() const;
    virtual void SetBeingEdited(bool editing);
    // The snap candidate nearest the point within the tolerance, or none.
    virtual std::optional<zdSnapPoint> FindSnapPoint(const gePoint2& point, double tolerance,
                                                     const zdSnapFilter& filter);
    // Objects that stand for a 3D component (model previews, component envelopes): layers keep
    // them at the front, under the vectors, and they never go to the bitmap layer.
    virtual bool IsComponentPreview() const;

    // ---- Identity and flags ---------------------------------------------------------------------
    const UUID& GetId() const { return m_id; }
    const UUID& GetLayerId() const { return m_layerId ? *m_layerId : kGxNilUuid; }
    // Records the layer's UUID (null: nothing).  This and GetDrawColour read the layer and are
    // defined with it (gxCadLayer.cpp).
    void SetLayer(const gxCadLayer* layer);
    void SetLayerId(const UUID& id);
    int GetSheetIndex() const { return m_sheetIndex; }
    int32_t GetIntId() const { return m_intId; }
    void SetIntId(int32_t id) { m_intId = id; }

    COLORREF GetColour() const { return m_colour; }
    void SetColour(COLORREF colour) { m_colour = colour; }
    int32_t GetReserved() const;
    uint32_t GetDrawFlags() const { return m_drawFlags; }
    uint32_t GetStateFlags() const { return m_stateFlags; }
    // True when any of the bits is set.
    bool IsStateFlagSet(uint32_t bits) const { return (m_stateFlags & bits) != 0; }
    void SetStateFlag(uint32_t bits, bool on);
    void SetDrawFlag(uint32_t bits, bool on);
    bool IsSelected() const { return IsStateFlagSet(kGxStateSelected); }
    bool IsVisible() const { return IsStateFlagSet(kGxStateVisible); }
    void SetVisible(bool visible) { SetStateFlag(kGxStateVisible, visible); }
    bool IsLocked() const { return IsStateFlagSet(kGxStateLocked); }
    void SetLocked(bool locked) { SetStateFlag(kGxStateLocked, locked); }
    // Drawn by a layer: draw flag 0x02 or the visible bit.
    bool IsDrawable() const { return (m_drawFlags & kGxDrawWhateverVisible) || IsVisible(); }

    void IncrementModificationCount() { ++m_modificationCount; }
    int32_t GetModificationCount() const { return m_modificationCount; }

    // The colour the object draws in: the layer's with draw flag 0x80 (and a layer), else its own.
    COLORREF GetDrawColour(const gxCadLayer* layer) const;
    // Selects the pen for Draw: the view's selection pen when selected, else a solid pen of the
    // draw colour.
    void SelectDrawPen(gxViewCanvas& view, const gxCadLayer* layer) const;

    // ---- Named attributes -----------------------------------------------------------------------
    // Getters answer the default while there are none; setters create them.  An object whose
    // only attribute is a double (an imported object's height) keeps it without a list until
    // another attribute or the list itself is asked for; it reads and stores as that list.
    bool ParameterExists(const QString& name, int type) const;
    double GetDouble(const QString& name, double defaultValue) const;
    int GetInt(const QString& name, int defaultValue) const;
    bool GetBool(const QString& name, bool defaultValue) const;
    QString GetString(const QString& name, const QString& defaultValue) const;
    UUID GetUUID(const QString& name, const UUID& defaultValue) const;
    void SetDouble(const QString& name, double value);
    void SetInt(const QString& name, int value);
    void SetBool(const QString& name, bool value);
    void SetString(const QString& name, const QString& value);
    void SetUUID(const QString& name, const UUID& value);
    // The attribute list (made from the lone double on first call), null while there is none.
    // Not for concurrent callers on one object.
    utParameterList* GetParameterList() override;
    utParameterList& GetOrCreateParameterList() override;
    // Tells the handles scripts keep of this object that it ended.  Made on first use.
    utLifetimeWatch& LifetimeWatch() const;

protected:
    // The named attributes of the other object, copied in the form it keeps them (for clones).
    void CopyNamedAttributes(const gxCadObject& other);
    // The subclass's add-on, or null.
    gxCadObjectAddOn* AddOn() const;
    void SetAddOn(std::unique_ptr<gxCadObjectAddOn> addOn);

    // Stored fields (the record's order is in Serialize).
    UUID m_id;
    COLORREF m_colour = 0;
    uint32_t m_drawFlags = kGxDefaultDrawFlags;
    uint32_t m_stateFlags = kGxDefaultStateFlags;
    int32_t m_modificationCount = 0;
    int32_t m_intId = -1;
    int32_t m_sheetIndex = 0;

private:
    // What few objects carry: the watch of script handles, a non-zero reserved word, an
    // attribute list and a subclass's add-on.  A drawing holds one object per vector, so these live apart,
    // made when first wanted and kept until the object ends.
    struct Seldom;
    // Made on first call, taking over the lone double's name.
    Seldom& SeldomPart() const;
    // Null while there is none.
    Seldom* SeldomIfMade() const;
    // The lone double's name, null while the object has none.
    const QString* LoneName() const;

    bool HasLoneDouble() const { return LoneName() != nullptr; }
    bool IsLoneDouble(const QString& name, int type) const;
    // Moves a lone double into a new list, and back from a list holding only that.
    void MakeListFromLoneDouble();
    void TakeLoneDoubleFromList();
    // Null while the object has no attributes or only its lone double.
    utParameterList* Attributes() const;
    // The list (none when null) in place of whatever was held.
    void SetAttributes(std::unique_ptr<utParameterList> list);
    // The lone double's name in place of whatever was held (an empty name: no attributes).
    void SetLoneName(const QString& name);

    // The layer's UUID, interned (see gxInternedLayerId): the objects of a layer share one copy.
    // Null: the nil UUID.
    const UUID* m_layerId = nullptr;
    // One word for the seldom part or, while there is none, the lone double's name: the part's
    // address, or the name's with kLoneNameBit set (0: neither).  The name is interned (see
    // gxInternedAttributeName): every imported object names its height alike.  An object holds a
    // lone double or a list, never both.
    static constexpr std::uintptr_t kLoneNameBit = 1;
    mutable std::uintptr_t m_seldomOrName = 0;
    double m_loneDouble = 0.0;
};
