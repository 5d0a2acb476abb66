#pragma once
// Turns a contour group and its pass levels into moves: every contour cut at every level, with
// links, retracts and segment markers between them and an optional ramp into each new level.
// Runs over an mcMoveBuilder, so the same code sizes and writes the buffer.
#include "machining/mcMoveBuilder.h"
#include "machining/mcRampingData.h"

#include <functional>
#include <vector>

class zdContour;
class zdContourGroup;

// Order in which contours and levels are cut.
enum class mcPassOrder {
    ContourFirst, // each contour at every level before the next contour
    LevelFirst,   // each level over the whole group
    RunFirst,     // each level over one run of joinable contours at a time
};

struct mcContourPassPlan {
    float startLevel = 0.0f;   // absolute Z the first pass ramps from
    std::vector<float> levels; // absolute Z of each pass, in cutting order
    mcPassOrder order = mcPassOrder::ContourFirst;
    double tolerance = 0.0; // chord tolerance of arcs, Beziers and ramps (job units, > 0)
    // Arcs divided into pieces stray at most the tolerance away from this side, never toward it;
    // None: chords with their ends on the arc.
    mcPartSide partSide = mcPartSide::None;
    // The contours `isWall` picks run along the part's walls: the pieces of their arcs stray at
    // most wallTolerance (job units) where that is finer, for what they leave standing is the
    // part's size; the others only need to meet their neighbouring passes.
    double wallTolerance = 0.0;
    std::function<bool(const zdContour&)> isWall;
};

// A drop (job units) below which no ramp is made.
inline constexpr double kMinRampDrop = 0.001;
// A contour shorter than this share of the ramp distance gets no ramp.
inline constexpr double kMinRampContourShare = 0.1;
// XY distance within which a joined contour's start counts as straight below.
inline constexpr double kJoinBelowXY = 1e-6;

class mcContourGroupMoveBuilder {
public:
    mcContourGroupMoveBuilder(mcMoveBuilder& out, const mcContourPassPlan& plan, const mcRampingData& ramp);

    // Writes start marker, the passes and the end marker; false when the builder failed.
    bool Build(const zdContourGroup& group);

private:
    void BuildContourOrder(const std::vector<const zdContour*>& contours);
    void BuildLevelOrder(const std::vector<const zdContour*>& contours);
    void BuildRunOrder(const std::vector<const zdContour*>& contours);
    // The start of `c` at `level` (plus its own Z), with the current A.
    mcMovePoint StartAt(const zdContour& c, double level) const;
    void LinkAbove(const zdContour& c);
    void EndSegment();
    // One contour at level L, ramping from previous level P.
    void CutContour(const zdContour& c, float level, float previous);
    // Reports one more cut of all to the progress; false (the build failed) once cancelled.
    bool ReportCut();
    void RampOnto(const zdContour& c, const mcMovePoint& target, float level, float previous);
    void CutSpans(const zdContour& c, float level);
    // An arc span at `level`, its pieces kept off the plan's part side within `tolerance`.
    void CutArc(const zdArcSpan& arc, const mcMovePoint& end, float level, double tolerance);
    // How far the pieces of c's arcs may stray: the wall tolerance along the walls.
    double ArcTolerance(const zdContour& c) const;

    mcMoveBuilder& m_out;
    const mcContourPassPlan& m_plan;
    mcRampingData m_ramp;
    size_t m_cutsDone = 0;
    size_t m_cutsTotal = 1;
};
