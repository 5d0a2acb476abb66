#pragma once
// The archive every Serialize writes through.  Byte layout of the project files:
// little-endian scalars; bool one byte; GUID as u32, u16, u16, 8 bytes; wide strings as
// FF FE FF + length (1 byte below 255, else FF + u16 below 0xFFFE, else FF FFFF + u32) + UTF-16LE;
// object references as null 0000, new class FFFF + schema + name, known class 0x8000|index,
// stored object index; classes and objects numbered together from 1, big indices escaped by 7FFF.
//
// Reading never runs past the data: a short or malformed archive throws ArchiveError.  Every
// announced size or count is checked against the bytes left before anything is allocated for it
// (ReadBytes, ReadCount, ReadBoundedCount, CheckCount), so a few bytes cannot ask for gigabytes.
// A packed block inside the data, whose unpacked size its bytes do not bound, is unpacked through
// UnpackAnnouncedBlock (platform/PackedBlock.h), which grows it only as its stream yields bytes.
#include "platform/Guid.h"
#include "platform/SerialObject.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

// Truncated or malformed archive data.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A stored version newer than the reading class knows: "<Class>::<Method> - wrong version".
class WrongVersionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A reference to an object read before takes at most this many bytes (the big-index escape).
inline constexpr size_t kArchiveMaxBackReferenceBytes = 6;

[[noreturn]] void ThrowWrongVersion(const char* classAndMethod);

// The numbers a storing archive gave the objects it wrote, by address: open addressing in one
// array of keys (their numbers beside it, read only for the rare object written twice), as a save
// looks up every object it writes (hundreds of thousands).
class ArchiveStoreMap {
public:
    // The number given to `key`, or 0 (no object is numbered 0).
    uint32_t Find(const void* key) const;
    void Insert(const void* key, uint32_t index);
    // The number given to `key`; else 0, and `key` now has `index`.  One probe for both.
    uint32_t FindOrInsert(const void* key, uint32_t index);
    // Room for `count` keys in all, so that filling the table up to them never regrows it.
    void Reserve(size_t count);
    size_t Size() const { return m_used; }

private:
    // Slots for the objects of one 4 KiB page (allocations lie at least 32 bytes apart).
    static constexpr size_t kRunSlots = 128;
    size_t SlotOf(const void* key) const;
    // The slot holding `key`, or the empty slot where it belongs.
    size_t Probe(const void* key) const;
    void Grow();
    void Rehash(size_t slots);

    std::vector<const void*> m_keys;
    std::vector<uint32_t> m_indices;
    size_t m_used = 0;
};

class Archive {
public:
    enum class Mode { Store, Load };

    // Storing appends to `buffer`; loading reads it from the start (the data are shared, not copied).
    Archive(QByteArray& buffer, Mode mode);
    Archive(const QByteArray& data, Mode mode); // loading only
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool IsStoring() const { return m_mode == Mode::Store; }
    bool IsLoading() const { return m_mode == Mode::Load; }

    // The units of the job the data are read for (millimetres unless the loader says otherwise).
    // Not stored: a reader uses them only for what it derives, such as the floor of a stored
    // tolerance, so that loading never asks the process for its units.
    void SetJobInMM(bool inMM) { m_jobInMM = inMM; }
    bool JobInMM() const { return m_jobInMM; }

    // Storing: whenever the buffer holds at least `bytes` and a write needs more room, `spill` hands
    // the buffer's bytes on and empties it (its memory stays), so that a large form is written in
    // pieces as it is made instead of growing one buffer to its whole size.  A spill that answers
    // false makes the write throw ArchiveError.
    void SpillEvery(size_t bytes, std::function<bool()> spill);

    // Storing: room for `count` objects in the table of objects written, taken once instead of
    // growing it object by object (a save can give the count its previous save wrote).
    void ReserveObjects(size_t count);
    // Storing: how many distinct objects the table holds so far (WriteOwnedObject's are not in it).
    size_t ReferableObjects() const { return m_storeMap.Size(); }

    void Write(const void* data, size_t size);
    void Read(void* data, size_t size);
    // `size` bytes, allocated only after checking that the archive holds that many.
    QByteArray ReadBytes(size_t size);
    size_t BytesLeft() const { return size_t(m_in.size()) - m_readPos; }
    size_t Position() const { return m_readPos; }

