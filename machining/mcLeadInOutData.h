#pragma once
// Leads into and out of each profile pass, and the overcut past a closed pass's start.  The
// profile form keeps the user's last choice in its settings section.
//
// Lengths are in the job's units (millimetres when InMM(), else inches), angles in degrees.
// Keys (version 1), the same in a parameter holder and in the settings but for the version and
// units keys ("_mcldVersion"/"leadsVersion", "_mcldInMM"/"leadsInMM"): "_mcldDoRamping" (it
// holds DoLeadIn), "_mcldDoLeadOut", "_mcldLeadType", "_mcldLeadLength", "_mcldLinearAngle",
// "_mcldCircularRadius", "_mcldOvercutDistance".
#include "util/utJobContext.h"

#include <QString>

class utParameterObject;

enum mcLeadType : int { LINEAR_LEAD = 0, CIRCULAR_LEAD = 1 };

class mcLeadInOutData {
public:
    static constexpr int kVersion = 1;
    static constexpr double kDefaultLeadLengthMM = 25.0;
    static constexpr double kDefaultLeadLengthInch = 1.0;
    static constexpr double kDefaultCircularRadiusMM = 50.0;
    static constexpr double kDefaultCircularRadiusInch = 2.0;
    static constexpr double kDefaultLinearAngle = 90.0; // degrees

    // Defaults in the job's units.
    explicit mcLeadInOutData(const utJobContext& job);

    // True when the holder has "_mcldVersion" as an integer.
    static bool HasParameters(utParameterObject* holder);
    // False without a holder or without the version key; missing keys are added with the
    // current values, and lengths stored in the other units are converted to the job's.
    bool ReadParameters(utParameterObject* holder, const utJobContext& job);
    bool WriteParameters(utParameterObject* holder, const utJobContext& job) const;
    // Nothing for an empty section.
    void SaveSettings(const QString& section, const utJobContext& job) const;
    void LoadSettings(const QString& section, const utJobContext& job);

    bool DoLeadIn = false;
    bool DoLeadOut = false;
    mcLeadType LeadType = LINEAR_LEAD;
    double LeadLength = 0.0;
    double LinearLeadAngle = kDefaultLinearAngle; // degrees between a straight lead and the vector
    double CircularLeadRadius = 0.0;
    // How far a closed pass runs on past its start.
    double OvercutDistance = 0.0;
};
