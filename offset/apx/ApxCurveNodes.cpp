// Band nodes along the middle of the band, their smoothing and subdivision, and the dense-run query.
#include "offset/apx/ApxCurve.h"
#include "offset/apx/TPart.h"
#include "offset/apx/TTrapez.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace apx {
namespace {

// Places nodes in the middle of the band, evens out jumps between them and adds nodes in between;
// a separate query measures how closely strongly curved stretches are sampled. Node building walks
// the points and both boundary lists in step, so the boundaries must exist and still hold their
// arcs. Smoothing needs the offsets stored then, and must come before subdivision, whose added
// nodes carry zero offsets.
constexpr double kOnCurve = 1e-10;      // a node offset this small puts the node on its point
constexpr double kUnmovable = 1e-12;    // smoothing leaves nodes this close to their point alone
constexpr double kSmoothFraction = 0.1; // neighbouring relative offsets differ by at most this x width

// Smallest squared reach among the parts given; infinity when there is none.
double minReach(std::initializer_list<std::pair<const TPart*, int>> parts) {
    // The number paired with a part selects the end at which its reach is asked: 1 for the part
    // arriving at the point, 0 for the one leaving it.
    double best = std::numeric_limits<double>::infinity();
    for (const auto& [part, end] : parts) {
        if (part != nullptr)
            best = std::min(best, part->reachSq(end));
    }
    return best;
}

// No part on a side means infinite reach, which is turned into zero width here, so that side adds
// nothing to the middle.
double widthFrom(double reachSq) {
    return std::isfinite(reachSq) ? std::sqrt(reachSq) : 0.0;
}

// Moves forward past the next arc piece.
void pastNextArc(BandPos& pos, BandList& list) {
    while (pos != list.end() && pos->kind != BandPiece::Arc)
        ++pos;
    if (pos != list.end())
        ++pos;
}

// Relies on the pieces being listed in point order, with those of one point next to each other.
void pastPiecesOf(BandPos& pos, BandList& list, const ApxPoint* p) {
    while (pos != list.end() && pos->point == p)
        ++pos;
}

} // namespace

void ApxCurve::buildNodes(bool clamp) {
    m_anodes = std::make_unique<ApxNodeList>();
    BandPos up = m_upper.begin();
    BandPos lo = m_lower.begin();
    const bool leftBand = m_dr > 0.0;  // one-sided, wholly left of the curve
    const bool rightBand = m_dl < 0.0; // one-sided, wholly right of the curve
    for (ApxPoint* p = m_points.first(); !p->isEnd(); p = p->next) {
        ApxPoint* prevPt = prevOf(p);
        ApxPoint* nextPt = nextOf(p);
        const bool first = prevPt->isEnd();
        const bool last = nextPt->isEnd();
        const TPart* prevLeft = first ? nullptr : prevPt->leftPart.get();
        const TPart* prevRight = first ? nullptr : prevPt->rightPart.get();
        const TPart* vertex = p->vertexPart.get();

        double wPlus = 0.0;
        double wMinus = 0.0;
        // The narrowest part touching the point limits the width on each side. With reaches of 1
        // to the left and 0.6 to the right, the offset becomes (1 - 0.6) / 2 = 0.2, a node
        // slightly left of the point.
        if (m_dl > 0.0) {
            wPlus = widthFrom(minReach({{prevLeft, 1},
                                        {p->leftPart.get(), 0},
                                        {p->vertexType == ApxPoint::RightTurn ? vertex : nullptr, 0}}));
        }
        if (m_dr < 0.0) {
            wMinus = -widthFrom(minReach({{prevRight, 1},
                                          {p->rightPart.get(), 0},
                                          {p->vertexType == ApxPoint::LeftTurn ? vertex : nullptr, 0}}));
        }
        double ref = 0.0;
        // For a one-sided band the widths so far count from the inner edge, so the distance g to
        // that edge is added. With offsets 2 and 1, a reach of 1 and g = 1 give widths 2 and 1,
        // hence offset 1.5 and reference 1.
        if (leftBand || rightBand) {
            // Distance from the point to the band's inner edge.
            double g = 0.0;
            const TPart* side =
                rightBand ? (last ? prevRight : p->rightPart.get()) : (last ? prevLeft : p->leftPart.get());
            if (first && !m_closed)
                g = rightBand ? -m_dl : m_dr;
            else if (side != nullptr)
                g = distance(p->pos, last ? static_cast<const TTrapez*>(side)->e()
                                          : static_cast<const TTrapez*>(side)->s());
            if (rightBand) {
                wPlus = -g;
                wMinus -= g;
                ref = wPlus;
            } else {
                wMinus = g;
                wPlus += g;
                ref = wMinus;
            }
        }
        if (clamp) {
            wMinus = std::max(wMinus, m_dr);
            wPlus = std::min(wPlus, m_dl);
        }
        double o = (wPlus + wMinus) / 2.0;
        // A fixed end puts its node on the input point itself, whatever the band allows there.
        if ((first && m_startFixed) || (last && m_endFixed))
            o = 0.0;
        if (last) {
            up = m_upper.end();
            lo = m_lower.end();
        }

        const Vec2 t = p->dir;
        // The boundary positions are captured by reference, so each node stores where up and lo
        // stand at the moment of the call.
        auto addNode = [&](const Vec2& pos, const Vec2& dir, double offset) {
            m_anodes->push_back(ApxNode{pos, dir, up, lo, p, offset, ref});
        };
        if (std::fabs(o) < kOnCurve) {
            addNode(p->pos, t, 0.0);
        } else if ((o > 0.0 && p->vertexType == ApxPoint::RightTurn) ||
                   (o < 0.0 && p->vertexType == ApxPoint::LeftTurn)) {
            // The middle of the band lies on the outer side of the corner: go round it.
            const Vec2 in = normalised(p->pos - prevPt->pos);
            const Vec2 out = normalised(nextPt->pos - p->pos);
            addNode(p->pos + perp(in) * o, in, o);
            // In a two-sided band only the boundary on the outer side of the turn has an arc here;
            // in a one-sided band both have one. The first corner node thus keeps the positions
            // before the arc, and the other two get those behind it.
            if (p->vertexType == ApxPoint::RightTurn || m_dl < 0.0)
                pastNextArc(up, m_upper);
            if (p->vertexType == ApxPoint::LeftTurn || m_dr > 0.0)
                pastNextArc(lo, m_lower);
            addNode(p->pos + perp(t) * o, t, o);
            addNode(p->pos + perp(out) * o, out, o);
        } else {
            addNode(p->pos + perp(t) * o, t, o);
        }
        // Skips what is left of this point's pieces, so that the next point starts at its own.
        pastPiecesOf(up, m_upper, p);
        pastPiecesOf(lo, m_lower, p);
    }
}

