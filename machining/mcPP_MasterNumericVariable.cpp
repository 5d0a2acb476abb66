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

mcPP_MasterNumericVariable::mcPP_MasterNumericVariable(mcPP_VariableRegistry& registry, std::string name,
                                                       const char* defaultFormat)
    : mcPP_MasterVariable(registry, std::move(name), " ") {
    m_numeric = true;
    SetFormat(defaultFormat);
}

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
    m_format = *numberFormat;
    m_scale = scale;
    m_textValid = false;
    return std::string();
}

void mcPP_MasterNumericVariable::FormatValue() const {
    if (m_writtenIsCurrent) {
        m_current ^= 1;
        m_writtenIsCurrent = false;
    }
    double x = m_scale * m_value;
    if (!mcPP_NumberFormat::IsWritable(x)) {
        m_registry.ReportInvalidValue(this);
        x = 0.0;
    }
    std::string& text = m_texts[m_current];
    // Built in one piece and stored with one copy when the prefix is short (it nearly always is).
    char buffer[64 + mcPP_NumberFormat::kMaxText];
    if (m_prefix.size() <= 64) {
        // Prefixes are a letter or two: copied by hand rather than by a library call.
        char* end = buffer;
        for (const char c : m_prefix)
            *end++ = c;
        end = m_format.Write(x, end);
        const size_t length = size_t(end - buffer);
        // The length seldom changes from one value to the next: then only the bytes are copied.
        if (length == text.size() && length <= mcTextBuffer::kShortText)
            mcCopyShortText(text.data(), buffer, length);
        else
            text.assign(buffer, length);
    } else {
        text.assign(m_prefix);
        m_format.Append(x, text);
    }
    m_textValid = true;
}

const std::string& mcPP_MasterNumericVariable::GetText() const {
    if (!m_textValid)
        FormatValue();
    return Current();
}

bool mcPP_MasterNumericVariable::IsPending() const {
    const std::string& text = GetText();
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
    return Current();
}

const std::string& mcPP_MasterNumericVariable::GetString(bool& changed, int) {
    changed = IsPending();
    if (changed) {
        m_writtenIsCurrent = true;
        m_written = true;
        m_changed = false;
    }
    return Current();
}

const std::string& mcPP_MasterNumericVariable::TakeString(int) {
    const std::string& text = GetText();
    m_writtenIsCurrent = true;
    m_written = true;
    m_changed = false;
    return text;
}

double mcPP_MasterNumericVariable::GetValue() {
    m_changed = false;
    return m_value;
}

void mcPP_MasterNumericVariable::ForgetWritten() {
    m_written = false;
    m_changed = true;
}
