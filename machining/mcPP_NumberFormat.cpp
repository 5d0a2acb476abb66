#include "machining/mcPP_NumberFormat.h"

#include <charconv>
#include <cmath>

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

bool mcPP_NumberFormat::IsWritable(double value) {
    return std::isfinite(value) && value <= kMaxValue && value >= -kMaxValue;
}

void mcPP_NumberFormat::Append(double value, std::string& out) const {
    // 1e30 with ten decimals and a sign fits with room to spare.
    char digits[64];
    const std::to_chars_result printed = std::to_chars(digits, digits + sizeof digits, std::fabs(value),
                                                       std::chars_format::fixed, m_precision);
    const char* end = printed.ptr;
    bool negative = std::signbit(value);
    if (negative && m_precision > 0) {
        bool allZero = true;
        for (const char* p = digits; p != end && allZero; ++p)
            allZero = *p == '0' || *p == '.';
        negative = !allZero;
    }
    const bool addPoint = m_alternate && m_precision == 0;
    const char sign = negative ? '-' : m_plusSign ? '+' : m_blankSign ? ' ' : '\0';
    const int length = int(end - digits) + (sign ? 1 : 0) + (addPoint ? 1 : 0);
    const int padding = m_width > length ? m_width - length : 0;
    if (padding && !m_leftAlign && !m_zeroPad)
        out.append(size_t(padding), ' ');
    if (sign)
        out.push_back(sign);
    if (padding && !m_leftAlign && m_zeroPad)
        out.append(size_t(padding), '0');
    for (const char* p = digits; p != end; ++p)
        out.push_back(*p == '.' && m_decimalComma ? ',' : *p);
    if (addPoint)
        out.push_back(m_decimalComma ? ',' : '.');
    if (padding && m_leftAlign)
        out.append(size_t(padding), ' ');
}
