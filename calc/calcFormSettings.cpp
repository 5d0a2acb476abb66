/*
 * Reads and writes a form's remembered values in one section of the settings. Each reader takes
 * the form's current value and hands it back when nothing usable is stored, so a missing or
 * damaged entry leaves the form as it was. Lengths are stored with a second key that tells their
 * units, and are converted when the job now uses the other ones.
 */
#include "calc/calcFormSettings.h"

#include "util/utSettings.h"

#include <cmath>

namespace {

QString UnitsKey(const QString& key) {
    return key + QLatin1String(calcFormSettings::kUnitsSuffix);
}

// QSettings gives INI values back as text: read them as the C locale writes them.
bool ToBool(const QVariant& v, bool current) {
    if (!v.isValid())
        return current;
    const QString text = v.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    // Other text, such as "yes", counts as unreadable and keeps the current value.
    return current;
}

} // namespace

double calcFormSettings::ReadDouble(const QString& key, double current) const {
    const QVariant v = utSettings::Value(m_section, key);
    bool ok = false;
    const double value = v.isValid() ? v.toString().toDouble(&ok) : 0.0;
    // Text such as "nan" or "inf" parses without error, so it must be refused separately.
    return ok && std::isfinite(value) ? value : current;
}

int calcFormSettings::ReadInt(const QString& key, int current) const {
    const QVariant v = utSettings::Value(m_section, key);
    bool ok = false;
    const int value = v.isValid() ? v.toString().toInt(&ok) : 0;
    return ok ? value : current;
}

bool calcFormSettings::ReadBool(const QString& key, bool current) const {
    return ToBool(utSettings::Value(m_section, key), current);
}

QString calcFormSettings::ReadString(const QString& key, const QString& current) const {
    const QVariant v = utSettings::Value(m_section, key);
    return v.isValid() ? v.toString() : current;
}

double calcFormSettings::ReadLength(const QString& key, double current) const {
    const QVariant stored = utSettings::Value(m_section, key);
    // The current value is already in the job's units and must not reach the conversion below.
    if (!stored.isValid())
        return current;
    const double value = ReadDouble(key, current);
    // A length stored without its units key is taken to be in the job's units.
    if (!utSettings::Contains(m_section, UnitsKey(key)))
        return value;
    const bool storedInMM = ReadBool(UnitsKey(key), m_job.InMM());
    if (storedInMM == m_job.InMM())
        return value;
    // A stored 25.4 mm reads as 1 in an inch job, and a stored 1 inch as 25.4 in a metric one.
    return storedInMM ? value / utJobContext::kMMPerInch : value * utJobContext::kMMPerInch;
}

void calcFormSettings::WriteLength(const QString& key, double value) const {
    WriteDouble(key, value);
    WriteBool(UnitsKey(key), m_job.InMM());
}

void calcFormSettings::WriteDouble(const QString& key, double value) const {
    // Seventeen significant digits bring back exactly the same double when read.
    utSettings::SetValue(m_section, key, QString::number(value, 'g', 17));
}

void calcFormSettings::WriteInt(const QString& key, int value) const {
    utSettings::SetValue(m_section, key, value);
}

void calcFormSettings::WriteBool(const QString& key, bool value) const {
    utSettings::SetValue(m_section, key, value);
}

void calcFormSettings::WriteString(const QString& key, const QString& value) const {
    utSettings::SetValue(m_section, key, value);
}
