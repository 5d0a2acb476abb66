/*
 * Draws values between two multiples of a base, and carries the base and its ratios to and from
 * the settings, a parameter object and an archive. Settings and parameters share the same three
 * prefixed keys, and the current values act as defaults, so a caller sets its defaults first and
 * then reads over them. Draws come from utRand and so follow the calling thread's seed.
 */
#include "util/utRandomValue.h"

#include "platform/Archive.h"
#include "util/utParameterObject.h"
#include "util/utProfile.h"
#include "util/utRandom.h"

#include <algorithm>

GX_IMPLEMENT_SERIAL(utRandomValue, SerialObject, 1)

namespace {
constexpr int32_t kRandomValueVersion = 1;

QString Key(const QString& prefix, const char* suffix) {
    return prefix + QLatin1String(suffix);
}
} // namespace

utRandomValue::utRandomValue(double value, double minRatio, double maxRatio) {
    Set(value, minRatio, maxRatio);
}

void utRandomValue::SetRatios(double minRatio, double maxRatio) {
    // The two are not swapped: 1.5 and 1.2 become 1.2 and 1.2.
    m_minRatio = std::min(minRatio, maxRatio);
    m_maxRatio = maxRatio;
}

void utRandomValue::Set(double value, double minRatio, double maxRatio) {
    m_value = value;
    SetRatios(minRatio, maxRatio);
}

double utRandomValue::GetRandomValue() const {
    if (m_value == 0.0)
        return 0.0;
    const double lo = m_value * m_minRatio;
    const double hi = m_value * m_maxRatio;
    // Written as a negation so that NaN bounds also end here. This return and the one for a zero
    // base take no number from utRand, so the thread's sequence does not advance.
    if (!(hi > lo))
        return lo;
    // Base 10 with ratios 0.8 and 1.2 gives 8 for a draw of 0 and 12 for 32767. Base -10 has lo -8
    // and hi -12 and has already returned -8.
    return lo + double(utRand()) / double(kUtRandMax) * (hi - lo);
}

void utRandomValue::WriteToProfile(const QString& section, const QString& prefix) const {
    if (section.isEmpty() || prefix.isEmpty())
        return;
    utWriteProfileDouble(section, Key(prefix, "_Value"), m_value);
    utWriteProfileDouble(section, Key(prefix, "_MinRatio"), m_minRatio);
    utWriteProfileDouble(section, Key(prefix, "_MaxRatio"), m_maxRatio);
}

void utRandomValue::ReadFromProfile(const QString& section, const QString& prefix) {
    if (section.isEmpty() || prefix.isEmpty())
        return;
    // An absent key can still change the member, because the default comes back rounded to six
    // decimals.
    m_value = utGetProfileDouble(section, Key(prefix, "_Value"), m_value);
    m_minRatio = utGetProfileDouble(section, Key(prefix, "_MinRatio"), m_minRatio);
    m_maxRatio = utGetProfileDouble(section, Key(prefix, "_MaxRatio"), m_maxRatio);
}

void utRandomValue::WriteParameters(utParameterObject* object, const QString& prefix) const {
    if (!object || prefix.isEmpty())
        return;
    object->SetDouble(Key(prefix, "_Value"), m_value);
    object->SetDouble(Key(prefix, "_MinRatio"), m_minRatio);
    object->SetDouble(Key(prefix, "_MaxRatio"), m_maxRatio);
}

void utRandomValue::ReadParameters(utParameterObject* object, const QString& prefix) {
    if (!object || prefix.isEmpty())
        return;
    // The final true appends missing entries, so reading may modify the object.
    m_value = object->GetDouble(Key(prefix, "_Value"), m_value, true);
    m_minRatio = object->GetDouble(Key(prefix, "_MinRatio"), m_minRatio, true);
    m_maxRatio = object->GetDouble(Key(prefix, "_MaxRatio"), m_maxRatio, true);
}

void utRandomValue::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        // The order of the fields must stay the same as in the read below, as no names are stored
        // with them.
        ar << kRandomValueVersion << m_value << m_minRatio << m_maxRatio;
        return;
    }
    ar.ReadVersion(kRandomValueVersion, "utRandomValue::Serialize");
    ar >> m_value >> m_minRatio >> m_maxRatio;
}
