// The approximator's part of ApxCurve: fitting the band nodes with elements and the corner
// transitions between segments and their neighbours.
#include "offset/apx/Approximator.h"
#include "offset/apx/ApxAssert.h"
#include "offset/apx/ApxBiEll.h"
#include "offset/apx/ApxBiarc.h"
#include "offset/apx/ApxCurve.h"
#include "offset/apx/ApxEll.h"
#include "offset/apx/ApxSeg.h"
#include "offset/apx/ApxSpline.h"

namespace apx {

namespace {

// Fits the band with elements of one chosen kind and then softens the corners where a segment
// meets its neighbour. The approximation run picks the element type, replaces the curve's earlier
// result and records the kind, which the transition step reads afterwards to know what to build.
// That step tries ever shorter transitions at each corner, checks them against the band, and
// changes the two neighbours only once a candidate has passed.
constexpr const char* kCurveFittingModule = "curve_approximate";
// The fitting tolerance of splines as a share of the band width.
constexpr double kFitShare = 0.02;
// Halvings of the transition's fraction tried before a corner is left as it is.
constexpr int kTransitionTries = 20;

template <class T>
std::unique_ptr<ApxElemList> runStrategy(ApxCurve& curve, int strategy, bool twoSided, int candidates,
                                         bool anchored) {
    // The tolerance is taken from the curve as it stands, so it has to be set before approximate
    // is called.
    Approximator<T> approximator(curve, candidates, anchored, curve.m_fitTolerance);
    switch (strategy) {
    case ApproximatorBase::kGreedy:
        return approximator.approximateGreedy(twoSided);
    case ApproximatorBase::kDoubling:
        return approximator.approximateDoubling(twoSided);
    // Any strategy value other than the two named ones runs the bisection variant.
    default:
        return approximator.approximateDoublingBisection(twoSided);
    }
}

// The unit direction of an element at its joint with a neighbour: the chord of a segment, else the
// tangent of the node at that end.
Vec2 jointDirection(const ApxElem& e, bool atStart) {
    if (e.kind() == kKindSeg)
        return normalised(e.endPos() - e.startPos());
    return atStart ? e.startDir() : e.endDir();
}

// The controls c1 and c2 are meant for the neighbouring spline, not for the transition itself, and
// count only when hasControls is set.
struct Transition {
    std::unique_ptr<ApxElem> element;
    bool hasControls = false;
    Vec2 c1, c2;
};

Transition makeTransition(int kind, const ApxElem& s, const ApxElem& n, double fraction, bool segmentFirst,
                          double fitTolerance) {
    Transition t;
    switch (kind) {
    case kKindBiarc:
        t.element = ApxBiarc::buildTransition(s, n, fraction, segmentFirst);
        break;
    case kKindEll:
        t.element = ApxEll::buildTransition(s, n, fraction, segmentFirst);
        break;
    case kKindSpline: {
        ApxSpline::Transition st = ApxSpline::buildTransition(s, n, fraction, segmentFirst, fitTolerance);
        t.element = std::move(st.element);
        t.hasControls = st.hasControls;
        t.c1 = st.c1;
        t.c2 = st.c2;
        break;
    }
    case kKindBiEll:
        t.element = ApxBiEll::buildTransition(s, n, fraction, segmentFirst);
        break;
    // Any other kind, segments included, gives an empty element, which the caller treats as a
    // failed try.
    default:
        break;
    }
    return t;
}

} // namespace

bool ApxCurve::approximate(int strategy, bool twoSided, int kind, int candidates, bool anchored) {
    m_kind = kind;
    m_anchored = anchored;
    // An unknown kind leaves the earlier elements in place and reports whether there are any.
    if (kind < kKindSeg || kind > kKindBiEll)
        return m_elems != nullptr;
    // An earlier result goes first, so that a run that fails on the way leaves no stale elements.
    m_elems.reset();
    apxAssert(m_dr < m_dl, "m_dr < m_dl", kCurveFittingModule);
    std::unique_ptr<ApxElemList> result;
    switch (kind) {
    case kKindSeg:
        result = runStrategy<ApxSeg>(*this, strategy, twoSided, candidates, anchored);
        break;
    case kKindBiarc:
        result = runStrategy<ApxBiarc>(*this, strategy, twoSided, candidates, anchored);
        break;
    case kKindEll:
        result = runStrategy<ApxEll>(*this, strategy, twoSided, candidates, anchored);
        break;
    case kKindSpline:
        result = runStrategy<ApxSpline>(*this, strategy, twoSided, candidates, anchored);
        break;
    case kKindBiEll:
        result = runStrategy<ApxBiEll>(*this, strategy, twoSided, candidates, anchored);
        break;
    default:
        break;
    }
    m_elems = std::move(result);
    return m_elems != nullptr;
}

void ApxCurve::insertTransitions(bool twoSided) {
    if (m_kind < kKindBiarc || m_kind > kKindBiEll || !m_elems || m_elems->size() < 2)
        return;
    const double fitTolerance = kFitShare * (m_dl - m_dr);
    // One checker serves every transition kind, since its band tests are called here with the
    // general element type.
    Approximator<ApxBiarc> checker(*this, 1, m_anchored, fitTolerance);
    ApxElemList& elems = *m_elems;

    // Tries the transition across the corner between first and second; inserts it before `at`.
    auto tryCorner = [&](ApxElemList::iterator first, ApxElemList::iterator second,
                         ApxElemList::iterator at) {
        ApxElem& a = **first;
        ApxElem& b = **second;
        if (a.kind() != kKindSeg && b.kind() != kKindSeg)
            return false;
        const bool segmentFirst = a.kind() == kKindSeg;
        ApxElem& seg = segmentFirst ? a : b;
        ApxElem& other = segmentFirst ? b : a;
        // The joint is at the segment's end when the segment comes first, and at its start
        // otherwise; the neighbour uses its opposite end. That is why the two flags are inverse.
        const Vec2 segDir = jointDirection(seg, !segmentFirst);
        const Vec2 otherDir = jointDirection(other, segmentFirst);
        // For unit directions the cross product is the sine of the angle between them, so a nearly
        // straight joint gets no transition.
        if (std::abs(cross(segDir, otherDir)) < kFourDegrees)
            return false;
        // Fractions run 0.5, 0.25, 0.125 and so on, down to about 1e-6 at the twentieth try. Each
        // continue below still halves the fraction, because that happens in the loop header.
        double fraction = 0.5;
        for (int attempt = 0; attempt < kTransitionTries; ++attempt, fraction /= 2.0) {
            Transition t = makeTransition(m_kind, seg, other, fraction, segmentFirst, fitTolerance);
            if (!t.element || !t.element->isValid(false))
                continue;
            ApxElem& elem = *t.element;
            // Seen from the element, the input lies on the opposite side, so the offsets are
            // negated and swapped: 1 and -0.5 become 0.5 and -1, with the larger still first. They
            // have to be set before coversInput is asked.
            if (twoSided)
                elem.setOffsets(-m_dr, -m_dl);
            if (checker.hitsBand(elem, elem.startNode(), elem.endNode(), false))
                continue;
            if (twoSided && !checker.coversInput(elem, elem.startNode(), elem.endNode()))
                continue;
            // Both neighbours are trimmed only after all checks, so a corner without a fitting
            // transition keeps them unchanged. The nodes are read before the element is moved into
            // the list.
            a.setEndNode(elem.startNode());
            b.setStartNode(elem.endNode());
            if (t.hasControls) {
                if (auto* spline = dynamic_cast<ApxSpline*>(&other))
                    spline->setControls(t.c1, t.c2);
            }
            elems.insert(at, std::move(t.element));
            return true;
        }
        return false;
    };

    // List iterators survive insertion, so this still marks the last fitted element after the
    // closing transition has been appended behind it. The loop below stops here and never takes
    // that transition for a neighbour.
    const auto lastOriginal = std::prev(elems.end());
    if (m_closed)
        tryCorner(lastOriginal, elems.begin(), elems.end());
    for (auto it = elems.begin(); it != lastOriginal;) {
        // Taken before the insertion, so the walk steps over a new transition and goes on with the
        // next fitted element.
        const auto next = std::next(it);
        tryCorner(it, next, next);
        it = next;
    }
}

} // namespace apx
