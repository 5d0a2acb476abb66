#include "calc/calcTabCrossings.h"

#include "geometry/geBox2.h"
#include "geometry/gePointFunctions.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourCarriage.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"
#include "geometry/zdTabSpan.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {
// A path is sampled every this share of the cutter radius; each stretch found reaches one sample
// spacing further each way, so that nothing between two samples is missed.
constexpr double kCrossingSampleShare = 0.1;
// A stretch covering this share of its path or more is not laid: the path would be tab only.
constexpr double kCrossingMaxShare = 0.9;
// A path passes its own tab elsewhere when it comes within reach of the tab more than this many
// reaches from it along the path.  Nearer, the path is only leaving the tab: within a reach of
// its ends by any path, and round a turn of up to about a right angle within two reaches.
constexpr double kOwnTabPathReaches = 2.0;

// A tab span of one of the laid paths, with its box, where it lies along its path and the run of
// tab spans it belongs to.
struct CrossingTab {
    const zdSpan* span = nullptr;
    geBox2 box;
    size_t owner = 0;
    double from = 0.0, to = 0.0; // lengths along the path from its start
    size_t run = 0;
};

// The top a 3D tab keeps on one laid path: the lines across the cut, a cutter's width long, at
// points of the path from the middle of a run's first tab to the middle of its last (at the one
// middle of a run of one tab), with their box and where the run lies along its path.
struct CrossingTop {
    std::vector<std::pair<gePoint2, gePoint2>> across;
    geBox2 box;
    size_t owner = 0;
    double from = 0.0, to = 0.0; // the run's lengths along the path from its start
    size_t run = 0;
};

// Adds `run` to `runs` unless it is there.
void AddRun(std::vector<size_t>& runs, size_t run) {
    if (std::find(runs.begin(), runs.end(), run) == runs.end())
        runs.push_back(run);
}

// Length along a path of `total` from `at` to the stretch [from, to], the shorter way round a
// closed path.
double PathDistanceTo(double at, double from, double to, double total, bool closed) {
    if (at >= from && at <= to)
        return 0.0;
    if (!closed || !(total > 0.0))
        return at < from ? from - at : at - to;
    // From the stretch's start forwards round the path: past its end, back to its start.
    const double past = std::fmod(std::fmod(at - from, total) + total, total);
    if (past <= to - from)
        return 0.0;
    return std::min(past - (to - from), total - past);
}

struct CrossingSample {
    gePoint2 at;
    double length = 0.0; // along the path from its start
};

// The point `length` along a polyline whose vertices carry the lengths walked to them; round a
// closed one past either end, else at the nearer end.
gePoint2 PointAlong(const std::vector<CrossingSample>& line, double length, bool closed) {
    const double total = line.back().length;
    if (closed && total > 0.0)
        length = std::fmod(std::fmod(length, total) + total, total);
    length = std::clamp(length, 0.0, total);
    const auto after = std::upper_bound(line.begin(), line.end(), length,
                                        [](double l, const CrossingSample& s) { return l < s.length; });
    if (after == line.begin())
        return line.front().at;
    if (after == line.end())
        return line.back().at;
    const CrossingSample& a = *(after - 1);
    const double span = after->length - a.length;
    const double t = span > 0.0 ? (length - a.length) / span : 0.0;
    return gePoint2(a.at.x + (after->at.x - a.at.x) * t, a.at.y + (after->at.y - a.at.y) * t);
}

