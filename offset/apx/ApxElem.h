#pragma once
// One element of the chain with which the approximator replaces a run of band nodes: built from two
// band nodes and a shape parameter x in [-1, 1].  While the search runs it answers whether it is usable,
// whether it touches a boundary piece, and whether an input segment stays between its own offset
// copies.  Signed distances are positive to the left of the direction of travel.
#include "offset/apx/ApxNode.h"
#include "offset/apx/ApxPredicates.h"
#include "offset/apx/BandPiece.h"
#include "offset/apx/Vec2.h"

#include <memory>

namespace apx {

// Element kind codes, shared with the approximator and the output.
inline constexpr int kKindSeg = 1;
inline constexpr int kKindBiarc = 2;
inline constexpr int kKindEll = 3;
inline constexpr int kKindSpline = 4;
inline constexpr int kKindBiEll = 5;

// Library tolerances in normalised coordinates (the orientation tolerance is kOrientTol).
inline constexpr double kLengthTol = 1e-10;
// Neighbouring points closer than this count as one (a degenerate segment between them).
inline constexpr double kDegenerateLength = 1e-12;
// 2 degrees in radians: directions closer than this to the chord count as along it.
inline constexpr double kTwoDegrees = 0.03490658503988659;
// 4 degrees in radians: corners flatter than this need no transition.
inline constexpr double kFourDegrees = 0.06981317007977318;

class ApxElem {
public:
    virtual ~ApxElem() = default;
    ApxElem(const ApxElem&) = delete;
    ApxElem& operator=(const ApxElem&) = delete;

    // skipStartTest leaves out the test against the boundary directions at the start node.
    virtual bool isValid(bool skipStartTest) const = 0;
    // True when the element crosses or touches the piece.
    virtual bool hitsPiece(const BandPiece& piece) const = 0;
    // Builds the element's own offset copies at the signed distances a (upper) and b (lower).
    virtual void setOffsets(double a, double b);
    // True when the input segment p-q stays between the offset copies.  Not const: curved elements
    // remember the last point measured so that shared points of a walk are measured once.
    virtual bool keepsSegment(const Vec2& p, const Vec2& q);

    int kind() const { return m_kind; }
    const ApxNode& startNode() const { return m_start; }
    const ApxNode& endNode() const { return m_end; }
    // Shortening by a corner transition; the element's shape is left as it is.
    virtual void setStartNode(const ApxNode& node) { m_start = node; }
    virtual void setEndNode(const ApxNode& node) { m_end = node; }

    Vec2 startPos() const { return m_start.pos; }
    Vec2 endPos() const { return m_end.pos; }
    Vec2 startDir() const { return m_start.dir; }
    Vec2 endDir() const { return m_end.dir; }

protected:
    // The nodes of a transition between the straight elements s (first) and n (second): from
    // fraction x of the shorter chord before the corner to as far after it.  False when either chord
    // has no length.
    static bool straightCornerNodes(const ApxElem& s, const ApxElem& n, double x, ApxNode& from, ApxNode& to);

    ApxElem(const ApxNode& start, const ApxNode& end, int kind) : m_start(start), m_end(end), m_kind(kind) {}

    ApxNode m_start;
    ApxNode m_end;
    int m_kind;
};

} // namespace apx
