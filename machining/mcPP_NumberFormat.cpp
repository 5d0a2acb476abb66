#include "machining/mcPP_NumberFormat.h"

#include "util/utFixedText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {
// Reads at most two digits into `value`; false when more follow.
bool ReadSmallNumber(std::string_view field, size_t& i, int& value) {
    value = 0;
    int digits = 0;
    while (i < field.size() && mcIsAsciiDigit(field[i])) {
        if (++digits > 2)
            return false;
        value = value * 10 + (field[i] - '0');
        ++i;
    }
    return true;
}
} // namespace

std::optional<mcPP_NumberFormat> mcPP_NumberFormat::Parse(std::string_view field) {
    mcPP_NumberFormat format;
    size_t i = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '-')
            format.m_leftAlign = true;
        else if (c == '+')
            format.m_plusSign = true;
        else if (c == ' ')
            format.m_blankSign = true;
        else if (c == '0')
            format.m_zeroPad = true;
        else if (c == '#')
            format.m_alternate = true;
        else
            break;
    }
    if (!ReadSmallNumber(field, i, format.m_width) || format.m_width > kMaxWidth)
        return std::nullopt;
    if (i < field.size() && (field[i] == '.' || field[i] == ',')) {
        format.m_decimalComma = field[i] == ',';
        ++i;
        if (!ReadSmallNumber(field, i, format.m_precision) || format.m_precision > kMaxPrecision)
            return std::nullopt;
    }
    if (i != field.size() || field.empty())
        return std::nullopt;
    return format;
}

void mcPP_NumberFormat::Append(double value, std::string& out) const {
    char text[kMaxText];
    out.append(text, size_t(Write(value, text) - text));
}

bool mcPP_NumberFormat::WriteShort(double value, const mcShortText& prefix, mcShortText& out) const {
    // Written byte by byte after the prefix, then read back as two words once: one wide read
    // instead of one per copy.
    char text[mcShortText::kMaxSize + kMaxText];
    std::memcpy(text, prefix.words, sizeof prefix.words);
    const size_t size = size_t(Write(value, text + prefix.size) - text);
    if (size > mcShortText::kMaxSize)
        return false;
    std::memcpy(out.words, text, sizeof out.words);
    // Zeros past the end, so that equal texts have equal words.
    if (size <= 8) {
        out.words[1] = 0;
        if (size < 8)
            out.words[0] &= (uint64_t(1) << (8 * size)) - 1;
    } else if (size < 16) {
        out.words[1] &= (uint64_t(1) << (8 * (size - 8))) - 1;
    }
    out.size = uint32_t(size);
    return true;
}

char* mcPP_NumberFormat::Write(double value, char* out) const {
    if (!m_plusSign && !m_blankSign && !m_decimalComma && !(m_alternate && m_precision == 0)) {
        // The plain field: the library's text of the signed value, but a value that rounds to
        // zero with decimals loses its minus sign.
        char* end = utToCharsFixed(out, out + kMaxText, value, m_precision).ptr;
        if (*out == '-' && m_precision > 0 &&
            std::all_of(out + 1, end, [](char c) { return c == '0' || c == '.'; })) {
            for (char* p = out; p + 1 != end; ++p)
                *p = p[1];
            --end;
        }
        // Wide enough already (always with a width of 0 or 1, the usual "1.3"); else padded below.
        if (end - out >= m_width)
            return end;
    }
    // 1e30 with ten decimals and a sign fits with room to spare.
    char digits[64];
    const std::to_chars_result printed =
        utToCharsFixed(digits, digits + sizeof digits, std::fabs(value), m_precision);
    char* const end = printed.ptr;
    bool negative = std::signbit(value);
    if (negative && m_precision > 0) {
        bool allZero = true;
        for (const char* p = digits; p != end && allZero; ++p)
            allZero = *p == '0' || *p == '.';
        negative = !allZero;
    }
    if (m_decimalComma)
        for (char* p = digits; p != end; ++p)
            if (*p == '.')
                *p = ',';
    const bool addPoint = m_alternate && m_precision == 0;
    const char sign = negative ? '-' : m_plusSign ? '+' : m_blankSign ? ' ' : '\0';
    const size_t digitCount = size_t(end - digits);
    const int length = int(digitCount) + (sign ? 1 : 0) + (addPoint ? 1 : 0);
    const size_t padding = m_width > length ? size_t(m_width - length) : 0;
    static_assert(sizeof digits + kMaxWidth + 2 <= kMaxText);

    char* p = out;
    if (padding && !m_leftAlign && !m_zeroPad)
        p = std::fill_n(p, padding, ' ');
    if (sign)
        *p++ = sign;
    if (padding && !m_leftAlign && m_zeroPad)
        p = std::fill_n(p, padding, '0');
    p = std::copy(digits, end, p);
    if (addPoint)
        *p++ = m_decimalComma ? ',' : '.';
    if (padding && m_leftAlign)
        p = std::fill_n(p, padding, ' ');
    return p;
}