// Lines `2 * radius` long across the polyline, centred on it, at points from `from` to `to` along
// it no farther apart than `step` (from <= to; on a closed one they may lie beyond its ends by up
// to its length).  Where it turns, across both ways it runs.  At a vertex within half a step of
// the stretch where it turns by more than a step over the radius, across every way from the one
// to the other at no wider angles: the tab's shaping keeps its top at a corner across the way
// halfway round, and a cutter standing there at the top leaves all round it at the top.  Samples
// rarely fall on the vertex itself.
std::vector<std::pair<gePoint2, gePoint2>> AcrossAlong(const std::vector<CrossingSample>& line, double from,
                                                       double to, double step, double radius, bool closed) {
    std::vector<std::pair<gePoint2, gePoint2>> across;
    const double nudge = 1e-3 * step;
    const auto acrossWay = [&](const gePoint2& p, const geVector2& way) {
        const geVector2 side(-way.y * radius, way.x * radius);
        across.push_back({p - side, p + side});
    };
    const int pieces = std::max(1, int(std::ceil((to - from) / step)));
    for (int k = 0; k <= pieces; ++k) {
        const double at = from + (to - from) * k / pieces;
        const gePoint2 p = PointAlong(line, at, closed);
        for (const gePoint2& q :
             {PointAlong(line, at - nudge, closed), PointAlong(line, at + nudge, closed)}) {
            const geVector2 way = q - p;
            const double length = way.Length();
            if (length > 0.0)
                acrossWay(p, way / length);
        }
    }
    const double total = line.back().length;
    const double widest = step / radius;
    for (size_t i = 0; i < line.size(); ++i) {
        // A vertex once (the polyline repeats the joints of its pieces, and a closed one its start).
        if ((i > 0 && !(line[i].length > line[i - 1].length)) || (closed && i + 1 == line.size()))
            continue;
        const double at = line[i].length;
        bool within = false;
        for (const double shift : {-total, 0.0, total})
            within = within || ((closed || shift == 0.0) && at + shift >= from - 0.5 * step &&
                                at + shift <= to + 0.5 * step);
        if (!within)
            continue;
        const gePoint2& p = line[i].at;
        geVector2 in = p - PointAlong(line, at - nudge, closed),
                  out = PointAlong(line, at + nudge, closed) - p;
        if (!(in.Length() > 0.0) || !(out.Length() > 0.0))
            continue;
        in = in / in.Length();
        out = out / out.Length();
        const double turn = std::atan2(CrossZ(in, out), Dot(in, out));
        if (!(std::fabs(turn) > widest))
            continue;
        const int ways = int(std::ceil(std::fabs(turn) / widest));
        for (int k = 0; k <= ways; ++k) {
            const double angle = turn * k / ways, c = std::cos(angle), s = std::sin(angle);
            acrossWay(p, geVector2(in.x * c - in.y * s, in.x * s + in.y * c));
        }
    }
    return across;
}

double DistanceToSegment(const gePoint2& p, const std::pair<gePoint2, gePoint2>& segment) {
    const gePoint3 foot =
        ClosestPointOnSegment(gePoint3(segment.first, 0.0), gePoint3(segment.second, 0.0), gePoint3(p, 0.0));
    return (foot.XY() - p).Length();
}

// Points along the path no farther apart than `step`, with the length walked to each.
std::vector<CrossingSample> CrossingSamplesOf(const zdContour& path, double step) {
    std::vector<CrossingSample> samples;
    path.PolygonizeWith(
        [&](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType) {
            const gePoint2 to = p.XY();
            if (samples.empty()) {
                samples.push_back({to, 0.0});
                return true;
            }
            const CrossingSample from = samples.back();
            const double length = (to - from.at).Length();
            const int pieces = std::max(1, int(std::ceil(length / step)));
            for (int k = 1; k <= pieces; ++k) {
                const double share = double(k) / pieces;
                samples.push_back(
                    {gePoint2(from.at.x + (to.x - from.at.x) * share, from.at.y + (to.y - from.at.y) * share),
                     from.length + length * share});
            }
            return true;
        },
        false, path.Tolerance());
    return samples;
}
} // namespace

