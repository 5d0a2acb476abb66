#pragma once
// Reads a record's keys from a parameter holder whose lengths may be in other units than the
// job's.  The holder's units key is looked at first, so that the default of a missing length
// (the record's current value, in the job's units) is handed to the holder in the holder's own
// units: the holder stays consistent, and the length comes back unchanged instead of being
// scaled a second time.  Every read adds a missing key with its default.
#include "platform/Guid.h"
#include "util/utJobContext.h"

#include <QString>

class utParameterObject;

class mcParameterReader {
public:
    // The units key is read without being added; AddUnitsKey adds it when it is missing.
    mcParameterReader(utParameterObject& holder, const QString& unitsKey, const utJobContext& job);

    bool StoredInMM() const { return m_storedInMM; }
    // The job's units when the holder had no units key.
    void AddUnitsKey();

    // A length in the holder's units, returned in the job's.
    double Length(const QString& key, double current);
    double Double(const QString& key, double current);
    int Int(const QString& key, int current);
    bool Bool(const QString& key, bool current);
    QString String(const QString& key, const QString& current);
    GUID Uuid(const QString& key, const GUID& current);

private:
    utParameterObject& m_holder;
    QString m_unitsKey;
    bool m_jobInMM;
    bool m_storedInMM;
};
