/*
 * Holds what drawing objects share and keeps each object small. Layer ids and lone attribute names
 * are pointers to single shared copies, and rarely used parts sit in a Seldom allocated on first
 * need. One word, m_seldomOrName, is zero, a tagged pointer to a name, or a pointer to a Seldom,
 * so it is read through SeldomIfMade and LoneName. A single named double lives in the object
 * itself and becomes a parameter list when a second attribute or a caller needs one. The virtual
 * methods for drawing, hit testing and node editing are neutral defaults for derived classes.
 */
#include "cad/gxCadObject.h"

#include "cad/gxArchiveSupport.h"
#include "cad/gxHandleList.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxViewCanvas.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "platform/Archive.h"
#include "util/utParameterList.h"
#include "util/utUuid.h"

#include <mutex>
#include <set>

GX_IMPLEMENT_SERIAL(gxCadObject, SerialObject, 1)

namespace {
// Records before this version were drawn whatever their visible bit, in the layer colour.
constexpr int32_t kFirstVersionWithOwnDrawFlags = 4;
// The one copy of a lone double's name that objects point at; null for an empty name.  Names are
// few (an import gives every object the same one) and are kept for the process's life.
const QString* gxInternedAttributeName(const QString& name) {
    if (name.isEmpty())
        return nullptr;
    static std::mutex mutex;
    static std::set<QString> names; // nodes never move
    const std::lock_guard lock(mutex);
    // insert returns the element already there for an equal name, so equal names share one
    // address. The set compares case, so names differing in case are kept apart even though
    // IsLoneDouble matches them.
    return &*names.insert(name).first;
}

// The one copy of a layer's UUID that its objects point at; null for the nil UUID.  Layers are
// few and are kept for the process's life.  A thread asks again and again for the layer it just
// asked for (an import fills one layer at a time), so it remembers its last answer.
const UUID* gxInternedLayerId(const UUID& id) {
    if (id == kGxNilUuid)
        return nullptr;
    thread_local const UUID* last = nullptr;
    if (last && *last == id)
        return last;
    static std::mutex mutex;
    static std::set<UUID, utUuidLess> ids; // nodes never move
    const std::lock_guard lock(mutex);
    last = &*ids.insert(id).first;
    return last;
}
} // namespace

// Made on first need by SeldomPart and owned by the object through m_seldomOrName. loneName and
// list are never both set: SetAttributes clears the first and SetLoneName the second.
struct gxCadObject::Seldom {
    utLifetimeWatch lifetime;
    const QString* loneName = nullptr;
    std::unique_ptr<utParameterList> list;
    std::unique_ptr<gxCadObjectAddOn> addOn;
    int32_t reserved = 0;
};

gxCadObject::gxCadObject() {
    utUuidCreate(&m_id);
}

gxCadObject::~gxCadObject() {
    delete SeldomIfMade();
}

gxCadObject::Seldom* gxCadObject::SeldomIfMade() const {
    // kLoneNameBit must be a bit that alignment keeps clear in both pointer types; when set, it
    // marks the word as a name and not a Seldom.
    return m_seldomOrName & kLoneNameBit ? nullptr : reinterpret_cast<Seldom*>(m_seldomOrName);
}

gxCadObject::Seldom& gxCadObject::SeldomPart() const {
    if (Seldom* seldom = SeldomIfMade())
        return *seldom;
    auto made = std::make_unique<Seldom>();
    // Read before the word is overwritten below, or the tagged name would be lost. The value needs
    // no move, as m_loneDouble is in the object itself.
    made->loneName = LoneName();
    m_seldomOrName = reinterpret_cast<std::uintptr_t>(made.get());
    return *made.release();
}

const QString* gxCadObject::LoneName() const {
    if (m_seldomOrName & kLoneNameBit)
        return reinterpret_cast<const QString*>(m_seldomOrName & ~kLoneNameBit);
    const Seldom* seldom = SeldomIfMade();
    return seldom ? seldom->loneName : nullptr;
}

utLifetimeWatch& gxCadObject::LifetimeWatch() const {
    return SeldomPart().lifetime;
}

void gxCadObject::SetLayerId(const UUID& id) {
    m_layerId = gxInternedLayerId(id);
}

gxCadObjectAddOn* gxCadObject::AddOn() const {
    const Seldom* seldom = SeldomIfMade();
    return seldom ? seldom->addOn.get() : nullptr;
}

void gxCadObject::SetAddOn(std::unique_ptr<gxCadObjectAddOn> addOn) {
    if (addOn || SeldomIfMade())
        SeldomPart().addOn = std::move(addOn);
}