calcTabCrossings calcLayTabCrossings(zdContourGroup& paths, const zdContourGroup& laid, double radius,
                                     double thickness, double halfTab) {
    calcTabCrossings result;
    if (!(radius > 0.0) || !(thickness > 0.0) || paths.Count() != laid.Count())
        return result;
    const double reach = 2.0 * radius;
    const double step = kCrossingSampleShare * radius;
    std::vector<CrossingTab> tabs;
    std::vector<CrossingTop> tops;
    // Each run's middles, told where a path cuts into the run: a 3D run's top's ends (the middles
    // of its first and last tab), a flat run's middle.
    std::vector<std::vector<gePoint2>> middles;
    size_t owner = 0;
    for (const zdContour* c : laid.Contours()) {
        // Every span's box and stretch along the path, in the plane, and the path as a polyline.
        std::vector<CrossingTab> spans;
        std::vector<CrossingSample> line;
        double walked = 0.0;
        c->ForEachSpan([&](const zdSpan& span) {
            CrossingTab tab{&span, {}, owner, walked, walked};
            bool first = true;
            gePoint2 last;
            span.PolygonizeWith(
                [&](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType) {
                    tab.box.Merge(p.XY());
                    if (!first)
                        walked += (p.XY() - last).Length();
                    first = false;
                    last = p.XY();
                    line.push_back({last, walked});
                    return true;
                },
                false, c->Tolerance());
            tab.to = walked;
            tab.box.Expand(reach + c->Tolerance());
            spans.push_back(tab);
        });
        // Consecutive tab spans are one tab along the path: each takes its run's stretch.  On a
        // closed path a run over the start is one run.
        const size_t n = spans.size();
        std::vector<std::pair<size_t, size_t>> runs; // [first, last] span indices
        for (size_t i = 0; i < n;) {
            if (!spans[i].span->IsTabType()) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j + 1 < n && spans[j + 1].span->IsTabType())
                ++j;
            runs.push_back({i, j});
            i = j + 1;
        }
        const bool wraps =
            c->IsClosed() && runs.size() > 1 && runs.front().first == 0 && runs.back().second == n - 1;
        const size_t firstRun = middles.size();
        for (size_t r = 0; r < runs.size(); ++r) {
            double from = spans[runs[r].first].from, to = spans[runs[r].second].to;
            if (wraps && r == 0)
                from = spans[runs.back().first].from - walked;
            if (wraps && r + 1 == runs.size())
                to = walked + spans[runs.front().second].to;
            // The run over the start is the first run again.
            const bool again = wraps && r > 0 && r + 1 == runs.size();
            const size_t run = again ? firstRun : middles.size();
            for (size_t k = runs[r].first; k <= runs[r].second; ++k) {
                spans[k].from = from;
                spans[k].to = to;
                spans[k].run = run;
                tabs.push_back(spans[k]);
            }
            const double middle = 0.5 * (from + to);
            if (!again)
                middles.emplace_back();
            if (line.empty())
                continue;
            if (!(halfTab > 0.0)) {
                if (!again)
                    middles.back().push_back(PointAlong(line, middle, c->IsClosed()));
            } else {
                // Each tab reaches half its length each side of its middle.
                const double topFrom = std::min(from + halfTab, middle),
                             topTo = std::max(to - halfTab, middle);
                if (!again) {
                    middles.back().push_back(PointAlong(line, topFrom, c->IsClosed()));
                    if (topTo - topFrom > c->Tolerance())
                        middles.back().push_back(PointAlong(line, topTo, c->IsClosed()));
                }
                CrossingTop top{
                    AcrossAlong(line, topFrom, topTo, step, radius, c->IsClosed()), {}, owner, from, to, run};
                for (const auto& [a, b] : top.across)
                    top.box.Merge(a), top.box.Merge(b);
                top.box.Expand(radius + step + c->Tolerance());
                tops.push_back(std::move(top));
            }
        }
        ++owner;
    }
    if (tabs.empty())
        return result;
    std::vector<bool> refusedRuns(middles.size(), false);
    const auto refuse = [&](const std::vector<size_t>& runs) {
        for (const size_t run : runs)
            refusedRuns[run] = true;
    };
    int& laidCount = result.laid;
    size_t index = 0;
    for (zdContour* path : paths.Contours()) {
        const size_t self = index++;
        if (path->IsEmpty())
            continue;
        const geBox2 box = path->BoundingBox2D();
        std::vector<const CrossingTab*> near;
        for (const CrossingTab& tab : tabs)
            if (tab.box.Intersects(box, true, 0.0))
                near.push_back(&tab);
        if (near.empty())
            continue;
        std::vector<const CrossingTop*> nearTops;
        for (const CrossingTop& top : tops)
            if (top.box.Intersects(box, true, 0.0))
                nearTops.push_back(&top);
        const std::vector<CrossingSample> samples = CrossingSamplesOf(*path, step);
        if (samples.size() < 2)
            continue;
        const double total = samples.back().length;
        const bool circular = path->IsClosed();
        // Whether the tab at `from`..`to` along the path `owner` is another path's, or this path's
        // own far enough along it.
        const auto crossed = [&](size_t owner, double from, double to, double at) {
            return owner != self ||
                   PathDistanceTo(at, from, to, total, circular) > kOwnTabPathReaches * reach;
        };
        // The cutter reaches a line across a tab's top a little farther than its radius: the
        // lines lie up to half a step apart.
        const double topReach = radius + 0.5 * step + path->Tolerance();
        // Stretches of samples within reach of a tab, as lengths along the path, with the runs of
        // samples among them within reach of a 3D tab's top (one for each top crossed, unless
        // tops lie within reach of each other), and the tab runs each crosses.
        struct Top {
            double from = 0.0, to = 0.0;
            std::vector<size_t> runs;
        };
        struct Stretch {
            double from = 0.0, to = 0.0;
            std::vector<size_t> runs;
            std::vector<Top> tops;
        };
        std::vector<Stretch> stretches;
        bool open = false, onTop = false;
        std::vector<size_t> crossedRuns, topRuns;
        for (const CrossingSample& sample : samples) {
            crossedRuns.clear();
            for (const CrossingTab* tab : near) {
                if (!tab->box.IsInsideOrOn(sample.at, 0.0) ||
                    !crossed(tab->owner, tab->from, tab->to, sample.length) ||
                    std::find(crossedRuns.begin(), crossedRuns.end(), tab->run) != crossedRuns.end())
                    continue;
                double t = 0.0;
                gePoint2 closest;
                if (tab->span->ClosestDistSq(sample.at, &t, &closest, path->Tolerance()) < reach * reach)
                    crossedRuns.push_back(tab->run);
            }
            const bool crossing = !crossedRuns.empty();
            if (crossing && !open)
                stretches.push_back({sample.length, sample.length, {}, {}});
            topRuns.clear();
            if (crossing) {
                Stretch& stretch = stretches.back();
                stretch.to = sample.length;
                for (const size_t run : crossedRuns)
                    AddRun(stretch.runs, run);
                for (const CrossingTop* t : nearTops)
                    if (t->box.IsInsideOrOn(sample.at, 0.0) &&
                        crossed(t->owner, t->from, t->to, sample.length) &&
                        std::any_of(t->across.begin(), t->across.end(), [&](const auto& line) {
                            return DistanceToSegment(sample.at, line) < topReach;
                        }))
                        topRuns.push_back(t->run);
                if (!topRuns.empty()) {
                    if (!(open && onTop))
                        stretch.tops.push_back({sample.length, sample.length, {}});
                    stretch.tops.back().to = sample.length;
                    for (const size_t run : topRuns)
                        AddRun(stretch.tops.back().runs, run);
                }
            }
            open = crossing;
            onTop = !topRuns.empty();
        }
        if (stretches.empty())
            continue;
        // A stretch running over a closed path's start is one stretch.
        if (circular && stretches.size() > 1 && stretches.front().from <= 0.0 &&
            stretches.back().to >= total) {
            Stretch& front = stretches.front();
            const Stretch& back = stretches.back();
            front.from = back.from - total;
            for (const size_t run : back.runs)
                AddRun(front.runs, run);
            std::vector<Top> tops;
            for (const Top& top : back.tops)
                tops.push_back({top.from - total, top.to - total, top.runs});
            // A run of top samples over the start is one run.
            const bool joined = !tops.empty() && !front.tops.empty() && tops.back().to >= 0.0 &&
                                front.tops.front().from <= 0.0;
            if (joined) {
                tops.back().to = front.tops.front().to;
                for (const size_t run : front.tops.front().runs)
                    AddRun(tops.back().runs, run);
            }
            tops.insert(tops.end(), front.tops.begin() + (joined ? 1 : 0), front.tops.end());
            front.tops = std::move(tops);
            stretches.pop_back();
        }
        const auto clamped = [&](double from, double to) {
            return circular ? std::pair{from, to} : std::pair{std::max(from, 0.0), std::min(to, total)};
        };
        // Lays a tab over the stretch from `from` to `to` along `on` (a copy of the path or the path).
        const auto lay = [&](zdContour& on, double from, double to) {
            const double length = to - from;
            if (!(length > 0.0) || length >= kCrossingMaxShare * total)
                return false;
            double middle = 0.5 * (from + to);
            if (circular)
                middle = std::fmod(middle + total, total);
            zdContourCarriage at(0, 0.0);
            if (!at.Move(&on, middle))
                return false;
            const gePoint2 point = at.Position(&on);
            return !point.IsInvalid() && on.CreateTab(point, length, thickness, step);
        };
        // A closed path refusing a tab stays as it was; an open one is tried on a copy first.
        const auto layOrLeave = [&](double from, double to) {
            const std::unique_ptr<zdContour> trial = circular ? nullptr : path->Clone();
            return (circular || (trial && lay(*trial, from, to))) && lay(*path, from, to);
        };
        // The tabs' shaping ramps a crossing over half a laid tab less the cutter's radius.
        const double ramp = std::max(0.0, halfTab - radius);
        // Lays a crossing over the top from `from` to `to` with ramps of `steep` beyond it, shorter
        // than a tab's own: its spans carry that ramp, which the tabs' shaping keeps at a run's
        // ends.
        const auto layWithRamps = [&](double from, double to, double steep) {
            const auto [pieceFrom, pieceTo] = clamped(from - steep, to + steep);
            std::unordered_set<const zdSpan*> earlier;
            path->ForEachSpan([&](const zdSpan& span) {
                if (span.IsTabType())
                    earlier.insert(&span);
            });
            if (!layOrLeave(pieceFrom, pieceTo))
                return false;
            path->EditSpans([&](zdSpan& span) {
                if (zdTabSpan* tab = zdTabSpan::Of(&span); tab && !earlier.contains(&span))
                    tab->SetOwnRamp(std::max(steep, path->Tolerance()));
            });
            return true;
        };
        for (const Stretch& stretch : stretches) {
            const auto [from, to] = clamped(stretch.from - step, stretch.to + step);
            // The ramps of a 3D crossing lie beyond the tops it crosses.  Where that is refused (a
            // path within reach of tabs all round, whose crossings would close it or take it
            // whole), each top crossed keeps its own stretch with its ramps: beyond them the
            // crossed tab lies lower.  The stretch laid as found would do neither: a ramp ending
            // short of a top's ramp runs under the top.  Where those stretches run into each other
            // and are refused as well, the ramps between the tops are made steeper, to fit.
            bool laidHere = false;
            if (!stretch.tops.empty()) {
                const double topFrom = stretch.tops.front().from - ramp - step,
                             topTo = stretch.tops.back().to + ramp + step;
                const auto [wideFrom, wideTo] = clamped(std::min(from, topFrom), std::max(to, topTo));
                laidHere =
                    wideFrom < from || wideTo > to ? layOrLeave(wideFrom, wideTo) : lay(*path, from, to);
                // Each top with the samples' spacing each side, as far as the stretch goes; tops
                // nearer each other than two spacings are one.  Round the whole of a closed path
                // the last top and the first are neighbours.
                const bool allRound = circular && to - from >= total;
                const double lowest = allRound ? -1e300 : from, highest = allRound ? 1e300 : to;
                std::vector<Top> tops;
                for (const Top& top : stretch.tops) {
                    const auto [topA, topB] =
                        clamped(std::max(lowest, top.from - step), std::min(highest, top.to + step));
                    if (!tops.empty() && topA - tops.back().to < 2.0 * step) {
                        tops.back().to = std::max(tops.back().to, topB);
                        for (const size_t run : top.runs)
                            AddRun(tops.back().runs, run);
                    } else {
                        tops.push_back({topA, topB, top.runs});
                    }
                }
                if (allRound && tops.size() > 1 && tops.front().from + total - tops.back().to < 2.0 * step) {
                    tops.front().from = tops.back().from - total;
                    for (const size_t run : tops.back().runs)
                        AddRun(tops.front().runs, run);
                    tops.pop_back();
                }
                // The pieces round the tops with a tab's own ramps, and the tops each takes.
                struct Piece {
                    double from, to;
                    size_t firstTop, lastTop;
                };
                std::vector<Piece> pieces;
                for (size_t k = 0; k < tops.size(); ++k) {
                    const auto [pieceFrom, pieceTo] = clamped(tops[k].from - ramp, tops[k].to + ramp);
                    if (!pieces.empty() && pieceFrom <= pieces.back().to) {
                        pieces.back().to = std::max(pieces.back().to, pieceTo);
                        pieces.back().lastTop = k;
                    } else {
                        pieces.push_back({pieceFrom, pieceTo, k, k});
                    }
                }
                if (!laidHere) {
                    // One piece over the whole stretch is the crossing refused above.
                    const bool refusedAbove =
                        pieces.size() == 1 && pieces.front().from <= from && pieces.front().to >= to;
                    for (const Piece& piece : pieces) {
                        if (!refusedAbove && layOrLeave(piece.from, piece.to)) {
                            ++laidCount;
                            continue;
                        }
                        // Each ramp takes at most half the way to the next top, less a spacing
                        // left to cut through between them.
                        for (size_t k = piece.firstTop; k <= piece.lastTop; ++k) {
                            double gap = 1e300;
                            if (k > 0 || allRound)
                                gap = std::min(gap, tops[k].from -
                                                        (k > 0 ? tops[k - 1].to : tops.back().to - total));
                            if (k + 1 < tops.size() || allRound)
                                gap = std::min(gap, (k + 1 < tops.size() ? tops[k + 1].from
                                                                         : tops.front().from + total) -
                                                        tops[k].to);
                            if (tops.size() == 1 && allRound)
                                gap = total - (tops[k].to - tops[k].from);
                            const double steep = std::min(ramp, 0.5 * (gap - step));
                            if (steep > 0.0 && layWithRamps(tops[k].from, tops[k].to, steep))
                                ++laidCount;
                            else
                                refuse(tops[k].runs);
                        }
                    }
                }
            } else {
                laidHere = lay(*path, from, to);
                if (!laidHere)
                    refuse(stretch.runs);
            }
            if (laidHere)
                ++laidCount;
        }
    }
    for (size_t run = 0; run < middles.size(); ++run)
        if (refusedRuns[run])
            result.refused.insert(result.refused.end(), middles[run].begin(), middles[run].end());
    return result;
}
