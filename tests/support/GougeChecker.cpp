/*
 * Replays a program's moves into a height grid and then reports where the material ended up too
 * low, too high or cut too deep at once. Replay carries the tool position from motion to motion
 * and splits arcs into chords; Segment hands a chord at one height to Level and a sloped one to
 * repeated Stamp calls, and both lower cells through Lower. The queries read the heights left so
 * far, so they belong after the replay, while WatchBites has to come before the cuts it should
 * record. LowestAt stands apart: it works from the motions alone and uses no grid.
 */
#include "GougeChecker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Arcs are replayed as chords within this share of a cell.
constexpr double kArcChordShare = 0.0005;
} // namespace

// The shape is chosen in a fixed order: profile, ball, corner, then flat with slope, so a filled
// profile overrides the other fields. The distance is not checked against the radius here; callers
// stay within it.
double GougeTool::EdgeHeight(double distance) const {
    if (!profile.empty()) {
        // With one sample, size() - 2 below would wrap round to a huge unsigned index, so this
        // case has to return first.
        if (profile.size() == 1)
            return profile[0];
        // Position in units of samples, held at the last one. For heights 0, 0, 1, 3 at step 0.5,
        // distance 1.25 gives 2.5, halfway between 1 and 3, so the edge is at 2.
        const double at = std::clamp(distance / profileStep, 0.0, double(profile.size() - 1));
        // At the last sample this steps back one, so the fraction becomes 1 and below + 1 stays
        // inside the vector.
        const size_t below = std::min(profile.size() - 2, size_t(at));
        return profile[below] + (profile[below + 1] - profile[below]) * (at - double(below));
    }
    if (ball)
        return radius - std::sqrt(std::max(0.0, radius * radius - distance * distance));
    // Flat up to radius - corner, then a quarter circle. With radius 5 and corner 1, distance 4.6
    // is 0.6 into the rounding and the edge stands 1 - 0.8 = 0.2 high.
    if (corner > 0.0) {
        const double into = distance - (radius - corner);
        return into <= 0.0 ? 0.0 : corner - std::sqrt(std::max(0.0, corner * corner - into * into));
    }
    return distance <= flatRadius ? 0.0 : (distance - flatRadius) * slope;
}

double GougeTool::Reach(double depth) const {
    if (!profile.empty()) {
        // The profile never falls: past its first sample at the depth it stays above it.
        const auto above = std::lower_bound(profile.begin(), profile.end(), depth);
        // One step is added because the edge may cross the depth between samples. The result can
        // be too wide but not too narrow, which costs only time, since Lower ignores heights that
        // are not below the cell. If no sample gets to the depth, the radius is the limit.
        return std::min(radius, double(above - profile.begin() + 1) * profileStep);
    }
    // The slope test also keeps an end mill, whose slope is 0, from dividing by zero.
    if (slope > 0.0 && !ball)
        return std::min(radius, flatRadius + depth / slope);
    return radius;
}

// The tangent of the half angle is radius per unit of height, so its inverse is the slope: 90
// degrees gives 1, 60 degrees about 1.73.
GougeTool GougeTool::VBit(double angle, double diameter) {
    return {diameter / 2.0, 0.0, 1.0 / std::tan(angle / 2.0 * std::numbers::pi / 180.0)};
}

GougeGrid::GougeGrid(double x0, double y0, double x1, double y1, double cell, double surface)
    : m_x0(x0), m_y0(y0), m_cell(cell), m_surface(surface),
      m_nx(std::max(1, int(std::ceil((x1 - x0) / cell)))),
      m_ny(std::max(1, int(std::ceil((y1 - y0) / cell)))),
      m_heights(size_t(m_nx) * size_t(m_ny), float(surface)) {}

void GougeGrid::Stamp(const GougeTool& tool, double x, double y, double z) {
    // Besides saving work, this keeps the depth passed to Reach above zero.
    if (z >= m_surface)
        return;
    // Beyond where its edge rises above the surface the tool touches nothing.
    const double reach = tool.Reach(m_surface - z);
    // Cell ranges are clipped to the grid; a tool wholly outside it leaves a first index above the
    // last, and the loops do not run.
    const int i0 = std::max(0, int(std::floor((x - reach - m_x0) / m_cell)));
    const int i1 = std::min(m_nx - 1, int(std::floor((x + reach - m_x0) / m_cell)));
    const int j0 = std::max(0, int(std::floor((y - reach - m_y0) / m_cell)));
    const int j1 = std::min(m_ny - 1, int(std::floor((y + reach - m_y0) / m_cell)));
    for (int j = j0; j <= j1; ++j) {
        const double cy = m_y0 + (j + 0.5) * m_cell;
        for (int i = i0; i <= i1; ++i) {
            const double cx = m_x0 + (i + 0.5) * m_cell;
            const double dSq = (cx - x) * (cx - x) + (cy - y) * (cy - y);
            if (dSq > reach * reach)
                continue;
            const double d = std::sqrt(dSq);
            Lower(size_t(j) * size_t(m_nx) + size_t(i), float(z + tool.EdgeHeight(d)), d, reach);
        }
    }
}

