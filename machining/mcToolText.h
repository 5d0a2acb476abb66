#pragma once
// The texts of the cutters: string-table entries with their built-in wording, and the
// number forms their names use.
#include <QString>
#include <initializer_list>

// The string-table entry `id`, or `builtIn` when the table has none.
QString mcToolString(unsigned id, const char* builtIn);
// `pattern` with each "%s" replaced by the next field, in order.
QString mcFillPattern(const QString& pattern, std::initializer_list<QString> fields);

// A diameter or other length of a name: 3 decimals in millimetres, 4 in inches, trailing zeros
// and a bare point removed.
QString mcNameLength(double value, bool inMM);
// A tip or corner value: 3 decimals, at least 1 kept.
QString mcNameTip(double value);
// An angle in degrees: 1 decimal, trailing zeros removed.
QString mcNameAngle(double degrees);
// "mm" or "inches"; with `spaced` the inch text has a blank before it, for patterns that put
// the unit straight after the number.
QString mcNameUnit(bool inMM, bool spaced);
