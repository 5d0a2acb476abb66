#pragma once
// The header variables section of a Release 2000 DWG drawing: every variable the release stores,
// in its order, with AutoCAD's defaults for a new drawing in millimetres or inches, and the
// references to the drawing's tables and dictionaries.
#include "geometry/geBox2.h"

#include <cstdint>

class ioDwgBitWriter;

struct ioDwgHeaderVariables {
    bool inMM = true;
    geBox2 extents;                // drawing units; an invalid box is written as (0,0)-(0,0)
    double createdJulianDay = 0.0; // universal time
    double updatedJulianDay = 0.0;
    uint64_t handleSeed = 0; // the next free handle
    // Tables and dictionaries.
    uint64_t blockControl = 0, layerControl = 0, styleControl = 0, linetypeControl = 0, viewControl = 0,
             ucsControl = 0, viewportControl = 0, appIdControl = 0, dimStyleControl = 0, vxControl = 0;
    uint64_t namedObjects = 0, groupDictionary = 0, mlineStyleDictionary = 0;
    uint64_t currentLayer = 0, textStyle = 0;
    uint64_t linetypeByLayer = 0, linetypeByBlock = 0, linetypeContinuous = 0;
    uint64_t modelSpace = 0, paperSpace = 0;

    // The variables' bit stream (without the section's size, CRC and sentinels).
    void Write(ioDwgBitWriter& out) const;
};
