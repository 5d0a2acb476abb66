/*
 * Covers a curve's node chain from first to last with elements, each starting at the node where
 * the one before ended. A search copies the nodes into m_nodeArray, picks a start and an end, and
 * calls createElement, whose candidates go through acceptCandidate for the side, validity, band
 * and input tests. The searches differ only in how they choose the next end to try. m_nodeArray
 * and m_next are shared working state: setNextFor must run before each trial, because the anchored
 * cross-section test reads m_next, and one object can run only one search at a time.
 */
#include "offset/apx/ApproximatorBase.h"

#include "offset/apx/ApxAssert.h"
#include "offset/apx/ApxPoint.h"
#include "offset/apx/ApxSeg.h"
#include "offset/apx/TTrapez.h"

namespace apx {

namespace {

constexpr const char* kApproximatorModule = "approximator";
// Share of the way from a node to the band's far corner where the cross-section line starts, so
// that an element leaving the node itself does not count as a hit.
constexpr double kCrossSectionStart = 0.01;
// Pieces by which the tested range of a boundary list is widened on each side.
constexpr int kPieceMargin = 3;

// Steps back round the list as a ring and lands on a piece, not on end(); the list must not be
// empty. nextPos does the same forwards.
BandPos prevPos(BandList& list, BandPos it) {
    if (it == list.begin())
        return std::prev(list.end());
    return std::prev(it);
}

BandPos nextPos(BandList& list, BandPos it) {
    if (it == list.end())
        return list.begin();
    ++it;
    return it == list.end() ? list.begin() : it;
}

} // namespace

ApproximatorBase::ApproximatorBase(ApxCurve& curve, int candidates, bool anchored)
    : m_curve(curve), m_dl(curve.m_dl), m_dr(curve.m_dr), m_upper(curve.m_upper), m_lower(curve.m_lower),
      m_closed(curve.m_closed), m_candidates(candidates), m_anchored(anchored) {
    if (anchored) {
        m_upperAnchor = curve.m_upperAnchor;
        m_lowerAnchor = curve.m_lowerAnchor;
    }
}

ApproximatorBase::~ApproximatorBase() = default;

double ApproximatorBase::shapeParameter(int i, int n) {
    if (n <= 1)
        return 0.0;
    // For n = 5 the values run 0, 0.5, -0.5, 1, -1. An odd n keeps them within -1 to 1; with n = 4
    // the last would be 4 / 3.
    if (i % 2 == 1)
        return static_cast<double>(i + 1) / (n - 1);
    return -static_cast<double>(i) / (n - 1);
}

std::unique_ptr<ApxElem> ApproximatorBase::fallbackSegment(const ApxNode& start, const ApxNode& end) const {
    return std::make_unique<ApxSeg>(start, end, 0.0);
}

void ApproximatorBase::fillNodeArray() {
    m_nodeArray.clear();
    if (!m_curve.m_anodes)
        return;
    m_nodeArray.assign(m_curve.m_anodes->begin(), m_curve.m_anodes->end());
    if (m_closed && !m_nodeArray.empty()) {
        // The copy faces the ends of the lists instead of their first positions, so a range that
        // closes the curve runs on to the last piece and does not look empty or reversed.
        ApxNode closing = m_nodeArray.front();
        closing.upper = m_upper.end();
        closing.lower = m_lower.end();
        m_nodeArray.push_back(closing);
    }
}

void ApproximatorBase::setNextFor(std::size_t e) {
    const std::size_t last = m_nodeArray.size() - 1;
    // In a closed chain the last entry repeats entry 0, so the index wraps at last, not at the
    // array size: with 4 nodes and the copy, last is 4, e = 3 gives node 0 and e = 4 gives node 1.
    // The array needs two entries, or this divides by zero.
    m_next = m_nodeArray[(e + 1) % last].pos;
}

bool ApproximatorBase::acceptCandidate(ApxElem& elem, const ApxNode& start, const ApxNode& end,
                                       const CandidateTest& test) {
    const bool twoSided = test.twoSided;
    const bool boundaryEnds = test.boundaryEnds;
    const bool isSegment = test.isSegment;
    // Seen from the element, the input lies on the opposite side, so the offsets swap and change
    // sign: -1 and 2 become -2 and 1. They must be set before coversInput questions the element.
    if (twoSided)
        elem.setOffsets(-m_dr, -m_dl);
    bool skip = boundaryEnds && (start.upper == m_upper.end() || start.lower == m_lower.end());
    // A start facing no piece has nothing to test its start against.
    if (start.upper == m_upper.end() || start.lower == m_lower.end())
        skip = true;
    // A boundary that is a single point has no pieces to hit, and hitsPieces passes over it. A
    // segment must instead have the upper point on side 1 and the lower one on side -1; any other
    // result of orient refuses it.
    if (!m_upper.empty() && m_upper.front().kind == BandPiece::Point) {
        if (isSegment && orient(elem.startPos(), elem.endPos(), m_upper.front().start) != 1)
            return false;
        skip = true;
    }
    if (!m_lower.empty() && m_lower.front().kind == BandPiece::Point) {
        if (isSegment && orient(elem.startPos(), elem.endPos(), m_lower.front().start) != -1)
            return false;
        skip = true;
    }
    if (m_anchored) {
        if (isSegment) {
            // The anchor stands in for a boundary only while its list is empty; otherwise the band
            // test below deals with the pieces.
            if (m_upper.empty() && orient(elem.startPos(), elem.endPos(), m_upperAnchor) != 1)
                return false;
            if (m_lower.empty() && orient(elem.startPos(), elem.endPos(), m_lowerAnchor) != -1)
                return false;
        }
        skip = true;
    }
    return elem.isValid(skip) && !hitsBand(elem, start, end, true) &&
           (!twoSided || coversInput(elem, start, end));
}

bool ApproximatorBase::hitsAnchoredCrossSection(const ApxElem& elem, const ApxNode& end) const {
    const Vec2 c = 0.5 * (end.pos + m_next);
    const Vec2 d = m_next - end.pos;
    auto farPoint = [&](const BandList& list, BandPos pos, const Vec2& anchor) {
        if (list.empty())
            return anchor;
        // end() cannot be dereferenced, so a node facing the end of the list uses the last piece.
        const BandPiece& piece = pos == list.end() ? list.back() : *pos;
        // Picks the piece's end that lies further along the way to the next node. From (0, 0) to
        // (4, 0), a piece from (1, 1) to (3, 1) gives products 4 and 12, so (3, 1) is taken and
        // the section runs there from the midpoint (2, 0).
        return dot(piece.start, d) > dot(piece.end, d) ? piece.start : piece.end;
    };
    const Vec2 upper = farPoint(m_upper, end.upper, m_upperAnchor);
    if (elem.hitsPiece(BandPiece::makeLine(nullptr, c, upper)))
        return true;
    const Vec2 lower = farPoint(m_lower, end.lower, m_lowerAnchor);
    return elem.hitsPiece(BandPiece::makeLine(nullptr, c, lower));
}

bool ApproximatorBase::hitsCrossSections(const ApxElem& elem, const ApxNode& start,
                                         const ApxNode& end) const {
    // The trapezium on the inner side of the node's input point: its far start corner bounds the band
    // across the node.
    auto innerTrapez = [](const ApxNode& n) -> const TTrapez* {
        if (!n.point)
            return nullptr;
        if (n.point->vertexType == ApxPoint::LeftTurn)
            return dynamic_cast<const TTrapez*>(n.point->leftPart.get());
        if (n.point->vertexType == ApxPoint::RightTurn)
            return dynamic_cast<const TTrapez*>(n.point->rightPart.get());
        return nullptr;
    };
    auto hitsSection = [&](const ApxNode& n) {
        // A node without an input point, or whose inner part is not a trapezium, has no section
        // and cannot cause a hit.
        const TTrapez* t = innerTrapez(n);
        if (!t)
            return false;
        const Vec2 k = t->sFar();
        return elem.hitsPiece(BandPiece::makeLine(nullptr, n.pos + kCrossSectionStart * (k - n.pos), k));
    };
    if (!(!m_upper.empty() && m_upper.front().kind == BandPiece::Point) && hitsSection(start))
        return true;
    return !(!m_lower.empty() && m_lower.front().kind == BandPiece::Point) && hitsSection(end);
}

bool ApproximatorBase::hitsBand(const ApxElem& elem, const ApxNode& start, const ApxNode& end,
                                bool crossSection) {
    if (crossSection) {
        if (m_anchored ? hitsAnchoredCrossSection(elem, end) : hitsCrossSections(elem, start, end))
            return true;
    }
    return hitsPieces(elem, start.upper, end.upper, m_upper) ||
           hitsPieces(elem, start.lower, end.lower, m_lower);
}

bool ApproximatorBase::hitsPieces(const ApxElem& elem, BandPos from, BandPos to, BandList& list) const {
    if (list.empty() || list.front().kind == BandPiece::Point)
        return false;
    // Widening stops before the two positions meet, since equal ones would read as an empty range
    // below. With ten pieces, from 4 and to 6 become 1 and 9; to is excluded, so pieces 1 to 8 are
    // tested.
    for (int k = 0; k < kPieceMargin; ++k) {
        const BandPos p = prevPos(list, from);
        if (p == to)
            break;
        from = p;
    }
    for (int k = 0; k < kPieceMargin; ++k) {
        const BandPos n = nextPos(list, to);
        if (n == from)
            break;
        to = n;
    }
    // Walk the list as a ring that includes its end position, so that a range ending at the end
    // stops there and one wrapping over it goes on from the first piece.
    const std::size_t bound = list.size() + 1;
    BandPos it = from;
    for (std::size_t steps = 0; it != to && steps <= bound; ++steps) {
        if (it == list.end()) {
            // The loop condition runs again before the first piece is tested, so a range ending at
            // the first piece stops here.
            it = list.begin();
            continue;
        }
        if (elem.hitsPiece(*it))
            return true;
        ++it;
    }
    return false;
}

bool ApproximatorBase::coversInput(ApxElem& elem, const ApxNode& start, const ApxNode& end) {
    ApxPoint* p = start.point;
    if (!p)
        return true;
    const std::size_t bound = m_curve.points().size();
    // The bound ends the walk on a closed curve if end.point is never met.
    for (std::size_t steps = 0; p != end.point && steps < bound; ++steps) {
        ApxPoint* q = m_curve.nextOf(p);
        if (!q || q->isEnd())
            return true;
        if (!elem.keepsSegment(p->pos, q->pos))
            return false;
        p = q;
    }
    return true;
}

std::unique_ptr<ApxElemList> ApproximatorBase::approximateGreedy(bool twoSided) {
    fillNodeArray();
    auto result = std::make_unique<ApxElemList>();
    if (m_nodeArray.size() < 2)
        return result;
    const std::size_t last = m_nodeArray.size() - 1;
    std::size_t s = 0;
    while (s < last) {
        std::unique_ptr<ApxElem> best;
        std::size_t bestEnd = s;
        for (std::size_t e = s + 1; e <= last; ++e) {
            setNextFor(e);
            std::unique_ptr<ApxElem> elem = createElement(m_nodeArray[s], m_nodeArray[e], twoSided, true);
            // The first refusal ends the search, even if a longer range would have been accepted:
            // if ends 1 and 2 pass and 3 fails, the element spans nodes 0 to 2.
            if (!elem)
                break;
            best = std::move(elem);
            bestEnd = e;
        }
        if (!best) {
            best = fallbackSegment(m_nodeArray[s], m_nodeArray[s + 1]);
            bestEnd = s + 1;
        }
        result->push_back(std::move(best));
        s = bestEnd;
    }
    m_nodeArray.clear();
    return result;
}

std::unique_ptr<ApxElemList> ApproximatorBase::approximateDoubling(bool twoSided) {
    return doubling(twoSided, false);
}

std::unique_ptr<ApxElemList> ApproximatorBase::approximateDoublingBisection(bool twoSided) {
    return doubling(twoSided, true);
}

std::unique_ptr<ApxElemList> ApproximatorBase::doubling(bool twoSided, bool bisection) {
    fillNodeArray();
    auto result = std::make_unique<ApxElemList>();
    if (m_nodeArray.size() < 2)
        return result;
    const std::size_t last = m_nodeArray.size() - 1;
    std::size_t s = 0;
    while (s < last) {
        std::unique_ptr<ApxElem> best;
        std::size_t bestEnd = s;
        std::size_t step = 1;
        std::size_t e = s + 1;
        // 0 means that no trial failed; an end index is at least 1, so the value is free.
        std::size_t failedEnd = 0;
        bool finalTrial = false;
        for (;;) {
            setNextFor(e);
            std::unique_ptr<ApxElem> elem = createElement(m_nodeArray[s], m_nodeArray[e], twoSided, true);
            if (!elem) {
                failedEnd = e;
                break;
            }
            best = std::move(elem);
            bestEnd = e;
            if (finalTrial)
                break;
            step *= 2;
            // From s = 0 with last = 10 the ends tried are 1, 2, 4, 8 and then 10, where
            // finalTrial stops the loop.
            e = s + step;
            if (e >= last) {
                e = last;
                finalTrial = true;
            }
        }
        if (bisection && failedEnd != 0 && bestEnd + 1 < failedEnd && best) {
            std::size_t lo = bestEnd;
            std::size_t hi = failedEnd;
            // lo is accepted and hi refused throughout. If end 4 passed and 8 failed, 6 is tried;
            // if it passes, 7 is next, and if that fails the element ends at 6. The result borders
            // on a refused end but need not be the furthest acceptable one.
            while (lo + 1 < hi) {
                const std::size_t mid = (lo + hi) / 2;
                setNextFor(mid);
                std::unique_ptr<ApxElem> elem =
                    createElement(m_nodeArray[s], m_nodeArray[mid], twoSided, false);
                if (elem) {
                    best = std::move(elem);
                    bestEnd = mid;
                    lo = mid;
                } else {
                    hi = mid;
                }
            }
        }
        if (!best) {
            best = fallbackSegment(m_nodeArray[s], m_nodeArray[s + 1]);
            bestEnd = s + 1;
        }
        // Each round must advance by at least one node, or the outer loop would not end.
        apxAssert(bestEnd > s && bestEnd <= last, "s < e <= last", kApproximatorModule);
        result->push_back(std::move(best));
        s = bestEnd;
    }
    m_nodeArray.clear();
    return result;
}

} // namespace apx
