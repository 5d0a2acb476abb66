/*
 * Stores scalars, strings, counts and object graphs in a byte buffer and loads them back. An
 * object is written as a tag, followed by its class and body when it is new, while WriteObject
 * writes a repeated object as its index alone. Classes and objects draw their numbers from one
 * counter in both directions, so loading has to follow the order of storing or the indices name
 * the wrong entries. When storing, a hash table finds the number by address; when loading, an
 * array finds the object by number.
 */
#include "platform/Archive.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <string>

static_assert(std::endian::native == std::endian::little, "the archive layout is little-endian");

namespace {
constexpr uint16_t kNullTag = 0x0000;
constexpr uint16_t kNewClassTag = 0xFFFF;
// Marks a 16-bit tag as the index of a known class, not of an object.
constexpr uint16_t kClassTag = 0x8000;
// Announces a 32-bit tag. Indices from 0x7FFF up need it, because 0x7FFF with the class bit would
// read as kNewClassTag.
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
// Keeps every index clear of the class bit in a 32-bit tag.
constexpr uint32_t kMaxMapCount = 0x3FFFFFFEu;
constexpr size_t kMaxClassNameLength = 64;
// A storing archive's buffer starts with this much room (bytes) and then doubles.
constexpr qsizetype kArchiveFirstCapacity = 4096;
} // namespace

size_t ArchiveStoreMap::SlotOf(const void* key) const {
    // Objects that lie close in memory get slots close in the table: the address's 4 KiB page
    // picks a run of kRunSlots slots (Fibonacci hashing of the page number) and its place in the
    // page a slot in that run.  A save writes objects in about the order they were made, which
    // is about their order in memory, so its look-ups walk the table in runs instead of missing
    // the cache on every object.
    const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(key));
    const uint64_t run = ((address >> 12) * 0x9E3779B97F4A7C15ull) >> 32;
    // Both masks work only for powers of two, which the run length and the table size therefore
    // must be. Addresses less than 32 bytes apart can share a slot; Probe sorts that out.
    return size_t(run * kRunSlots + ((address >> 5) & (kRunSlots - 1))) & (m_keys.size() - 1);
}

// Returns the slot of the key or the first empty one after its home slot. The loop ends because
// the table is kept at most half full. A null key would look like an empty slot, so callers deal
// with null first.
size_t ArchiveStoreMap::Probe(const void* key) const {
    size_t slot = SlotOf(key);
    while (m_keys[slot] && m_keys[slot] != key)
        slot = (slot + 1) & (m_keys.size() - 1);
    return slot;
}

// Zero means not found, so 0 cannot serve as a stored index.
uint32_t ArchiveStoreMap::Find(const void* key) const {
    if (m_keys.empty())
        return 0;
    const size_t slot = Probe(key);
    return m_keys[slot] ? m_indices[slot] : 0;
}

void ArchiveStoreMap::Insert(const void* key, uint32_t index) {
    // Growing comes before probing, since it moves every slot. With 512 slots the 257th key
    // triggers it; an empty table grows on the first key.
    if (2 * (m_used + 1) > m_keys.size())
        Grow();
    const size_t slot = Probe(key);
    if (!m_keys[slot])
        ++m_used;
    m_keys[slot] = key;
    m_indices[slot] = index;
}

// Does the work of Find and Insert in a single probe. Returns the index already kept for the key,
// or 0 after adding it with the given one.
uint32_t ArchiveStoreMap::FindOrInsert(const void* key, uint32_t index) {
    if (2 * (m_used + 1) > m_keys.size())
        Grow();
    const size_t slot = Probe(key);
    if (m_keys[slot])
        return m_indices[slot];
    ++m_used;
    m_keys[slot] = key;
    m_indices[slot] = index;
    return 0;
}

// Only ever enlarges the table. Unless the lower limit is greater, 3000 objects ask for 6000 slots
// and get 8192.
void ArchiveStoreMap::Reserve(size_t count) {
    // At most half full, as Insert keeps it.
    const size_t slots = std::bit_ceil(std::max<size_t>(4 * kRunSlots, 2 * count));
    if (slots > m_keys.size())
        Rehash(slots);
}

void ArchiveStoreMap::Grow() {
    Rehash(std::max<size_t>(4 * kRunSlots, 2 * m_keys.size()));
}

