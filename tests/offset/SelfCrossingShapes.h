#pragma once
// Seeded closed contours that cross themselves, for the offsets' refusal tests: bow-ties with line
// or arc sides, figure eights, rings running twice round, random polygons, stars drawn in one
// stroke.  Whether a shape really crosses itself is decided here by brute force over its sides'
// chords, counting the crossing point as a corner of the loops it closes.
#include "offset/OffsetPropertyShapes.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace offsettest {

enum class CrossingKind { BowTie, ArcBowTie, FigureEight, TwiceRound, RandomPolygon, Star, Count };

inline const char* KindName(CrossingKind k) {
    switch (k) {
    case CrossingKind::BowTie:
        return "bow-tie";
    case CrossingKind::ArcBowTie:
        return "bow-tie of arcs";
    case CrossingKind::FigureEight:
        return "figure eight";
    case CrossingKind::TwiceRound:
        return "ring running twice round";
    case CrossingKind::RandomPolygon:
        return "random polygon";
    case CrossingKind::Star:
        return "star drawn in one stroke";
    case CrossingKind::Count:
        break;
    }
    return "";
}

struct CrossingShape {
    std::vector<gePoint2> corners;
    std::vector<double> bulges; // one per side
};

inline CrossingShape GenerateCrossing(std::mt19937& rng, CrossingKind kind) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double size = 5.0 + 20.0 * unit(rng);
    CrossingShape s;
    switch (kind) {
    case CrossingKind::BowTie:
    case CrossingKind::ArcBowTie: {
        const double w = size, h = size * (0.3 + unit(rng));
        auto jitter = [&] { return (unit(rng) - 0.5) * 0.2 * size; };
        s.corners = {{jitter(), jitter()},
                     {w + jitter(), h + jitter()},
                     {w + jitter(), jitter()},
                     {jitter(), h + jitter()}};
        break;
    }
    case CrossingKind::FigureEight: {
        const int n = 8 + int(unit(rng) * 50);
        const double skew = 0.5 + unit(rng);
        for (int k = 0; k < n; ++k) {
            const double t = 2.0 * std::numbers::pi * (k + 0.5) / n;
            s.corners.push_back({size * std::cos(t), skew * size * std::sin(t) * std::cos(t)});
        }
        break;
    }
    case CrossingKind::TwiceRound: {
        const int n = 16 + int(unit(rng) * 60);
        const double amp = 0.1 + 0.3 * unit(rng);
        for (int k = 0; k < n; ++k) {
            const double t = 4.0 * std::numbers::pi * (k + 0.25) / n;
            const double r = size * (1.0 + amp * std::cos(1.5 * t));
            s.corners.push_back({r * std::cos(t), r * std::sin(t)});
        }
        break;
    }
    case CrossingKind::RandomPolygon: {
        const int n = 5 + int(unit(rng) * 8);
        for (int k = 0; k < n; ++k)
            s.corners.push_back({size * unit(rng), size * unit(rng)});
        break;
    }
    case CrossingKind::Star: {
        // {n/k}: every k-th of n points round a circle; its tips are loops of two corners.
        static constexpr int kStars[][2] = {{5, 2}, {7, 2}, {7, 3}, {8, 3}, {9, 2}, {9, 4}};
        const auto [n, k] = kStars[std::uniform_int_distribution<int>(0, 5)(rng)];
        const double turn = 2.0 * std::numbers::pi * unit(rng);
        for (int m = 0; m < n; ++m) {
            const double t = turn + 2.0 * std::numbers::pi * (m * k % n + 0.2 * (unit(rng) - 0.5)) / n;
            const double r = size * (0.9 + 0.2 * unit(rng));
            s.corners.push_back({r * std::cos(t), r * std::sin(t)});
        }
        break;
    }
    case CrossingKind::Count:
        break;
    }
    s.bulges.assign(s.corners.size(), 0.0);
    if (kind == CrossingKind::ArcBowTie)
        for (double& b : s.bulges)
            b = (unit(rng) - 0.5) * 0.3;
    return s;
}

inline std::vector<Side> SidesOfShape(const CrossingShape& s) {
    std::vector<Side> sides;
    for (size_t k = 0; k < s.corners.size(); ++k)
        sides.push_back(SideOf(s.corners[k], s.corners[(k + 1) % s.corners.size()], s.bulges[k]));
    return sides;
}

// Brute force: chords of every side (arcs in 32), tested with a margin well above rounding; a
// crossing counts when both loops it closes enclose more than `leastLobe` (square units).
inline bool CrossesItself(const CrossingShape& s, double leastLobe = 1.0) {
    std::vector<gePoint2> p;
    for (const Side& side : SidesOfShape(s)) {
        const int pieces = side.arc ? 32 : 1;
        for (int i = 0; i < pieces; ++i)
            p.push_back(PointOfSide(side, double(i) / pieces));
    }
    return PolygonCrossesItself(p, leastLobe, 1e-9);
}

// Crossings whose smaller loop has only two corners, the crossing point its third (a four-line
// bow-tie, a star drawn in one stroke), and a figure eight of arcs, each with lobes of several
// square units.
struct NamedCrossing {
    const char* name;
    CrossingShape shape;
};

inline std::vector<NamedCrossing> FewCornerCrossings() {
    auto lines = [](std::vector<gePoint2> corners) {
        return CrossingShape{corners, std::vector<double>(corners.size(), 0.0)};
    };
    std::vector<gePoint2> pentagram;
    for (int k = 0; k < 5; ++k) {
        const double t = std::numbers::pi / 2 + 4.0 * std::numbers::pi * k / 5;
        pentagram.push_back({10.0 * std::cos(t), 10.0 * std::sin(t)});
    }
    return {
        {"four-line bow-tie", lines({{0, 0}, {10, 10}, {10, 0}, {0, 10}})},
        {"pentagram", lines(pentagram)},
        {"bow-tie with unequal lobes", lines({{0, 0}, {30, 12}, {30, 0}, {0, 3}})},
        // The diagonals are mirror arcs crossing on the x axis; the ends bulge out into round lobes.
        {"figure eight of arcs", {{{-10, 5}, {10, -5}, {10, 5}, {-10, -5}}, {0.2, 0.6, 0.2, -0.6}}},
    };
}

inline std::unique_ptr<zdContourGroup> GroupOf(const CrossingShape& s) {
    auto group = std::make_unique<zdContourGroup>(true);
    auto c = std::make_unique<zdContour>(0, 0.001);
    for (size_t k = 0; k < s.corners.size(); ++k) {
        const gePoint2& a = s.corners[k];
        const gePoint2& b = s.corners[(k + 1) % s.corners.size()];
        if (s.bulges[k] != 0.0)
            c->AddArc(a, b, s.bulges[k]);
        else
            c->AddLine(a, b);
    }
    group->AddTail(std::move(c));
    return group;
}

} // namespace offsettest
