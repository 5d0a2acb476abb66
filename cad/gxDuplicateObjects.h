#pragma once
// Copies of drawing objects placed into the drawing, in memory (never through the system
// clipboard): the select tool's Ctrl-drag and the document's duplicating commands share it.
#include "geometry/geMatrix3.h"

#include <vector>

class gxCadLayer;
class gxCadLayerManager;
class gxCadObjectList;

// For each placement, a copy of every source transformed by it, on the source's own layer (or
// on `layer` when given), keeping its sheet.  Every copy is made before any goes into the
// drawing, so a copy that cannot be made changes nothing (false).  `added` (a viewing list)
// receives the copies placed; false too when none could be placed.
bool gxDuplicateObjects(gxCadLayerManager& layers, const gxCadObjectList& sources,
                        const std::vector<geMatrix3>& placements, gxCadLayer* layer, gxCadObjectList& added);
