/*
 * Stores, for each curve reported to it, the kinds of its elements and a chain of points that the
 * free functions below can measure or test for crossings. BeginCurve opens a record and the
 * element calls append to the newest one, so an element call needs a BeginCurve before it. The
 * calls that end a curve or the output are only counted, which lets a test match them against
 * those that began one.
 */
#pragma once
// Output handler for tests: keeps every reported element of every curve as a sampled polyline.
#include "offset/apx/OutputHandler.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace apxtest {

struct Pt {
    double x, y;
};

struct RecordedCurve {
    // The number announced by BeginCurve, kept apart from the number of elements that really
    // arrive so that the two can be compared.
    int declared = 0;
    int elements = 0;
    std::vector<Pt> samples;
    std::vector<int> kinds; // 1 line, 2 arc, 3 elliptic arc, 4 cubic
};

class RecordingOutput : public apx::OutputHandler {
public:
    static constexpr int kSteps = 64;

    void BeginOutput(int n) override {
        ++outputs;
        declaredCurves = n;
    }
    void BeginCurve(int n, double x, double y) override {
        curves.push_back({});
        curves.back().declared = n;
        if (n > 0)
            curves.back().samples.push_back({x, y});
    }
    void Line(double x1, double y1, double x2, double y2) override {
        add(1, {x1, y1});
        cur().samples.push_back({x2, y2});
    }
    void CircularArc(double x1, double y1, double x2, double y2, double cx, double cy, int ccw) override {
        add(2, {x1, y1});
        const double r = std::hypot(x1 - cx, y1 - cy);
        const double a0 = std::atan2(y1 - cy, x1 - cx);
        // The raw difference may have the wrong sign for the direction: clockwise from 0 to 90
        // degrees starts as 90 and becomes -270.
        double sweep = std::atan2(y2 - cy, x2 - cx) - a0;
        if (ccw) {
            while (sweep <= 0)
                sweep += 2 * std::numbers::pi;
        } else {
            while (sweep >= 0)
                sweep -= 2 * std::numbers::pi;
        }
        // Equal end angles leave the loops above as a full turn. Ends that coincide are taken as
        // an arc of no length, so the turn is dropped.
        if (std::hypot(x2 - x1, y2 - y1) < 1e-12 * (1 + r))
            sweep = 0;
        for (int i = 1; i < kSteps; ++i) {
            const double a = a0 + sweep * i / kSteps;
            cur().samples.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        cur().samples.push_back({x2, y2});
    }
    void EllipticArc(double x1, double y1, double x2, double y2, double, double, int, double, double, double,
                     double) override {
        // Only the chord is kept; the shape parameters are ignored.
        add(3, {x1, y1});
        cur().samples.push_back({x2, y2});
    }
    void Cubic(double x1, double y1, double c1x, double c1y, double c2x, double c2y, double x2,
               double y2) override {
        add(4, {x1, y1});
        // Runs to kSteps inclusive: there t = 1 and u = 0, so the last sample is the end point
        // itself.
        for (int i = 1; i <= kSteps; ++i) {
            const double t = double(i) / kSteps, u = 1 - t;
            cur().samples.push_back(
                {u * u * u * x1 + 3 * u * u * t * c1x + 3 * u * t * t * c2x + t * t * t * x2,
                 u * u * u * y1 + 3 * u * u * t * c1y + 3 * u * t * t * c2y + t * t * t * y2});
        }
    }
    bool EndCurve() override {
        ++endedCurves;
        return true;
    }
    void EndOutput() override { ++endedOutputs; }

    int outputs = 0, endedOutputs = 0, endedCurves = 0, declaredCurves = -1;
    std::vector<RecordedCurve> curves;

private:
    RecordedCurve& cur() { return curves.back(); }
    void add(int kind, Pt start) {
        ++cur().elements;
        cur().kinds.push_back(kind);
        // Later elements do not add their start, which is taken to be the end of the one before.
        if (cur().samples.empty())
            cur().samples.push_back(start);
    }
};

inline double segDistance(Pt p, Pt a, Pt b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0.0;
    t = std::fmax(0.0, std::fmin(1.0, t));
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

// Distance from p to the sampled polyline.
inline double polyDistance(const std::vector<Pt>& poly, Pt p) {
    // An empty polyline returns this huge value; a single point has no segments and is measured
    // directly below.
    double best = 1e300;
    for (std::size_t i = 0; i + 1 < poly.size(); ++i)
        best = std::fmin(best, segDistance(p, poly[i], poly[i + 1]));
    if (poly.size() == 1)
        best = std::hypot(poly[0].x - p.x, poly[0].y - p.y);
    return best;
}

inline bool segmentsCross(Pt a, Pt b, Pt c, Pt d) {
    auto orient = [](Pt p, Pt q, Pt r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
    const double d1 = orient(c, d, a), d2 = orient(c, d, b), d3 = orient(a, b, c), d4 = orient(a, b, d);
    // The strict signs leave out touching and collinear segments, so neighbours that share an end
    // point do not count as crossing.
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

} // namespace apxtest
