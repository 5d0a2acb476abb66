#pragma once
// Numbers, lengths and durations written as text for display.  Always a '.' decimal point,
// whatever the locale.
#include <QString>

// Fixed-point text of `x` with `width` and `decimals`, trailing zeros trimmed down to
// `minDecimals` (the point goes too when none remain).  |x| above 1e15 prints as 0.
QString utDoubleToText(double x, int width, int decimals, int minDecimals);
// A length in the job's units: 3 decimals in millimetres, 4 in inches, at least 1.
QString utLengthToText(double x);
// "hh:mm:ss"; hours are not limited to two digits.
QString utFormatTime(int seconds);
