#pragma once
// The approximator for one element class T (ApxSeg, ApxBiarc, ApxEll, ApxSpline or ApxBiEll).
#include "offset/apx/ApproximatorBase.h"
#include "offset/apx/ApxSeg.h"
#include "offset/apx/ApxSpline.h"

#include <type_traits>

namespace apx {

template <class T> class Approximator : public ApproximatorBase {
public:
    // The segment approximator tries one candidate (x = 0); the others an odd number of them.
    // fitTolerance is the spline's flatness (2% of the band width); other kinds ignore it.
    Approximator(ApxCurve& curve, int candidates, bool anchored, double fitTolerance)
        : ApproximatorBase(curve, candidateCountFor(candidates), anchored), m_fitTolerance(fitTolerance) {}

    std::unique_ptr<T> makeElement(const ApxNode& start, const ApxNode& end, double x) const {
        if constexpr (std::is_same_v<T, ApxSpline>)
            return std::make_unique<T>(start, end, x, m_fitTolerance);
        else
            return std::make_unique<T>(start, end, x);
    }

protected:
    std::unique_ptr<ApxElem> createElement(const ApxNode& start, const ApxNode& end, bool twoSided,
                                           bool boundaryEnds) override {
        for (int i = 0; i < m_candidates; ++i) {
            std::unique_ptr<T> elem = makeElement(start, end, shapeParameter(i, m_candidates));
            if (acceptCandidate(
                    *elem, start, end,
                    {.twoSided = twoSided, .boundaryEnds = boundaryEnds, .isSegment = kIsSegment}))
                return elem;
        }
        return nullptr;
    }

private:
    static int candidateCountFor(int requested) {
        if (kIsSegment || requested < 1)
            return 1;
        return requested % 2 == 0 ? requested + 1 : requested;
    }

    static constexpr bool kIsSegment = std::is_same_v<T, ApxSeg>;
    double m_fitTolerance;
};

} // namespace apx
