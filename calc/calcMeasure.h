#pragma once
// The measure form's figures as text: the two-point readings (distance, angle, X and Y
// distances) and the numbers of a picked span and its vector, with their decimals and units.
#include "geometry/gePoint2.h"

#include <QString>

struct calcTwoPointReading {
    double distance = 0.0;
    double angle = 0.0; // degrees anticlockwise from +X, in (-180, 180]
    double dx = 0.0, dy = 0.0;
};
calcTwoPointReading calcMeasureTwoPoints(const gePoint2& first, const gePoint2& second);

// "<value> <unit>" with the decimals given, trailing zeros cut down to one.
QString calcMeasureText(double value, int decimals, const QString& unit);
// A distance, length or radius: 3 decimals in millimetres, 4 in inches, with the job's unit.
QString calcMeasureLength(double value, bool inMM);
QString calcMeasureAngle(double degrees);
// An area: 1 decimal in mm², 2 in inches².
QString calcMeasureArea(double area, bool inMM);
// A perimeter: 2 decimals in millimetres, 3 in inches.
QString calcMeasurePerimeter(double length, bool inMM);
