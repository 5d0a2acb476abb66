/*
 * Turns measured points and numbers into the figures shown. The length, angle, area and perimeter
 * texts differ only in the decimals and unit they pass to calcMeasureText.
 */
#include "calc/calcMeasure.h"

#include "util/utNumberText.h"

#include <cmath>
#include <numbers>

// The angle keeps the direction from first to second, while dx and dy lose their signs: (0,0) to
// (-3,4) gives 5, about 126.87 degrees, 3 and 4.
calcTwoPointReading calcMeasureTwoPoints(const gePoint2& first, const gePoint2& second) {
    calcTwoPointReading r;
    const double dx = second.x - first.x, dy = second.y - first.y;
    r.distance = std::hypot(dx, dy);
    r.dx = std::fabs(dx);
    r.dy = std::fabs(dy);
    double angle = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    // atan2 can return -pi, for instance when dy is -0.0 and dx negative; that becomes 180.
    if (angle <= -180.0)
        angle += 360.0;
    r.angle = angle;
    return r;
}

QString calcMeasureText(double value, int decimals, const QString& unit) {
    const QString text = utDoubleToText(value, 1, decimals, 1);
    return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
}

QString calcMeasureLength(double value, bool inMM) {
    return calcMeasureText(value, inMM ? 3 : 4, inMM ? QStringLiteral("mm") : QStringLiteral("inches"));
}

QString calcMeasureAngle(double degrees) {
    return calcMeasureText(degrees, 1, QStringLiteral("degrees"));
}

QString calcMeasureArea(double area, bool inMM) {
    return calcMeasureText(area, inMM ? 1 : 2, inMM ? QStringLiteral("mm²") : QStringLiteral("inches²"));
}

QString calcMeasurePerimeter(double length, bool inMM) {
    return calcMeasureText(length, inMM ? 2 : 3, inMM ? QStringLiteral("mm") : QStringLiteral("inches"));
}
