/*
 * Keeps one layer's objects in a single owning list whose order is the drawing order, with
 * component previews held as a run that vectors are added behind. Additions write this layer's id
 * into the object before linking it, and the manager later uses that id to find the object's
 * layer. Drawing, hit testing and bounds walk the list and take the objects of the sheet the
 * manager has active. Property setters change the field first and then notify, so a monitor reads
 * the new value.
 */
#include "cad/gxCadLayer.h"

#include "cad/gxArchiveSupport.h"
#include "cad/gxCadObject.h"
#include "cad/gxFileProgress.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxViewCanvas.h"
#include "platform/Archive.h"
#include "util/utUuid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The 1 here is the class schema; the layout of the data is versioned separately by kVersion,
// which Serialize writes as its first field.
GX_IMPLEMENT_SERIAL(gxCadLayer, SerialObject, 1)

gxCadLayer::gxCadLayer() {
    utUuidCreate(&m_id);
}

gxCadLayer::gxCadLayer(const QString& name) : m_name(name) {
    utUuidCreate(&m_id);
}

// Takes the id from the caller instead of creating one, so the same layer can be found again by id
// in any drawing.
gxCadLayer::gxCadLayer(const QString& name, const UUID& fixedId)
    : m_id(fixedId), m_name(name), m_isSystemLayer(true) {}

gxCadLayer::~gxCadLayer() = default;

// ---- Archive form -----------------------------------------------------------------------------

void gxCadLayer::Serialize(Archive& ar) {
    // The three flags at the end follow the objects because later versions appended them; moving
    // them forward would break the reading of older drawings.
    if (ar.IsStoring()) {
        ar << uint32_t(kVersion) << m_id << m_name << int32_t(m_colour) << m_reserved << m_locked
           << m_snappable << int32_t(m_objects.GetCount());
        int written = 0;
        for (const gxCadObject* object : m_objects) {
            ar.WriteObject(object);
            if (++written % kGxObjectsPerProgressStep == 0)
                gxStepFileProgress();
        }
        ar << m_visible << m_isBitmapLayer << m_isSystemLayer;
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "gxCadLayer::Serialize");
    gxRegisterCadClasses();
    ar >> m_id >> m_name;
    m_colour = COLORREF(ar.Read<int32_t>());
    ar >> m_reserved >> m_locked >> m_snappable;
    const int32_t count = ar.ReadBoundedCount(kGxMinStoredCadObjectBytes);
    for (int32_t i = 0; i < count; ++i) {
        // The smart pointer keeps the object until a list has accepted it, so an object that is
        // refused is destroyed at the end of this turn.
        std::unique_ptr<gxCadObject> object = gxReadOwnedObject<gxCadObject>(ar, false, "drawing object");
        bool added;
        // Appending to the end of the run keeps the previews in their stored order.
        if (object->IsComponentPreview()) {
            added = InsertBackground(object.get(), true);
        } else {
            object->SetLayer(this);
            added = m_objects.AddTail(object.get());
        }
        if (added)
            object.release();
        if ((i + 1) % kGxObjectsPerProgressStep == 0)
            gxStepFileProgress();
    }
    // Set before the version checks so that an older drawing gets defined values: version 1 leaves
    // all three as set here, version 2 reads the first one only.
    m_visible = true;
    m_isBitmapLayer = false;
    m_isSystemLayer = false;
    if (version >= 2)
        ar >> m_visible;
    if (version >= 3)
        ar >> m_isBitmapLayer;
    if (version >= 4)
        ar >> m_isSystemLayer;
}

// ---- Objects ----------------------------------------------------------------------------------

bool gxCadLayer::AddObject(gxCadObject* object, bool stampSheet) {
    if (!object)
        return false;
    // Sheet and layer id are written before the list is asked, so a refused object comes back to
    // the caller with both already changed.
    if (stampSheet)
        StampSheet(object);
    if (object->IsComponentPreview())
        return InsertBackground(object, true);
    object->SetLayer(this);
    return m_objects.AddTail(object);
}

// Finds the first and last preview in one walk, then picks the place. With the list P1 P2 V1,
// where P are previews, a new preview goes between P2 and V1 (afterRun) or before P1; a new vector
// goes after V1 (afterRun) or between P2 and V1.
bool gxCadLayer::InsertBackground(gxCadObject* object, bool afterRun) {
    if (!object)
        return false;
    object->SetLayer(this);
    gxCadObjectPosition first;
    gxCadObjectPosition last;
    for (gxCadObjectPosition pos = m_objects.GetHeadPosition(); pos;) {
        // GetNext moves pos on, so the position of the object under test has to be kept first.
        const gxCadObjectPosition current = pos;
        if (m_objects.GetNext(pos)->IsComponentPreview()) {
            if (!first)
                first = current;
            last = current;
        }
    }
    if (object->IsComponentPreview()) {
        if (!first)
            return m_objects.AddHead(object);
        return afterRun ? m_objects.InsertAfter(last, object) : m_objects.InsertBefore(first, object);
    }
    if (afterRun)
        return m_objects.AddTail(object);
    return last ? m_objects.InsertAfter(last, object) : m_objects.AddHead(object);
}

