#include "util/utTextConvert.h"

#include <cstring>

QString utChar_LPCTSTR(const char* text) {
    if (!text)
        return QString();
    const size_t length = std::strlen(text);
    if (length >= size_t(kMaxConvertedTextBytes))
        return QString::fromLatin1(kTextTooLongMessage);
    return QString::fromUtf8(text, qsizetype(length));
}

QByteArray utChar_LPCSTR(const QString& text) { return text.toUtf8(); }
