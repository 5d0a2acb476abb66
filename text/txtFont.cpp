/*
 * Converts a font's fields to a comma-separated descriptor and back, and archives the same fields
 * in binary form together with the kerning pairs. Parsing takes tokens off the front of the text
 * one at a time, so the order of the calls is the format and must match FormatDescriptor. Both
 * forms carry a version, and fields added later are read only when it is high enough.
 */
#include "text/txtFont.h"

#include "platform/Archive.h"
#include "text/txtChar.h"

#include <charconv>

namespace {
constexpr int32_t kDescriptorVersion = 3;
constexpr int32_t kVersionInfoVersion = 3;

QString FormatNumber4(double v) {
    // The descriptor keeps four decimals, so 12.34567 comes back as 12.3457.
    return QString::asprintf("%4.4f", v);
}
QString FormatNumber6(double v) {
    return QString::asprintf("%4.6f", v);
}

// The leading part of a token a C-library number reader would consume, as ASCII.
std::string LeadingAscii(const QString& token) {
    std::string s;
    qsizetype i = 0;
    while (i < token.size() && token[i].isSpace())
        ++i;
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are removed first.
    if (i < token.size() && token[i] == u'+')
        ++i;
    for (; i < token.size(); ++i) {
        const char16_t c = token[i].unicode();
        if (c > 0x7F)
            break;
        s.push_back(char(c));
    }
    return s;
}
} // namespace

// Cuts the token and its separator off the text: "12,ab," returns "12" and leaves "ab,". Without a
// separator it returns an empty string and leaves the text as it was, so a last field with no
// comma after it is not read.
QString PopToken(QString& text, QChar separator) {
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return {};
    QString token = text.left(at);
    text.remove(0, at + 1);
    return token;
}

long TxtLeadingInteger(const QString& token) {
    const std::string s = LeadingAscii(token);
    long v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Trailing characters are ignored, so "12abc" gives 12. A token without a number, or with one
    // too large for long, gives 0.
    return r.ec == std::errc() ? v : 0;
}

double TxtLeadingDouble(const QString& token) {
    const std::string s = LeadingAscii(token);
    double v = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() ? v : 0.0;
}

txtFont::txtFont(txtFontKind kind) {
    m_fields.kind = int32_t(kind);
}

txtFont::~txtFont() = default;

bool txtFont::SetHeight(double h) {
    // The reference height is the divisor below, so it must be positive. A refused call changes
    // nothing, while height 0 is accepted and gives scale 0.
    if (h < 0.0 || m_fields.referenceHeight <= 0.0)
        return false;
    m_fields.height = h;
    m_fields.scale = h / m_fields.referenceHeight;
    return true;
}

QString txtFont::FormatDescriptor() const {
    const txtFontFields& f = m_fields;
    QString out;
    out += QString::number(kDescriptorVersion) + u',';
    out += QString::number(f.kind) + u',';
    out += f.name + u',';
    out += FormatNumber4(f.height) + u',';
    out += FormatNumber6(f.scale) + u',';
    out += FormatNumber6(f.ascent) + u',';
    out += FormatNumber6(f.descent) + u',';
    out += FormatNumber6(f.referenceHeight) + u',';
    out += FormatNumber4(f.spareNumber) + u',';
    out += QString::number(f.styleFlag ? 1 : 0) + u',';
    out += QString::number(f.weight) + u',';
    // The closing comma is needed, because PopToken returns a field only when a separator follows
    // it.
    out += QString::number(f.vertical ? 1 : 0) + u',';
    return out;
}

void txtFont::SerializeVersionInfo(Archive& ar) {
    txtFontFields& f = m_fields;
    if (ar.IsStoring()) {
        ar << kVersionInfoVersion << f.kind << f.name << f.height << f.scale << f.ascent << f.descent
           << f.referenceHeight << f.spareNumber;
        // The kerning object sits between the numbers and the style fields; loading must read it
        // at the same place.
        ar.WriteObject(m_kerning.get());
        ar << f.styleFlag << f.weight << f.vertical;
        return;
    }
    const int32_t version = ar.Read<int32_t>();
    if (version > kVersionInfoVersion || version < 0)
        ThrowWrongVersion("txtFont::SerializeVersionInfo");
    ar >> f.kind >> f.name;
    f.height = ar.ReadFinite("txtFont::height");
    f.scale = ar.ReadFinite("txtFont::scale");
    f.ascent = ar.ReadFinite("txtFont::ascent");
    f.descent = ar.ReadFinite("txtFont::descent");
    f.referenceHeight = ar.ReadFinite("txtFont::referenceHeight");
    f.spareNumber = ar.ReadFinite("txtFont::spareNumber");
    m_kerning.reset(ar.ReadObject<txtKerningPairs>());
    // Fields that an older archive lacks keep the values this font already had.
    if (version >= 2)
        ar >> f.styleFlag >> f.weight;
    if (version >= 3)
        ar >> f.vertical;
}

// Fills the fields from a descriptor of version 3 or lower; a newer one is refused before anything
// in out is changed. Missing or unreadable numbers become 0, so an empty descriptor counts as
// version 0 and succeeds with an empty name and zero metrics.
bool ParseFontDescriptor(const QString& descriptor, txtFontFields& out) {
    QString text = descriptor;
    const QChar sep(u',');
    const long version = TxtLeadingInteger(PopToken(text, sep));
    if (version > kDescriptorVersion)
        return false;
    // Version 1 text ends before these three fields, so they get defaults first instead of keeping
    // what the caller had in them.
    out.styleFlag = 0;
    out.weight = kTxtRegularWeight;
    out.vertical = false;
    out.kind = int32_t(TxtLeadingInteger(PopToken(text, sep)));
    out.name = PopToken(text, sep);
    out.height = TxtLeadingDouble(PopToken(text, sep));
    out.scale = TxtLeadingDouble(PopToken(text, sep));
    out.ascent = TxtLeadingDouble(PopToken(text, sep));
    out.descent = TxtLeadingDouble(PopToken(text, sep));
    out.referenceHeight = TxtLeadingDouble(PopToken(text, sep));
    out.spareNumber = TxtLeadingDouble(PopToken(text, sep));
    if (version > 1) {
        out.styleFlag = TxtLeadingInteger(PopToken(text, sep)) != 0 ? 1 : 0;
        out.weight = int32_t(TxtLeadingInteger(PopToken(text, sep)));
    }
    if (version > 2)
        out.vertical = TxtLeadingInteger(PopToken(text, sep)) != 0;
    return true;
}

// Parses the whole descriptor on each call. On failure the three outputs stay untouched, so
// callers must check the result, as txtChar::GetHeight does.
bool GetDescriptorMetrics(const QString& descriptor, double& height, double& ascent, double& descent) {
    txtFontFields f;
    if (!ParseFontDescriptor(descriptor, f))
        return false;
    height = f.height;
    ascent = f.ascent;
    descent = f.descent;
    return true;
}
