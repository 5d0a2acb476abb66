#pragma once
// Reads a record's values from a settings section whose lengths may be in other units than the
// job's: the section's units value is read first (the job's units when absent), and a missing
// length keeps the record's current value instead of being scaled.
#include "util/utJobContext.h"

#include <QString>

class mcSettingsReader {
public:
    mcSettingsReader(const QString& section, const QString& unitsKey, const utJobContext& job);

    bool StoredInMM() const { return m_storedInMM; }

    // A length in the section's units, returned in the job's.
    double Length(const QString& key, double current) const;
    double Double(const QString& key, double current) const;
    int Int(const QString& key, int current) const;
    bool Bool(const QString& key, bool current) const;

private:
    QString m_section;
    bool m_jobInMM;
    bool m_storedInMM;
};
