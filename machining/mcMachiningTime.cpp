/*
 * Turns move lengths and rates into seconds and writes the results as text. MoveTime does the unit
 * arithmetic for one kind of move; EstimateMachiningTime adds up the four kinds, and
 * EstimateToolpathTime feeds it from a toolpath and its tool. The list of times and the summary
 * lines both go through EstimateToolpathTime, so they agree for the same settings. Settings are
 * brought into range when loaded, while the estimates use whatever settings they are given.
 */
#include "machining/mcMachiningTime.h"

#include "machining/mcMaterialBlock.h"
#include "machining/mcTool.h"
#include "machining/mcToolData.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/utNumberText.h"
#include "util/utProfile.h"
#include "util/utToolpathTolerances.h"

#include <cmath>

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kSecondsPerMinute = 60.0;
constexpr double kMillimetresPerMetre = 1000.0;
constexpr double kInchesPerFoot = 12.0;
constexpr double kDefaultRapidRate = 100.0;
constexpr double kLeastScaleFactor = 1.0;

QString Fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

QString UnitText(bool inMM) {
    return inMM ? QStringLiteral("mm") : QStringLiteral("inches");
}

} // namespace

mcEstimateSettings mcEstimateSettings::Normalised() const {
    mcEstimateSettings s = *this;
    // The negated test also catches a value that is no number. A rate of exactly 0 passes and is
    // dealt with in EstimateMachiningTime.
    if (!(s.rapidRate >= 0.0))
        s.rapidRate = kDefaultRapidRate;
    if (!mcToolData::IsValidRateUnits(s.rapidUnits))
        s.rapidUnits = MM_SEC;
    // A factor of 0.5 becomes 1, so the scaling can lengthen the cutting time but not shorten it.
    if (!(s.scaleFactor >= kLeastScaleFactor))
        s.scaleFactor = kLeastScaleFactor;
    return s;
}

mcEstimateSettings LoadEstimateSettings() {
    const QString section = QString::fromLatin1(kEstimateSettingsSection);
    const mcEstimateSettings defaults;
    mcEstimateSettings s;
    s.rapidRate = utGetProfileDouble(section, QString::fromLatin1(kEstimateRapidRateKey), defaults.rapidRate);
    s.rapidUnits = utGetProfileInt(section, QString::fromLatin1(kEstimateRapidUnitsKey), defaults.rapidUnits);
    s.scaleFactor =
        utGetProfileDouble(section, QString::fromLatin1(kEstimateScaleFactorKey), defaults.scaleFactor);
    return s.Normalised();
}

// Writes the values as given; the range rules are applied by LoadEstimateSettings.
void SaveEstimateSettings(const mcEstimateSettings& settings) {
    const QString section = QString::fromLatin1(kEstimateSettingsSection);
    utWriteProfileDouble(section, QString::fromLatin1(kEstimateRapidRateKey), settings.rapidRate);
    utWriteProfileInt(section, QString::fromLatin1(kEstimateRapidUnitsKey), settings.rapidUnits);
    utWriteProfileDouble(section, QString::fromLatin1(kEstimateScaleFactorKey), settings.scaleFactor);
}

double MoveTime(double distance, bool inMM, double rate, int rateUnits) {
    // Keeps the division below away from zero: 10 mm at rate 0 in mm/s counts as 10 / 0.0001 =
    // 100000 seconds.
    if (!(rate > 0.0))
        rate = kMoveTimeLeastRate;
    const double mm = inMM ? distance : distance * kMillimetresPerInch;
    double mmPerSecond = 0.0;
    switch (rateUnits) {
    case MM_SEC:
        mmPerSecond = rate;
        break;
    case MM_MIN:
        mmPerSecond = rate / kSecondsPerMinute;
        break;
    case METRES_MIN:
        // 6 m/min is 6 / 60 * 1000 = 100 mm/s.
        mmPerSecond = rate / kSecondsPerMinute * kMillimetresPerMetre;
        break;
    case INCHES_SEC:
        mmPerSecond = rate * kMillimetresPerInch;
        break;
    case INCHES_MIN:
        mmPerSecond = rate / kSecondsPerMinute * kMillimetresPerInch;
        break;
    // A foot is twelve inches: 1 ft/min is 5.08 mm/s.
    case FEET_MIN:
        mmPerSecond = rate / kSecondsPerMinute * kInchesPerFoot * kMillimetresPerInch;
        break;
    default:
        // Leaves before the division, because mmPerSecond is still 0 here.
        return 0.0;
    }
    return mm / mmPerSecond;
}

int EstimateMachiningTime(const mcTimeInputs& in, const mcEstimateSettings& settings) {
    // With feeds of 1000 mm at 10 mm/s, plunges of 20 mm at 5 mm/s and retracts of 50 mm at 100
    // mm/s, cutting is 100 + 4 + 0.5 = 104.5 s. A scale factor of 2 makes 209, and 250 mm of
    // rapids add 2.5 s, so the result is 211.
    double cutting = MoveTime(in.feedLength, in.inMM, in.feedRate, in.rateUnits) +
                     MoveTime(in.plungeLength, in.inMM, in.plungeRate, in.rateUnits);
    double rapidRate = settings.rapidRate;
    int rapidUnits = settings.rapidUnits;
    // The unit is replaced together with the rate, since the fallback is in mm/s and would mean
    // another speed in the stored unit.
    if (!(rapidRate > 0.0)) {
        rapidRate = kFallbackRapidRateMMPerSec;
        rapidUnits = MM_SEC;
    }
    cutting += MoveTime(in.retractLength, in.inMM, rapidRate, rapidUnits);
    // The cutting time loses its fraction before the rapids are added: 10.6 s scaled and 0.6 s of
    // rapids give 10, not 11.
    const double scaled = std::floor(cutting * settings.scaleFactor);
    return int(std::floor(scaled + MoveTime(in.rapidLength, in.inMM, rapidRate, rapidUnits)));
}

