/*
 * Keeps an ordered sequence of object pointers that it either owns or merely views, as one flag
 * decides. Insertions go through Link and single removals through Unlink, and each such change
 * takes a new generation number, by which kept positions can be told from current ones. Walks use
 * positions, where an empty one means the end or no object. Removal hands the object back
 * undeleted, even from an owning list; deletion is left to DeleteAll and the destructor.
 */
#include "cad/gxCadObjectList.h"

#include "cad/gxArchiveSupport.h"
#include "cad/gxCadObject.h"
#include "platform/Archive.h"

#include <atomic>
#include <iterator>
#include <new>
#include <stdexcept>
#include <utility>

GX_IMPLEMENT_SERIAL(gxCadObjectList, SerialObject, 1)

namespace {
// Generations are unique across lists, so a list made where another one was never matches a
// position kept from the old one.
std::atomic<uint64_t> g_lastGeneration{0};
} // namespace

gxCadObjectList::gxCadObjectList(bool ownsObjects) : m_ownsObjects(ownsObjects) {
    Changed();
}

// Copies the pointers but not the ownership, as two owning lists would delete the same objects
// twice.
gxCadObjectList::gxCadObjectList(const gxCadObjectList& other)
    : SerialObject(), m_objects(other.m_objects), m_ownsObjects(false) {
    Changed();
}

void gxCadObjectList::Changed() {
    // The atomic increment returns its own result, so lists changing on different threads cannot
    // receive the same number.
    m_generation = ++g_lastGeneration;
}

gxCadObjectList::~gxCadObjectList() {
    for (gxCadObject* object : m_objects)
        Dispose(object);
}

void gxCadObjectList::Dispose(gxCadObject* object) const {
    if (m_ownsObjects)
        delete object;
}

void gxCadObjectList::DeleteAll() {
    // The list is emptied and its generation changed before the first delete, so a destructor that
    // reaches this list finds no dying pointers in it.
    gxCadObjectContainer doomed;
    doomed.swap(m_objects);
    Changed();
    for (gxCadObject* object : doomed)
        Dispose(object);
}

void gxCadObjectList::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << uint32_t(kVersion) << m_ownsObjects << int32_t(m_objects.size());
        for (const gxCadObject* object : m_objects)
            ar.WriteObject(object);
        return;
    }
    if (ar.Read<int32_t>() != kVersion)
        ThrowWrongVersion("gxCadObjectList::Serialize");
    // Loading turns the list into an owner, so objects it had merely viewed would later be deleted
    // by it too.
    if (!m_ownsObjects && !m_objects.empty())
        throw std::logic_error("gxCadObjectList::Serialize - a list viewing objects cannot load");
    gxRegisterCadClasses();
    // The stored flag is read only to step past it; the objects created below have no other owner.
    ar.Read<bool>();
    m_ownsObjects = true;
    const int32_t count = ar.ReadBoundedCount(kGxMinStoredCadObjectBytes);
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<gxCadObject> object = gxReadOwnedObject<gxCadObject>(ar, false, "drawing object");
        if (AddTail(object.get()))
            object.release();
    }
}

// Refusing null here and in SetAt lets the loops in this class call through each pointer untested.
// Running out of memory gives false, with the generation unchanged and the object still the
// caller's.
bool gxCadObjectList::Link(gxCadObjectContainer::iterator where, gxCadObject* object) {
    if (!object)
        return false;
    try {
        m_objects.insert(where, object);
    } catch (const std::bad_alloc&) {
        return false;
    }
    Changed();
    return true;
}

gxCadObject* gxCadObjectList::Unlink(gxCadObjectContainer::iterator it) {
    gxCadObject* object = *it;
    m_objects.erase(it);
    Changed();
    return object;
}

// Turning the end iterator into an empty position is what makes a loop conditioned on the position
// stop.
gxCadObjectPosition gxCadObjectList::MakePosition(gxCadObjectContainer::iterator it) const {
    return it == m_objects.end() ? gxCadObjectPosition() : gxCadObjectPosition(it);
}

bool gxCadObjectList::AddHead(gxCadObject* object) {
    return Link(m_objects.begin(), object);
}
bool gxCadObjectList::AddTail(gxCadObject* object) {
    return Link(m_objects.end(), object);
}

// An empty position appends here, whereas InsertBefore puts the object at the head.
bool gxCadObjectList::InsertAfter(gxCadObjectPosition pos, gxCadObject* object) {
    return Link(pos ? std::next(pos.m_it) : m_objects.end(), object);
}

