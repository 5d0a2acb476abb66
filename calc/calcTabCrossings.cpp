#include "calc/calcTabCrossings.h"

#include "geometry/geBox2.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourCarriage.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// A path is sampled every this share of the cutter radius; each stretch found reaches one sample
// spacing further each way, so that nothing between two samples is missed.
constexpr double kCrossingSampleShare = 0.1;
// A stretch covering this share of its path or more is not laid: the path would be tab only.
constexpr double kCrossingMaxShare = 0.9;

// A tab span of one of the laid paths, with its box.
struct CrossingTab {
    const zdSpan* span = nullptr;
    geBox2 box;
    size_t owner = 0;
};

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
        c->ForEachSpan([&](const zdSpan& span) {
            if (!span.IsTabType())
                return;
            geBox2 box;
            span.PolygonizeWith(
                [&](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType) {
                    box.Merge(p.XY());
                    return true;
                },
                false, c->Tolerance());
            box.Expand(reach + c->Tolerance());
            tabs.push_back({&span, box, owner});
        });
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
            if (tab.owner != self && tab.box.Intersects(box, true, 0.0))
                near.push_back(&tab);
        if (near.empty())
            continue;
        const std::vector<CrossingSample> samples = CrossingSamplesOf(*path, step);
        if (samples.size() < 2)
            continue;
        const double total = samples.back().length;
        // Stretches of samples within reach of a tab, as [from, to] lengths along the path.
        std::vector<std::pair<double, double>> stretches;
        bool open = false;
        for (const CrossingSample& sample : samples) {
            bool crossing = false;
            for (const CrossingTab* tab : near) {
                if (!tab->box.IsInsideOrOn(sample.at, 0.0))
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
        const bool circular = path->IsClosed();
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
