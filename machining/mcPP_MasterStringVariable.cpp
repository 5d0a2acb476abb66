/*
 * Holds a text value as ready-made output lines, built again whenever the value or the
 * substitution pairs are set. SetValue keeps the raw text, replaces characters in a copy, splits
 * it when multi-line and blanks control characters. GetString then hands out one line and clears
 * the changed flag, while PeekString leaves the flag alone.
 */
#include "machining/mcPP_MasterStringVariable.h"

#include "util/utTextConvert.h"

namespace {
const std::string kNoText;

bool IsControl(unsigned char c) {
    // The byte is unsigned so that values from 0x80 up, as in UTF-8 text, do not count as below
    // 0x20 where char is signed.
    return c < 0x20 || c == 0x7F;
}

std::string WithoutControls(std::string text) {
    for (char& c : text)
        if (IsControl(static_cast<unsigned char>(c)))
            c = ' ';
    return text;
}
} // namespace

mcPP_MasterStringVariable::mcPP_MasterStringVariable(mcPP_VariableRegistry& registry, std::string name,
                                                     std::string shortName, bool multiLine)
    : mcPP_MasterVariable(registry, std::move(name), std::move(shortName)), m_lines(1),
      m_multiLine(multiLine) {}

void mcPP_MasterStringVariable::SetValue(const char* value) {
    m_value = value ? value : "";
    std::string copy = m_value;
    // Pairs work one after another on the same copy: with "abbc" an a becomes b and then c.
    for (size_t pair = 0; pair + 1 < m_substitution.size(); pair += 2) {
        const char from = m_substitution[pair];
        const char to = m_substitution[pair + 1];
        for (char& c : copy)
            if (c == from)
                c = to;
    }
    m_lines.clear();
    if (!m_multiLine) {
        m_lines.push_back(WithoutControls(std::move(copy)));
    } else {
        size_t start = 0;
        while (start <= copy.size()) {
            size_t end = copy.find('\n', start);
            if (end == std::string::npos)
                end = copy.size();
            std::string piece = copy.substr(start, end - start);
            if (const size_t cr = piece.find('\r'); cr != std::string::npos)
                piece.resize(cr);
            // Empty lines are skipped: "one\n\ntwo" gives two lines.
            if (end > start)
                m_lines.push_back(WithoutControls(std::move(piece)));
            start = end + 1;
        }
        if (m_lines.empty())
            m_lines.emplace_back();
    }
    m_changed = true;
}

void mcPP_MasterStringVariable::SetValueFromString(const QString& value) {
    SetValue(utChar_LPCSTR(value).constData());
}

void mcPP_MasterStringVariable::SetSubstitution(const char* pairs) {
    const std::string text = pairs ? pairs : "";
    if (text.size() % 2 != 0)
        return;
    m_substitution = text;
    // Copied because SetValue assigns m_value from the pointer it is given.
    const std::string value = m_value;
    SetValue(value);
}

const std::string& mcPP_MasterStringVariable::GetString(bool& changed, int lineIndex) {
    // Leaves `changed` as it was, so the caller must set it to false beforehand.
    if (lineIndex < 0 || lineIndex >= int(m_lines.size()))
        return kNoText;
    changed = m_changed;
    m_changed = false;
    return m_lines[size_t(lineIndex)];
}

std::string mcPP_MasterStringVariable::PeekString(int lineIndex) const {
    if (lineIndex < 0 || lineIndex >= int(m_lines.size()))
        return std::string();
    return m_lines[size_t(lineIndex)];
}