void ApxCurve::smoothNodes() {
    if (!m_anodes || m_anodes->empty())
        return;
    ApxNodeList& nodes = *m_anodes;
    const double limit = (m_dl - m_dr) * kSmoothFraction;
    // Runs of nodes that share one input point move together.
    std::vector<std::vector<ApxNodeList::iterator>> runs;
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        if (runs.empty() || runs.back().front()->point != it->point)
            runs.emplace_back();
        runs.back().push_back(it);
    }
    // Measured from the reference, so that in a one-sided band the varying distance to the inner
    // edge does not count as a jump.
    auto rel = [](const ApxNode& n) { return n.offset - n.refOffset; };
    auto moveRun = [&](std::vector<ApxNodeList::iterator>& run, ApxNode& probe, double h) {
        if (std::fabs(probe.offset) < kUnmovable)
            return;
        // Copied, because the probe may be one of the nodes erased below.
        const Vec2 at = probe.point->pos;
        if (std::fabs(h) < kUnmovable) {
            // A corner collapses onto its point: keep the middle node there.
            ApxNodeList::iterator keep = run[run.size() / 2];
            for (auto it : run) {
                if (it != keep)
                    nodes.erase(it);
            }
            // The run must drop its erased nodes, since both sweeps go on to read its front and
            // back.
            run = {keep};
            keep->pos = at;
            keep->offset = 0.0;
            return;
        }
        // Only the distance to the point changes; each node keeps its direction from it. So h has
        // to have the sign of the old offset.
        for (auto it : run) {
            it->pos = at + normalised(it->pos - at) * std::fabs(h);
            it->offset = h;
        }
    };
    // The offset b should take against its neighbour a, or NaN when it may stay.
    auto limited = [&](const ApxNode& a, const ApxNode& b) {
        const double oa = a.offset;
        const double ob = b.offset;
        // Of two nodes on the same side, only the one farther out is pulled in. With limit 0.2,
        // zero references and offsets 0.1 for a and 0.5 for b, b goes to 0.3. If a is the farther
        // one, the result is NaN and the sweep in the other direction deals with it.
        if (std::fabs(rel(b) - rel(a)) <= limit)
            return std::numeric_limits<double>::quiet_NaN();
        if ((oa > 0.0 && ob > 0.0) || (oa < 0.0 && ob < 0.0)) {
            if (ob > 0.0 && ob > oa)
                return b.refOffset + (oa + limit - a.refOffset);
            if (ob < 0.0 && ob < oa)
                return b.refOffset + (oa - limit - a.refOffset);
            return std::numeric_limits<double>::quiet_NaN();
        }
        // The neighbour is on the other side or on its point. The bound at zero stops b from
        // crossing the curve: with a at -0.5, b at 0.1 and limit 0.2, the sum -0.3 becomes 0 and b
        // lands on its point.
        return ob > 0.0 ? std::max(oa + limit, 0.0) : std::min(oa - limit, 0.0);
    };

    // The sweeps below do not compare the last run with the first, so the seam of a closed curve
    // is levelled beforehand.
    if (m_closed && runs.size() > 1) {
        ApxNode& a = *runs.front().front();
        ApxNode& b = *runs.back().back();
        if (std::fabs(rel(a) - rel(b)) > limit) {
            const double oa = a.offset;
            const double ob = b.offset;
            if ((oa > 0.0 && ob > 0.0) || (oa < 0.0 && ob < 0.0)) {
                const bool aMoves = oa > 0.0 ? oa > ob : oa < ob;
                const double step = oa > 0.0 ? limit : -limit;
                if (aMoves)
                    moveRun(runs.front(), a, a.refOffset + rel(b) + step);
                else
                    moveRun(runs.back(), b, b.refOffset + rel(a) + step);
            } else {
                // Both sides give way in proportion: offsets 0.6 and -0.2 with limit 0.2 have a
                // span of 0.8 and become 0.15 and -0.05, exactly the limit apart.
                const double span = std::fabs(oa - ob);
                moveRun(runs.front(), a, limit * oa / span);
                moveRun(runs.back(), b, limit * ob / span);
            }
        }
    }
    // The forward sweep compares with neighbours already moved, so a limit spreads along the
    // curve; the backward sweep does the same from the far end.
    for (std::size_t i = 1; i < runs.size(); ++i) {
        ApxNode& b = *runs[i].front();
        const double h = limited(*runs[i - 1].back(), b);
        if (!std::isnan(h))
            moveRun(runs[i], b, h);
    }
    // The decrement sits in the test so that the unsigned index stops at 0 without wrapping; a
    // single run gives no pass at all.
    for (std::size_t i = runs.size() - 1; i-- > 0;) {
        ApxNode& b = *runs[i].back();
        const double h = limited(*runs[i + 1].front(), b);
        if (!std::isnan(h))
            moveRun(runs[i], b, h);
    }
}

