#pragma once
// The current tool position of a move build and the records that move it, written through a
// capacity-checked mcMoveWriter (a sizing run, then a writing run of exactly that size) and the
// toolpath's own link and retract builders.
//
// Failures stick: once a write fails or the writer overruns, every later write is refused, so a
// builder checks the result once at the end.
#include "machining/mcMovePoint.h"
#include "util/utJobContext.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class mcMaterialBlock;
class mcMoveWriter;
class mcToolpath;
class zdArcSpan;
class zdContour;
enum class zdFacetSide;

// The side of the direction of travel the part lies on.
enum class mcPartSide { None, Left, Right };

// Where an arc's pieces lie so that they keep off the part: chords on the arc (Inside) bend
// toward the arc's centre, so an arc bending about the part is divided by the corners of its
// tangents (Outside).  None: chords on the arc.
zdFacetSide mcPieceSideOf(const zdArcSpan& arc, mcPartSide part);

// Heights and tolerances of a build, in the toolpath's units, taken from its position data.
struct mcMoveFrame {
    mcMovePoint home;           // start and end of every toolpath
    float safeZ = 0.0f;         // absolute Z of rapid moves
    double moveTolerance = 0.0; // point tolerance of the links (MoveTolerance)
    // The toolpath's units (its position data's).
    utJobContext job = utJobContext::Millimetres();
};

// How AppendArc handled a span.
enum class mcArcResult {
    Written,  // arc header and its pieces
    Straight, // too flat for an arc record: the caller writes it as a line
    Failed,   // the span could not be flattened; nothing was written
};

// How a ramp writes the arcs of the portion it follows.
struct mcRampArcs {
    // > 0 (job units): each arc span is a helical arc record at this tolerance; 0: the portion
    // holds lines only (its arcs' ends are joined straight).
    double tolerance = 0.0;
    // The side the pieces of an arc keep to, asked of the arc as the portion runs forward; null:
    // chords on the arc.
    std::function<zdFacetSide(const zdArcSpan&)> sideOf;
};

// Bulge magnitude below which an arc is written as a line.
inline constexpr double kMoveFlatBulge = 1e-6;
// Radians to degrees, as the arc records store their sweep.
inline constexpr double kMoveDegreesPerRadian = 57.29577951308232;
// Rotary angles closer than this (degrees) are the same.
inline constexpr double kMoveSameAngle = 0.001;

// Both compare in single precision; different A values never coincide.
bool IsCoincident3D(const mcMovePoint& a, const mcMovePoint& b, double tolerance);
bool IsCoincidentXY(const mcMovePoint& a, const mcMovePoint& b, double tolerance);

class mcMoveBuilder {
public:
    // The toolpath gives the position data (home, safe Z gap) and the link builders; the job's
    // material block (borrowed for the build) places the gaps.
    mcMoveBuilder(mcMoveWriter& writer, const mcToolpath& toolpath, const mcMaterialBlock& material);

    const mcMoveFrame& Frame() const { return m_frame; }
    const mcMovePoint& Current() const { return m_current; }
    void SetCurrent(const mcMovePoint& p) { m_current = p; }

    // A record of `kind` from the current point to `to`, which becomes current.
    bool Line(int32_t kind, const mcMovePoint& to);
    // A marker record (start, end, segment start and end) at the current point.
    bool Marker(int32_t kind);
    // Straight up to the safe Z unless already there.
    bool AppendRetract();
    // From the end of one cut to the start of the next: a plunge in place when the target lies
    // below in the same XY, else retract, rapid at the safe Z and plunge.
    bool AppendLink(const mcMovePoint& target);
    // A contour's arc span from the current point to `end`: an arc header with its pieces at the
    // current Z, or one feed when the arc is nearly straight at `tolerance`.  An arc that cannot
    // be divided fails the build rather than leaving the next feed to cut its chord.
    bool AppendArcSpan(const zdArcSpan& arc, const mcMovePoint& end, double tolerance);
    // The arc span from the current point to `end` as an arc header and pieces at zOffset plus
    // the arc's own Z; Straight when it is too flat for an arc record at `tolerance`.  The pieces
    // (what a post-processor without arcs writes) stray at most `tolerance` to `side` of the arc:
    // outside, tangents beyond it.
    mcArcResult AppendArc(const zdArcSpan& arc, const mcMovePoint& end, double tolerance, double zOffset,
                          zdFacetSide side);
    // The same as a helix: the pieces descend (or rise) evenly along the arc from the current Z to
    // end's.  A ramp along an arc stays an arc where the output writes arcs.
    mcArcResult AppendHelicalArc(const zdArcSpan& arc, const mcMovePoint& end, double tolerance,
                                 zdFacetSide side);
    // Plunge records along the portion's span ends (forward) or starts (backward), descending
    // from startZ by `descent` over `length` of path and never below a point's own Z.  Points
    // within the move tolerance of the current point are left out.  Arcs of the portion follow
    // `arcs`: helices descending evenly along them.
    void RampAlong(const zdContour& portion, bool forward, float startZ, float descent, double length,
                   const mcRampArcs& arcs = {});
    // `count` times forward and back along the portion, each half descending drop / (2 count).
    void ZigZag(const zdContour& portion, int count, double drop, double length, const mcRampArcs& arcs = {});

    // Bytes written (or, sizing, needed) so far.
    size_t Size() const;
    bool Failed() const;
    const QString& Error() const { return m_error; }
    // Records a failure of the caller's own (the first one wins).
    void Fail(const QString& error);

private:
    bool Check(int32_t written);
    // The arc record with its pieces at pieceZ(point, share of the arc's length so far); the
    // header's middle point at midZ.
    mcArcResult WriteArc(const zdArcSpan& arc, const mcMovePoint& end, double tolerance, double midZ,
                         zdFacetSide side, const std::function<float(const gePoint3&, double)>& pieceZ);

    mcMoveWriter& m_writer;
    const mcToolpath& m_toolpath;
    const mcMaterialBlock& m_material;
    mcMoveFrame m_frame;
    mcMovePoint m_current;
    std::vector<gePoint3> m_scratch;
    QString m_error;
};
