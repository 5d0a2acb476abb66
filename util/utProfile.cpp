/*
 * Stores ints, bools, strings and doubles through utSettings and reads them back leniently, since
 * hand edits may leave odd forms. Bools travel as ints and doubles as text, so their functions
 * build on the int and string ones. The existence probes read with a sentinel as the default and
 * compare the result with it.
 */
#include "util/utProfile.h"

#include "util/utSettings.h"

#include <QStringList>
#include <QVariant>
#include <charconv>

void utWriteProfileInt(const QString& section, const QString& key, int value) {
    utSettings::SetValue(section, key, value);
}

int utGetProfileInt(const QString& section, const QString& key, int defaultValue) {
    const QVariant value = utSettings::Value(section, key);
    if (!value.isValid())
        return defaultValue;
    // A DWORD: colours above 0x7FFFFFFF may have been written unsigned by hand.
    const QString text = value.toString().trimmed();
    // Signed parsing goes first so that negative numbers work. "4294967295" fails it, parses as
    // unsigned and becomes -1; "12abc" fails both and gives the default.
    bool ok = false;
    const int asInt = text.toInt(&ok);
    if (ok)
        return asInt;
    const uint asUnsigned = text.toUInt(&ok);
    return ok ? int(asUnsigned) : defaultValue;
}

void utWriteProfileBool(const QString& section, const QString& key, bool value) {
    utWriteProfileInt(section, key, value ? 1 : 0);
}

bool utGetProfileBool(const QString& section, const QString& key, bool defaultValue) {
    // Any number but 0 reads as true; the word "true" is no number and gives the default.
    return utGetProfileInt(section, key, defaultValue ? 1 : 0) != 0;
}

void utWriteProfileString(const QString& section, const QString& key, const QString& value) {
    utSettings::SetValue(section, key, value);
}

QString utGetProfileString(const QString& section, const QString& key, const QString& defaultValue) {
    const QVariant value = utSettings::Value(section, key);
    if (!value.isValid())
        return defaultValue;
    // QSettings reads an unquoted INI value with commas as a list; hand edits may leave one.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

void utWriteProfileDouble(const QString& section, const QString& key, double value) {
    // Fixed decimals limit small values: 1e-11 is stored as 0.0000000000 and reads back as 0.
    utWriteProfileString(section, key, QString::asprintf("%1.10f", value));
}

bool utParseLeadingDouble(const QString& text, double* value) {
    const QByteArray bytes = text.toUtf8();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    // from_chars skips neither leading blanks nor a plus sign, so both are handled by hand before
    // it is called.
    while (first != last && (*first == ' ' || *first == '\t' || *first == '\n' || *first == '\r' ||
                             *first == '\f' || *first == '\v'))
        ++first;
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    if (first != last && (*first == '+' || *first == '-'))
        return false; // from_chars would accept a second minus sign
    double parsed = 0;
    // The decimal separator is a point in every locale. Where parsing stopped is not looked at, so
    // "2.5 mm" gives 2.5. A number too large for a double, such as "1e999", is refused, and on any
    // failure *value keeps what it had.
    const auto result = std::from_chars(first, last, parsed, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return false;
    if (result.ec == std::errc::result_out_of_range)
        return false;
    *value = negative ? -parsed : parsed;
    return true;
}

double utGetProfileDouble(const QString& section, const QString& key, double defaultValue) {
    // The default travels through "%f", as the stored text would.
    const QString defaultText = QString::asprintf("%f", defaultValue);
    // An absent key therefore gives a rounded default: 0.1234567 comes back as 0.123457.
    const QString text = utGetProfileString(section, key, defaultText);
    double value = 0;
    // Text that is empty or no number falls back to the same rounded default; the unrounded one
    // serves only if its own text does not parse.
    if (text.isEmpty() || !utParseLeadingDouble(text, &value)) {
        if (!utParseLeadingDouble(defaultText, &value))
            value = defaultValue;
    }
    return value;
}

bool utProfileIntExists(const QString& section, const QString& key) {
    // Stored text that is no number also counts as absent, because the read then returns the
    // sentinel.
    return utGetProfileInt(section, key, kProfileIntSentinel) != kProfileIntSentinel;
}

bool utProfileStringExists(const QString& section, const QString& key) {
    return utGetProfileString(section, key, QString::fromLatin1(kProfileStringSentinel)) !=
           QLatin1String(kProfileStringSentinel);
}

bool utProfileDoubleExists(const QString& section, const QString& key) {
    // The exact comparison holds because the sentinel has three decimals and so passes through
    // "%f" unchanged.
    return utGetProfileDouble(section, key, kProfileDoubleSentinel) != kProfileDoubleSentinel;
}
