#pragma once
// The 8-bit text of tool names in the stored files: Windows code page 1252, so that files
// written by earlier versions of the program stay readable whatever the system's locale.
//
// Decoding is total (the five unassigned bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D become the C1
// controls of the same value) and encoding takes them back, so any stored byte string survives
// a decode and encode unchanged.  A character the code page lacks is written as "?" and counted.
#include <QByteArray>
#include <QString>

class mcWindows1252 {
public:
    static QString Decode(const QByteArray& bytes);
    static QString Decode(const char* bytes); // null gives a null string
    // `unmapped` (when given) receives the number of characters written as "?".
    static QByteArray Encode(const QString& text, int* unmapped = nullptr);
    // True when every character of `text` has a byte of its own.
    static bool CanEncode(const QString& text);

    static constexpr char kReplacement = '?';
};
