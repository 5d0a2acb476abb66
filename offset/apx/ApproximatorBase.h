#pragma once
// Fits one curve's chain of band nodes with as few elements of one kind as its search finds, each
// element spanning a run of consecutive nodes without leaving the tolerance band.
//
// Cost: the doubling-and-bisection search makes O(log k) trials per element spanning k nodes; a trial
// tests the boundary pieces between its end nodes (plus three either side) and, for a two-sided band,
// every input segment between them.  Needs the boundaries and nodes of the curve's band;
// the curve's lists are read, never changed.  Elements satisfy the band tests exactly as the elements
// answer them; a node range without any accepted element is bridged by an untested segment.
#include "offset/apx/ApxCurve.h"
#include "offset/apx/ApxElem.h"

#include <memory>
#include <vector>

namespace apx {

class ApproximatorBase {
public:
    // Search strategies, by the number a run passes.
    static constexpr int kGreedy = 0;
    static constexpr int kDoubling = 1;
    static constexpr int kDoublingBisection = 2;

    virtual ~ApproximatorBase();
    ApproximatorBase(const ApproximatorBase&) = delete;
    ApproximatorBase& operator=(const ApproximatorBase&) = delete;

    // The three searches; each returns the new element list (empty for fewer than two nodes).
    virtual std::unique_ptr<ApxElemList> approximateGreedy(bool twoSided);
    virtual std::unique_ptr<ApxElemList> approximateDoubling(bool twoSided);
    virtual std::unique_ptr<ApxElemList> approximateDoublingBisection(bool twoSided);
    // True when the element leaves the band between its nodes; crossSection adds the cross-section
    // tests at the range's ends.
    virtual bool hitsBand(const ApxElem& elem, const ApxNode& start, const ApxNode& end, bool crossSection);
    // True when every input segment between the nodes keeps within the element's own band.
    virtual bool coversInput(ApxElem& elem, const ApxNode& start, const ApxNode& end);

    // True when the element hits a piece of list between the positions from and to, widened by up to
    // three pieces each way.
    bool hitsPieces(const ApxElem& elem, BandPos from, BandPos to, BandList& list) const;

    // The node that follows the end of the range being fitted (anchored cross-section tests).
    void setNextPosition(const Vec2& next) { m_next = next; }
    int candidateCount() const { return m_candidates; }
    // The shape parameter of candidate i out of n: 0, then growing alternately positive and negative.
    static double shapeParameter(int i, int n);

protected:
    // candidates is forced to 1 by the segment approximator and made odd by the others.
    ApproximatorBase(ApxCurve& curve, int candidates, bool anchored);

    // The first accepted candidate for the range from start to end, or null.
    virtual std::unique_ptr<ApxElem> createElement(const ApxNode& start, const ApxNode& end, bool twoSided,
                                                   bool boundaryEnds) = 0;
    // The plain, untested segment that bridges a range without an element.
    std::unique_ptr<ApxElem> fallbackSegment(const ApxNode& start, const ApxNode& end) const;
    // How a candidate is tested: against both offsets (twoSided), with the boundary ends
    // skipped, and with the side conditions that only a straight element can break (isSegment).
    struct CandidateTest {
        bool twoSided = false;
        bool boundaryEnds = false;
        bool isSegment = false;
    };
    // Tests shared by every candidate: point-piece and anchor conditions, validity, band and input.
    bool acceptCandidate(ApxElem& elem, const ApxNode& start, const ApxNode& end, const CandidateTest& test);

    ApxCurve& m_curve;
    std::vector<ApxNode> m_nodeArray;
    double m_dl;
    double m_dr;
    BandList& m_upper;
    BandList& m_lower;
    bool m_closed;
    int m_candidates;
    Vec2 m_next;
    Vec2 m_upperAnchor;
    Vec2 m_lowerAnchor;
    bool m_anchored;

private:
    // The node chain as an array; a closed curve's copy of its first node closes it, facing the
    // ends of the boundary lists.
    void fillNodeArray();
    void setNextFor(std::size_t e);
    std::unique_ptr<ApxElemList> doubling(bool twoSided, bool bisection);
    bool hitsCrossSections(const ApxElem& elem, const ApxNode& start, const ApxNode& end) const;
    bool hitsAnchoredCrossSection(const ApxElem& elem, const ApxNode& end) const;
};

} // namespace apx
