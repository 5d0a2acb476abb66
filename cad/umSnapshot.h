#pragma once
// The byte snapshots undo states keep of what leaves the drawing: an int32 mark, then the body
// the state writes.  A body that fails to write or to read back gives null, never a throw.
#include "platform/Archive.h"

#include <QByteArray>
#include <exception>
#include <memory>
#include <utility>

namespace umSnapshot {

inline constexpr int32_t kMark = 1;

// writeBody(Archive&) writes what follows the mark.
template <class WriteBody> std::unique_ptr<QByteArray> Write(WriteBody&& writeBody) {
    auto bytes = std::make_unique<QByteArray>();
    try {
        Archive ar(*bytes, Archive::Mode::Store);
        ar << kMark;
        std::forward<WriteBody>(writeBody)(ar);
    } catch (const std::exception&) {
        return nullptr;
    }
    return bytes;
}

// readBody(Archive&) reads what follows the mark and returns the owning pointer it built; null
// for no snapshot, a wrong mark or a failed read.
template <class ReadBody>
auto Read(const QByteArray* snapshot, ReadBody&& readBody) -> decltype(readBody(std::declval<Archive&>())) {
    if (!snapshot)
        return nullptr;
    try {
        Archive ar(*snapshot, Archive::Mode::Load);
        if (ar.Read<int32_t>() != kMark)
            return nullptr;
        return std::forward<ReadBody>(readBody)(ar);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The bytes a snapshot accounts for; 0 for none.
inline int Size(const std::unique_ptr<QByteArray>& snapshot) {
    return snapshot ? int(snapshot->size()) : 0;
}

} // namespace umSnapshot
