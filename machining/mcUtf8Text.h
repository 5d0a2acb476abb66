#pragma once
// Post-processor definitions, their variables and settings hold UTF-8 text; the program shows
// and writes QString.
#include <QByteArray>
#include <QString>

inline QString mcUtf8Text(const char* text) {
    return QString::fromUtf8(text);
}
inline QString mcUtf8Text(const QByteArray& text) {
    return QString::fromUtf8(text);
}
