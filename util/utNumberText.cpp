#include "util/utNumberText.h"

#include "util/utAppServices.h"

#include <algorithm>
#include <charconv>

namespace {
constexpr double kLargestPrintable = 1e15;
constexpr int kMostDecimals = 40;
} // namespace

QString utDoubleToText(double x, int width, int decimals, int minDecimals) {
    if (x > kLargestPrintable || x < -kLargestPrintable || x != x)
        x = 0;
    decimals = std::clamp(decimals, 0, kMostDecimals);
    char text[100];
    const auto printed = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, decimals);
    QString result = QString::fromLatin1(text, printed.ptr - text);
    if (result.size() < width)
        result = QString(width - result.size(), u' ') + result;
    const int point = int(result.indexOf(u'.'));
    if (minDecimals >= decimals || result.isEmpty() || point < 0)
        return result;
    while (result.size() - point - 1 > minDecimals && result.endsWith(u'0'))
        result.chop(1);
    if (result.endsWith(u'.'))
        result.chop(1);
    return result;
}

QString utLengthToText(double x) {
    return utDoubleToText(x, 0, InMM() ? 3 : 4, 1);
}

QString utFormatTime(int seconds) {
    return QString::asprintf("%02d:%02d:%02d", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
}