    Archive& operator<<(bool v) { return WriteScalar(uint8_t(v ? 1 : 0)); }
    Archive& operator<<(int8_t v) { return WriteScalar(v); }
    Archive& operator<<(uint8_t v) { return WriteScalar(v); }
    Archive& operator<<(int16_t v) { return WriteScalar(v); }
    Archive& operator<<(uint16_t v) { return WriteScalar(v); }
    Archive& operator<<(int32_t v) { return WriteScalar(v); }
    Archive& operator<<(uint32_t v) { return WriteScalar(v); }
    Archive& operator<<(int64_t v) { return WriteScalar(v); }
    Archive& operator<<(uint64_t v) { return WriteScalar(v); }
    Archive& operator<<(float v) { return WriteScalar(v); }
    Archive& operator<<(double v) { return WriteScalar(v); }
    Archive& operator<<(const GUID& v);
    Archive& operator<<(const QString& v) {
        WriteString(v);
        return *this;
    }

    Archive& operator>>(bool& v);
    Archive& operator>>(int8_t& v) { return ReadScalar(v); }
    Archive& operator>>(uint8_t& v) { return ReadScalar(v); }
    Archive& operator>>(int16_t& v) { return ReadScalar(v); }
    Archive& operator>>(uint16_t& v) { return ReadScalar(v); }
    Archive& operator>>(int32_t& v) { return ReadScalar(v); }
    Archive& operator>>(uint32_t& v) { return ReadScalar(v); }
    Archive& operator>>(int64_t& v) { return ReadScalar(v); }
    Archive& operator>>(uint64_t& v) { return ReadScalar(v); }
    Archive& operator>>(float& v) { return ReadScalar(v); }
    Archive& operator>>(double& v) { return ReadScalar(v); }
    Archive& operator>>(GUID& v);
    Archive& operator>>(QString& v) {
        v = ReadString();
        return *this;
    }

    template <class T> T Read() {
        T v{};
        *this >> v;
        return v;
    }

    // Wide string form on writing; reading also accepts the single-byte form of older files.
    void WriteString(const QString& text);
    QString ReadString();

    // Reads an int32 version and throws WrongVersionError when it is negative or above `newest`.
    int32_t ReadVersion(int32_t newest, const char* classAndMethod);

    // Reads a double that must be finite (a coordinate or a size); throws ArchiveError naming
    // `classAndField` for NaN or infinity, which later code cannot work with and would not store
    // back unchanged.
    double ReadFinite(const char* classAndField);

    // Element counts of collections: u16, escaped to u32 (and u64) for large values.
    void WriteCount(uint64_t count);
    // Throws ArchiveError unless the elements fit into what is left when every element takes at
    // least `minBytesPerElement` bytes.
    uint64_t ReadCount(size_t minBytesPerElement);
    // An int32 count that must be non-negative and fit into what is left when every element
    // takes at least `minBytesPerElement` bytes; throws ArchiveError otherwise.
    int32_t ReadBoundedCount(size_t minBytesPerElement);
    void CheckCount(uint64_t count, size_t minBytesPerElement) const;

    // Object references.  A null pointer is stored as a null reference.
    void WriteObject(const SerialObject* object);
    // As WriteObject, for an object that only its owner writes, once, and whose reader takes it
    // with ReadObject (which refuses a reference to an object read before): it takes its number
    // without entering the table of objects written, so nothing later may refer back to it.  The
    // bytes are those of WriteObject.  For the many small parts of a drawing (a contour's spans).
    void WriteOwnedObject(const SerialObject* object);
    // Reads a reference to an object stored here for the first time: the object is created and
    // belongs to the caller; null comes back as null.  A reference to an object read before is an
    // ArchiveError (it would give one object two owners, or hand out one the caller has already
    // deleted), and so is a stored class that is unknown or not derived from `expected` (null:
    // any class).
    SerialObject* ReadObject(const SerialClass* expected);
    template <class T> T* ReadObject() { return static_cast<T*>(ReadObject(&T::classInfo)); }

    // As ReadObject, but a reference to an object read before returns that same pointer.  For the
    // few forms that share one object between several places; the reader must not delete a
    // shared object while the archive is still being read.  An object read with ReadObject inside
    // another is never returned again (its owner may have deleted it): that is an ArchiveError.
    SerialObject* ReadSharedObject(const SerialClass* expected);
    template <class T> T* ReadSharedObject() { return static_cast<T*>(ReadSharedObject(&T::classInfo)); }