int32_t gxCadObject::GetReserved() const {
    const Seldom* seldom = SeldomIfMade();
    return seldom ? seldom->reserved : 0;
}

void gxCadObject::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << uint32_t(kVersion) << m_id << GetLayerId() << int32_t(m_colour) << GetReserved()
           << int32_t(m_drawFlags) << int32_t(m_stateFlags & ~kGxStateSelected) << m_modificationCount
           << m_intId;
        // The list is this object's alone: nothing can refer back to it.
        if (HasLoneDouble()) {
            // Written as a list of one, so the record looks the same whichever way the object
            // holds its double; loading turns it back with TakeLoneDoubleFromList.
            utParameterList lone;
            lone.Append(std::make_unique<utParameter>(*LoneName(), m_loneDouble));
            ar.WriteOwnedObject(&lone);
        } else {
            ar.WriteOwnedObject(Attributes());
        }
        ar << m_sheetIndex;
        return;
    }
    // Later fields are read only from records new enough to have them, and keep their present
    // values otherwise. A version 3 record has m_intId and the list but no sheet index.
    const int32_t version = ar.ReadVersion(kVersion, "gxCadObject::Serialize");
    ar >> m_id;
    SetLayerId(ar.Read<UUID>());
    m_colour = COLORREF(ar.Read<int32_t>());
    // Zero is the answer without a Seldom part, so a part is made for nonzero values alone; an
    // existing one is overwritten even with zero.
    if (const int32_t reserved = ar.Read<int32_t>(); reserved != 0 || SeldomIfMade())
        SeldomPart().reserved = reserved;
    m_drawFlags = uint32_t(ar.Read<int32_t>());
    // Whether the object is selected is the selection's business, never the file's.
    m_stateFlags = (uint32_t(ar.Read<int32_t>()) & ~kGxStateSelected) | (m_stateFlags & kGxStateSelected);
    ar >> m_modificationCount;
    if (version >= 2)
        ar >> m_intId;
    if (version >= 3) {
        SetAttributes(gxReadOwnedObject<utParameterList>(ar, true, "attribute list"));
        TakeLoneDoubleFromList();
    }
    if (version < kFirstVersionWithOwnDrawFlags)
        m_drawFlags |= kGxDefaultDrawFlags;
    if (version >= 5)
        ar >> m_sheetIndex;
    InvalidateBounds();
}

void gxCadObject::SetId(const UUID& id) {
    m_id = id;
}
void gxCadObject::CreateNewId() {
    utUuidCreate(&m_id);
}
void gxCadObject::InvalidateBounds() {}
std::unique_ptr<gxCadObject> gxCadObject::Clone() const {
    return nullptr;
}

const geBox2& gxCadObject::GetBoundingBox() const {
    static constexpr geBox2 kNoBounds;
    return kNoBounds;
}

bool gxCadObject::CanTransform(int) const {
    return true;
}
void gxCadObject::Transform(const geMatrix3&) {}
void gxCadObject::DrawTransformed(gxViewCanvas&, const geMatrix3&, COLORREF) const {}
void gxCadObject::Draw(gxViewCanvas&, const gxCadLayer*, const gxCadObject*) const {}
bool gxCadObject::HitTest(gxHitTestRequest&) const {
    return false;
}

bool gxCadObject::IsInBox(const geBox2& box, bool, gxViewCanvas*) const {
    const geBox2& bounds = GetBoundingBox();
    return !bounds.IsInvalid() && !box.IsInvalid() && box.IsInside(bounds);
}

zdContour* gxCadObject::GetContour() const {
    return nullptr;
}

bool gxCadObject::AddContourCopy(zdContourGroup& group, double, bool* allComplete) {
    const zdContour* contour = GetContour();
    // A group that does not own its contours would leave the copy without an owner.
    if (!contour || !group.OwnsContours())
        return false;
    std::unique_ptr<zdContour> copy = contour->Clone();
    if (!copy)
        return false;
    copy->SetUuid(m_id);
    group.AddTail(std::move(copy));
    // The flag can be cleared but is not set to true here, so the caller starts it at true and can
    // pass it along over several objects.
    if (allComplete && !IsComplete())
        *allComplete = false;
    return true;
}

