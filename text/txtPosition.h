#pragma once
// Names one character of a block by line, word and character index (-1 = unset).
//
// Archive form (inside other records), version 1: int32 version, int32 line, word, character.
#include <cstdint>

class Archive;
class txtBlock;
class txtChar;

struct txtPosition {
    int32_t line = -1;
    int32_t word = -1;
    int32_t character = -1;

    void Reset() { line = word = character = -1; }
    bool IsInvalid() const { return line < 0 || word < 0 || character < 0; }
    // Both valid and on the same line (words and characters not compared).
    bool IsSameLine(const txtPosition& other) const;
    // The first character of the first line with words; false (unset) without one.
    bool First(const txtBlock& block);
    // The next character, across words and lines with words; false at the end (the line kept).
    bool Next(const txtBlock& block);
    txtChar* GetChar(const txtBlock& block) const;
    void Serialize(Archive& ar);

    friend bool operator==(const txtPosition&, const txtPosition&) = default;
};
