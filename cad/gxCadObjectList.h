#pragma once
// An ordered list of drawing objects (head drawn first) that either owns its objects (a layer's
// contents, a clipboard or undo snapshot, a list read from an archive) or only refers to them
// (a working set such as a lookup result, the selection).  Ownership is a runtime property of
// the list by design: an owning list deletes its objects in its destructor and in DeleteAll,
// nowhere else; a viewing list never deletes one.  Removal operations only unlink: an object
// removed from an owning list belongs to the caller.
//
// Archive form (class "gxCadObjectList", schema 1), version 1: uint32 version, byte owns flag
// (read and ignored: a list read from an archive owns what it read), int32 count, the objects as
// object references.
#include "geometry/geMatrix3.h"
#include "geometry/zdConstPointerRange.h"
#include "geometry/zdSpanPool.h"
#include "platform/Guid.h"
#include "platform/SerialObject.h"

#include <list>

class gxCadObject;

// Its nodes live in the span pool: a drawing's layers hold one per vector.
using gxCadObjectContainer = std::list<gxCadObject*, zdSpanPoolAllocator<gxCadObject*>>;

// Walks a list's objects as read-only objects: what a const list hands out.
using gxCadObjectConstIterator = zdConstPointerRange<gxCadObjectContainer>::iterator;

// A position in a list, or null.  Stays valid until its own object is unlinked.
class gxCadObjectPosition {
public:
    gxCadObjectPosition() = default;
    explicit operator bool() const { return m_valid; }
    friend bool operator==(const gxCadObjectPosition& a, const gxCadObjectPosition& b) {
        return a.m_valid == b.m_valid && (!a.m_valid || a.m_it == b.m_it);
    }

private:
    friend class gxCadObjectList;
    explicit gxCadObjectPosition(gxCadObjectContainer::iterator it) : m_it(it), m_valid(true) {}
    gxCadObjectContainer::iterator m_it;
    bool m_valid = false;
};

class gxCadObjectList : public SerialObject {
    GX_DECLARE_SERIAL(gxCadObjectList)
public:
    static constexpr int32_t kVersion = 1;

    // The archive creates owning lists.
    explicit gxCadObjectList(bool ownsObjects = true);
    // A viewing list of the other list's objects, in the same order.
    gxCadObjectList(const gxCadObjectList& other);
    gxCadObjectList& operator=(const gxCadObjectList&) = delete;
    ~gxCadObjectList() override;

    // Loading appends; a viewing list that holds objects cannot load (std::logic_error), an empty
    // one becomes owning.  Elements go through the virtual AddTail; one it refuses is deleted.
    void Serialize(Archive& ar) override;

    // ---- Virtual list operations ----------------------------------------------------------------
    // Insertions refuse null and report false when the list cannot grow; the object then stays
    // with the caller.
    virtual bool AddHead(gxCadObject* object);
    virtual bool AddTail(gxCadObject* object);
    // After pos (at the tail for a null position).
    virtual bool InsertAfter(gxCadObjectPosition pos, gxCadObject* object);
    // Before pos (at the head for a null position).
    virtual bool InsertBefore(gxCadObjectPosition pos, gxCadObject* object);
    // Appends the other list's objects in order; with remove each is first taken out of the
    // other list through its RemoveAt.  False for null (or this list) or when linking fails.
    virtual bool AddList(gxCadObjectList* other, bool remove);
    // Every object accepts the kind (true for an empty list).
    virtual bool CanTransform(int kind) const;
    virtual void Transform(const geMatrix3& m);
    // Unlink and return (null when empty or for a null position).
    virtual gxCadObject* RemoveHead();
    virtual gxCadObject* RemoveTail();
    virtual gxCadObject* RemoveAt(gxCadObjectPosition pos);

