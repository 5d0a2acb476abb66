#pragma once
// Reading the objects a drawing stores by reference.  Every object a drawing record holds belongs
// to that record alone, so a reference back to an object read before (which has an owner
// already) marks a corrupt archive, as does a null where an object must be.
#include "platform/Archive.h"

#include <memory>
#include <string>

// A reference back to an object read before takes its tag only: 2 bytes, or 6 with the big-index
// escape.  Every object read through gxReadOwnedObject has a body longer than 4 bytes.
inline constexpr size_t kGxMaxBackReferenceBytes = 6;
// The smallest stored drawing object: the base record of version 1 (version, two UUIDs, five
// int32 fields) behind a two-byte class tag.
inline constexpr size_t kGxMinStoredCadObjectBytes = 2 + 4 + 16 + 16 + 5 * 4;

// Reads an object reference of class T (or derived) whose object the caller will own.  Throws
// ArchiveError for a back reference, or for null unless `allowNull`.
template <class T> std::unique_ptr<T> gxReadOwnedObject(Archive& ar, bool allowNull, const char* what) {
    const size_t before = ar.Position();
    T* read = ar.ReadObject<T>();
    if (!read) {
        if (allowNull)
            return nullptr;
        throw ArchiveError(std::string("Corrupt archive: null ") + what);
    }
    if (ar.Position() - before <= kGxMaxBackReferenceBytes)
        throw ArchiveError(std::string("Corrupt archive: ") + what + " stored twice");
    return std::unique_ptr<T>(read);
}

// Makes sure every drawing class is linked in and known to the archive by name.  Its table of
// classes (gxCadClassTable.cpp) sits above every drawing class, so none of them includes it.
void gxRegisterCadClasses();
