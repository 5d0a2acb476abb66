#pragma once
// The number field of a post-processor variable format: flags, width, a point (or a comma for
// a decimal comma) and the number of decimals, as in "1.3" or "+08,2".  Numbers are printed
// without the C library's formatted output, so the machine's decimal point never depends on
// the user's locale, and nothing a definition says ever becomes a format string.
#include "machining/mcTextBuffer.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

// '0' to '9' only: the locale's digits never count in a definition.
constexpr bool mcIsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

class mcPP_NumberFormat {
public:
    static constexpr int kMaxWidth = 20;
    static constexpr int kMaxPrecision = 10;
    // Decimals when the field gives no point, as printf's %f.
    static constexpr int kDefaultPrecision = 6;
    // Largest magnitude a value may have to be written.
    static constexpr double kMaxValue = 1e30;

    // The field's format, or none when it is not made of flags (- + blank 0 #), a width of at
    // most kMaxWidth, and an optional point or comma with at most kMaxPrecision decimals.
    static std::optional<mcPP_NumberFormat> Parse(std::string_view field);

    // True for a value that can be written: finite and within kMaxValue.
    static bool IsWritable(double value) {
        return std::isfinite(value) && value <= kMaxValue && value >= -kMaxValue;
    }
    // Appends the value as the field says.  A value that rounds to zero never shows a minus sign
    // (-0.0004 with three decimals is 0.000), except with no decimals (-0.4 gives -0).
    void Append(double value, std::string& out) const;
    // Room Write needs.
    static constexpr size_t kMaxText = 96;
    // Writes the same text as Append to `out`, which has room for kMaxText characters; answers
    // its end.
    char* Write(double value, char* out) const;

    // `prefix` and the text of Write as one short text, when the whole fits; false otherwise.
    bool WriteShort(double value, const mcShortText& prefix, mcShortText& out) const;

    bool HasDecimalComma() const { return m_decimalComma; }
    int GetWidth() const { return m_width; }
    int GetPrecision() const { return m_precision; }

private:
    bool m_leftAlign = false;
    bool m_plusSign = false;
    bool m_blankSign = false;
    bool m_zeroPad = false;
    bool m_alternate = false;
    bool m_decimalComma = false;
    int m_width = 0;
    int m_precision = kDefaultPrecision;
};
