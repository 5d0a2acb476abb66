#include "util/utClassData.h"

#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(utClassData, SerialObject, 1)

namespace {
constexpr int32_t kClassDataVersion = 1;
// The smallest stored entry: a one-byte empty name and a null reference.
constexpr size_t kMinEntryBytes = 1 + 2;
// A reference to an object read before takes at most this many bytes (the big-index escape).
constexpr size_t kMaxBackReferenceBytes = 6;
} // namespace

utClassData::~utClassData() = default;

void utClassData::AddEntry(const QString& name, std::unique_ptr<utParameterList> object) {
    m_entries.push_back({name, std::move(object)});
}

utParameterList* utClassData::Find(const QString& name) const {
    for (const Entry& e : m_entries)
        if (e.name == name)
            return e.object.get();
    return nullptr;
}

void utClassData::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kClassDataVersion << int32_t(m_entries.size());
        for (const Entry& e : m_entries) {
            ar.WriteString(e.name);
            ar.WriteObject(e.object.get());
        }
        return;
    }
    if (ar.Read<int32_t>() != kClassDataVersion)
        ThrowWrongVersion("utClassData::Serialize");
    const int32_t count = ar.ReadBoundedCount(kMinEntryBytes);
    for (int32_t i = 0; i < count; ++i) {
        Entry e;
        e.name = ar.ReadString();
        const size_t before = ar.Position();
        ar >> e.object;
        if (e.object && ar.Position() - before <= kMaxBackReferenceBytes) {
            (void)e.object.release(); // owned by whoever read it first
            throw ArchiveError("Corrupt archive: class data list stored twice");
        }
        m_entries.push_back(std::move(e));
    }
}
