#pragma once
// The grid every job-sized height model uses: the material's box with about square cells over its
// XY extent.
#include "geometry/geBox3.h"

class mcMaterialBlock;

struct JobModelGridOptions {
    // The margin adds m whole cells on every side, m = round(Z extent x tan(2 degrees) / cell) + 2,
    // at most kMaxMarginCells, so that a tapered tool's cut stays inside the grid.
    bool withMargin = false;
    // Cells asked for; fewer than kSmallestCellCountAsked means the default count of the
    // model-resolution setting.
    int cellCount = 0;
    // 0 standard (1,000,000 cells), 1 high (2,000,000), 2 highest (4,000,000).
    int resolution = 0;
};

struct JobModelGrid {
    geBox3 box; // job units; empty without a material block
    int nx = 0;
    int ny = 0;
};

inline constexpr int kMaxMarginCells = 100;
// The fewest cells a host may ask for (TolvaneCadDocHost::JobModelCellCount): 100 x 100 over a
// square block, so that a job's grids stay within a few tens of KB where a test or a fuzz target
// makes a job for every input.
inline constexpr int kSmallestCellCountAsked = 10000;

JobModelGrid GetJobModelGridSize(const mcMaterialBlock& block, const JobModelGridOptions& options);
