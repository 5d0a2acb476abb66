#pragma once
// The first calculation of the toolpath drivers: a contour group offset by a cutter's radius (plus
// an allowance), outside or inside the closed contours, the way a profile cut needs it.  The
// cutter's radius is read in the job's units, and every unit-dependent tolerance of the offset
// (the Voronoi feed, the offset's own tolerance cap) comes from the job context, never from the
// process-wide unit flag: the result is the same on any thread and for any open document.
//
// Cost: one Voronoi diagram of the group plus one offset walk (zdVoronoiDiagram, zdOffsetCreator).
// Failures are reported to the request's diagnostics sink; nothing here opens a window.
#include "offset/zdVoronoiDiagram.h"
#include "util/utJobContext.h"

#include <memory>

class mcCutter;
class utDiagnosticSink;
class zdContourGroup;
class zdProgress;

enum class calcOffsetSide {
    Outside, // to the right of anticlockwise contours: the path runs round the shape
    Inside,  // the path runs inside the shape
};

struct calcToolOffsetRequest {
    utJobContext job;
    calcOffsetSide side = calcOffsetSide::Outside;
    // Added to the cutter's radius, job units; positive leaves material on the shape.
    double allowance = 0.0;
    // Plain arcs stay arcs in the diagram (else they are fed as facets).
    bool keepArcs = true;
    // The geometry-fixing time limit; its default reads the program's setting on the calling
    // thread.  A worker gets the limit from its caller.
    zdVoronoiDiagram::TimeLimit timeLimit{};
    zdProgress* progress = nullptr;          // not owned; null: none
    utDiagnosticSink* diagnostics = nullptr; // not owned; null: only logged
};

struct calcToolOffsetResult {
    // A new owning group of closed offset contours at height 0 (outer anticlockwise); null when the
    // diagram failed or nothing is left (a pocket narrower than the cutter).
    std::unique_ptr<zdContourGroup> offsets;
    // The signed distance used, job units, positive outwards: radius + allowance, negated inside.
    double distance = 0.0;
    // The diagram of the contours could not be built (reported to the sink).
    bool diagramFailed = false;
};

// contours: closed contours in the job's units (not changed); the cutter in the request's job's
// units.
calcToolOffsetResult calcOffsetByToolRadius(const mcCutter& cutter, const zdContourGroup& contours,
                                            const calcToolOffsetRequest& request);
