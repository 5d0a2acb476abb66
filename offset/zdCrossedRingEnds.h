#pragma once
// Closes open offset pieces whose ends run past each other.  Where two true offset curves meet at
// a joint the diagram saw the other way round (two nearly tangent arcs whose chords turn convex
// though the arcs turn concave), the walk ends the ring on one curve and starts it on the other,
// each run on past the point where they cross: the piece's first and last spans cross each other.
// Cutting both at the crossing gives the closed ring, every point still on a true offset curve.
class zdContour;
class zdContourGroup;

// Closes each open contour of the group whose first or second span crosses its last or
// second-last span (z ignored); returns how many it closed.
int zdCloseCrossedRingEnds(zdContourGroup& group);
// The same for one contour; false when it is closed already or its ends do not cross.
bool zdCloseCrossedRingEnds(zdContour& contour);
