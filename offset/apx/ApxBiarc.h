#pragma once
// Biarc element (kind 2): two circular arcs meeting tangentially at a joint, fitted to the positions and
// directions of two band nodes; in degenerate cases a single arc or a straight line.
#include "offset/apx/ApxElem.h"

#include <array>

namespace apx {

class ApxBiarc : public ApxElem {
public:
    enum Shape : int {
        kNone = -1,     // no biarc exists
        kStraight = 0,  // the chord itself
        kParallel = 1,  // equal radii for parallel end directions
        kLowArc = 2,    // two arcs, chord angle below the turn's eighth
        kMidArc = 3,    // two arcs, chord angle inside the turn
        kHighArc = 4,   // two arcs, chord angle above seven eighths of the turn
        kSingleArc = 5, // one arc
        kOtherArc = 6,  // two arcs, any other region
    };

    // Builds the biarc through both nodes; x moves the joint along the family of biarcs.
    ApxBiarc(const ApxNode& start, const ApxNode& end, double x);
    // A single arc about centre from start to end (the transition builder's fillet).
    ApxBiarc(Vec2 centre, const ApxNode& start, const ApxNode& end, bool anticlockwise);

    bool isValid(bool skipStartTest) const override;
    bool hitsPiece(const BandPiece& piece) const override;
    void setOffsets(double a, double b) override;
    bool keepsSegment(const Vec2& p, const Vec2& q) override;

    // The element joining the segment s and its neighbour n across their corner, or null.  fraction
    // (0 < fraction <= 0.5) sets how far from the corner the transition starts.
    static std::unique_ptr<ApxElem> buildTransition(const ApxElem& s, const ApxElem& n, double fraction,
                                                    bool segmentFirst);

    int shape() const { return m_shape; }
    bool hasTwoArcs() const { return m_shape >= kParallel && m_shape != kSingleArc; }
    Vec2 firstCentre() const { return m_c1; }
    Vec2 secondCentre() const { return m_c2; }
    Vec2 joint() const { return m_joint; }
    bool firstAnticlockwise() const { return m_ccw1; }
    bool secondAnticlockwise() const { return m_ccw2; }
    double firstRadius() const { return m_r1; }
    double secondRadius() const { return m_r2; }
    // Copy validity: first arc at a, first at b, second at a, second at b.
    bool copyValid(int index) const { return m_copyValid[index]; }
    Vec2 upperStart() const { return m_aStart; }
    Vec2 upperEnd() const { return m_aEnd; }
    Vec2 upperJoint() const { return m_aJoint; }
    Vec2 lowerStart() const { return m_bStart; }
    Vec2 lowerEnd() const { return m_bEnd; }
    Vec2 lowerJoint() const { return m_bJoint; }

private:
    void build(double x);
    bool hitsArc(const BandPiece& piece, Vec2 centre, Vec2 from, Vec2 to, bool ccw) const;

    Vec2 m_c1{}, m_c2{}, m_joint{};
    bool m_ccw1 = false;
    bool m_ccw2 = false;
    int m_shape = kNone;
    double m_r1 = 0.0;
    double m_r2 = 0.0;
    Vec2 m_aStart{}, m_aEnd{}, m_aJoint{};
    Vec2 m_bStart{}, m_bEnd{}, m_bJoint{};
    std::array<bool, 4> m_copyValid{true, true, true, true};
};

} // namespace apx
