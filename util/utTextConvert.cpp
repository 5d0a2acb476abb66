/*
 * Wraps Qt's UTF-8 conversions, in which malformed bytes decode to replacement characters.
 */
#include "util/utTextConvert.h"

QString utChar_LPCTSTR(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

QByteArray utChar_LPCSTR(const QString& text) {
    return text.toUtf8();
}
