#pragma once
// One move as a replay hands it to an output.  End points are absolute, in the job's units;
// the start of a move is the end of the one before it, so outputs keep their own position.
#include <cstdint>

// Move kinds; the numbers are part of the output interface.
enum class mcMoveKind : int32_t {
    rapid = 0,
    feed = 1,
    cwArc = 2,  // clockwise seen from +Z
    ccwArc = 3, // anticlockwise seen from +Z
    plunge = 4,
    retract = 5,
};

struct mcToolpathMove {
    mcMoveKind kind = mcMoveKind::rapid;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    // Rotary axis value in degrees as stored in the toolpath, never unit-converted; 0 when the
    // toolpath is not rotary.
    double a = 0.0;
    // Arcs only.  The mid point lies halfway along the arc; the sweep is in degrees.
    double arcStartX = 0.0;
    double arcStartY = 0.0;
    double arcMidX = 0.0;
    double arcMidY = 0.0;
    double arcCentreX = 0.0;
    double arcCentreY = 0.0;
    double arcRadius = 0.0;
    double arcSweep = 0.0;

    bool IsArc() const { return kind == mcMoveKind::cwArc || kind == mcMoveKind::ccwArc; }
};
