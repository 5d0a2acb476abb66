/*
 * Turns edit box text into numbers and numbers into control text. Reading trims the blanks, skips
 * a leading plus and hands the rest to from_chars, which ignores the locale and stops at the first
 * character that does not fit. Failures come back as 0, so a caller cannot tell them from a typed
 * 0. Writing goes through utEditDoubleText, so edits, labels and buttons show a value alike.
 */
#include "util/gui/utEditNumber.h"

#include "util/utAppServices.h"
#include "util/utNumberText.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <charconv>
#include <cmath>

namespace {
// Default decimals of a length in the job's units.
constexpr int kDecimalsMM = 3;
constexpr int kDecimalsInch = 4;

QString UnitText() {
    return InMM() ? QStringLiteral("mm") : QStringLiteral("inches");
}

// The text with blanks on both ends removed, and whether the right end had any.
QString Trimmed(const QString& text, bool* trailingSpace) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].isSpace())
        ++begin;
    // Measured after the left trim, so a text of blanks alone counts as having no trailing blanks.
    const qsizetype rightTrimmedFrom = end;
    while (end > begin && text[end - 1].isSpace())
        --end;
    if (trailingSpace)
        *trailingSpace = end < rightTrimmedFrom;
    return text.mid(begin, end - begin);
}

// Like scanf: an optional '+' is accepted before the number (from_chars does not take one).
const char* SkipPlus(const char* first, const char* last) {
    // The plus stays when another sign or nothing follows it, so that from_chars rejects "+-5" and
    // it reads as 0 rather than -5.
    if (first != last && *first == '+' && first + 1 != last && first[1] != '+' && first[1] != '-')
        return first + 1;
    return first;
}

void SetControlText(QWidget* control, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        const int cursor = edit->cursorPosition();
        edit->setText(text);
        // setText moves the caret to the end, so the earlier position is put back, cut to the new
        // length if the text got shorter.
        edit->setCursorPosition(std::min<int>(cursor, int(text.size())));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (control) {
        control->setWindowTitle(text);
    }
}
} // namespace

double utParseEditDouble(const QString& text, bool* trailingSpace) {
    const QString trimmed = Trimmed(text, trailingSpace);
    if (trimmed.isEmpty())
        return 0.0;
    bool seenPoint = false, seenPlus = false, seenMinus = false, seenComma = false;
    for (QChar c : trimmed) {
        // The first ASCII digit ends the scan, but parsing starts again from the front of the
        // text, so what precedes the digit must belong to the number: "-.5" reads as -0.5, while
        // ",5" passes the scan and still reads as 0.
        if (c.isDigit() && c.unicode() < 128) {
            const QByteArray bytes = trimmed.toUtf8();
            const char* first = SkipPlus(bytes.constData(), bytes.constData() + bytes.size());
            double value = 0.0;
            const auto result = std::from_chars(first, bytes.constData() + bytes.size(), value);
            if (result.ec != std::errc() || !std::isfinite(value))
                return 0.0;
            return value;
        }
        bool* seen = c == u'.'   ? &seenPoint
                     : c == u'+' ? &seenPlus
                     : c == u'-' ? &seenMinus
                     : c == u',' ? &seenComma
                                 : nullptr;
        if (!seen || *seen)
            return 0.0;
        *seen = true;
    }
    return 0.0;
}

int utParseEditInt(const QString& text) {
    const QByteArray bytes = Trimmed(text, nullptr).toUtf8();
    if (bytes.isEmpty())
        return 0;
    const char* first = SkipPlus(bytes.constData(), bytes.constData() + bytes.size());
    int value = 0;
    const auto result = std::from_chars(first, bytes.constData() + bytes.size(), value);
    // Text after the digits is ignored, so "3.9" reads as 3; a number too large for an int reads
    // as 0, not as the nearest limit.
    return result.ec == std::errc() ? value : 0;
}

QString utEditDoubleText(double x, bool inMM, int decimals) {
    if (decimals < 0)
        decimals = inMM ? kDecimalsMM : kDecimalsInch;
    return utDoubleToText(x, 1, decimals, 1);
}

double utGetEditDouble(const QLineEdit* edit, bool* trailingSpace) {
    if (trailingSpace)
        *trailingSpace = false;
    return edit ? utParseEditDouble(edit->text(), trailingSpace) : 0.0;
}

int utGetEditInt(const QLineEdit* edit) {
    return edit ? utParseEditInt(edit->text()) : 0;
}

void utSetEditInt(QLineEdit* edit, int value) {
    if (edit)
        edit->setText(QString::number(value));
}

void utSetEditDouble(QLineEdit* edit, double x, bool inMM, int decimals) {
    if (!edit)
        return;
    edit->setText(utEditDoubleText(x, inMM, decimals));
    if (edit->hasFocus())
        edit->end(false);
}

void utSetWindowTextDouble(QWidget* control, double x, bool inMM, int decimals, bool withUnits) {
    QString text = utEditDoubleText(x, inMM, decimals);
    // The unit comes from the job's setting, while inMM only picks the default decimals. x is not
    // converted here, so the caller passes it in the unit to be shown.
    if (withUnits)
        text += u' ' + UnitText();
    SetControlText(control, text);
}

void utTidyEditText(QLineEdit* edit, bool caretToEnd) {
    if (!edit)
        return;
    edit->setText(edit->text().trimmed());
    if (caretToEnd) {
        edit->deselect();
        edit->end(false);
    }
}