int EstimateToolpathTime(mcToolpath& toolpath, const mcEstimateSettings& settings) {
    const mcToolData* tool = toolpath.GetToolData();
    if (!tool)
        return 0;
    const mcToolpathStatistics& stats = toolpath.GetStatistics();
    mcTimeInputs in;
    in.feedLength = stats.feedLength;
    in.plungeLength = stats.plungeLength;
    in.retractLength = stats.retractLength;
    in.rapidLength = stats.rapidLength;
    // The lengths carry the toolpath's own unit, which need not be that of the tool's rates;
    // MoveTime brings both to millimetres.
    in.inMM = toolpath.GetPosData().InMM;
    in.feedRate = tool->FeedRate;
    in.plungeRate = tool->PlungeRate;
    in.rateUnits = tool->RateUnits;
    return EstimateMachiningTime(in, settings);
}

QString MachiningTimesText(const mcToolpathManager& manager, const mcEstimateSettings& settings,
                           int* totalSeconds) {
    QString text;
    int total = 0;
    for (int i = 0; i < manager.GetCount(); ++i) {
        mcToolpath* toolpath = manager.GetToolpath(i);
        if (!toolpath)
            continue;
        // Already whole seconds, so the total is the sum of the times listed: two toolpaths
        // estimated at 10 s each give 20 even if both lost a fraction.
        const int seconds = EstimateToolpathTime(*toolpath, settings);
        text += toolpath->GetName() + QStringLiteral("\r\n      ") + utFormatTime(seconds) +
                QStringLiteral("\r\n");
        total += seconds;
    }
    if (totalSeconds)
        *totalSeconds = total;
    return text;
}

std::vector<mcSummaryLine> ToolpathSummaryLines(mcToolpath& toolpath, const mcMaterialBlock& block,
                                                bool jobInMM, const mcEstimateSettings& settings) {
    // The flag jobInMM converts nothing: it picks the decimals, the unit text and the unit for
    // judging tolerances. The lengths must therefore already be in the job's units.
    const int decimals = jobInMM ? 3 : 4;
    const QString units = UnitText(jobInMM);
    std::vector<mcSummaryLine> lines;
    // Without a tool these four lines are left out; the others still follow, with an estimated
    // time of 0.
    if (const mcToolData* tool = toolpath.GetToolData()) {
        const QString rateUnits = tool->GetRateUnitsText();
        lines.push_back({QStringLiteral("Tool No.:"), QString::number(tool->ToolNumber)});
        lines.push_back(
            {QStringLiteral("Feed:"), Fixed(tool->FeedRate, decimals) + QLatin1Char(' ') + rateUnits});
        lines.push_back(
            {QStringLiteral("Plunge:"), Fixed(tool->PlungeRate, decimals) + QLatin1Char(' ') + rateUnits});
        lines.push_back(
            {QStringLiteral("Spindle:"), QString::number(tool->SpindleSpeed) + QStringLiteral(" r.p.m")});
    }
    const mcToolpathPosData& pos = toolpath.GetPosData();
    lines.push_back({QStringLiteral("Home Pos:"), Fixed(pos.HomeX, decimals) + QLatin1Char(',') +
                                                      Fixed(pos.HomeY, decimals) + QLatin1Char(',') +
                                                      Fixed(pos.HomeZ, decimals)});
    lines.push_back(
        {QStringLiteral("Safe Z:"), Fixed(pos.GetSafeZ(block), decimals) + QLatin1Char(' ') + units});
    // One value serves two lines: as an absolute height in "Min. Z:" and as a depth below the
    // surface in "Max. Depth:".
    const double lowest = toolpath.GetStatistics().minZ;
    lines.push_back(
        {QStringLiteral("Min. Z:"), Fixed(lowest, std::max(1, decimals)) + QLatin1Char(' ') + units});
    lines.push_back({QStringLiteral("Est. Time:"), utFormatTime(EstimateToolpathTime(toolpath, settings))});
    // The depth below the top of the material, whatever the Z origin (top, centre or table).
    lines.push_back({QStringLiteral("Max. Depth:"),
                     Fixed(block.CalcDepthFromAbsoluteZ(lowest), decimals) + QLatin1Char(' ') + units,
                     mcSummaryTone::Depth});
    // Only a tolerance someone chose is worth a line: the factory one is what everyone expects.
    const auto addTolerance = [&](const QString& label, const QString& parameter) {
        // An absent parameter must not reach the comparison, where its default of 0 could pass for
        // a chosen tolerance.
        if (!toolpath.ParameterExists(parameter, UTP_DOUBLE))
            return;
        const double tolerance = toolpath.GetDouble(parameter, 0.0, false);
        // The extra decimal keeps small tolerances readable: 0.0004 mm would show as 0.000 with
        // three decimals.
        if (IsNonStandardToolpathTolerance(tolerance, jobInMM))
            lines.push_back(
                {label, Fixed(tolerance, decimals + 1) + QLatin1Char(' ') + units, mcSummaryTone::Tolerance});
    };
    const QString flat = QStringLiteral("_2dToolpathTolerance");
    // The first parameter wins by being present, whatever its value: if it holds the factory
    // tolerance no line is written, and the second parameter is not looked at.
    addTolerance(QStringLiteral("Toolpath Tol"), toolpath.ParameterExists(flat, UTP_DOUBLE)
                                                     ? flat
                                                     : QStringLiteral("_GravixToolpathTolerance"));
    addTolerance(QStringLiteral("3D Toolpath Tol"), QStringLiteral("_3dToolpathTolerance"));
    return lines;
}