// The slot count must be a power of two with room for the present keys at half load, so that
// Insert does not grow the table again. The new arrays go in before the keys are put back, because
// a key's slot depends on the table size; Insert counts m_used afresh.
void ArchiveStoreMap::Rehash(size_t slots) {
    std::vector<const void*> oldKeys(slots, nullptr);
    std::vector<uint32_t> oldIndices(slots, 0);
    oldKeys.swap(m_keys);
    oldIndices.swap(m_indices);
    m_used = 0;
    for (size_t k = 0; k < oldKeys.size(); ++k)
        if (oldKeys[k])
            Insert(oldKeys[k], oldIndices[k]);
}

void ThrowWrongVersion(const char* classAndMethod) {
    throw WrongVersionError(std::string(classAndMethod) + " - wrong version");
}

// Storing keeps the address of the buffer, which must outlive the archive, and appends to what it
// holds. Loading reads from an implicitly shared copy.
Archive::Archive(QByteArray& buffer, Mode mode) : m_mode(mode) {
    if (mode == Mode::Store)
        m_out = &buffer;
    else
        m_in = buffer;
}

Archive::Archive(const QByteArray& data, Mode mode) : m_in(data), m_mode(mode) {
    if (mode == Mode::Store)
        throw std::logic_error("an archive cannot store into constant data");
}

void Archive::RequireMode(Mode mode) const {
    if (m_mode != mode)
        throw std::logic_error(mode == Mode::Store ? "archive is not storing" : "archive is not loading");
}

// Sets a callback that Write calls once the buffer holds at least this many bytes and the next
// write would not fit. Returning false from it makes that write throw.
void Archive::SpillEvery(size_t bytes, std::function<bool()> spill) {
    RequireMode(Mode::Store);
    m_spillBytes = bytes;
    m_spill = std::move(spill);
}

void Archive::ReserveObjects(size_t count) {
    RequireMode(Mode::Store);
    m_storeMap.Reserve(count);
}

void Archive::Write(const void* data, size_t size) {
    RequireMode(Mode::Store);
    if (size == 0)
        return;
    QByteArray::DataPointer* d = &m_out->data_ptr();
    if (m_spill && d->freeSpaceAtEnd() <= qsizetype(size) && size_t(m_out->size()) >= m_spillBytes) {
        if (!m_spill())
            throw ArchiveError("The archive's data could not be written");
        d = &m_out->data_ptr();
    }
    // The comparison with <= keeps one byte spare for the terminating zero written below.
    if (d->needsDetach() || d->freeSpaceAtEnd() <= qsizetype(size)) {
        // Room for what follows too (doubling), so that the scalars after this write go in place
        // (WriteScalar); reserving also gives a shared buffer or one over raw data its own copy.
        const qsizetype needed = m_out->size() + qsizetype(size) + 1;
        m_out->reserve(std::max({needed, 2 * m_out->capacity(), kArchiveFirstCapacity}));
        d = &m_out->data_ptr();
        // If reserving still left no usable room at the end, append finds it by its own means.
        if (d->needsDetach() || d->freeSpaceAtEnd() <= qsizetype(size)) {
            m_out->append(static_cast<const char*>(data), qsizetype(size));
            return;
        }
    }
    // Writing past QByteArray's interface means keeping its rules by hand: the zero after the last
    // byte and the size.
    char* at = d->data() + d->size;
    std::memcpy(at, data, size);
    at[size] = '\0';
    d->size += qsizetype(size);
}

void Archive::Read(void* data, size_t size) {
    RequireMode(Mode::Load);
    // Checked before anything is copied, so a failed read leaves the position and the target
    // unchanged.
    if (size > BytesLeft())
        throw ArchiveError("Unexpected end of archive: " + std::to_string(size) + " bytes wanted at offset " +
                           std::to_string(m_readPos) + ", " + std::to_string(BytesLeft()) + " left");
    if (size)
        std::memcpy(data, m_in.constData() + m_readPos, size);
    m_readPos += size;
}

QByteArray Archive::ReadBytes(size_t size) {
    // The size is checked before the allocation, so a corrupt length cannot ask for a huge block.
    CheckCount(size, 1);
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    Read(bytes.data(), size);
    return bytes;
}

Archive& Archive::operator<<(const GUID& v) {
    // The eight bytes of Data4 in their own order, moved as one scalar.
    uint64_t data4 = 0;
    static_assert(sizeof data4 == sizeof v.Data4);
    std::memcpy(&data4, v.Data4, sizeof data4);
    *this << v.Data1 << v.Data2 << v.Data3 << data4;
    return *this;
}

Archive& Archive::operator>>(bool& v) {
    // Goes through a byte because copying a value other than 0 or 1 straight into a bool would be
    // undefined.
    uint8_t b = 0;
    ReadScalar(b);
    v = b != 0;
    return *this;
}

