#pragma once
// The offsets that make the two halves of an inlay fit one another, cut with one cutter of radius
// r at the inlay's depth and one allowance a:
//   - the insert is cut round its vectors opened by r (in by r, out by r), which leaves off what
//     the cutter cannot form round it, then a further a inside them; at its concave corners the
//     cutter leaves material, rounded by r;
//   - the female pocket clears its vectors closed by r (out by r, in by r), which takes away the
//     corners the insert keeps rounded, then opened by r, which leaves off what the cutter cannot
//     form inside it, then a further a outside them.
// So the insert sits in the pocket with one allowance of gap on each side (two in all) along its
// edges and round its convex corners, and more at its concave ones.  The sign of the allowance is
// not read: a gap is always left.  The profile's male and hole modes build the insert and the
// through hole (calcProfile.cpp); the pocket in its inlay mode builds the female pocket here.
//
// Units: every length is in the job's units (the options' inMM).  Cost: three offsets of each
// region through the group offsetting (polygon offsets for plain closed contours).
#include "offset/ops/zdContourGroupOffsetting.h"

#include <memory>

class zdContourGroup;

// Message ids and texts of the inlay offsets (the profile's inlay modes and the inlay pocket).
inline constexpr const char* kCalcInlayOffsetFailedId = "InlayOffsetFailed";
inline constexpr const char* kCalcInlayOffsetFailedText =
    "<h2><font color='maroon'>Inlay Offset Failed ...</font></h2><br><hr><br>\n"
    "WPlease check that the selected tool is small enough to machine \n"
    "both the male <b>and</b> the female parts of the inlay";
inline constexpr const char* kCalcInlayOffsetsMergedId = "InlayOffsetsMerged";
inline constexpr const char* kCalcInlayOffsetsMergedText =
    "<font size=14 color='maroon'><b>Warning:</b> </font>\n\n"
    "Please ensure that the gap between ALL vectors is greater than the\n"
    "tool diameter for both the MALE and FEMALE inlays. \n\n"
    "Also check that the tool fits inside all the female pockets\nwithout creating islands.\n\n"
    "Check toolpaths carefully to ensure that results are correct.";

// The containment tree that splits a female part into regions works at ten times the default
// geometric tolerance.
inline constexpr double kCalcInlayTreeToleranceMM = 0.01;
inline constexpr double kCalcInlayTreeToleranceInch = 0.0004;

// The offset of a group of closed contours by options.distance (positive outwards), each offset
// carrying its source's identity and order; `merged` is set when the offsets no longer match
// their sources contour for contour (contours that ran together or vanished).  Null or empty when
// nothing results.
std::unique_ptr<zdContourGroup> calcOffsetClosedContours(const zdContourGroup& group,
                                                         zdGroupOffsetOptions options, bool& merged);

// The outline the female pocket of an inlay clears: each region of `shape` (an outer contour with
// its holes) out by `radius`, in by 2 `radius`, out by `radius` + |allowance|, the regions'
// results together; heights 0.  Null when radius is not above 0, the regions cannot be told apart,
// or a region comes out empty (the cutter is too large for it).  `options` gives the units,
// tolerance, arcs, progress, time limit and sink; its distance is not read.
std::unique_ptr<zdContourGroup> calcInlayPocketOutline(const zdContourGroup& shape, double radius,
                                                       double allowance, const zdGroupOffsetOptions& options,
                                                       bool& merged);
