#pragma once
// Machine-file text queued for writing.  A post-processor appends millions of short pieces (a
// letter, a number, a blank): pieces of up to 16 bytes are copied with a few register moves
// instead of a library call, which std::string's append always makes.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// Copies `size` bytes, at most 16, with fixed-size moves (no call).
inline void mcCopyShortText(char* to, const char* from, size_t size) {
    if (size >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + size - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + size - 8, &tail, 8);
    } else if (size >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + size - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + size - 4, &tail, 4);
    } else if (size > 0) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

// A text of at most kMaxSize bytes held in two words: byte i of the text in byte i % 8 of word
// i / 8 (little-endian), zeros past its end.  Stored, compared and appended as whole words: a
// number written byte by byte is read back with wide loads once, not on every copy and compare
// (a wide read of bytes just stored one by one stalls the processor).
struct mcShortText {
    static constexpr size_t kMaxSize = 16;
    static_assert(std::endian::native == std::endian::little, "the first bytes are the low ones");

    uint64_t words[2] = {0, 0};
    uint32_t size = 0;

    // `text` has at most kMaxSize bytes.
    static mcShortText From(std::string_view text) {
        mcShortText result;
        std::memcpy(result.words, text.data(), std::min(text.size(), kMaxSize));
        result.size = uint32_t(std::min(text.size(), kMaxSize));
        return result;
    }
    std::string_view View() const { return {reinterpret_cast<const char*>(words), size}; }
    friend bool operator==(const mcShortText&, const mcShortText&) = default;
};

class mcTextBuffer {
public:
    static constexpr size_t kShortText = 16;

    void Append(std::string_view text) {
        const size_t size = text.size();
        if (m_capacity - m_size < size)
            Grow(size);
        if (size <= kShortText)
            mcCopyShortText(m_data.get() + m_size, text.data(), size);
        else
            std::memcpy(m_data.get() + m_size, text.data(), size);
        m_size += size;
    }
    // Stores both words whole (the bytes past the text are written over by what follows).
    void Append(const mcShortText& text) {
        if (m_capacity - m_size < mcShortText::kMaxSize)
            Grow(mcShortText::kMaxSize);
        std::memcpy(m_data.get() + m_size, text.words, sizeof text.words);
        m_size += text.size;
    }
    void Clear() { m_size = 0; }
    // Room for `bytes` without growing again.
    void Reserve(size_t bytes) {
        if (bytes > m_capacity)
            Grow(bytes - m_size);
    }

    size_t Size() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }
    std::string_view View() const { return {m_data.get(), m_size}; }
    std::string ToString() const { return std::string(View()); }

private:
    void Grow(size_t more) {
        const size_t capacity = std::max(m_size + more, 2 * m_capacity);
        std::unique_ptr<char[]> data(new char[capacity]);
        if (m_size)
            std::memcpy(data.get(), m_data.get(), m_size);
        m_data = std::move(data);
        m_capacity = capacity;
    }

    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};
