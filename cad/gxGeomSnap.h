#pragma once
// Which significant points of existing vectors the cursor snaps to, and the search over the
// document's layers for the nearest of them.  Stored under "gxGeomSnap".
#include "geometry/gePoint2.h"

class gxCadLayerManager;

class gxGeomSnap {
public:
    static constexpr int kVersion = 1;

    void LoadSettings();
    void SaveSettings() const;

    // Over visible, snappable layers and their visible, snappable objects: the nearest snap point
    // strictly within the tolerance (drawing units).  Returns the snap code (6 end point, 7 mid
    // point, 8 arc centre, 9 object centre) with `snapped` set, or 0 with it untouched.
    int FindSnap(const gePoint2& point, gePoint2& snapped, double tolerance, gxCadLayerManager* layers) const;

    bool objectCentres = true;
    bool spanEnds = true;
    bool spanMidPoints = true;
    bool arcCentres = true;
};
