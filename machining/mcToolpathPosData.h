#pragma once
// The heights and home position a toolpath moves between: the safe Z gap above the material
// surface, the gap above it from which a plunge must feed (rapid down to there), and the home
// point where every toolpath starts and ends.  The gaps are measured from the material surface
// of a block (the job's unless one is given), so absolute heights are worked out through it.
// Lengths are in millimetres when InMM, else inches; HomeA is in degrees.
//
// Archive form (version 2): int32 version, byte InMM, doubles SafeZGap and StartZGap, floats
// HomeX, HomeY, HomeZ and HomeA (from 2).  A record read is converted to the job's units.
#include "platform/SerialObject.h"
#include "util/utJobContext.h"

#include <QString>

class mcMaterialBlock;
class utParameterList;

class mcToolpathPosData : public SerialObject {
    GX_DECLARE_SERIAL(mcToolpathPosData)
public:
    static constexpr int32_t kVersion = 2;
    // New records and Validate's repair of a missing safe Z gap, by units.
    static constexpr double kDefaultGapMM = 6.0;
    static constexpr double kDefaultGapInch = 0.2;
    static constexpr float kDefaultHomeZMM = 20.0f;
    static constexpr float kDefaultHomeZInch = 0.8f;
    static constexpr double kRepairedSafeGapMM = 5.0;
    static constexpr double kRepairedSafeGapInch = 0.2;
    // IsEqual's tolerance on HomeA, degrees.
    static constexpr double kHomeAngleTolerance = 0.001;

    // The job's defaults in the job's units.
    explicit mcToolpathPosData(const utJobContext& job);
    mcToolpathPosData(const mcToolpathPosData&) = default;
    mcToolpathPosData& operator=(const mcToolpathPosData&) = default;
    ~mcToolpathPosData() override;

    // Absolute safe Z: SafeZGap above the block's surface.
    double GetSafeZ(const mcMaterialBlock& block) const;
    // Absolute Z that lies StartZGap above |depth| (the moves pass 0: above the surface).
    double GetStartZ(double depth, const mcMaterialBlock& block) const;

    // Converts the gaps and the home point (not HomeA) when the units change.
    void SetInMM(bool inMM);
    // Makes the record safe to move by: a safe Z gap not above 0 becomes the repair value in
    // the record's units (the start gap no larger), and a home below safe Z is raised to it, so that a rapid
    // from home never runs into the stock.
    void Validate(const mcMaterialBlock& block);

    // "InMM", "SafeZGap", "StartZGap", "HomeX", "HomeY", "HomeZ", "HomeA".
    void WriteParameters(utParameterList& list) const;
    // The same keys, each defaulting to the current value; then converted to the job's units.
    void ReadParameters(utParameterList& list, const utJobContext& job);
    // The same keys in a settings section ("Material" holds those of the material setup), read
    // into the job's units.
    void LoadFromRegistry(const QString& section, const utJobContext& job);
    void SaveToRegistry(const QString& section) const;

    // Same units, gaps within `tolerance`, HomeA within kHomeAngleTolerance and home points no
    // farther apart than `tolerance`.
    bool IsEqual(const mcToolpathPosData& other, double tolerance) const;

    // Loading converts to the units of the job the archive is read for (Archive::JobInMM).
    void Serialize(Archive& ar) override;

    bool InMM;
    double SafeZGap;
    double StartZGap;
    float HomeX = 0.0f;
    float HomeY = 0.0f;
    float HomeZ;
    float HomeA = 0.0f;

private:
    // For the archive's factory only: the millimetre defaults, replaced by what is read.
    mcToolpathPosData() : mcToolpathPosData(utJobContext::Millimetres()) {}
};
