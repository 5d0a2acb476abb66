#pragma once
// How the tab form places tabs on the vectors: a fixed number per vector, or tabs spaced by a
// distance within a least and a most number.  The tab form keeps the user's last choice in its
// settings section.
//
// TabDistance is in the job's units (millimetres when InMM(), else inches).  Keys (version 1;
// no leading "_", so they travel as visible parameters): "tabsVersion", "tabsInMM",
// "tabsAutoType", "tabsNumTabs", "tabsMinNumTabs", "tabsMaxNumTabs", "tabsTabDistance",
// "tabsTabAtStart".  The settings use the same names; "tabsInMM" tells the units of a saved
// distance there too.
#include "util/utJobContext.h"

#include <QString>

class utParameterObject;

class mcTabFormData {
public:
    static constexpr int kVersion = 1;
    static constexpr double kDefaultTabDistanceMM = 200.0;
    static constexpr double kDefaultTabDistanceInch = 8.0;

    // Defaults in the job's units.
    explicit mcTabFormData(const utJobContext& job);

    // Holders without "tabsVersion" are read all the same.  Missing keys are added with the current values; a
    // distance stored in the other units is converted to the job's.  Nothing without a holder.
    void ReadParameters(utParameterObject* holder, const utJobContext& job);
    void WriteParameters(utParameterObject* holder, const utJobContext& job) const;
    // Nothing for an empty section.
    void SaveSettings(const QString& section, const utJobContext& job) const;
    void LoadSettings(const QString& section, const utJobContext& job);

    // 0: NumTabs per vector; any other value: tabs every TabDistance, MinNumTabs..MaxNumTabs.
    int AutoTabTypeIndex = 0;
    int NumTabs = 1;
    double TabDistance = 0.0;
    int MinNumTabs = 1;
    int MaxNumTabs = 10;
    bool TabAtStart = true;
};