void GougeGrid::Segment(const GougeTool& tool, double ax, double ay, double az, double bx, double by,
                        double bz) {
    // Exact equality is enough, because Replay gives every chord of a level arc the very same z. A
    // plain plunge goes on to the stamping below.
    if (az == bz) {
        Level(tool, ax, ay, bx, by, az);
        return;
    }
    const double length = std::hypot(bx - ax, by - ay);
    // At least one step, so a plunge of no horizontal length is stamped at its start and its end.
    // A length of 5 at cell 0.5 takes 20 steps and 21 stamps.
    const int steps = std::max(1, int(std::ceil(length / (0.5 * m_cell))));
    for (int k = 0; k <= steps; ++k) {
        const double t = double(k) / steps;
        Stamp(tool, ax + (bx - ax) * t, ay + (by - ay) * t, az + (bz - az) * t);
    }
}

// A move at one height sweeps the tool's shape along it: each cell lies at the tool's edge height
// for its distance to the move, computed directly instead of stamping the tool along it.
void GougeGrid::Level(const GougeTool& tool, double ax, double ay, double bx, double by, double z) {
    if (z >= m_surface)
        return;
    const double reach = tool.Reach(m_surface - z);
    const double dx = bx - ax, dy = by - ay, lenSq = dx * dx + dy * dy;
    const int j0 = std::max(0, int(std::floor((std::min(ay, by) - reach - m_y0) / m_cell)));
    const int j1 = std::min(m_ny - 1, int(std::floor((std::max(ay, by) + reach - m_y0) / m_cell)));
    for (int j = j0; j <= j1; ++j) {
        const double cy = m_y0 + (j + 0.5) * m_cell;
        // The part of the move within reach of this row, in x, widened by the reach.
        double t0 = 0.0, t1 = 1.0;
        if (dy != 0.0) {
            // Where the move enters and leaves the band of this row. From (0, 0) to (10, 10) with
            // reach 1, row y = 5 gives 0.4 and 0.6, so columns from x = 3 to 7 are tried. When dy
            // is negative t0 exceeds t1, which the min and max of xa and xb absorb.
            t0 = std::clamp((cy - reach - ay) / dy, 0.0, 1.0);
            t1 = std::clamp((cy + reach - ay) / dy, 0.0, 1.0);
        } else if (std::fabs(cy - ay) > reach) {
            continue;
        }
        const double xa = ax + dx * t0, xb = ax + dx * t1;
        const int i0 = std::max(0, int(std::floor((std::min(xa, xb) - reach - m_x0) / m_cell)));
        const int i1 = std::min(m_nx - 1, int(std::floor((std::max(xa, xb) + reach - m_x0) / m_cell)));
        for (int i = i0; i <= i1; ++i) {
            const double cx = m_x0 + (i + 0.5) * m_cell;
            // The nearest point of the move to the cell centre. Clamping to the ends gives the
            // sweep its round caps, and a move of no length counts as its single point.
            const double t =
                lenSq > 0.0 ? std::clamp(((cx - ax) * dx + (cy - ay) * dy) / lenSq, 0.0, 1.0) : 0.0;
            const double ex = cx - (ax + dx * t), ey = cy - (ay + dy * t);
            const double dSq = ex * ex + ey * ey;
            if (dSq > reach * reach)
                continue;
            const double d = std::sqrt(dSq);
            Lower(size_t(j) * size_t(m_nx) + size_t(i), float(z + tool.EdgeHeight(d)), d, reach);
        }
    }
}

