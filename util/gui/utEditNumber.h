#pragma once
// Numbers in the forms' edit boxes: written locale-free with a '.' decimal point, lengths with
// the job's default decimals, and read back leniently (text that is no number reads as 0).
#include <QString>

class QLineEdit;
class QWidget;

// The edit's number.  Blanks around it are ignored; *trailingSpace (may be null) tells whether
// there were blanks after it.  Before the first digit each of '.', '+', '-' and ',' may appear
// once; anything else there, or an unparsable or out-of-range number, reads as 0.  The number
// ends where the text stops being one ("1,5" reads as 1).
double utGetEditDouble(const QLineEdit* edit, bool* trailingSpace = nullptr);
// The edit's whole number after trimming; 0 for an empty, non-numeric or out-of-range text.
int utGetEditInt(const QLineEdit* edit);
void utSetEditInt(QLineEdit* edit, int value);
// Writes x with `decimals` (below 0: 3 in millimetres, 4 in inches), trailing zeros cut down to
// one; the caret goes to the end when the edit has the focus.
void utSetEditDouble(QLineEdit* edit, double x, bool inMM, int decimals);
// The same text on any control with a text (label, edit, button), with `withUnits` followed by
// a blank and the job's unit text ("mm" or "inches").  The caret is left alone.
void utSetWindowTextDouble(QWidget* control, double x, bool inMM, int decimals, bool withUnits);
// Trims the edit's text and writes it back; with `caretToEnd` the caret goes to the end with
// nothing selected, scrolled into view.
void utTidyEditText(QLineEdit* edit, bool caretToEnd);

// The parsing rules above on a text.
double utParseEditDouble(const QString& text, bool* trailingSpace = nullptr);
int utParseEditInt(const QString& text);
// The text utSetEditDouble writes.
QString utEditDoubleText(double x, bool inMM, int decimals);
