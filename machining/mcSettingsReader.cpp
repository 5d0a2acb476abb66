/*
 * Reads a record's values from one settings section, using the caller's current value as the
 * fallback. Only Length converts between the section's units and the job's; angles and other plain
 * numbers go through Double.
 */
#include "machining/mcSettingsReader.h"

#include "machining/mcUnits.h"
#include "util/utProfile.h"

// The job's units are the fallback for the stored ones, so m_jobInMM must stay declared before
// m_storedInMM.
mcSettingsReader::mcSettingsReader(const QString& section, const QString& unitsKey, const utJobContext& job)
    : m_section(section), m_jobInMM(job.InMM()),
      m_storedInMM(utGetProfileBool(section, unitsKey, m_jobInMM)) {}

double mcSettingsReader::Length(const QString& key, double current) const {
    // Absent: the current value as it is, not sent through the other units and "%f" and back.
    if (!utProfileDoubleExists(m_section, key))
        return current;
    return mcConvertLength(utGetProfileDouble(m_section, key, current), m_storedInMM, m_jobInMM);
}

double mcSettingsReader::Double(const QString& key, double current) const {
    return utGetProfileDouble(m_section, key, current);
}

int mcSettingsReader::Int(const QString& key, int current) const {
    return utGetProfileInt(m_section, key, current);
}

bool mcSettingsReader::Bool(const QString& key, bool current) const {
    return utGetProfileBool(m_section, key, current);
}
