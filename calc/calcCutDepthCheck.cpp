/*
 * Lists the stored toolpaths that reach below the material and sends one warning covering them to
 * the sink, or a recalculate notice instead when the material settings have just changed. The
 * tests run in a fixed order: no toolpaths ends silently, then comes the change notice, then the
 * rotary exit, and after that the depths. Depths too great are collected first and the message is
 * built from them, so the returned report and the warning carry the same names and texts.
 */
#include "calc/calcCutDepthCheck.h"

#include "calc/calcCutThrough.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/utDiagnostics.h"
#include "util/utJobContext.h"
#include "util/utNumberText.h"
#include "util/utUiHooks.h"

namespace {

const char* const kMaterialChangedText =
    "<h2><font color='maroon'>Material Setup values changed ...</font></h2><br><hr><br>\n"
    "Changing any of these settings means that <b>ALL</b> toolpaths <b>MUST</b> be \n"
    "recalculated to ensure correct results.\n\n\n"
    "Use <b>Toolpaths - Recalculate All Toolpaths</b> from the menu to\n"
    "recalculate all the toolpaths in one go.";
const char* const kCutsThroughHead =
    "<h2><font color='maroon'>WARNING - Tool will <b>cut through</b> material</font></h2><br><hr><br>\n"
    "The tool cutting depth will exceed the material thickness of %1 %2\n"
    "for the following toolpath(s)....\n\n";
const char* const kCutsThroughLine = "<font color='red'>%1</font> cuts to a depth of %2 %3";
const char* const kCutsThroughTail =
    "\n\nIf you do not recalculate these toolpaths you risk damaging your machine bed.";

constexpr int kDepthDecimals = 3;

QString CutDepthUnitText(const utJobContext& job) {
    return job.InMM() ? QStringLiteral("mm") : QStringLiteral("inches");
}

} // namespace

QString calcCutDepthText(double depth) {
    return utDoubleToText(depth, 0, kDepthDecimals, kDepthDecimals);
}

calcCutDepthReport CheckCutDepthsAgainstMaterial(mcToolpathManager& manager, const mcMaterialBlock& block,
                                                 const utJobContext& job,
                                                 const calcCutDepthOptions& options) {
    calcCutDepthReport report;
    if (manager.GetCount() == 0)
        return report;
    utDiagnosticSink& sink = utSinkOrLog(options.diagnostics);
    // Tested before the rotary exit, so the notice appears for wrapped jobs too.
    if (options.materialChanged) {
        utDiagnostic d;
        d.messageId = kCalcMaterialChangedId;
        d.text = QString::fromUtf8(kMaterialChangedText);
        d.style = MB_OK | MB_ICONEXCLAMATION;
        sink.Report(d);
        report.messageId = kCalcMaterialChangedId;
        return report;
    }
    if (options.wrapped)
        return report;

    // An empty block counts as thickness 0, so a toolpath going further below the top than the
    // slack is listed.
    const double thickness = block.IsEmpty() ? 0.0 : block.GetThickness();
    const QString units = CutDepthUnitText(job);
    QString lines;
    for (int i = 0; i < manager.GetCount(); ++i) {
        mcToolpath* toolpath = manager.GetToolpath(i);
        if (!toolpath || toolpath->IsEmpty())
            continue;
        const double depth = calcDepthBelowTop(block, toolpath->GetBounds().min.z);
        // At thickness 18 the limit is 18.001001: a depth of 18.001 passes, 18.002 is listed.
        if (depth - thickness <= kCalcCutDepthSlack + kCalcCutDepthNoise)
            continue;
        report.names << toolpath->GetName();
        report.depths << calcCutDepthText(depth);
        // The three-argument arg() substitutes in one pass, so a toolpath name containing %2 stays
        // as it is. The head gets its own arg() before these lines are appended, so that can't
        // alter a name either.
        lines += QString::fromUtf8(kCutsThroughLine).arg(toolpath->GetName(), report.depths.back(), units);
        lines += QLatin1Char('\n');
    }
    if (report.names.isEmpty())
        return report;
    utDiagnostic d;
    d.messageId = kCalcCutsBelowMaterialId;
    d.arguments << calcCutDepthText(thickness) << units;
    // Names and depths are filled in step, so toolpath i takes arguments 2 + 2i and 3 + 2i.
    for (int i = 0; i < report.names.size(); ++i)
        d.arguments << report.names[i] << report.depths[i];
    d.text = QString::fromUtf8(kCutsThroughHead).arg(calcCutDepthText(thickness), units) + lines +
             QString::fromUtf8(kCutsThroughTail);
    d.style = MB_OK | MB_ICONEXCLAMATION;
    sink.Report(d);
    report.messageId = kCalcCutsBelowMaterialId;
    return report;
}