void ApxCurve::subdivideNodes(int count) {
    if (count <= 0 || !m_anodes || m_anodes->size() < 2)
        return;
    ApxNodeList& nodes = *m_anodes;
    for (auto it = nodes.begin(); std::next(it) != nodes.end();) {
        auto later = std::next(it);
        const Vec2 chord = later->pos - it->pos;
        const Vec2 c = normalised(chord);
        // Mirrors the start tangent about the chord: a direction 30 degrees to one side of it
        // becomes 30 degrees to the other. All nodes added on this chord share that direction.
        const Vec2 reflected = c * (2.0 * dot(it->dir, c)) - it->dir;
        for (int i = 1; i <= count; ++i) {
            // Even spacing without the ends: a count of 3 gives 0.25, 0.5 and 0.75.
            const double f = static_cast<double>(i) / static_cast<double>(count + 1);
            nodes.insert(later, ApxNode{it->pos + chord * f, reflected, later->upper, later->lower,
                                        later->point, 0.0, 0.0});
        }
        it = later;
    }
}

double ApxCurve::denseSamplingLength() const {
    const double width = m_dl - m_dr;
    if (m_points.size() < 3 || !(width > 0.0))
        return 0.0;
    // The limit is turning angle per length. For a width of 2 it is about 4.71, so with points 0.1
    // apart a turn of 0.6 counts as curved (6) and one of 0.3 does not (3).
    const double curved = 3.0 * std::numbers::pi / width;
    double best = 0.0;
    bool open = false;
    const ApxPoint* runStart = nullptr;
    const ApxPoint* lastCurved = nullptr;
    double sum = 0.0;
    int count = 0;
    double gap = 0.0;
    auto close = [&] {
        // Runs with five or fewer curved points are dropped as too short to give a spacing.
        if (count > 5 && lastCurved != runStart) {
            const double avg = sum / count;
            if (best == 0.0 || avg < best)
                best = avg;
        }
        open = false;
        sum = 0.0;
        count = 0;
        gap = 0.0;
    };
    for (const ApxPoint* q = m_points.first(); !q->next->isEnd() && !q->next->next->isEnd(); q = q->next) {
        const ApxPoint* r = q->next;
        const ApxPoint* s = r->next;
        const double k = distance(s->pos, r->pos);
        const Vec2 u = normalised(r->pos - q->pos);
        const Vec2 w = normalised(s->pos - r->pos);
        // Coinciding points count as straight, which avoids dividing by zero, and the clamp keeps
        // rounding from pushing the cosine out of the range of acos.
        const double kappa = k > 0.0 ? std::acos(std::clamp(dot(u, w), -1.0, 1.0)) / k : 0.0;
        if (std::fabs(kappa) > curved) {
            if (!open) {
                open = true;
                runStart = r;
            }
            sum += k;
            ++count;
            gap = 0.0;
            lastCurved = r;
        } else if (open) {
            // Flat stretches are not added to the sum, and they end the run only once they exceed
            // half the band width without a curved point in between.
            gap += k;
        }
        if (open && gap > width / 2.0)
            close();
    }
    if (open)
        close();
    return best;
}

} // namespace apx
