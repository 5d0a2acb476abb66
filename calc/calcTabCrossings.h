#pragma once
// Where one path runs within a cutter's width of another path's flat tab, cutting there at full
// depth takes the tab away and the part it holds falls free (a shape with holes, one shape inside
// another, shapes close together).  Such stretches become tabs of the crossing path too, so that a
// path keeps to the tab's top wherever it crosses another path's tab.
class zdContourGroup;

// `laid`: copies of `paths`, one for one and in the same order, with their own tabs laid and
// raised.  Lays flat tab spans of `thickness` (job units; not yet raised: the tabs' shaping
// raises them with the rest) on each of `paths` over every stretch that runs within 2 * radius
// (job units) of another copy's tab spans.  Returns the number of stretches laid.
int calcLayTabCrossings(zdContourGroup& paths, const zdContourGroup& laid, double radius, double thickness);
