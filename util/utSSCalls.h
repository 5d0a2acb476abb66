#pragma once
// utSSFile reads and writes compound files through libgsf, which brings GLib's object system and
// a dozen shared libraries with it.  That part lives in a library of its own (util/gsf), loaded at
// the first compound file, so that the program's start does not pay for them; it hands over this
// table.  Handles are the library's objects: a file's sink, a storage or a stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct utSSHandle;

struct utSSCalls {
    // Reading.  The root storage of the compound file at `path` (in the file system's encoding).
    utSSHandle* (*openRoot)(const char* path);
    // The children of a storage; -1 when `handle` is a stream.
    int (*childCount)(utSSHandle* handle);
    const char* (*childName)(utSSHandle* storage, int index);
    utSSHandle* (*child)(utSSHandle* storage, int index); // a new reference
    int64_t (*size)(utSSHandle* stream);
    bool (*read)(utSSHandle* stream, size_t count, unsigned char* into);

    // Writing.  A sink for a new file at `path`, or on an open stream (closed with the sink).
    utSSHandle* (*createSink)(const char* path);
    utSSHandle* (*createSinkOn)(const char* name, FILE* stream);
    utSSHandle* (*rootOn)(utSSHandle* sink); // the root storage written into `sink`
    utSSHandle* (*newChild)(utSSHandle* storage, const char* name, bool isStorage);
    bool (*write)(utSSHandle* output, size_t count, const unsigned char* bytes);
    bool (*close)(utSSHandle* output);
    bool (*isClosed)(utSSHandle* output);

    // Drops a reference; null is allowed.
    void (*release)(utSSHandle* handle);
};

// The library's entry, C linkage: `const utSSCalls* utSSCallsTable()`.
inline constexpr const char* kSSCallsEntry = "utSSCallsTable";
