#pragma once
// The owned block of packed move records of one toolpath (see mcMoveRecord.h).  A block that is
// not empty is always sound: it starts with a start marker, every record has the length its kind
// requires, every arc's pieces are feeds lying inside the block, and it ends with exactly one end
// marker at its last byte.  Blocks read from a file are checked before they are taken, so the
// walks over them can trust the lengths.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

class Archive;

class mcMoveBlock {
public:
    mcMoveBlock() = default;

    // Empty when `data` is a sound block, else what is wrong with it.  An empty range is sound
    // (a toolpath without moves).
    static QString Validate(const uint8_t* data, size_t size);

    // Takes the records when they form a sound block; otherwise keeps the old ones, puts the
    // problem into `error` (may be null) and returns false.
    bool Assign(std::vector<uint8_t> bytes, QString* error = nullptr);
    void Clear() { m_bytes.clear(); }

    bool IsEmpty() const { return m_bytes.empty(); }
    const uint8_t* Data() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    // For edits in place that keep every record's kind family and length.
    uint8_t* MutableData() { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    int32_t ByteCount() const { return int32_t(m_bytes.size()); }

    // int32 byte count, then the records byte for byte.  Loading reads `owner` ("Class::Method")
    // into the ArchiveError it throws for a short or unsound block; a count of 0 or less is empty.
    void Store(Archive& ar) const;
    void Load(Archive& ar, const char* owner);

    bool operator==(const mcMoveBlock& other) const = default;

private:
    std::vector<uint8_t> m_bytes;
};