    // ---- Queries and plain operations -----------------------------------------------------------
    // A const list hands out const objects; editing an object takes the list itself.
    bool OwnsObjects() const { return m_ownsObjects; }
    bool IsEmpty() const { return m_objects.empty(); }
    int GetCount() const { return int(m_objects.size()); }
    gxCadObjectPosition GetHeadPosition() const;
    gxCadObjectPosition GetTailPosition() const;
    // The object at pos; pos moves on (back), null past the end.
    const gxCadObject* GetNext(gxCadObjectPosition& pos) const { return StepNext(pos); }
    gxCadObject* GetNext(gxCadObjectPosition& pos) { return StepNext(pos); }
    const gxCadObject* GetPrev(gxCadObjectPosition& pos) const { return StepPrev(pos); }
    gxCadObject* GetPrev(gxCadObjectPosition& pos) { return StepPrev(pos); }
    const gxCadObject* GetAt(gxCadObjectPosition pos) const { return ObjectAt(pos); }
    gxCadObject* GetAt(gxCadObjectPosition pos) { return ObjectAt(pos); }
    // Asks the processor for the element one step on from pos (back when not forward) before it
    // is read: a walk that takes a step at a time would otherwise wait for each element, as the
    // nodes lie apart in memory.  Nothing is read here.
    void Prefetch(gxCadObjectPosition pos, bool forward) const {
        if (!pos || (!forward && pos.m_it == m_objects.begin()))
            return;
        const auto beyond = forward ? std::next(pos.m_it) : std::prev(pos.m_it);
        if (beyond != m_objects.end())
            __builtin_prefetch(&*beyond);
    }
    const gxCadObject* GetHead() const { return m_objects.empty() ? nullptr : m_objects.front(); }
    gxCadObject* GetHead() { return m_objects.empty() ? nullptr : m_objects.front(); }
    const gxCadObject* GetTail() const { return m_objects.empty() ? nullptr : m_objects.back(); }
    gxCadObject* GetTail() { return m_objects.empty() ? nullptr : m_objects.back(); }
    // Position of the object (by address), null when absent.
    gxCadObjectPosition Find(const gxCadObject* object) const;
    // Puts another object at pos; the one that was there is handed back (not deleted).
    gxCadObject* SetAt(gxCadObjectPosition pos, gxCadObject* object);
    // The objects in order, read-only through a const list; for editing through a list that is
    // not (the list itself changes only through its operations).
    zdConstPointerRange<gxCadObjectContainer> Objects() const { return zdConstPointerRange(m_objects); }
    const gxCadObjectContainer& Objects() { return m_objects; }
    gxCadObjectContainer::const_iterator begin() { return m_objects.begin(); }
    gxCadObjectContainer::const_iterator end() { return m_objects.end(); }
    gxCadObjectConstIterator begin() const { return gxCadObjectConstIterator(m_objects.cbegin()); }
    gxCadObjectConstIterator end() const { return gxCadObjectConstIterator(m_objects.cend()); }

    // Changes with every link, unlink or replacement, and differs between lists: a walker that
    // kept a position may use it again while the generation it saw is current.
    uint64_t Generation() const { return m_generation; }

    void CreateNewIds();
    // The head's layer UUID; false when the list is empty (nil out) or when another object lies
    // on a different layer.
    bool GetCommonLayerId(UUID& out) const;
    // With all: every object is of the class; without: at least one is.  False when empty.
    bool ContainsKindOf(const SerialClass* cls, bool all) const;
    // Empties the list, deleting the objects when it owns them.
    void DeleteAll();

protected:
    // Links the object before `where`; false on allocation failure.
    bool Link(gxCadObjectContainer::iterator where, gxCadObject* object);
    gxCadObject* Unlink(gxCadObjectContainer::iterator it);
    gxCadObjectContainer::iterator IteratorOf(gxCadObjectPosition pos) const { return pos.m_it; }
    gxCadObjectPosition MakePosition(gxCadObjectContainer::iterator it) const;
    // Counts as a change of the list.
    gxCadObjectContainer& Container() {
        Changed();
        return m_objects;
    }

private:
    gxCadObject* StepNext(gxCadObjectPosition& pos) const;
    gxCadObject* StepPrev(gxCadObjectPosition& pos) const;
    gxCadObject* ObjectAt(gxCadObjectPosition pos) const;

    // The one place that decides whether an object leaving the list for good is deleted.
    void Dispose(gxCadObject* object) const;
    void Changed();

    mutable gxCadObjectContainer m_objects;
    bool m_ownsObjects;
    uint64_t m_generation = 0;
};