Archive& Archive::operator>>(GUID& v) {
    *this >> v.Data1 >> v.Data2 >> v.Data3;
    Read(v.Data4, sizeof v.Data4);
    return *this;
}

// The prefix FF FE FF marks 16-bit characters, and the length follows in the shortest form that
// holds it. "AB" becomes FF FE FF 02 41 00 42 00; a length of 300 is written as FF 2C 01 after the
// prefix.
void Archive::WriteString(const QString& text) {
    const uint64_t length = uint64_t(text.size());
    *this << uint8_t(0xFF) << uint16_t(0xFFFE);
    if (length < 255) {
        *this << uint8_t(length);
    } else {
        *this << uint8_t(0xFF);
        // 0xFFFE itself goes to the 32-bit form, because that word is the marker for 16-bit
        // characters.
        if (length < 0xFFFE) {
            *this << uint16_t(length);
        } else {
            *this << uint16_t(0xFFFF);
            if (length < 0xFFFFFFFFu) {
                *this << uint32_t(length);
            } else {
                *this << uint32_t(0xFFFFFFFFu) << length;
            }
        }
    }
    // QString holds UTF-16 in host (little-endian) order already.
    Write(text.utf16(), size_t(length) * 2);
}

// Also accepts strings without the marker, which hold one Latin-1 byte per character.
QString Archive::ReadString() {
    size_t charSize = 1;
    uint64_t length = Read<uint8_t>();
    if (length == 0xFF) {
        uint16_t word = Read<uint16_t>();
        if (word == 0xFFFE) {
            charSize = 2;
            length = Read<uint8_t>();
            if (length == 0xFF)
                word = Read<uint16_t>();
        }
        // Still 0xFF here means that the length byte was an escape and word holds the next, wider
        // length. A short length read after the marker skips this.
        if (length == 0xFF) {
            length = word;
            if (word == 0xFFFF) {
                length = Read<uint32_t>();
                if (length == 0xFFFFFFFFu)
                    length = Read<uint64_t>();
            }
        }
    }
    CheckCount(length, charSize);
    if (charSize == 1)
        return QString::fromLatin1(ReadBytes(size_t(length)));
    QString text(qsizetype(length), Qt::Uninitialized);
    Read(text.data(), size_t(length) * 2);
    return text;
}

int32_t Archive::ReadVersion(int32_t newest, const char* classAndMethod) {
    const int32_t version = Read<int32_t>();
    if (version < 0 || version > newest)
        ThrowWrongVersion(classAndMethod);
    return version;
}

double Archive::ReadFinite(const char* classAndField) {
    const double value = Read<double>();
    if (!std::isfinite(value))
        throw ArchiveError(std::string("Corrupt archive: ") + classAndField + " is not a finite number");
    return value;
}

// Each form's largest value is the escape to the next one, so 65535 already takes the 32-bit form:
// FF FF, then FF FF 00 00.
void Archive::WriteCount(uint64_t count) {
    if (count < 0xFFFF) {
        *this << uint16_t(count);
        return;
    }
    *this << uint16_t(0xFFFF);
    if (count < 0xFFFFFFFFu) {
        *this << uint32_t(count);
        return;
    }
    *this << uint32_t(0xFFFFFFFFu) << count;
}

uint64_t Archive::ReadCount(size_t minBytesPerElement) {
    uint64_t count = Read<uint16_t>();
    if (count == 0xFFFF) {
        count = Read<uint32_t>();
        if (count == 0xFFFFFFFFu)
            count = Read<uint64_t>();
    }
    CheckCount(count, minBytesPerElement);
    return count;
}

void Archive::CheckCount(uint64_t count, size_t minBytesPerElement) const {
    const size_t perElement = minBytesPerElement ? minBytesPerElement : 1;
    // Dividing the bytes left avoids the overflow that multiplying a corrupt count could cause.
    // With 10 bytes left and 4 per element, 2 passes and 3 throws.
    if (count > BytesLeft() / perElement)
        throw ArchiveError("Corrupt archive: count " + std::to_string(count) + " at offset " +
                           std::to_string(m_readPos) + " exceeds the data left");
}

// Reads a plain signed 32-bit count, not the variable-length form of WriteCount.
int32_t Archive::ReadBoundedCount(size_t minBytesPerElement) {
    const int32_t count = Read<int32_t>();
    if (count < 0)
        throw ArchiveError("Corrupt archive: negative count at offset " + std::to_string(m_readPos - 4));
    CheckCount(uint64_t(count), minBytesPerElement);
    return count;
}

