#pragma once
// Where one path runs within a cutter's width of another path's flat tab, cutting there at full
// depth takes the tab away and the part it holds falls free (a shape with holes, one shape inside
// another, shapes close together, the two sides of a narrow slot).  Such stretches become tabs of
// the crossing path too, so that a path keeps to the tab's top wherever it crosses a tab, another
// path's or its own further along.
#include "geometry/gePoint2.h"

#include <vector>

class zdContourGroup;

// What laying the crossings came to: the stretches laid, and where the tabs' tops (or flat tabs'
// stretches) are crossed and no crossing could be laid, so that the crossing path cuts into them,
// the middles of the tabs crossed, on their laid paths, each once.  Tabs laid over each other are
// one run of tabs: of a 3D run, the middles of its first and last tab are told; of a flat one,
// the run's middle.
struct calcTabCrossings {
    int laid = 0;
    std::vector<gePoint2> refused;
};

// `laid`: copies of `paths`, one for one and in the same order, with their own tabs laid and
// raised.  Lays flat tab spans of `thickness` (job units; not yet raised: the tabs' shaping
// raises them with the rest) on each of `paths` over every stretch that runs within 2 * radius
// (job units) of another copy's tab spans, or of its own copy's tab spans more than 4 * radius
// from them along the path.
//
// `halfTab`: for 3D tabs, half the length a tab is laid at (0 for flat tabs).  The tabs' shaping
// ramps a 3D crossing over half a laid tab less the cutter's radius at each end, inside it; where
// the path comes at a slant towards a tab, its cutter reaches across the tab's cut at the tab's
// top (its middle, or the stretch between the middles of tabs laid over each other; where the
// tab's path turns there, across it every way round the turn) soon after it first comes within
// reach of the tab, on the ramp.  Such a stretch reaches a ramp beyond the samples whose cutter
// reaches across the top, so that its ramps stay clear of it.  Where that longer stretch is
// refused (a path within reach of tabs all round, or a crossing it would run into that closes
// the path), each top it crosses is laid with its ramps alone: the stretch as found would ramp
// under a top.
calcTabCrossings calcLayTabCrossings(zdContourGroup& paths, const zdContourGroup& laid, double radius,
                                     double thickness, double halfTab);
