/*
 * Compares a toolpath's lowest point with the material thickness and, as a separate step, asks
 * whether to keep a toolpath that goes through. An absolute Z is first turned into a depth below
 * the top, and the comparison works on that depth alone. The comparison shows no message; the
 * caller looks at its flag and then passes the same result to the question.
 */
#include "calc/calcCutThrough.h"

#include "machining/mcMaterialBlock.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

namespace {

const char* const kCutThroughText =
    "<h2><font color='maroon'>WARNING - Tool will <b>cut through</b> material</font></h2><br><hr><br>\n"
    "The current tool cutting depth will exceed the material thickness.\n\n"
    "  Material thickness = %1\n  Maximum tool depth = %2\n\n"
    "Pressing O.K will continue with toolpath calculation,\n\n"
    "<b>However</b>, the resulting toolpath <b>WILL CUT THROUGH</b> the \n"
    "base of the material possibly damaging the machine bed.\n\n"
    "If you do not have a sacrificial layer under the material \n"
    "being cut you should cancel this operation.";

// Information box with the program's icon, OK and Cancel, Cancel the default.
constexpr unsigned kCutThroughStyle = MB_USERICON | MB_OKCANCEL | MB_DEFBUTTON2;

} // namespace

double calcDepthBelowTop(const mcMaterialBlock& block, double absoluteZ) {
    return block.CalcDepthFromAbsoluteZ(absoluteZ);
}

calcCutThroughCheck calcCheckCutThroughDepth(const mcMaterialBlock& block, double depthBelowTop) {
    calcCutThroughCheck check;
    check.thickness = block.GetThickness();
    check.depth = depthBelowTop;
    // At thickness 18 the limit is 18.00099: a depth of 18.0009 passes, 18.001 cuts through.
    check.cutsThrough = check.depth > check.thickness + kCalcCutThroughSlack;
    return check;
}

calcCutThroughCheck calcCheckCutThrough(const mcMaterialBlock& block, double absoluteZ) {
    return calcCheckCutThroughDepth(block, calcDepthBelowTop(block, absoluteZ));
}

// Doesn't look at cutsThrough, so call it after testing that flag; otherwise it warns about a
// depth that fits.
bool calcConfirmCutThrough(const calcCutThroughCheck& check, utDiagnosticSink* diagnostics) {
    utDiagnostic d;
    d.messageId = kCalcCutThroughMessageId;
    const QString thickness = QString::asprintf("%4.3f", check.thickness);
    const QString depth = QString::asprintf("%4.3f", check.depth);
    d.arguments << thickness << depth;
    d.text = QString::fromUtf8(kCutThroughText).arg(thickness, depth);
    d.style = kCutThroughStyle;
    // Anything but OK from the sink counts as a refusal.
    return utSinkOrLog(diagnostics).Ask(d) == IDOK;
}
