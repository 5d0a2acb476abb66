#pragma once
// Whether a closed contour crosses itself (a bow-tie, a figure eight, a ring running twice round).
// The offsets read a region as the contours' nesting says (outer boundaries and their holes); a
// contour that crosses itself has no such reading, so the group offset refuses it with a message
// rather than offsetting one lobe of it.
//
// Model: the contour facetted (lines as they are, arcs as chords no deeper than a hundredth of the
// tolerance) and snapped to an integer grid; zdSegmentPairFinder gives the facets with a point in
// common, and a pair counts when the facets' interiors cross transversally in the unsnapped
// coordinates.  Facets that only touch (at a shared vertex, a self-touching corner, a collinear
// overlap) are no crossing, nor is a crossing whose smaller loop (the crossing point one of its
// corners) encloses no more than a hundred square tolerances (a micro loop) or lies within a strip
// no wider than the tolerance (a hairline sliver of any length, as where two arcs meet at a corner
// that nearly doubles back and cross again a little way from it): the diagram's input cleaning
// splits such a loop off, and the region reads the same within the tolerance with or without it.
// Cost: O((n + k) log^2 n) for n facets and k pairs in common; a contour of a hundred-odd facets or
// fewer is first tried pair by pair, O(n^2) in exact integer tests, and goes to the pair finder
// only when facets other than neighbours meet.
class zdContour;
class zdContourGroup;

class zdSelfCrossing {
public:
    // Whether the closed contour's facets cross each other; open contours never do here.
    static bool CrossesItself(const zdContour& contour, double tolerance);
    // The first closed contour of the group that crosses itself, or null.  The contours are
    // checked on up to `threads` threads (utTaskPool's count; 1: the calling thread alone), with
    // the same answer on any number.
    static const zdContour* FirstCrossing(const zdContourGroup& group, double tolerance, int threads = 1);
};
