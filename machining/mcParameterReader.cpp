/*
 * Reads values through the holder, passing the current one as the default, and converts lengths
 * between the holder's units and the job's.
 */
#include "machining/mcParameterReader.h"

#include "machining/mcUnits.h"
#include "util/utParameterObject.h"

// m_jobInMM is declared before m_storedInMM and so is set in time to serve as its default.
mcParameterReader::mcParameterReader(utParameterObject& holder, const QString& unitsKey,
                                     const utJobContext& job)
    : m_holder(holder), m_unitsKey(unitsKey), m_jobInMM(job.InMM()),
      m_storedInMM(holder.GetBool(unitsKey, m_jobInMM, false)) {}

void mcParameterReader::AddUnitsKey() {
    m_holder.GetBool(m_unitsKey, m_storedInMM, true);
}

// With a job in mm and a holder in inches, a missing key with current 25.4 is added as 1 and
// returned as 25.4.
double mcParameterReader::Length(const QString& key, double current) {
    const double stored = m_holder.GetDouble(key, mcConvertLength(current, m_jobInMM, m_storedInMM), true);
    return mcConvertLength(stored, m_storedInMM, m_jobInMM);
}

double mcParameterReader::Double(const QString& key, double current) {
    return m_holder.GetDouble(key, current, true);
}

int mcParameterReader::Int(const QString& key, int current) {
    return m_holder.GetInt(key, current, true);
}

bool mcParameterReader::Bool(const QString& key, bool current) {
    return m_holder.GetBool(key, current, true);
}

QString mcParameterReader::String(const QString& key, const QString& current) {
    return m_holder.GetString(key, current, true);
}

GUID mcParameterReader::Uuid(const QString& key, const GUID& current) {
    return m_holder.GetUuid(key, current, true);
}