bool gxCadObjectList::InsertBefore(gxCadObjectPosition pos, gxCadObject* object) {
    return Link(pos ? pos.m_it : m_objects.begin(), object);
}

bool gxCadObjectList::AddList(gxCadObjectList* other, bool remove) {
    // Adding a list to itself without removal could go on endlessly: from A, B the walk appends A
    // and B, then reaches those two and appends them again.
    if (!other || other == this)
        return false;
    for (gxCadObjectPosition pos = other->GetHeadPosition(); pos;) {
        // GetNext moves pos on before the removal, so the erased element is not the one the walk
        // stands on. Without remove both lists hold the same objects, so at most one of them may
        // be an owner.
        const gxCadObjectPosition current = pos;
        gxCadObject* object = other->GetNext(pos);
        if (remove)
            other->RemoveAt(current);
        if (!AddTail(object)) // a derived list sees each object it gains
            return false;
    }
    return true;
}

bool gxCadObjectList::CanTransform(int kind) const {
    for (const gxCadObject* object : m_objects) {
        if (!object->CanTransform(kind))
            return false;
    }
    return true;
}

void gxCadObjectList::Transform(const geMatrix3& m) {
    for (gxCadObject* object : m_objects)
        object->Transform(m);
}

gxCadObject* gxCadObjectList::RemoveHead() {
    return m_objects.empty() ? nullptr : Unlink(m_objects.begin());
}

gxCadObject* gxCadObjectList::RemoveTail() {
    return m_objects.empty() ? nullptr : Unlink(std::prev(m_objects.end()));
}

gxCadObject* gxCadObjectList::RemoveAt(gxCadObjectPosition pos) {
    return pos ? Unlink(pos.m_it) : nullptr;
}

gxCadObjectPosition gxCadObjectList::GetHeadPosition() const {
    return MakePosition(m_objects.begin());
}

gxCadObjectPosition gxCadObjectList::GetTailPosition() const {
    return m_objects.empty() ? gxCadObjectPosition() : gxCadObjectPosition(std::prev(m_objects.end()));
}

gxCadObject* gxCadObjectList::StepNext(gxCadObjectPosition& pos) const {
    if (!pos)
        return nullptr;
    gxCadObject* object = *pos.m_it;
    pos = MakePosition(std::next(pos.m_it));
    return object;
}

gxCadObject* gxCadObjectList::StepPrev(gxCadObjectPosition& pos) const {
    if (!pos)
        return nullptr;
    gxCadObject* object = *pos.m_it;
    // The first element is tested for because stepping back from begin is undefined.
    pos = pos.m_it == m_objects.begin() ? gxCadObjectPosition() : gxCadObjectPosition(std::prev(pos.m_it));
    return object;
}

gxCadObject* gxCadObjectList::ObjectAt(gxCadObjectPosition pos) const {
    return pos ? *pos.m_it : nullptr;
}

gxCadObjectPosition gxCadObjectList::Find(const gxCadObject* object) const {
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
        if (*it == object)
            return gxCadObjectPosition(it);
    }
    return {};
}

// Returns the displaced object undeleted, for the caller to dispose of even when the list owns its
// objects. Null means nothing was replaced and the new object was not taken.
gxCadObject* gxCadObjectList::SetAt(gxCadObjectPosition pos, gxCadObject* object) {
    if (!pos || !object)
        return nullptr;
    Changed();
    return std::exchange(*pos.m_it, object);
}

void gxCadObjectList::CreateNewIds() {
    for (gxCadObject* object : m_objects)
        object->CreateNewId();
}

// After a mismatch, out still holds the first object's layer, so it counts only when the result is
// true. Objects that are all on no layer agree on the nil UUID and give true.
bool gxCadObjectList::GetCommonLayerId(UUID& out) const {
    if (m_objects.empty()) {
        out = UUID{};
        return false;
    }
    out = m_objects.front()->GetLayerId();
    for (const gxCadObject* object : m_objects) {
        if (!(object->GetLayerId() == out))
            return false;
    }
    return true;
}

bool gxCadObjectList::ContainsKindOf(const SerialClass* cls, bool all) const {
    if (m_objects.empty())
        return false;
    for (const gxCadObject* object : m_objects) {
        const bool kind = object->IsKindOf(cls);
        if (all && !kind)
            return false;
        if (!all && kind)
            return true;
    }
    // Getting here with all set means no object failed the test, and without it that none passed,
    // so the flag itself is the answer. An empty list has already answered false, unlike in
    // CanTransform, where it gives true.
    return all;
}