gxCadObject* gxCadObject::FindById(const UUID&) {
    return nullptr;
}
bool gxCadObject::HasProperties() const {
    return false;
}
void gxCadObject::EditProperties() {}
void gxCadObject::PrepareDraw(gxViewCanvas&) {}
void gxCadObject::ReleaseDrawCache(gxViewCanvas&) {}
// Node editing is off until a class overrides this; the CanInsertNode, CanDeleteNode and
// CanDeletePoints defaults allow what they are asked about.
bool gxCadObject::CanEditNodes() const {
    return false;
}
bool gxCadObject::BeginNodeEdit() {
    return false;
}
std::unique_ptr<gxHandleList> gxCadObject::CreateHandleList() {
    return nullptr;
}
void gxCadObject::DrawHandles(gxViewCanvas&, gxHandleList&, COLORREF) {}
bool gxCadObject::ApplyHandleEdits(gxHandleList&) {
    return false;
}
void gxCadObject::EndNodeEdit() {}
bool gxCadObject::CanInsertNode(const zdSpan*, double) {
    return true;
}
void gxCadObject::NodeInserted() {}
bool gxCadObject::CanDeleteNode(const zdSpan*, const zdSpan*) {
    return true;
}
bool gxCadObject::CanDeletePoints() {
    return true;
}
void gxCadObject::Modified() {}
void gxCadObject::OnRestored() {}

// Leaves out the id, m_intId, the sheet index, the named attributes and the add-on, so a clone
// that needs the attributes calls CopyNamedAttributes as well.
void gxCadObject::CopyAttributes(const gxCadObject* other) {
    if (!other)
        return;
    // Copying the pointer is enough: the id it points at is shared and lasts for the process's
    // life.
    m_layerId = other->m_layerId;
    m_colour = other->m_colour;
    if (const int32_t reserved = other->GetReserved(); reserved != 0 || SeldomIfMade())
        SeldomPart().reserved = reserved;
    m_drawFlags = other->m_drawFlags;
    m_stateFlags = other->m_stateFlags;
    m_modificationCount = other->m_modificationCount;
    // The flags above bring the other object's selected bit with them. SetSelected is virtual, so
    // a derived class's override runs here too.
    SetSelected(false);
}

void gxCadObject::CopyNamedAttributes(const gxCadObject& other) {
    // The list is copied in full, not shared. Without one, an empty name makes SetLoneName clear
    // whatever attributes this object had.
    if (const utParameterList* list = other.Attributes())
        SetAttributes(std::make_unique<utParameterList>(*list));
    else
        SetLoneName(other.HasLoneDouble() ? *other.LoneName() : QString());
    m_loneDouble = other.m_loneDouble;
}

bool gxCadObject::IsBitmap() const {
    return false;
}
void gxCadObject::SetSheetIndex(int index) {
    m_sheetIndex = index;
}
void gxCadObject::SetSelected(bool selected) {
    SetStateFlag(kGxStateSelected, selected);
}
bool gxCadObject::IsComplete() const {
    return IsStateFlagSet(kGxStateComplete);
}
void gxCadObject::SetComplete(bool complete) {
    SetStateFlag(kGxStateComplete, complete);
}
bool gxCadObject::IsBeingEdited() const {
    return IsStateFlagSet(kGxStateBeingEdited);
}
void gxCadObject::SetBeingEdited(bool editing) {
    SetStateFlag(kGxStateBeingEdited, editing);
}

std::optional<zdSnapPoint> gxCadObject::FindSnapPoint(const gePoint2&, double, const zdSnapFilter&) {
    return std::nullopt;
}

bool gxCadObject::IsComponentPreview() const {
    return false;
}

void gxCadObject::SetStateFlag(uint32_t bits, bool on) {
    m_stateFlags = on ? (m_stateFlags | bits) : (m_stateFlags & ~bits);
}

void gxCadObject::SetDrawFlag(uint32_t bits, bool on) {
    m_drawFlags = on ? (m_drawFlags | bits) : (m_drawFlags & ~bits);
}

void gxCadObject::SelectDrawPen(gxViewCanvas& view, const gxCadLayer* layer) const {
    const COLORREF own = GetDrawColour(layer);
    if (IsSelected()) {
        const int32_t selection = view.GetSelectionColour();
        view.SetPen(selection == kGxSelectionUsesObjectColour ? own : COLORREF(selection),
                    view.IsSelectionPenDotted(), false);
    } else {
        view.SetPen(own, false, false);
    }
}

// ---- Named attributes -------------------------------------------------------------------------

bool gxCadObject::IsLoneDouble(const QString& name, int type) const {
    return type == UTP_DOUBLE && HasLoneDouble() && LoneName()->compare(name, Qt::CaseInsensitive) == 0;
}

utParameterList* gxCadObject::Attributes() const {
    const Seldom* seldom = SeldomIfMade();
    return seldom ? seldom->list.get() : nullptr;
}

