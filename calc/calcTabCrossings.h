#pragma once
// Where one path runs within a cutter's width of another path's flat tab, cutting there at full
// depth takes the tab away and the part it holds falls free (a shape with holes, one shape inside
// another, shapes close together, the two sides of a narrow slot).  Such stretches become tabs of
// the crossing path too, so that a path keeps to the tab's top wherever it crosses a tab, another
// path's or its own further along.
class zdContourGroup;

// `laid`: copies of `paths`, one for one and in the same order, with their own tabs laid and
// raised.  Lays flat tab spans of `thickness` (job units; not yet raised: the tabs' shaping
// raises them with the rest) on each of `paths` over every stretch that runs within 2 * radius
// (job units) of another copy's tab spans, or of its own copy's tab spans more than 4 * radius
// from them along the path.  Returns the number of stretches laid.
int calcLayTabCrossings(zdContourGroup& paths, const zdContourGroup& laid, double radius, double thickness);
