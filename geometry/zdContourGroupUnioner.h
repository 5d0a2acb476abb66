#pragma once
// The union of many contour groups (a weld of many shapes), equal to uniting them pairwise with
// ContourGroupBooleanOp level by level, but with the whole tree on Clipper's integer paths: the
// levels pass integer paths on, and only the final region is turned back into contours (the
// pairwise Boolean builds contours at every level and facets them again).
//
// - Each group is an even-odd region of its closed contours (open ones are ignored, orientation
//   does not count, a contour inside another is a hole); null, empty and open-only groups add
//   nothing.  Groups are united pairwise, level by level, in the order added.
// - One integer grid for the whole tree: gpcGridScale over all groups' coordinates and the given
//   tolerance.  Every level rounds its crossings to that grid (within half a step), so a result
//   vertex off the inputs' facets lies within half a step per level of the exact crossing.
// - Result vertices that are facet vertices of an input come back with the input's exact
//   coordinates (the first group's where several share one), so that zdSpanEndIndex::RestoreSpans
//   can put the source arcs and Beziers back.
// - The result is as ContourGroupBooleanOp's: closed contours of NormalLine spans at z 0 (tag -1,
//   the given tolerance), outer boundaries and holes alike, in Clipper's order and orientation.
// - Needs no clipping arena: the paths live in ordinary vectors owned by the unioner.
//
// Cost: facetting the groups once (the facets are kept until the end: 16 bytes a vertex beside
// the integer paths' 16), then Clipper's sweep per level, about O((n + k) log n) for the n
// vertices and k crossings of a level's pairs, log2(groups) levels; restoring the exact vertices
// takes O(n + m log m) for the m result vertices.
#include "geometry/gePoint2.h"

#include <cstddef>
#include <memory>
#include <vector>

class zdContourGroup;

class zdContourGroupUnioner {
public:
    enum class Status {
        Ok,
        Empty,         // no closed contour was added, or the union is empty
        BadTolerance,  // the tolerance is not above zero
        TooManyPoints, // a group's facets exceed kZdContourGroupMaxWalkPoints
        NotFinite,     // a facet vertex is not a finite number
        TooLarge,      // the coordinates are too large for the tolerance's integer grid
        ClipperFailed, // Clipper reported a failure
        ContourFailed, // a result ring could not be built as a contour
    };

    // tol: the facetting tolerance of arcs and Beziers (drawing units, > 0).
    explicit zdContourGroupUnioner(double tol);

    // Takes the group in (null adds nothing); it is read, never changed, and must outlive
    // Execute.
    void Add(const zdContourGroup* group);

    // The union of every group added (see above); null with a status other than Ok when there is
    // no result.  The added groups are released: a second Execute gives nothing.
    std::unique_ptr<zdContourGroup> Execute();

    Status GetStatus() const { return m_status; }
    // The message of the last status (for logs and error reports).
    static const char* StatusMessage(Status status);

private:
    // Facets every closed contour of the groups into m_walk in turn and hands its count over
    // (visit(group index, count) returns false to stop); false when a visit stopped the walk.
    template <class Visit> bool ForEachFacetRing(Visit&& visit);
    std::unique_ptr<zdContourGroup> Unite();

    double m_tolerance;
    Status m_status;
    std::vector<const zdContourGroup*> m_groups;
    std::vector<gePoint2> m_walk; // reused facetting buffer
};