uint32_t Archive::NextMapIndex() {
    if (m_mapCount >= kMaxMapCount)
        throw ArchiveError("Archive holds too many objects");
    return m_mapCount++;
}

// Index 5 is written as 0x0005 for an object and 0x8005 for a class. Index 0x8000 is written as
// 0x7FFF followed by 0x00008000 or 0x80008000.
void Archive::WriteIndexTag(uint32_t index, uint32_t classBit) {
    if (index < kBigObjectTag) {
        *this << uint16_t(index | (classBit ? kClassTag : 0));
    } else {
        *this << kBigObjectTag << uint32_t(index | classBit);
    }
}

uint32_t Archive::StoredClassIndex(const SerialClass* cls) const {
    for (const auto& [stored, index] : m_storedClasses)
        if (stored == cls)
            return index;
    return 0;
}

void Archive::WriteObject(const SerialObject* object) {
    RequireMode(Mode::Store);
    if (!object) {
        *this << kNullTag;
        return;
    }
    // Classes and objects share one numbering: a class written for the first time takes its
    // number just before the object's.
    const SerialClass* cls = object->GetRuntimeClass();
    const uint32_t classIndex = StoredClassIndex(cls);
    // The number entered here must be the one WriteNewObject hands out. With m_mapCount at 7, an
    // object of a new class gets 8, as the class takes 7; with a known class it gets 7. Entering
    // it before the body is written lets cycles end in a reference.
    if (const uint32_t index = m_storeMap.FindOrInsert(object, m_mapCount + (classIndex ? 0 : 1))) {
        WriteIndexTag(index, 0);
        return;
    }
    WriteNewObject(object, cls, classIndex);
}

// Skips the store map, so the object is not found by later writes: storing it again writes a
// second full copy. It still uses up a number, which keeps the numbering in step with the loader.
void Archive::WriteOwnedObject(const SerialObject* object) {
    RequireMode(Mode::Store);
    if (!object) {
        *this << kNullTag;
        return;
    }
    const SerialClass* cls = object->GetRuntimeClass();
    WriteNewObject(object, cls, StoredClassIndex(cls));
}

void Archive::WriteNewObject(const SerialObject* object, const SerialClass* cls, uint32_t classIndex) {
    if (classIndex) {
        WriteIndexTag(classIndex, kBigClassTag);
    } else {
        const size_t nameLength = std::strlen(cls->name);
        *this << kNewClassTag << uint16_t(cls->schema) << uint16_t(nameLength);
        Write(cls->name, nameLength);
        // The class takes its number after its name is written and before the object's, the order
        // in which ReadReference counts.
        m_storedClasses.emplace_back(cls, NextMapIndex());
    }
    // The object takes its number before its body, so that the body may refer back to it.
    NextMapIndex();
    // Serialize serves both directions and so is not const; here the archive is storing.
    const_cast<SerialObject*>(object)->Serialize(*this);
}

const SerialClass* Archive::ReadNewClass() {
    const uint16_t schema = Read<uint16_t>();
    const uint16_t nameLength = Read<uint16_t>();
    if (nameLength == 0 || nameLength > kMaxClassNameLength)
        throw ArchiveError("Corrupt archive: class name of length " + std::to_string(nameLength));
    std::string name(nameLength, '\0');
    Read(name.data(), nameLength);
    const SerialClass* cls = SerialClass::Find(name);
    if (!cls)
        throw ArchiveError("Unknown class '" + name + "' in archive");
    // A differing schema passes only for classes that declare they can handle it.
    if (cls->schema != schema && !cls->versionableSchema)
        throw ArchiveError("Class '" + name + "' stored with schema " + std::to_string(schema) +
                           ", expected " + std::to_string(cls->schema));
    // Reading a nested object replaces this value, so a body that depends on it needs it before
    // reading its children.
    m_loadSchema = schema;
    const uint32_t index = NextMapIndex();
    m_loadArray.resize(index + 1);
    m_loadArray[index].cls = cls;
    m_loadArray[index].schema = schema;
    return cls;
}

// Accepts a new object or null; a reference to an earlier object throws. The caller owns the
// result.
SerialObject* Archive::ReadObject(const SerialClass* expected) {
    return ReadReference(expected, Sharing::None);
}

// Also accepts references. The first read hands the object over to the caller, and later ones
// return the same pointer without ownership.
SerialObject* Archive::ReadSharedObject(const SerialClass* expected) {
    return ReadReference(expected, Sharing::Shared);
}

