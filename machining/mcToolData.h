#pragma once
// The cutting data of one cutter: its diameter and how it is driven (pass depth, step-overs,
// feeds, spindle speed, tool number, name, notes).  The four lengths (ToolDia, Stepdown,
// Stepover, ClearStepover) are in millimetres when InMM, else inches; the two rates are in
// RateUnits and never follow InMM.
//
// Archive form, written in place by the owner (version 5): int32 version, byte InMM, doubles
// ToolDia, Stepdown, Stepover, FeedRate, PlungeRate, int32 RateUnits, SpindleSpeed, ToolNumber,
// int32 name length (bytes with the terminating zero, 0 for no name) and the name bytes,
// double ClearStepover (from 2), the parameter block (from 3), wide notes (from 4), wide group
// path (from 5).
#include "platform/SerialObject.h"
#include "util/utParameterObject.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Units of FeedRate and PlungeRate; scripts see these names and values.
enum mcFeedRateUnits : int {
    MM_SEC = 0,
    MM_MIN = 1,
    METRES_MIN = 2,
    INCHES_SEC = 3,
    INCHES_MIN = 4,
    FEET_MIN = 5,
};

class utDiagnosticSink;

class mcToolData : public SerialObject, public utParameterObject {
    GX_DECLARE_SERIAL(mcToolData)
public:
    static constexpr int32_t kVersion = 5;

    // Every number 0, inches, MM_SEC, no name, empty texts.
    mcToolData();
    mcToolData(const mcToolData&) = default;
    mcToolData& operator=(const mcToolData&) = default;
    ~mcToolData() override;

    // The 8-bit name (code page 1252, as stored; mcWindows1252 converts), or null when there is none.
    const char* GetName() const { return m_name ? m_name->constData() : nullptr; }
    // A copy of `name`; null leaves the record without a name.
    void SetName(const char* name);
    bool HasName() const { return m_name.has_value(); }

    const QString& GetNotes() const { return m_notes; }
    void SetNotes(const QString& notes) { m_notes = notes; }
    const QString& GetGroupPath() const { return m_groupPath; }
    void SetGroupPath(const QString& path) { m_groupPath = path; }

    // This record made equal to `source` expressed in millimetres (`inMM`) or inches: the four
    // lengths are converted, the rates are not.
    void CopyFrom(const mcToolData& source, bool inMM);

    // Checks diameter, pass depth, the step-overs when asked, feed, plunge and spindle speed.
    // Each failed check appends its line to `errors` (when given); a failed record is reported to
    // `diagnostics` ("ToolDataInvalid", the failed lines as its argument; null: not reported).
    bool Validate(utDiagnosticSink* diagnostics, bool testStepover, bool testClearStepover,
                  QString* errors = nullptr) const;
    bool Validate(utDiagnosticSink& diagnostics, bool testStepover, bool testClearStepover,
                  QString* errors = nullptr) const {
        return Validate(&diagnostics, testStepover, testClearStepover, errors);
    }

    void Serialize(Archive& ar) override;

    // The ten numbers under "ToolInMM", "ToolDia", ... in the settings section; loading keeps
    // the current value where a key is absent (ClearStepover falls back to Stepover).
    void SaveToProfile(const QString& section) const;
    void LoadFromProfile(const QString& section);

    // "mm/sec" ... "feet/min" for RateUnits, "?" for any other value.
    QString GetRateUnitsText() const;
    static QString RateUnitsText(int units);
    // A rate converted between feed-rate units (by way of millimetres per second).  A unit
    // outside MM_SEC..FEET_MIN on either side leaves the rate as it is.
    static double ConvertRate(double rate, int fromUnits, int toUnits);
    static bool IsValidRateUnits(int units) { return units >= MM_SEC && units <= FEET_MIN; }

    // The "ToolIsLocked" parameter (absent: false).
    bool IsLocked() const;
    void SetLocked(bool locked);

    bool InMM = false;
    double ToolDia = 0.0;
    double Stepdown = 0.0;
    double Stepover = 0.0;
    double ClearStepover = 0.0; // 0 or less: Stepover serves
    double FeedRate = 0.0;
    double PlungeRate = 0.0;
    int RateUnits = MM_SEC;
    int SpindleSpeed = 0; // revolutions per minute
    int ToolNumber = 0;

private:
    // Appends a line per failed check; false when any failed.
    bool CheckFields(bool testStepover, bool testClearStepover, QString& lines) const;

    std::optional<QByteArray> m_name;
    QString m_notes;
    QString m_groupPath;
};
