#pragma once
// Numbers, lengths and durations written as text for display.  Always a '.' decimal point,
// whatever the locale.
#include <QString>

// Fixed-point text of `x` with `width` and `decimals`, trailing zeros trimmed down to
// `minDecimals` (the point goes too when none remain).  |x| above 1e15 prints as 0.
QString utDoubleToText(double x, int width, int decimals, int minDecimals);
// `text` with the trailing zeros after its '.' dropped down to `minDecimals`, and the point too
// when none remain; text without a point comes back as it is.
QString utTrimTrailingZeros(QString text, int minDecimals = 0);
// A length in the job's units: 3 decimals in millimetres, 4 in inches, at least 1.
QString utLengthToText(double x);
// "hh:mm:ss"; hours are not limited to two digits.
QString utFormatTime(int seconds);
