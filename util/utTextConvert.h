#pragma once
// Conversion between the program's wide text (QString) and the single-byte text of the script
// language, the C library and text files.  Single-byte text is UTF-8.  Results are returned by
// value, so two conversions in one expression never overwrite each other, and text of any
// length converts whole (a fixed buffer would truncate what then gets saved).
#include <QByteArray>
#include <QString>

// Null gives a null string.
QString utChar_LPCTSTR(const char* text);
// Null (a null QString) gives an empty text; the result stays valid as long as the QByteArray.
QByteArray utChar_LPCSTR(const QString& text);
