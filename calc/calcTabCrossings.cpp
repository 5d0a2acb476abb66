#include "calc/calcTabCrossings.h"

#include "geometry/geBox2.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourCarriage.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"

#include <algorithm>
#include <cmath>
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

// A tab span of one of the laid paths, with its box and where it lies along its path.
struct CrossingTab {
    const zdSpan* span = nullptr;
    geBox2 box;
    size_t owner = 0;
    double from = 0.0, to = 0.0; // lengths along the path from its start
};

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

int calcLayTabCrossings(zdContourGroup& paths, const zdContourGroup& laid, double radius, double thickness) {
    if (!(radius > 0.0) || !(thickness > 0.0) || paths.Count() != laid.Count())
        return 0;
    const double reach = 2.0 * radius;
    std::vector<CrossingTab> tabs;
    size_t owner = 0;
    for (const zdContour* c : laid.Contours()) {
        // Every span's box and stretch along the path, in the plane.
        std::vector<CrossingTab> spans;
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
        for (size_t r = 0; r < runs.size(); ++r) {
            double from = spans[runs[r].first].from, to = spans[runs[r].second].to;
            if (wraps && r == 0)
                from = spans[runs.back().first].from - walked;
            if (wraps && r + 1 == runs.size())
                to = walked + spans[runs.front().second].to;
            for (size_t k = runs[r].first; k <= runs[r].second; ++k) {
                spans[k].from = from;
                spans[k].to = to;
                tabs.push_back(spans[k]);
            }
        }
        ++owner;
    }
    if (tabs.empty())
        return 0;
    const double step = kCrossingSampleShare * radius;
    int laidCount = 0;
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
        const std::vector<CrossingSample> samples = CrossingSamplesOf(*path, step);
        if (samples.size() < 2)
            continue;
        const double total = samples.back().length;
        const bool circular = path->IsClosed();
        // Stretches of samples within reach of a tab, as [from, to] lengths along the path.
        std::vector<std::pair<double, double>> stretches;
        bool open = false;
        for (const CrossingSample& sample : samples) {
            bool crossing = false;
            for (const CrossingTab* tab : near) {
                if (!tab->box.IsInsideOrOn(sample.at, 0.0))
                    continue;
                if (tab->owner == self && PathDistanceTo(sample.length, tab->from, tab->to, total,
                                                         circular) <= kOwnTabPathReaches * reach)
                    continue;
                double t = 0.0;
                gePoint2 closest;
                if (tab->span->ClosestDistSq(sample.at, &t, &closest, path->Tolerance()) < reach * reach) {
                    crossing = true;
                    break;
                }
            }
            if (crossing && !open)
                stretches.push_back({sample.length, sample.length});
            if (crossing)
                stretches.back().second = sample.length;
            open = crossing;
        }
        if (stretches.empty())
            continue;
        // A stretch running over a closed path's start is one stretch.
        if (circular && stretches.size() > 1 && stretches.front().first <= 0.0 &&
            stretches.back().second >= total) {
            stretches.front().first = stretches.back().first - total;
            stretches.pop_back();
        }
        for (auto [from, to] : stretches) {
            from -= step;
            to += step;
            if (!circular)
                from = std::max(from, 0.0), to = std::min(to, total);
            const double length = to - from;
            if (!(length > 0.0) || length >= kCrossingMaxShare * total)
                continue;
            double middle = 0.5 * (from + to);
            if (circular)
                middle = std::fmod(middle + total, total);
            zdContourCarriage at(0, 0.0);
            if (!at.Move(path, middle))
                continue;
            const gePoint2 point = at.Position(path);
            if (!point.IsInvalid() && path->CreateTab(point, length, thickness, step))
                ++laidCount;
        }
    }
    return laidCount;
}