// A false result for a non-null object still means that the layer owns it, so the caller must not
// delete it then.
bool gxCadLayer::AddObjectAfter(gxCadObject* object, const UUID& after, bool stampSheet) {
    if (!object)
        return false;
    if (stampSheet)
        StampSheet(object);
    object->SetLayer(this);
    const gxCadObjectPosition pos = Find(after);
    if (!pos) {
        m_objects.AddTail(object);
        return false;
    }
    return m_objects.InsertAfter(pos, object);
}

bool gxCadLayer::InsertObjectBefore(gxCadObjectPosition pos, gxCadObject* object) {
    if (!object)
        return false;
    object->SetLayer(this);
    return pos ? m_objects.InsertBefore(pos, object) : m_objects.AddTail(object);
}

bool gxCadLayer::ReorderObject(gxCadObject* object, bool toBack) {
    const gxCadObjectPosition pos = m_objects.Find(object);
    if (!object || !pos)
        return false;
    // Unlinked first so that InsertBackground measures the preview run without this object. In P1
    // P2 V1 V2, sending V2 to the back gives P1 P2 V2 V1, and bringing P1 to the front gives P2 P1
    // V1 V2: neither kind leaves its part of the list.
    m_objects.RemoveAt(pos);
    return InsertBackground(object, !toBack);
}

// The layer id in the object is not cleared, so AddObjects of the manager can return it to this
// layer when asked for own layers.
gxCadObject* gxCadLayer::RemoveObject(gxCadObject* object) {
    const gxCadObjectPosition pos = m_objects.Find(object);
    return object && pos ? m_objects.RemoveAt(pos) : nullptr;
}

gxCadObject* gxCadLayer::RemoveAt(gxCadObjectPosition pos) {
    return m_objects.RemoveAt(pos);
}

gxCadObjectPosition gxCadLayer::Find(const UUID& id) const {
    for (gxCadObjectPosition pos = m_objects.GetHeadPosition(); pos;) {
        const gxCadObjectPosition current = pos;
        if (m_objects.GetNext(pos)->GetId() == id)
            return current;
    }
    return {};
}

// Tests an object before looking inside it and finishes its contents before going to the next one,
// so the first match in drawing order wins.
gxCadObject* gxCadLayer::FindObjectByIdDeep(const UUID& id) {
    for (gxCadObject* object : m_objects) {
        if (object->GetId() == id)
            return object;
        if (gxCadObject* inner = object->FindById(id))
            return inner;
    }
    return nullptr;
}

const gxCadObject* gxCadLayer::FindObjectByIdDeep(const UUID& id) const {
    // The search changes nothing; the object found comes back read-only.
    return const_cast<gxCadLayer*>(this)->FindObjectByIdDeep(id);
}

gxCadObject* gxCadLayer::FindByIntId(int32_t id) {
    if (id == -1)
        return nullptr;
    for (gxCadObject* object : m_objects) {
        if (object->GetIntId() == id)
            return object;
    }
    return nullptr;
}

const gxCadObject* gxCadLayer::FindByIntId(int32_t id) const {
    return const_cast<gxCadLayer*>(this)->FindByIntId(id);
}

void gxCadLayer::DeleteAllObjects() {
    m_objects.DeleteAll();
}

// Moving a layer onto itself must be refused here: each head removed would go back into the same
// list and the loop would not end.
void gxCadLayer::MoveAllObjectsTo(gxCadLayer* other) {
    if (!other || other == this)
        return;
    while (gxCadObject* object = m_objects.RemoveHead()) {
        other->StampSheet(object);
        bool added;
        if (object->IsComponentPreview()) {
            added = other->InsertBackground(object, true);
        } else {
            object->SetLayer(other);
            added = other->m_objects.AddTail(object);
        }
        if (!added)
            delete object; // the only owner it had was this layer
    }
}

// The target may be this layer too; the object then goes to the tail, or to the end of the run if
// it is a preview.
bool gxCadLayer::MoveObjectTo(const UUID& id, gxCadLayer* other) {
    const gxCadObjectPosition pos = Find(id);
    if (!other || !pos)
        return false;
    gxCadObject* object = m_objects.RemoveAt(pos);
    if (other->AddObject(object, true))
        return true;
    m_objects.AddTail(object);
    return false;
}

// ---- Drawing ----------------------------------------------------------------------------------

void gxCadLayer::Draw(gxViewCanvas& view, gxLayerPass pass) const {
    if (!m_visible)
        return;
    const int sheet = ActiveSheet();
    // Objects wholly outside the view cost nothing: a zoomed-in view of a large drawing draws
    // only what it shows.
    const geBox2 shown = view.GetCullBox();
    for (const gxCadObject* object : m_objects) {
        if (object->GetSheetIndex() != sheet || !object->IsDrawable())
            continue;
        // An invalid view box turns culling off, and an object with an invalid box is drawn
        // anyway, since neither can prove that it lies outside the view.
        if (!shown.IsInvalid()) {
            const geBox2 bounds = object->GetDrawnBox();
            if (!bounds.IsInvalid() && !bounds.Intersects(shown, true, 0.0))
                continue;
        }
        // Puts each object into exactly one pass, so running all three draws nothing twice. A
        // selected bitmap still belongs to Pictures; a selected contour belongs to Selected.
        const bool draw = object->IsBitmap() ? pass == gxLayerPass::Pictures
                                             : pass == (object->IsSelected() ? gxLayerPass::Selected
                                                                             : gxLayerPass::Unselected);
        if (draw)
            object->Draw(view, this, nullptr);
    }
}