    // As ReadSharedObject, but an object created here stays with the archive instead of going to
    // the caller: for forms whose objects refer to each other in cycles (a tree whose nodes name
    // their parents), where who owns what is known only once the whole form has been read.  The
    // reader takes the objects it keeps with TakePooledObject; the rest die with the archive, so a
    // form that fails half way leaks nothing.  Pooled objects must not own each other while pooled.
    SerialObject* ReadPooledObject(const SerialClass* expected);
    template <class T> T* ReadPooledObject() { return static_cast<T*>(ReadPooledObject(&T::classInfo)); }
    bool IsPooled(const SerialObject* object) const;
    // Hands a pooled object to the caller; null when the archive does not hold it (never pooled,
    // or taken before).
    std::unique_ptr<SerialObject> TakePooledObject(const SerialObject* object);

    // Takes back an object read with ReadObject that its reader drops before the archive has been
    // read to the end: a later shared or pooled reference may still name it, so it lives on until
    // the archive goes.  A reader that deletes such an object itself lets hostile data reach freed
    // memory.
    void Discard(std::unique_ptr<SerialObject> object);

    // How many objects are being read one inside another right now (0 outside any): a form that
    // nests objects in objects bounds it, so that hostile data cannot recurse the stack away.
    size_t ObjectDepth() const { return m_objectDepth; }

    // The schema stored with the class of the object being read (for versionable classes).
    unsigned GetObjectSchema() const { return m_loadSchema; }

private:
    template <class T> Archive& WriteScalar(T v) {
        if (!m_out)
            RequireMode(Mode::Store);
        // A save writes millions of scalars: while the buffer is ours alone and has room (its
        // terminating zero included), the bytes go in place and the size moves on, without a
        // call into the buffer's resize.  The buffer's size is right after every write.
        QByteArray::DataPointer& d = m_out->data_ptr();
        if (d.needsDetach() || d.freeSpaceAtEnd() <= qsizetype(sizeof v)) [[unlikely]] {
            Write(&v, sizeof v);
            return *this;
        }
        char* at = d.data() + d.size;
        std::memcpy(at, &v, sizeof v);
        at[sizeof v] = '\0';
        d.size += qsizetype(sizeof v);
        return *this;
    }
    template <class T> Archive& ReadScalar(T& v) {
        Read(&v, sizeof v);
        return *this;
    }
    void RequireMode(Mode mode) const;
    uint32_t NextMapIndex();
    void WriteIndexTag(uint32_t index, uint32_t classBit);
    uint32_t StoredClassIndex(const SerialClass* cls) const;
    void WriteNewObject(const SerialObject* object, const SerialClass* cls, uint32_t classIndex);
    const SerialClass* ReadNewClass();
    enum class Sharing { None, Shared, Pooled };
    SerialObject* ReadReference(const SerialClass* expected, Sharing sharing);

    struct LoadEntry {
        const SerialClass* cls = nullptr;
        SerialObject* object = nullptr;
        unsigned schema = 0xFFFF; // of a class entry: the schema stored with it
        // Read with ReadObject inside another object, which owns it and may delete it at will:
        // never handed out again.
        bool heldByOuterObject = false;
    };

    QByteArray* m_out = nullptr; // the buffer written to when storing
    size_t m_spillBytes = 0;
    std::function<bool()> m_spill;
    QByteArray m_in; // the data read when loading
    Mode m_mode;
    size_t m_readPos = 0;
    uint32_t m_mapCount = 1; // index 0 is the null reference
    ArchiveStoreMap m_storeMap;
    // The classes written so far with their numbers (a few dozen at most: searched in order).
    std::vector<std::pair<const SerialClass*, uint32_t>> m_storedClasses;
    std::vector<LoadEntry> m_loadArray{LoadEntry{}};
    unsigned m_loadSchema = 0xFFFF;
    bool m_jobInMM = true;
    std::unordered_map<const SerialObject*, std::unique_ptr<SerialObject>> m_pool;
    std::vector<std::unique_ptr<SerialObject>> m_discarded;
    size_t m_objectDepth = 0;
};
