/*
 * Turns a value into prefix plus number text and decides whether a modal line needs to write it
 * again. Setters only mark the text as out of date, and FormatValue rebuilds it on the next
 * request. Two text buffers take turns, so the text last written stays at hand for IsPending to
 * compare with, and marking a text as written sets flags instead of copying it.
 */
#include "machining/mcPP_MasterNumericVariable.h"

#include "machining/mcPP_VariableRegistry.h"
#include "machining/mcTextBuffer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {
// The leading number of a scale field, as the C library reads it (blanks and a plus sign
// allowed before it, anything after it ignored); 0 when none starts the text.
double ReadScale(std::string_view text) {
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped here: "
    // +2.5mm" gives 2.5.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}
} // namespace

void mcPP_NumberText::Set(std::string_view text) {
    m_string.assign(text);
    m_stringMade = true;
    m_isShort = text.size() <= mcShortText::kMaxSize;
    if (m_isShort)
        m_words = mcShortText::From(text);
}

const std::string& mcPP_NumberText::String() const {
    if (m_isShort && !m_stringMade) {
        m_string.assign(m_words.View());
        m_stringMade = true;
    }
    return m_string;
}

mcPP_MasterNumericVariable::mcPP_MasterNumericVariable(mcPP_VariableRegistry& registry, std::string name,
                                                       const char* defaultFormat)
    : mcPP_MasterVariable(registry, std::move(name), " ") {
    // Tells mcPP_Line that it may cast this master to the numeric class.
    m_numeric = true;
    SetFormat(defaultFormat);
}

// Cuts the text at its bars and keeps the parts in locals until all checks pass, so a refused
// format leaves the old one in force. With n for some valid number format, "[FEED|C|F|n|60]" gives
// the name FEED, a modal flag, the prefix F and the scale 60.
std::string mcPP_MasterNumericVariable::SetFormat(std::string_view format) {
    if (format.empty() || format.front() != '[')
        return kFormatNoOpening;
    if (format.back() != ']' || format.size() < 2)
        return kFormatNoClosing;
    const std::string_view inner = format.substr(1, format.size() - 2);
    const size_t nameEnd = inner.find('|');
    if (nameEnd == std::string_view::npos)
        return kFormatNoBar;
    if (nameEnd == 0)
        return kFormatInvalidName;
    const std::string_view shortName = inner.substr(0, nameEnd);
    const size_t flagAt = nameEnd + 1;
    const char flag = flagAt < inner.size() ? inner[flagAt] : '\0';
    bool always;
    if (flag == 'A' || flag == 'a' || flag == '@')
        always = true;
    else if (flag == 'C' || flag == 'c' || flag == '#')
        always = false;
    else
        return kFormatBadFlag;
    if (flagAt + 1 >= inner.size() || inner[flagAt + 1] != '|')
        return kFormatNoBarAfterFlag;
    const size_t prefixAt = flagAt + 2;
    const size_t prefixEnd = inner.find('|', prefixAt);
    if (prefixEnd == std::string_view::npos)
        return kFormatNoBarAfterPrefix;
    const std::string_view prefix = inner.substr(prefixAt, prefixEnd - prefixAt);
    std::string_view number = inner.substr(prefixEnd + 1);
    double scale = 1.0;
    if (const size_t scaleAt = number.find('|'); scaleAt != std::string_view::npos) {
        const std::string_view scaleText = number.substr(scaleAt + 1);
        number = number.substr(0, scaleAt);
        // A bar with nothing after it leaves the scale at 1; a scale that reads as 0 is refused,
        // which also covers text that is no number.
        if (!scaleText.empty()) {
            scale = ReadScale(scaleText);
            if (scale == 0.0 || !std::isfinite(scale))
                return kFormatInvalidScale;
        }
    }
    const std::optional<mcPP_NumberFormat> numberFormat = mcPP_NumberFormat::Parse(number);
    if (!numberFormat)
        return kFormatInvalidNumber;
    m_shortName.assign(shortName);
    m_always = always;
    m_prefix.assign(prefix);
    UpdatePrefixWords();
    m_format = *numberFormat;
    m_scale = scale;
    m_textValid = false;
    return std::string();
}

void mcPP_MasterNumericVariable::SetPrefix(std::string prefix) {
    m_prefix = std::move(prefix);
    UpdatePrefixWords();
    m_textValid = false;
}

void mcPP_MasterNumericVariable::UpdatePrefixWords() {
    m_prefixIsShort = m_prefix.size() <= mcShortText::kMaxSize;
    m_prefixWords = m_prefixIsShort ? mcShortText::From(m_prefix) : mcShortText();
}

void mcPP_MasterNumericVariable::FormatValue() const {
    // The current buffer holds the text last written, so the new text goes to the other one. If
    // "X1" was written from buffer 0, the next text is built in buffer 1; another change before
    // writing rebuilds buffer 1 and leaves "X1" intact.
    if (m_writtenIsCurrent) {
        m_current ^= 1;
        m_writtenIsCurrent = false;
    }
    double x = m_scale * m_value;
    if (!mcPP_NumberFormat::IsWritable(x)) {
        m_registry.ReportInvalidValue(this);
        x = 0.0;
    }
    mcPP_NumberText& text = m_texts[m_current];
    m_textValid = true;
    // Nearly always: a letter or two and a short number, held as words.
    mcShortText words;
    if (m_prefixIsShort && m_format.WriteShort(x, m_prefixWords, words)) {
        text.SetShort(words);
        return;
    }
    char buffer[64 + mcPP_NumberFormat::kMaxText];
    // The buffer keeps 64 bytes for the prefix ahead of the number; a longer prefix is joined in a
    // string instead.
    if (m_prefix.size() <= 64) {
        std::memcpy(buffer, m_prefix.data(), m_prefix.size());
        const char* end = m_format.Write(x, buffer + m_prefix.size());
        text.Set(std::string_view(buffer, size_t(end - buffer)));
    } else {
        std::string whole = m_prefix;
        m_format.Append(x, whole);
        text.Set(whole);
    }
}

bool mcPP_MasterNumericVariable::IsPending() const {
    // Must come first, since building the text can switch buffers and clear m_writtenIsCurrent,
    // which the checks below read.
    const mcPP_NumberText& text = GetFormatted();
    if (m_changed || !m_written)
        return true;
    if (m_writtenIsCurrent)
        return false;
    if (text != m_texts[m_current ^ 1])
        return true;
    // A new value that formats to the written text: no need to compare again.
    m_writtenIsCurrent = true;
    return false;
}

const std::string& mcPP_MasterNumericVariable::GetText(bool& changed) const {
    changed = IsPending();
    return Current().String();
}

const std::string& mcPP_MasterNumericVariable::GetString(bool& changed, int) {
    changed = IsPending();
    if (changed)
        MarkWritten();
    return Current().String();
}

const std::string& mcPP_MasterNumericVariable::TakeString(int) {
    const std::string& text = GetText();
    MarkWritten();
    return text;
}

double mcPP_MasterNumericVariable::GetValue() {
    // Clears just the forced change: a text that differs from the written one is still pending.
    m_changed = false;
    return m_value;
}

void mcPP_MasterNumericVariable::ForgetWritten() {
    // Keeps the variable pending even if GetValue clears m_changed before the next write.
    m_written = false;
    m_changed = true;
}
