#pragma once
// A strategy form's settings section with its lengths kept in the units they were written in.
// A plain number ("FlatDepth" = 6) says nothing of its units: written in a millimetre job and
// read in an inch job it would be 6 inches.  So each length is written with a units value beside
// it (the key followed by "_InMM"), and read back converted into the job's units.  A length
// without its units value (settings of older versions) is taken in the job's units.
//
// Other values pass through unchanged.  Section and key names are the settings store's (case
// folded there).
#include "util/utJobContext.h"

#include <QString>

class calcFormSettings {
public:
    static constexpr const char* kUnitsSuffix = "_InMM";

    calcFormSettings(QString section, const utJobContext& job) : m_section(std::move(section)), m_job(job) {}

    const QString& Section() const { return m_section; }
    const utJobContext& Job() const { return m_job; }

    // A length in the job's units; `current` (job units) when absent or not a number.
    double ReadLength(const QString& key, double current) const;
    // Writes the length (job units) with the job's units beside it.
    void WriteLength(const QString& key, double value) const;

    double ReadDouble(const QString& key, double current) const;
    int ReadInt(const QString& key, int current) const;
    bool ReadBool(const QString& key, bool current) const;
    QString ReadString(const QString& key, const QString& current) const;
    void WriteDouble(const QString& key, double value) const;
    void WriteInt(const QString& key, int value) const;
    void WriteBool(const QString& key, bool value) const;
    void WriteString(const QString& key, const QString& value) const;

private:
    QString m_section;
    utJobContext m_job;
};