uint64_t gxCadLayer::UnselectedDrawingStamp(uint64_t stamp) const {
    const auto mix = [&stamp](uint64_t word) { stamp = gxViewCanvas::MixStamp(stamp, word); };
    const auto mixLength = [&mix](double value) {
        uint64_t bits = 0;
        // Copies the exact bits of the double, so even a change in the last digit alters what is
        // mixed in; a cast to an integer would lose fractions.
        std::memcpy(&bits, &value, sizeof bits);
        mix(bits);
    };
    mix(uint64_t(reinterpret_cast<uintptr_t>(this)));
    mix(uint64_t(m_visible));
    // Draw skips a hidden layer altogether, so edits to its objects need not change the stamp.
    if (!m_visible)
        return stamp;
    mix(uint64_t(m_colour));
    mix(uint64_t(int64_t(ActiveSheet())));
    mix(uint64_t(m_objects.GetCount()));
    for (const gxCadObject* object : m_objects) {
        mix(uint64_t(reinterpret_cast<uintptr_t>(object)));
        // State flags fill the upper 32 bits and draw flags the lower ones, so neither can disturb
        // the other.
        mix(uint64_t(object->GetStateFlags()) << 32 | object->GetDrawFlags());
        // Moving or recolouring a selected vector thus leaves the stamp alone. Bitmaps are
        // excepted because the Pictures pass draws them selected or not.
        if (object->IsSelected() && !object->IsBitmap())
            continue;
        // The sheet index goes through uint32_t first: a negative one would otherwise be
        // sign-extended over the colour in the upper half.
        mix(uint64_t(object->GetColour()) << 32 | uint32_t(object->GetSheetIndex()));
        mix(uint64_t(int64_t(object->GetModificationCount())));
        const geBox2& bounds = object->GetBoundingBox();
        for (const double length : {bounds.min.x, bounds.min.y, bounds.max.x, bounds.max.y})
            mixLength(length);
    }
    return stamp;
}

bool gxCadLayer::HitTest(gxHitTestRequest& request, std::unique_ptr<zCursorHitInfo>& areaHit) const {
    const int sheet = ActiveSheet();
    for (const gxCadObject* object : m_objects) {
        if (!object->IsVisible() || object->GetSheetIndex() != sheet || !object->HitTest(request))
            continue;
        // A hit that left no record counts as an outline hit and ends the walk.
        if (!request.hit || request.hit->Kind() != zHitKind::Area)
            return true;
        if (!areaHit)
            areaHit = std::move(request.hit);
        // Drops an area hit that came second, so the next object starts without a record and a
        // false result leaves none behind.
        request.hit.reset();
    }
    return false;
}

// Merges into the caller's box without clearing it, so the manager can gather several layers in
// one box. The visibility tested is the object's own; whether the layer is shown is left to the
// caller.
void gxCadLayer::GetBounds(geBox2& box, bool visibleOnly) const {
    const int sheet = ActiveSheet();
    for (const gxCadObject* object : m_objects) {
        if (object->GetSheetIndex() != sheet || (visibleOnly && !object->IsVisible()))
            continue;
        box.Merge(object->GetBoundingBox());
    }
}

// ---- Properties -------------------------------------------------------------------------------

void gxCadLayer::SetName(const QString& name) {
    if (name.isEmpty())
        return;
    m_name = name;
    NotifyChanged();
}

void gxCadLayer::SetColour(COLORREF colour) {
    m_colour = colour;
    NotifyChanged();
}

void gxCadLayer::SetColour(double red, double green, double blue) {
    auto component = [](double v) {
        // NaN needs its own test because std::clamp passes it through, and converting it to an
        // integer is undefined. As an example, 0.5 gives 127.5 and is stored as 127.
        const double clamped = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
        return uint8_t(clamped * 255.0);
    };
    SetColour(gxRGB(component(red), component(green), component(blue)));
}

void gxCadLayer::SetVisible(bool visible) {
    m_visible = visible;
    NotifyChanged();
}

void gxCadLayer::SetLocked(bool locked) {
    m_locked = locked;
    NotifyChanged();
}

// ---- An object's layer: kept with the layer it reads --------------------------------------------

void gxCadObject::SetLayer(const gxCadLayer* layer) {
    // A null layer leaves the stored id as it was.
    if (layer)
        SetLayerId(layer->GetId());
}

COLORREF gxCadObject::GetDrawColour(const gxCadLayer* layer) const {
    // An object set to the layer's colour falls back to its own when it is drawn without a layer.
    return (m_drawFlags & kGxDrawInLayerColour) && layer ? layer->GetColour() : m_colour;
}
