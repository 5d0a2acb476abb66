#pragma once
// Converts a Hershey font in the ".jhf" text form into a single-line font.  Each record is a
// 5-character glyph number, a 3-character count of coordinate pairs, then the pairs (records
// may wrap onto further lines): the first pair is the glyph's left and right edge, " R" lifts
// the pen, any other pair is a point, each coordinate a letter counted from 'R', y downwards.
// Records are taken as codes 32, 33, ... in file order.  The baseline and the capital height
// are those of "H": font units are the file's units, y up from the baseline.
#include <QByteArray>
#include <QString>
#include <memory>

class txtTolvaneFont;

// Null when the data hold no glyph "H" or a record is malformed.
std::unique_ptr<txtTolvaneFont> ConvertHersheyFont(const QByteArray& jhf, const QString& name);
