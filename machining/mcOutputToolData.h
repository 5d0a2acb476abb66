#pragma once
// The cutting data of a toolpath's cutter as outputs see it: what the post-processor writes
// (rates, spindle speed, tool number, name and notes).  A plain copy made from the toolpath's
// tool when an output run starts, so outputs never reach the tool itself.
#include "machining/mcFeedRateUnits.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

struct mcOutputToolData {
    bool inMM = true;        // units of the tool's lengths (the rates carry their own unit)
    double feedRate = 0.0;   // in feedRateUnits
    double plungeRate = 0.0; // in feedRateUnits
    mcFeedRateUnits feedRateUnits = mcFeedRateUnits::MM_SEC;
    int32_t spindleSpeed = 0; // revolutions per minute
    int32_t toolNumber = 0;
    QByteArray name; // UTF-8
    QString notes;
};