// Like the shared read, but a new object stays owned by the archive's pool until TakePooledObject
// hands it out.
SerialObject* Archive::ReadPooledObject(const SerialClass* expected) {
    return ReadReference(expected, Sharing::Pooled);
}

bool Archive::IsPooled(const SerialObject* object) const {
    return object && m_pool.count(object) != 0;
}

// Gives null for an object that is not in the pool, which includes one taken before.
std::unique_ptr<SerialObject> Archive::TakePooledObject(const SerialObject* object) {
    const auto found = m_pool.find(object);
    if (found == m_pool.end())
        return nullptr;
    std::unique_ptr<SerialObject> taken = std::move(found->second);
    m_pool.erase(found);
    return taken;
}

// Keeps the object alive instead of deleting it, since the load array may still hold its address
// for later references.
void Archive::Discard(std::unique_ptr<SerialObject> object) {
    if (object)
        m_discarded.push_back(std::move(object));
}

SerialObject* Archive::ReadReference(const SerialClass* expected, Sharing sharing) {
    RequireMode(Mode::Load);
    const uint16_t word = Read<uint16_t>();
    uint32_t tag;
    // Both forms end up as one 32-bit tag, with the class bit moved from bit 15 to bit 31: 0x8005
    // becomes 0x80000005. kNewClassTag has that bit too, so it passes the reference branch below.
    if (word == kBigObjectTag)
        tag = Read<uint32_t>();
    else
        tag = (uint32_t(word & kClassTag) << 16) | (word & ~kClassTag);

    if (!(tag & kBigClassTag)) {
        // A reference to an object read before, or null.
        if (tag == 0)
            return nullptr;
        // The index of a class fails here as well, because its entry holds no object.
        if (tag >= m_loadArray.size() || !m_loadArray[tag].object)
            throw ArchiveError("Corrupt archive: bad object index " + std::to_string(tag));
        if (sharing == Sharing::None)
            throw ArchiveError("Corrupt archive: object " + std::to_string(tag) +
                               " stored twice where a new object was expected");
        // An object read inside another belongs to that one, which may have dropped it since.
        if (m_loadArray[tag].heldByOuterObject)
            throw ArchiveError("Corrupt archive: object " + std::to_string(tag) +
                               " belongs to the object read around it");
        SerialObject* object = m_loadArray[tag].object;
        if (expected && !object->IsKindOf(expected))
            throw ArchiveError(std::string("Archive object is not a ") + expected->name);
        return object;
    }

    const SerialClass* cls;
    if (word == kNewClassTag) {
        cls = ReadNewClass();
    } else {
        const uint32_t classIndex = tag & ~kBigClassTag;
        if (classIndex >= m_loadArray.size() || !m_loadArray[classIndex].cls)
            throw ArchiveError("Corrupt archive: bad class index " + std::to_string(classIndex));
        cls = m_loadArray[classIndex].cls;
        m_loadSchema = m_loadArray[classIndex].schema;
    }
    // The class is checked before an object is created, so a wrong one costs no construction and
    // no body is read.
    if (expected && !cls->IsDerivedFrom(expected))
        throw ArchiveError(std::string("Archive holds a ") + cls->name + " where a " + expected->name +
                           " was expected");
    if (!cls->create)
        throw ArchiveError(std::string("Class '") + cls->name + "' cannot be created from an archive");

    std::unique_ptr<SerialObject> object(cls->create());
    const uint32_t index = NextMapIndex();
    m_loadArray.resize(index + 1);
    // Entered before the body is read, so that the body can refer back to its own object.
    // Ownership stays with the local pointer until the read succeeds.
    m_loadArray[index].object = object.get();
    ++m_objectDepth;
    try {
        object->Serialize(*this);
    } catch (...) {
        --m_objectDepth;
        // Deleted with `object`, and so may be every object read inside it (its children): a
        // reader that goes on past the failure must never be handed one of them again.
        for (size_t i = index; i < m_loadArray.size(); ++i)
            m_loadArray[i].object = nullptr;
        throw;
    }
    --m_objectDepth;
    // The depth is already back at the outer level, so above 0 means this object was read inside
    // another one's body. The mark is set only now, which leaves references from its own body
    // valid.
    if (sharing == Sharing::None && m_objectDepth > 0)
        m_loadArray[index].heldByOuterObject = true;
    if (sharing == Sharing::Pooled) {
        // The address is taken first, because the move below empties the owning pointer.
        SerialObject* pooled = object.get();
        m_pool.emplace(pooled, std::move(object));
        return pooled;
    }
    return object.release();
}
