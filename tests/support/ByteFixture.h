#pragma once
// Builders for hand-written archive fixtures: the bytes a test expects a Serialize to store, or
// feeds to a load, spelled out so that a change to a stored layout shows up as a failing test.
#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <initializer_list>

// Bytes from hexadecimal digits; spaces are ignored.
inline QByteArray Hex(const char* digits) {
    return QByteArray::fromHex(QByteArray(digits));
}

// One byte per value (each taken modulo 256).
inline QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        b.append(char(uint8_t(v)));
    return b;
}

// The hex forms of little-endian doubles, one after another.
inline QByteArray Doubles(std::initializer_list<const char*> hexDoubles) {
    QByteArray b;
    for (const char* d : hexDoubles)
        b += Hex(d);
    return b;
}

// A new class in an archive: FFFF, schema 1, the name's length (uint16) and the name.
inline QByteArray NewClass(const char* name) {
    QByteArray b = Hex("FFFF 0100");
    const auto n = uint16_t(std::strlen(name));
    b += char(n & 0xFF);
    b += char(n >> 8);
    return b + QByteArray(name);
}

// The one-byte-length wide string: FF FE FF, length, UTF-16LE units (ASCII text only).
inline QByteArray Wide(const char* ascii) {
    QByteArray b = Bytes({0xFF, 0xFE, 0xFF, int(std::strlen(ascii))});
    for (const char* c = ascii; *c; ++c)
        b.append(*c).append('\0');
    return b;
}
