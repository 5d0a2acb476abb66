#pragma once
// Ramped plunges: instead of plunging straight to a new pass depth the cutter descends along
// the contour.  Shared by the profile, pocket and contour-group toolpaths; the profile form keeps
// the user's last choice in its settings section.
//
// Lengths are in the job's units (millimetres when InMM(), else inches), angles in degrees.
// Parameter keys (version 1): "_mcrdVersion", "_mcrdInMM", "_mcrdDoRamping",
// "_mcrdRampingType", "_mcrdRampingConstraint", "_mcrdRampingDistance", "_mcrdRampingAngle",
// "_mcrdRampingAngleMaxDistance", "_mcrdRampOnLeadIn".  Settings use the prefix "ramping"
// instead of "_mcrd" and "rampingVersion"/"rampingInMM".
#include "util/utJobContext.h"

#include <QString>

class utParameterObject;
class zdContour;

// A contour that begins with a lead-in is ramped and cut as an open one, even when closed.
bool mcStartsWithLeadIn(const zdContour& contour);

enum mcRampType : int { RAMP_LINEAR = 0, RAMP_ZIG_ZAG = 1, RAMP_SPIRAL = 2 };
enum mcRampConstraint : int { CONSTRAIN_DISTANCE = 0, CONSTRAIN_ANGLE = 1 };

class mcRampingData {
public:
    static constexpr int kVersion = 1;
    // Defaults of RampDistance and RampMaxAngleDist.
    static constexpr double kDefaultRampDistanceMM = 100.0;
    static constexpr double kDefaultRampDistanceInch = 4.0;
    static constexpr double kDefaultRampAngle = 20.0; // degrees

    // Defaults in the job's units.
    explicit mcRampingData(const utJobContext& job);
    mcRampingData(const mcRampingData& other);
    // Every field but DoFluting, which belongs to the script that set it.
    mcRampingData& operator=(const mcRampingData& other);

    // Ramping covers the contour's whole length: spiral ramps, and linear distance ramps of no
    // positive length.
    bool RampsWholeLength() const;

    // True when the holder has "_mcrdVersion" as an integer.
    static bool HasParameters(utParameterObject* holder);
    // False without a holder or without the version key; missing keys are added with the
    // current values, and lengths stored in the other units are converted to the job's.
    bool ReadParameters(utParameterObject* holder, const utJobContext& job);
    bool WriteParameters(utParameterObject* holder, const utJobContext& job) const;
    // Nothing for an empty section.
    void SaveSettings(const QString& section, const utJobContext& job) const;
    void LoadSettings(const QString& section, const utJobContext& job);

    // The ramp onto a contour that drops `drop` (job units, positive downwards); `tolerance`
    // flattens arcs.  Out: the ramp's length along the path, whether it zig-zags and how often,
    // and whether it runs along the lead-in.  A forced zig-zag (open paths and lead-ins must come
    // back along themselves) is left out with `noForcedZigZag`.  False when there is no ramp.
    // The record clamps an out-of-range RampAngle in place.  `job` gives the units of the
    // shortest contour and drop worth a ramp; the form without it takes the application's.
    bool ComputeRamp(const zdContour* contour, double drop, double tolerance, double& length, bool& zigZag,
                     int& zigZagCount, bool& onLeadIn, bool noForcedZigZag, const utJobContext& job);

    bool DoRamping = false;
    mcRampType RampType = RAMP_LINEAR;
    mcRampConstraint RampConstraint = CONSTRAIN_DISTANCE;
    double RampDistance = 0.0;            // length under CONSTRAIN_DISTANCE
    double RampAngle = kDefaultRampAngle; // degrees, under CONSTRAIN_ANGLE
    double RampMaxAngleDist = 0.0;        // longest ramp under CONSTRAIN_ANGLE
    bool RampOnLeadIn = false;
    // Seen by scripts only: neither stored nor copied.
    bool DoFluting = false;
};