void GougeGrid::Replay(const std::vector<Rs274Motion>& motions, const GougeTool& tool, double x, double y,
                       double z) {
    for (const Rs274Motion& m : motions) {
        if (m.kind != Rs274Motion::arc) {
            Segment(tool, x, y, z, m.x, m.y, m.z);
        } else {
            // The radius comes from the position reached so far, not from the arc's end.
            const double r = std::hypot(x - m.cx, y - m.cy);
            const double a0 = m.StartAngleFrom(x, y);
            const double sweep = m.SweepFrom(x, y);
            // Pieces half a cell long at most, and chords within a two-thousandth of a cell of the
            // arc: a coarse grid must not read its own chords as a cut into what stays.
            const double chordStep = r > 0.0
                                         ? 2.0 * std::acos(std::max(-1.0, 1.0 - kArcChordShare * m_cell / r))
                                         : std::fabs(sweep);
            // The finest of three divisions wins. A full circle of radius 10 at cell 0.2 needs 629
            // pieces for length but 703 for chord error. The 1e-12 floor avoids dividing by a zero
            // step, and the 1e6 cap keeps the conversion to int in range on huge radii.
            const int pieces =
                std::max({8, int(std::ceil(std::fabs(sweep) * r / (0.5 * m_cell))),
                          int(std::min(1e6, std::ceil(std::fabs(sweep) / std::max(chordStep, 1e-12))))});
            double px = x, py = y, pz = z;
            for (int k = 1; k <= pieces; ++k) {
                const double t = double(k) / pieces;
                const double a = a0 + sweep * t;
                // The last piece ends on the programmed point itself, so rounding in the angles
                // does not leave a gap before the next motion.
                const double qx = k == pieces ? m.x : m.cx + r * std::cos(a);
                const double qy = k == pieces ? m.y : m.cy + r * std::sin(a);
                const double qz = z + (m.z - z) * t;
                Segment(tool, px, py, pz, qx, qy, qz);
                px = qx, py = qy, pz = qz;
            }
        }
        x = m.x, y = m.y, z = m.z;
    }
}

namespace {
// The lowest the tool's edge comes at p along the straight move a..b.
double LowestAlong(const GougeTool& tool, double ax, double ay, double az, double bx, double by, double bz,
                   double px, double py) {
    // The part of the move whose axis passes within the tool's radius of p: t0..t1.
    const double dx = bx - ax, dy = by - ay, lenSq = dx * dx + dy * dy;
    const double fx = ax - px, fy = ay - py;
    double t0 = 0.0, t1 = 1.0;
    if (lenSq > 0.0) {
        // Solves |f + d t| = radius for t. For a move from (0, 0) to (10, 0), p at (4, 0) and
        // radius 2, b is -40, c is 12 and the root 20, giving t from 0.2 to 0.6. A negative
        // discriminant means that even the endless line stays too far away.
        const double b = fx * dx + fy * dy, c = fx * fx + fy * fy - tool.radius * tool.radius;
        const double disc = b * b - lenSq * c;
        if (disc < 0.0)
            return 1e300;
        const double root = std::sqrt(disc);
        t0 = std::max(0.0, (-b - root) / lenSq);
        t1 = std::min(1.0, (-b + root) / lenSq);
        // The line comes near p, but only before the move starts or after it ends. The 1e300
        // returned loses against any real height in the caller's min.
        if (t0 > t1)
            return 1e300;
    } else if (fx * fx + fy * fy > tool.radius * tool.radius) {
        return 1e300;
    }
    const auto at = [&](double t) {
        const double ex = fx + dx * t, ey = fy + dy * t;
        // Rounding at the ends of the stretch can put the distance a hair past the radius, hence
        // the limit.
        const double d = std::min(tool.radius, std::sqrt(ex * ex + ey * ey));
        return az + (bz - az) * t + tool.EdgeHeight(d);
    };
    // An end mill's edge is flat: the lowest is at an end of the stretch.  Other tools are
    // sampled along it.
    const bool flat = !tool.ball && tool.slope == 0.0 && tool.corner == 0.0 && tool.profile.empty();
    // For a flat edge the height changes linearly with t, so the two ends suffice.
    const int samples = flat ? 1 : 256;
    double lowest = 1e300;
    for (int k = 0; k <= samples; ++k)
        lowest = std::min(lowest, at(t0 + (t1 - t0) * k / samples));
    return lowest;
}
} // namespace

