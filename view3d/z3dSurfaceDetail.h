#pragma once
// How finely a surface grid is drawn: every `step`-th row and column (and always the last), so
// that about one drawn grid point falls on a pixel.  A simulation grid of a million cells shown
// whole in a window of a few hundred thousand pixels puts several cells on each pixel: drawing
// them all costs the software renderer several times the triangles the picture needs.
#include "geometry/z3dGraphicsView.h"

class z3dCamera;

// 1 (every point) while the grid's cells cover at least half a pixel on screen along either of
// its axes (zoomed in, or looked at along one axis), else the largest step that keeps a drawn
// cell at most a pixel wide.
int z3dSurfaceGridStep(const z3dCamera& camera, const z3dSurfaceGrid& grid);
