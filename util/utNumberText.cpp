/*
 * Turns numbers into display text: a value is printed with fixed decimals, padded on the left,
 * then trimmed of trailing zeros.
 */
#include "util/utNumberText.h"

#include "util/utAppServices.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace {
constexpr double kLargestPrintable = 1e15;
constexpr int kMostDecimals = 40;
} // namespace

QString utDoubleToText(double x, int width, int decimals, int minDecimals) {
    // x != x holds only for NaN. With this bound and the decimals limit the text needs at most 58
    // characters, so it fits the buffer.
    if (x > kLargestPrintable || x < -kLargestPrintable || x != x)
        x = 0;
    decimals = std::clamp(decimals, 0, kMostDecimals);
    char text[100];
    const auto printed = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, decimals);
    QString result = QString::fromLatin1(text, printed.ptr - text);
    // Padding comes before trimming: 1.5 with width 8, 3 decimals and at least 1 ends as three
    // spaces and "1.5", 6 characters.
    if (result.size() < width)
        result = QString(width - result.size(), u' ') + result;
    if (minDecimals >= decimals)
        return result;
    return utTrimTrailingZeros(std::move(result), minDecimals);
}

QString utTrimTrailingZeros(QString text, int minDecimals) {
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return text;
    while (text.size() - point - 1 > minDecimals && text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString utLengthToText(double x) {
    return utDoubleToText(x, 0, InMM() ? 3 : 4, 1);
}

QString utFormatTime(int seconds) {
    return QString::asprintf("%02d:%02d:%02d", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
}
