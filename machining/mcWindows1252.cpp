#include "machining/mcWindows1252.h"

namespace mcWindows1252Table {

// Code points of the bytes 0x80 to 0x9F; the unassigned bytes keep their own value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t CodePointOfByte(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0)
        return kHighControls[byte - 0x80];
    return char16_t(byte);
}

// The byte of a UTF-16 unit, or -1 when the code page has none.
int ByteOfCodePoint(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return int(unit);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == unit)
            return 0x80 + i;
    return -1;
}

} // namespace mcWindows1252Table

using namespace mcWindows1252Table;

QString mcWindows1252::Decode(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (char byte : bytes)
        text += QChar(CodePointOfByte(static_cast<unsigned char>(byte)));
    return text;
}

QString mcWindows1252::Decode(const char* bytes) {
    return bytes ? Decode(QByteArray(bytes)) : QString();
}

QByteArray mcWindows1252::Encode(const QString& text, int* unmapped) {
    QByteArray bytes;
    bytes.reserve(text.size());
    int missing = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        const int byte = ByteOfCodePoint(unit);
        if (byte >= 0) {
            bytes += char(byte);
            continue;
        }
        // A surrogate pair is one character and so one "?".
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        bytes += kReplacement;
        ++missing;
    }
    if (unmapped)
        *unmapped = missing;
    return bytes;
}

bool mcWindows1252::CanEncode(const QString& text) {
    for (QChar c : text)
        if (ByteOfCodePoint(c.unicode()) < 0)
            return false;
    return true;
}
