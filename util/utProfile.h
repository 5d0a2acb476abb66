#pragma once
// Typed access to the program's settings: section "AppDefaults", "Settings", a form's name ...,
// and a value name within it.  Reads answer their default when the value is absent; writes
// report nothing.
#include <QString>

void utWriteProfileInt(const QString& section, const QString& key, int value);
int utGetProfileInt(const QString& section, const QString& key, int defaultValue);

// Stored as the int 0 or 1.
void utWriteProfileBool(const QString& section, const QString& key, bool value);
bool utGetProfileBool(const QString& section, const QString& key, bool defaultValue);

void utWriteProfileString(const QString& section, const QString& key, const QString& value);
QString utGetProfileString(const QString& section, const QString& key, const QString& defaultValue);

// Stored as text with ten decimals ("%1.10f").  An absent or empty value gives the default as
// "%f" prints it (six decimals); a value that is not a number also gives the default.
void utWriteProfileDouble(const QString& section, const QString& key, double value);
double utGetProfileDouble(const QString& section, const QString& key, double defaultValue);

// Probes: a stored value equal to the probe's sentinel counts as absent.
bool utProfileIntExists(const QString& section, const QString& key);
bool utProfileStringExists(const QString& section, const QString& key);
bool utProfileDoubleExists(const QString& section, const QString& key);

inline constexpr int kProfileIntSentinel = -123245;
inline constexpr const char* kProfileStringSentinel = "dummy string to check";
inline constexpr double kProfileDoubleSentinel = -123245.678;

// Parses the leading number of `text` as scanf's "%lf" does (blanks skipped, trailing text
// ignored); false when no number starts the text.
bool utParseLeadingDouble(const QString& text, double* value);
