/*
 * Computes the numbers and strings a progress bar shows, keeping no state between calls.
 * Percentages and pixel positions scale a position linearly between two bounds, with the product
 * taken in 64 bits, fractions cut off and equal bounds kept away from the division. Text is
 * measured through the caller's callback, so no font is needed here.
 */
#include "util/utProgressLayout.h"

#include <algorithm>
#include <cstdint>

namespace {
const char* const kEllipsis = "...";
}

int utProgressLayout::Percent(int lower, int upper, int end) {
    if (upper == lower)
        return 0;
    // Bounds 0 and 3 with end 2 give 200 / 3 = 66. Nothing is clamped: an end outside the bounds
    // gives less than 0 or more than 100.
    return int(int64_t(end - lower) * 100 / (int64_t(upper) - lower));
}

QString utProgressLayout::PercentText(int lower, int upper, int end) {
    return QString::asprintf("%d%%", Percent(lower, upper, end));
}

QString utProgressLayout::PaneText(const QString& message, int textMode, int lower, int upper, int end) {
    QString text = message;
    if (textMode == 1)
        text += QStringLiteral(" (") + PercentText(lower, upper, end) + QLatin1Char(')');
    // Runs after the percentage is added, so an empty message in mode 1 gives "(45%)" without its
    // blank.
    qsizetype blanks = 0;
    while (blanks < text.size() && text[blanks] == QLatin1Char(' '))
        ++blanks;
    text.remove(0, blanks);
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

QString utProgressLayout::FitText(const QString& message, const QString& suffix, int available,
                                  const std::function<int(const QString&)>& textWidth) {
    if (textWidth(message + suffix) <= available)
        return message + suffix;
    // The whole message has just failed to fit, so the search starts one character shorter. The
    // fallback after the loop is returned even if it is too wide.
    for (qsizetype keep = message.size() - 1; keep > 0; --keep) {
        const QString candidate = message.left(keep) + QLatin1String(kEllipsis) + suffix;
        if (textWidth(candidate) <= available)
            return candidate;
    }
    return QLatin1String(kEllipsis) + suffix;
}

int utProgressLayout::BarLeft(int textWidth, int blankWidth, int paneWidth) {
    // The minimum of 2 is applied last, so it wins even over a narrower pane.
    return std::max(2, std::min(textWidth + 2 * blankWidth, paneWidth));
}

utProgressLayout::Pixels utProgressLayout::BarPixels(int lower, int upper, int start, int end,
                                                     int clientWidth, int sliceWidth) {
    Pixels px;
    const int s = sliceWidth;
    px.usable = clientWidth - s;
    const int64_t span = int64_t(upper) - lower;
    const int64_t inner = clientWidth - 2 * s;
    // The end is shifted by one slice and the start is not, so the filled part is at least one
    // slice wide. With bounds 0 and 100, start 0, end 50, client width 200 and slices of 10, the
    // filled part runs from 0 to 10 + 90 = 100.
    px.end = s + (span ? int(int64_t(end - lower) * inner / span) : 0);
    px.start = span ? int(int64_t(start - lower) * inner / span) : 0;
    px.end = std::min(px.end, px.usable);
    if (px.start > px.end - s)
        px.start = px.end - s;
    return px;
}
