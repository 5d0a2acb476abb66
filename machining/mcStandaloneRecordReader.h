#pragma once
// Reading of the stand-alone operation records' keys: each read adds a missing key with the
// field's value as default (in the holder's own units), and lengths come back in the job's units.
#include "machining/mcUnits.h"
#include "util/utJobContext.h"
#include "util/utParameterObject.h"

#include <QString>

// A holder without a readable version is read as the newest.
inline constexpr int kMcUnversionedRecord = 999;

class mcStandaloneRecordReader {
public:
    mcStandaloneRecordReader(utParameterObject& holder, const QString& unitsKey, const utJobContext& job)
        : m_holder(holder), m_unitsKey(unitsKey), m_jobInMM(job.InMM()),
          m_storedInMM(holder.GetBool(unitsKey, job.InMM(), false)) {}

    bool StoredInMM() const { return m_storedInMM; }
    void AddUnitsKey() { m_holder.GetBool(m_unitsKey, m_storedInMM, true); }

    double Length(const QString& key, double current) {
        const double stored =
            m_holder.GetDouble(key, mcConvertLength(current, m_jobInMM, m_storedInMM), true);
        return mcConvertLength(stored, m_storedInMM, m_jobInMM);
    }
    double Double(const QString& key, double current) { return m_holder.GetDouble(key, current, true); }
    int Int(const QString& key, int current) { return m_holder.GetInt(key, current, true); }
    bool Bool(const QString& key, bool current) { return m_holder.GetBool(key, current, true); }
    QString String(const QString& key, const QString& current) {
        return m_holder.GetString(key, current, true);
    }

private:
    utParameterObject& m_holder;
    QString m_unitsKey;
    bool m_jobInMM;
    bool m_storedInMM;
};
