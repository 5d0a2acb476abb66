#pragma once
// What the cutting and simulation code needs of a height grid.  The grid classes live above
// machining (model/), so the cutters reach them through this interface; `cmMeshModel` implements
// it.  The heights themselves are handed out as a plain array so that the cutting loops stay free
// of virtual calls: fetch the frame and the array once per move, then work on the floats.
//
// Grid point (i, j) stands at (origin x + i * cell x, origin y + j * cell y); a stored height h
// is the absolute height h + origin z.  A point without a height holds utFloatGrid::kNoHeight
// and is never lowered or touched.  All lengths are in the grid's units.
#include "util/utFloatGrid.h"

struct mcHeightGridFrame {
    float originX = 0.0f;
    float originY = 0.0f;
    float originZ = 0.0f;
    float cellX = 1.0f; // > 0
    float cellY = 1.0f; // > 0
    float AverageCellSize() const { return 0.5f * (cellX + cellY); }
};

class mcHeightGrid {
public:
    virtual ~mcHeightGrid() = default;

    virtual utFloatGrid& GetHeightArray() = 0;
    virtual const utFloatGrid& GetHeightArray() const = 0;
    virtual mcHeightGridFrame GetFrame() const = 0;
    // The cached range (lowest raised to at most 0); false when no cell has a height.
    virtual bool GetHeightRange(float& low, float& high) = 0;
    // The range computed afresh, not cached; outputs untouched and false when no cell has a height.
    virtual bool ComputeHeightRange(float& low, float& high) const = 0;
    // The interpolated height at (x, y), relative to origin z; kNoHeight outside or undefined.
    virtual float GetHeightAt(double x, double y) const = 0;
    // Called by every writer before it lowers a height.
    virtual void InvalidateHeightRange() = 0;
    // The cached range (as GetHeightRange gives it) when it is known without a scan; false
    // otherwise.  It leaves NaN heights out, so it equals ComputeHeightRange on grids without NaN.
    virtual bool GetCachedHeightRange(float& low, float& high) const { return false; }
    // The material block the grid stands for: its thickness (0: none reported) and the absolute
    // Z of its top surface.
    virtual float GetMaterialThickness() const { return 0.0f; }
    virtual float GetMaterialTop() const { return 0.0f; }
};
