#pragma once
// Colours as the settings and parameter lists store them: 0x00BBGGRR.
#include <QColor>

inline QColor FromColorRef(int colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

inline int ToColorRef(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}