double GougeGrid::LowestAt(const std::vector<Rs274Motion>& motions, const GougeTool& tool, double px,
                           double py, double surface) {
    double lowest = surface;
    if (motions.empty())
        return lowest;
    // No start is passed in, so the first motion's own end serves as one: a straight first motion
    // counts only as that point, unlike in Replay.
    double x = motions.front().x, y = motions.front().y, z = motions.front().z;
    for (const Rs274Motion& m : motions) {
        if (m.kind != Rs274Motion::arc) {
            lowest = std::min(lowest, LowestAlong(tool, x, y, z, m.x, m.y, m.z, px, py));
        } else {
            const double r = std::hypot(x - m.cx, y - m.cy);
            // An arc whose circle keeps farther than the tool's radius from p does not reach it.
            if (std::fabs(std::hypot(px - m.cx, py - m.cy) - r) > tool.radius + 1e-9) {
                // The position must still advance here, since continue skips the update at the end
                // of the loop.
                x = m.x, y = m.y, z = m.z;
                continue;
            }
            const double a0 = m.StartAngleFrom(x, y);
            const double sweep = m.SweepFrom(x, y);
            // Chords within 1e-6 of the arc.
            const double step = r > 1e-6 ? 2.0 * std::acos(std::max(0.0, 1.0 - 1e-6 / r)) : std::fabs(sweep);
            // A quarter turn of radius 10 takes 1757 chords.
            const int pieces = std::max(8, int(std::ceil(std::fabs(sweep) / std::max(step, 1e-9))));
            double qx0 = x, qy0 = y, qz0 = z;
            for (int k = 1; k <= pieces; ++k) {
                const double t = double(k) / pieces;
                const double a = a0 + sweep * t;
                const double qx = k == pieces ? m.x : m.cx + r * std::cos(a);
                const double qy = k == pieces ? m.y : m.cy + r * std::sin(a);
                const double qz = z + (m.z - z) * t;
                lowest = std::min(lowest, LowestAlong(tool, qx0, qy0, qz0, qx, qy, qz, px, py));
                qx0 = qx, qy0 = qy, qz0 = qz;
            }
        }
        x = m.x, y = m.y, z = m.z;
    }
    return lowest;
}

double GougeGrid::HeightAt(double x, double y) const {
    // Floor rather than a plain cast, which would round -0.4 to 0 and take a point just outside
    // for the first cell. Points off the grid read as uncut surface.
    const int i = int(std::floor((x - m_x0) / m_cell)), j = int(std::floor((y - m_y0) / m_cell));
    if (i < 0 || j < 0 || i >= m_nx || j >= m_ny)
        return m_surface;
    return m_heights[size_t(j) * size_t(m_nx) + size_t(i)];
}

GougeGrid::Worst GougeGrid::CutBelow(const std::function<bool(double, double)>& where,
                                     const std::function<double(double, double)>& limit,
                                     double tolerance) const {
    Worst worst;
    for (int j = 0; j < m_ny; ++j) {
        const double cy = m_y0 + (j + 0.5) * m_cell;
        for (int i = 0; i < m_nx; ++i) {
            const double cx = m_x0 + (i + 0.5) * m_cell;
            if (!where(cx, cy))
                continue;
            // With limit -2, a cell at -2.3 and tolerance 0.05 the excess is 0.3: the tolerance
            // decides whether a cell counts but is not subtracted. Heights are floats, so a zero
            // tolerance can count mere rounding.
            const double excess = limit(cx, cy) - m_heights[size_t(j) * size_t(m_nx) + size_t(i)];
            if (excess <= tolerance)
                continue;
            ++worst.cells;
            if (excess > worst.excess)
                worst = {worst.cells, excess, cx, cy};
        }
    }
    return worst;
}

GougeGrid::Worst GougeGrid::LeftAbove(const std::function<bool(double, double)>& where,
                                      const std::function<double(double, double)>& limit,
                                      double tolerance) const {
    Worst worst;
    for (int j = 0; j < m_ny; ++j) {
        const double cy = m_y0 + (j + 0.5) * m_cell;
        for (int i = 0; i < m_nx; ++i) {
            const double cx = m_x0 + (i + 0.5) * m_cell;
            if (!where(cx, cy))
                continue;
            // The sign is reversed from CutBelow. Cells never touched still stand at the surface
            // and count too, so `where` must select just the area meant to be cleared.
            const double excess = m_heights[size_t(j) * size_t(m_nx) + size_t(i)] - limit(cx, cy);
            if (excess <= tolerance)
                continue;
            ++worst.cells;
            if (excess > worst.excess)
                worst = {worst.cells, excess, cx, cy};
        }
    }
    return worst;
}

void GougeGrid::WatchBites() {
    // Heights stay as they are, so later bites are measured from the material left now. Calling it
    // again clears the bites kept so far.
    m_bites.assign(m_heights.size(), 0.0f);
}

GougeGrid::Worst GougeGrid::BitDeeperThan(double limit) const {
    Worst worst;
    // Without WatchBites the loop does not run and the result reports no cells, which looks the
    // same as no deep bite.
    for (int j = 0; j < m_ny && !m_bites.empty(); ++j)
        for (int i = 0; i < m_nx; ++i) {
            // There is no tolerance here, so any slack for float rounding has to be part of the
            // limit.
            const double excess = m_bites[size_t(j) * size_t(m_nx) + size_t(i)] - limit;
            if (excess <= 0.0)
                continue;
            ++worst.cells;
            if (excess > worst.excess)
                worst = {worst.cells, excess, CellX(i), CellY(j)};
        }
    return worst;
}
