#pragma once
// Wraps a TrueType font into a Type 42 PostScript font: the font's glyph tables go into an
// /sfnts array of hex strings (each under 64 KB and cut only at table or glyph boundaries), and
// /CharStrings maps glyph names to glyph indices, taken from the font's 'post' table or, where
// that has no names, from its Unicode 'cmap' through the standard glyph names.  The outlines are
// not converted: the PostScript interpreter renders the TrueType glyphs itself.
//
// The font file is outside input: every count, offset and length is checked against the bytes
// actually there before it is used, so a hostile file is refused with a reason and nothing is
// allocated beyond a small multiple of its size.
#include <QByteArray>
#include <QString>

struct PScriptType42Result {
    QByteArray font; // the Type 42 program; empty when refused
    QString error;   // why the font was refused
};

// Fonts larger than this are refused before they are read.
inline constexpr qint64 kPScriptMaxTrueTypeBytes = qint64(64) << 20;

PScriptType42Result MakeType42Font(const QByteArray& trueType, const QString& postScriptName,
                                   const QString& familyName);

// The bytes as a PostScript string literal: "(...)" with parentheses, backslashes and control
// characters escaped.
QByteArray PScriptStringLiteral(const QByteArray& bytes);
