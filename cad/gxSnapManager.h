#pragma once
// The process-wide snapping pipeline the drawing tools run on the cursor point: guides, grid,
// significant points of existing vectors, then horizontal, vertical and angle-increment
// constraints from a reference point; the first that succeeds wins.  Lengths and tolerances are
// in drawing units, angles in degrees anticlockwise from +x.  Settings live under
// "gxSnapManager" (the geometry-snap switches under "gxGeomSnap").
//
// The manager knows no cursors: each snap code names the cursor resource that goes with it
// (gxSnapCursorResource), which the window shows.
#include "cad/gxGeomSnap.h"
#include "geometry/gePoint2.h"

class gxCadDocument;
class gxGuideLineManager;
class gxSnapGrid;

enum gxSnapCode : int {
    kGxSnapNone = 0,
    kGxSnapVerticalGuide = 1,   // x taken from a vertical guide
    kGxSnapHorizontalGuide = 2, // y taken from a horizontal guide
    kGxSnapUnused = 3,
    kGxSnapIntersection = 4, // two guides crossing; also combined snaps of the tools
    kGxSnapGridPoint = 5,
    kGxSnapSpanEnd = 6,
    kGxSnapSpanMid = 7,
    kGxSnapArcCentre = 8,
    kGxSnapObjectCentre = 9,
    kGxSnapVerticalConstraint = 10,   // x of the reference point
    kGxSnapHorizontalConstraint = 11, // y of the reference point
    kGxSnapAngle = 12,                // an angle increment from the reference point
    kGxSnapCodeCount = 13
};

// The cursor resource id shown for a snap code (the no-snap cursor for codes out of range).
int gxSnapCursorResource(int code);

struct gxSnapSettings {
    bool snapGeometry = true;
    bool snapConstraints = true;
    bool snapVertHoriz = true;
    bool snapAngular = true;
    double angleStepDeg = 15.0;     // accepted 0 to 90
    double angleToleranceDeg = 3.0; // how far from a step the direction may be
    bool cursorText = true;
    bool show0And90Angles = true;
    bool snapLengths = true;
    bool snapGuideDragging = true;
};

class gxSnapManager {
public:
    static constexpr int kVersion = 1;

    // The one manager of the process.
    static gxSnapManager& Instance();

    gxSnapManager() = default;
    gxSnapManager(const gxSnapManager&) = delete;
    gxSnapManager& operator=(const gxSnapManager&) = delete;

    // Missing values keep the current ones; loading also reads the geometry-snap switches.
    void LoadSettings();
    // The ten settings, not the geometry-snap switches (their dialog saves those).
    void SaveSettings() const;

    gxSnapSettings& Settings() { return m_settings; }
    const gxSnapSettings& Settings() const { return m_settings; }
    gxGeomSnap& GeomSnap() { return m_geomSnap; }
    const gxGeomSnap& GeomSnap() const { return m_geomSnap; }

    // Snaps the cursor point for the document (null: no snap).  `snapped` starts as the point;
    // `cursorResource` (may be null) gets the code's cursor; `reference` may be invalid.
    int Snap(gxCadDocument* document, const gePoint2& point, gePoint2& snapped, double tolerance,
             int* cursorResource, const gePoint2& reference) const;

    // The point at the nearest angle step from the reference, at the cursor's distance, when the
    // direction lies within the angle tolerance of the step and the point strictly within the
    // tolerance of the cursor.
    bool SnapToAngle(const gePoint2& point, const gePoint2& reference, gePoint2& snapped,
                     double tolerance) const;

    // A round length near the value: the step grows with `size` (callers pass 3 pixels in
    // drawing units) through 0.00001, 0.001, 0.01, 0.1, 0.5, 1, 10, 20, 25 and 100; halves round
    // away from zero and the sign is kept.
    static double QuantiseLength(double value, double size);

private:
    gxSnapSettings m_settings;
    gxGeomSnap m_geomSnap;
};