void gxCadObject::SetAttributes(std::unique_ptr<utParameterList> list) {
    // Setting the word to zero drops a lone name as well, without allocating a Seldom part to hold
    // nothing.
    if (!list && !SeldomIfMade()) {
        m_seldomOrName = 0;
        return;
    }
    Seldom& seldom = SeldomPart();
    // SeldomPart may just have moved a lone name here; with it left in place the object would
    // claim both forms.
    seldom.loneName = nullptr;
    seldom.list = std::move(list);
}

void gxCadObject::SetLoneName(const QString& name) {
    const QString* interned = gxInternedAttributeName(name);
    if (Seldom* seldom = SeldomIfMade()) {
        // Destroys the list and everything in it, so callers take out what they need first.
        seldom->list.reset();
        seldom->loneName = interned;
    } else {
        m_seldomOrName = interned ? reinterpret_cast<std::uintptr_t>(interned) | kLoneNameBit : 0;
    }
}

void gxCadObject::MakeListFromLoneDouble() {
    if (!HasLoneDouble())
        return;
    auto list = std::make_unique<utParameterList>();
    list->Append(std::make_unique<utParameter>(*LoneName(), m_loneDouble));
    SetAttributes(std::move(list));
}

void gxCadObject::TakeLoneDoubleFromList() {
    const utParameterList* list = Attributes();
    if (!list || list->GetCount() != 1)
        return;
    const utParameter& only = **list->begin();
    // An empty name stays in the list, because gxInternedAttributeName turns it into null, which
    // means no lone double.
    if (!only.IsType(UTP_DOUBLE) || only.GetName().isEmpty())
        return;
    // A copy, since `only` belongs to the list that SetLoneName destroys. The Seldom part stays
    // and holds the name from then on.
    const QString name = only.GetName();
    m_loneDouble = only.GetDouble();
    SetLoneName(name);
}

utParameterList* gxCadObject::GetParameterList() {
    // The caller works on a list, so a lone double must become one first. The returned pointer
    // dies when SetLoneName or SetAttributes replaces the list.
    MakeListFromLoneDouble();
    return Attributes();
}

utParameterList& gxCadObject::GetOrCreateParameterList() {
    MakeListFromLoneDouble();
    if (!Attributes())
        SetAttributes(std::make_unique<utParameterList>());
    return *Attributes();
}

bool gxCadObject::ParameterExists(const QString& name, int type) const {
    return IsLoneDouble(name, type) || (Attributes() && Attributes()->ParameterExists(name, type));
}
double gxCadObject::GetDouble(const QString& name, double defaultValue) const {
    if (IsLoneDouble(name, UTP_DOUBLE))
        return m_loneDouble;
    return Attributes() ? Attributes()->GetDouble(name, defaultValue, false) : defaultValue;
}
// A lone double means there is no list, so this and the other getters for non-double types then
// return the default.
int gxCadObject::GetInt(const QString& name, int defaultValue) const {
    return Attributes() ? Attributes()->GetInt(name, defaultValue, false) : defaultValue;
}
bool gxCadObject::GetBool(const QString& name, bool defaultValue) const {
    return Attributes() ? Attributes()->GetBool(name, defaultValue, false) : defaultValue;
}
QString gxCadObject::GetString(const QString& name, const QString& defaultValue) const {
    return Attributes() ? Attributes()->GetString(name, defaultValue, false) : defaultValue;
}
UUID gxCadObject::GetUUID(const QString& name, const UUID& defaultValue) const {
    return Attributes() ? Attributes()->GetUuid(name, defaultValue, false) : defaultValue;
}
// Takes the cheapest form that fits. On a bare object "Area" = 2.5 becomes the lone double, and
// "area" = 3 then overwrites it, as case is ignored; "Width" = 1 builds a list holding Area and
// adds Width to it.
void gxCadObject::SetDouble(const QString& name, double value) {
    if (IsLoneDouble(name, UTP_DOUBLE)) {
        m_loneDouble = value;
    } else if (!Attributes() && !HasLoneDouble() && !name.isEmpty()) {
        SetLoneName(name);
        m_loneDouble = value;
    } else {
        GetOrCreateParameterList().SetDouble(name, value);
    }
}
// Going through GetOrCreateParameterList first moves a lone double into the list, so it is kept
// beside the new entry; the setters below do the same.
void gxCadObject::SetInt(const QString& name, int value) {
    GetOrCreateParameterList().SetInt(name, value);
}
void gxCadObject::SetBool(const QString& name, bool value) {
    GetOrCreateParameterList().SetBool(name, value);
}
void gxCadObject::SetString(const QString& name, const QString& value) {
    GetOrCreateParameterList().SetString(name, value);
}
void gxCadObject::SetUUID(const QString& name, const UUID& value) {
    GetOrCreateParameterList().SetUuid(name, value);
}
