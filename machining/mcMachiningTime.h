#pragma once
// How long a toolpath runs on the machine, from the straight lengths of its moves and the rates:
// the tool's feed and plunge rates for cutting moves, a rapid rate (a setting) for retracts and
// rapids.  Machines accelerate and decelerate, so the cutting time (feeds, plunges, retracts) is
// multiplied by a scale factor; rapids are not.  Lengths are in the toolpath's units (mm or inch
// by its position data); rates in the codes of mcFeedRateUnits.  Headless, so the summary, scripts
// and tests share it.
#include <QString>

#include <vector>

class mcMaterialBlock;
class mcToolpath;
class mcToolpathManager;

// Estimate settings, registry section "ToolpathSummaryForm".
inline constexpr const char* kEstimateSettingsSection = "ToolpathSummaryForm";
inline constexpr const char* kEstimateRapidRateKey = "RapidRate";
inline constexpr const char* kEstimateRapidUnitsKey = "RapidUnits";
inline constexpr const char* kEstimateScaleFactorKey = "ScaleFactor";

// A rate not above 0 is taken as this (any units), so a time is always finite.
inline constexpr double kMoveTimeLeastRate = 0.0001;
// Rapids at a rapid rate not above 0 are estimated at this many mm/s.
inline constexpr double kFallbackRapidRateMMPerSec = 50.0;

struct mcEstimateSettings {
    double rapidRate = 100.0; // in rapidUnits
    int rapidUnits = 0;       // mcFeedRateUnits
    double scaleFactor = 2.0; // at least 1

    // The rules of loading: a negative rapid rate becomes 100, unknown units mm/s, a scale factor
    // below 1 becomes 1.
    mcEstimateSettings Normalised() const;
    bool operator==(const mcEstimateSettings&) const = default;
};

// The settings as stored (normalised); the defaults when none are.
mcEstimateSettings LoadEstimateSettings();
void SaveEstimateSettings(const mcEstimateSettings& settings);

// Seconds to travel `distance` (mm when inMM, else inches) at `rate` in `rateUnits`; 0 for an
// unknown unit code.
double MoveTime(double distance, bool inMM, double rate, int rateUnits);

// The move lengths and rates of one toolpath.
struct mcTimeInputs {
    double feedLength = 0.0, plungeLength = 0.0, retractLength = 0.0, rapidLength = 0.0;
    bool inMM = true;                        // units of the lengths
    double feedRate = 0.0, plungeRate = 0.0; // the tool's, in rateUnits
    int rateUnits = 0;
};

// Whole seconds: the scaled cutting time (whole part) plus the rapid time, whole part.
int EstimateMachiningTime(const mcTimeInputs& inputs, const mcEstimateSettings& settings);
// The same for a toolpath, from its statistics (cached by the toolpath), position data units and
// tool; 0 without a tool.
int EstimateToolpathTime(mcToolpath& toolpath, const mcEstimateSettings& settings);

// The list of the manager's toolpaths with their times, in list order: the name, "\r\n" and six
// spaces, the time as "hh:mm:ss", "\r\n".  *totalSeconds (may be null) gets the sum of the whole-
// second estimates.
QString MachiningTimesText(const mcToolpathManager& manager, const mcEstimateSettings& settings,
                           int* totalSeconds = nullptr);

// How a summary line is drawn: the depth below the top and the tolerances stand out.
enum class mcSummaryTone { Plain, Depth, Tolerance };

// One line of the toolpath summary: its label and its value text.
struct mcSummaryLine {
    QString label;
    QString value;
    mcSummaryTone tone = mcSummaryTone::Plain;
    bool operator==(const mcSummaryLine&) const = default;
};

// The summary lines of a toolpath after its name and tool: tool number, feed, plunge, spindle,
// home position, safe Z, lowest Z, estimated time and the depth of the lowest Z below the top of
// the block (for every Z origin).  Values have 3 decimals in a millimetre job, 4 in an inch job.
// Then "Toolpath Tol" (the 2D tolerance, else the V-carving one) and "3D Toolpath Tol", each only
// when the toolpath was made with a tolerance other than the factory one, with one decimal more.
std::vector<mcSummaryLine> ToolpathSummaryLines(mcToolpath& toolpath, const mcMaterialBlock& block,
                                                bool jobInMM, const mcEstimateSettings& settings);
