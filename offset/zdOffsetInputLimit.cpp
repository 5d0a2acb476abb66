/*
 * Gates offset input by size: a count that stops early decides, and only a refused group is
 * counted in full and reported.
 */
#include "offset/zdOffsetInputLimit.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

const char* const kZdTooManySpansText =
    "The shapes have too many segments to offset (%1; at most %2) - please simplify them or offset "
    "fewer at a time";

long zdOffsetInputLimit::SpansUpToLimit(const zdContourGroup& group) {
    long spans = 0;
    for (const zdContour* c : group.Contours()) {
        spans += c ? c->Count() : 0;
        // Tested after a whole contour is added, so past the limit the result is a partial sum:
        // contours of 200000, 100000 and 50000 spans return 300000.
        if (spans > kZdMostOffsetSpans)
            break;
    }
    return spans;
}

bool zdOffsetInputLimit::Refuses(const zdContourGroup& group, utDiagnosticSink* diagnostics) {
    if (SpansUpToLimit(group) <= kZdMostOffsetSpans)
        return false;
    // Counted again without the early stop, because the message gives the group's full total.
    long spans = 0;
    for (const zdContour* c : group.Contours())
        spans += c ? c->Count() : 0;
    const QStringList arguments{QString::number(spans), QString::number(kZdMostOffsetSpans)};
    const QString text = QString::fromUtf8(kZdTooManySpansText).arg(arguments[0], arguments[1]);
    utSinkOrLog(diagnostics).Report({"ZdTooManySpansText", arguments, text, MB_USERICON});
    return true;
}
