#pragma once
// What scripts know as luaUUID: a UUID value they make, compare, print and parse.  It is not the
// opaque UUID of the application interface (a script cannot pass one where the other is
// expected); operations that make program objects for scripts hand out their UUIDs in it.
#include "platform/Guid.h"

#include <string>

class luaUUID {
public:
    // A new unique value.
    luaUUID();
    explicit luaUUID(const GUID& uuid) : m_uuid(uuid) {}

    bool IsEmpty() const;
    void MakeEmpty();
    void CreateNew();
    std::string AsString() const;
    // Null, empty and texts of 9 characters or fewer are ignored; a malformed text keeps the value.
    void Set(const char* text);
    // False for nil.
    bool IsEqual(const luaUUID* other) const;

    const GUID& Uuid() const { return m_uuid; }

private:
    GUID m_uuid;
};
