/*
 * Walks a block's characters by line, word and character index instead of by pointer. First sets
 * the start, repeated Next calls move on, and GetChar looks the indices up in the block it is
 * given. Indices have meaning only for the block they were taken from, and editing that block can
 * make them name another character.
 */
#include "text/txtPosition.h"

#include "platform/Archive.h"
#include "text/txtBlock.h"

namespace {
constexpr int32_t kPositionVersion = 1;
} // namespace

// Two unset positions both hold line -1, so without the validity tests they would count as sharing
// a line.
bool txtPosition::IsSameLine(const txtPosition& other) const {
    return !IsInvalid() && !other.IsInvalid() && line == other.line;
}

bool txtPosition::First(const txtBlock& block) {
    Reset();
    for (int i = 0; i < block.GetLineCount(); ++i) {
        const txtLine* l = block.GetLine(i);
        if (l->WordCount() == 0)
            continue;
        if (l->GetWord(0)->IsEmpty())
            return false;
        line = i;
        word = character = 0;
        return true;
    }
    return false;
}

bool txtPosition::Next(const txtBlock& block) {
    const txtLine* l = block.GetLine(line);
    if (IsInvalid() || !l)
        return false;
    const txtWord* w = l->GetWord(word);
    if (w && character + 1 < w->Count()) {
        ++character;
        return true;
    }
    if (word + 1 < l->WordCount() && !l->GetWord(word + 1)->IsEmpty()) {
        ++word;
        character = 0;
        return true;
    }
    // Members change only once a usable line is found, so a false return leaves the position where
    // it was.
    for (int i = line + 1; i < block.GetLineCount(); ++i) {
        const txtLine* next = block.GetLine(i);
        if (next->WordCount() > 0 && !next->GetWord(0)->IsEmpty()) {
            line = i;
            word = character = 0;
            return true;
        }
    }
    return false;
}

txtChar* txtPosition::GetChar(const txtBlock& block) const {
    const txtLine* l = block.GetLine(line);
    const txtWord* w = l ? l->GetWord(word) : nullptr;
    return w ? w->GetChar(character) : nullptr;
}

void txtPosition::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kPositionVersion << line << word << character;
        return;
    }
    if (ar.Read<int32_t>() != kPositionVersion)
        ThrowWrongVersion("txtPosition::Serialize");
    ar >> line >> word >> character;
}
