/*
 * Turns fitted elements into dense polylines so that a test can measure the distance between a fit
 * and its input. sampleCurve walks a curve's elements in order and appends to one list;
 * sampleElement picks the formula by the element's kind, and the arc and ellipse helpers step
 * evenly through an angle. Each sampled piece writes both of its ends, so shared joints appear
 * twice in the result.
 */
#pragma once
// Dense points along fitted elements, for checking a fit against its input.
#include "offset/apx/ApxBiEll.h"
#include "offset/apx/ApxBiarc.h"
#include "offset/apx/ApxCurve.h"
#include "offset/apx/ApxEll.h"
#include "offset/apx/ApxSeg.h"
#include "offset/apx/ApxSpline.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace apxtest {

// The radius comes from the start point alone; the end point only supplies the final angle. Both
// ends are included, which makes steps + 1 points.
inline void sampleArc(apx::Vec2 centre, apx::Vec2 from, apx::Vec2 to, bool ccw, int steps,
                      std::vector<apx::Vec2>& out) {
    const double r = apx::distance(from, centre);
    const double a0 = std::atan2(from.y - centre.y, from.x - centre.x);
    const double a1 = std::atan2(to.y - centre.y, to.x - centre.x);
    double sweep = ccw ? a1 - a0 : a0 - a1;
    // atan2 jumps at 180 degrees. Going anticlockwise from 170 to -170 degrees gives -340, and
    // adding a full turn gives the real sweep of 20.
    while (sweep < 0)
        sweep += 2 * std::numbers::pi;
    for (int i = 0; i <= steps; ++i) {
        const double a = a0 + (ccw ? 1 : -1) * sweep * i / steps;
        out.push_back(centre + apx::Vec2{std::cos(a), std::sin(a)} * r);
    }
}

inline void sampleEllipse(const apx::ApxEll& e, int steps, std::vector<apx::Vec2>& out) {
    if (e.straight()) {
        out.push_back(e.startPos());
        out.push_back(e.endPos());
        return;
    }
    const apx::Vec2 ax = e.axis();
    const double a = e.firstDiameter() / 2.0;
    const double b = e.secondDiameter() / 2.0;
    // This is the ellipse's parameter angle, not the direction seen from the centre. With half
    // axes 2 and 1, the point (1.414, 0.707) lies at 45 degrees here but at about 27 as a
    // direction. The cosine and sine below need the former to reproduce the end points.
    auto angle = [&](apx::Vec2 p) {
        const apx::Vec2 d = p - e.centre();
        return std::atan2(apx::cross(ax, d) / b, apx::dot(d, ax) / a);
    };
    const double t0 = angle(e.startPos());
    double sweep = angle(e.endPos()) - t0;
    if (!e.anticlockwise())
        sweep = -sweep;
    while (sweep < 0)
        sweep += 2 * std::numbers::pi;
    for (int i = 0; i <= steps; ++i) {
        const double t = t0 + (e.anticlockwise() ? 1 : -1) * sweep * i / steps;
        out.push_back(e.centre() + ax * (a * std::cos(t)) + apx::perp(ax) * (b * std::sin(t)));
    }
}

inline void sampleElement(const apx::ApxElem& elem, std::vector<apx::Vec2>& out, int steps = 64) {
    using namespace apx;
    // Each kind must match the element's real class, since a failed dynamic_cast to a reference
    // throws std::bad_cast.
    switch (elem.kind()) {
    case kKindBiarc: {
        const auto& b = dynamic_cast<const ApxBiarc&>(elem);
        if (b.shape() == ApxBiarc::kSingleArc) {
            sampleArc(b.firstCentre(), b.startPos(), b.endPos(), b.firstAnticlockwise(), steps, out);
        } else if (b.hasTwoArcs()) {
            sampleArc(b.firstCentre(), b.startPos(), b.joint(), b.firstAnticlockwise(), steps, out);
            sampleArc(b.secondCentre(), b.joint(), b.endPos(), b.secondAnticlockwise(), steps, out);
        } else {
            // Straight biarcs, and those without a shape, have no arcs and are represented by
            // their two ends.
            out.push_back(elem.startPos());
            out.push_back(elem.endPos());
        }
        break;
    }
    case kKindEll:
        sampleEllipse(dynamic_cast<const ApxEll&>(elem), steps, out);
        break;
    case kKindSpline: {
        const auto& s = dynamic_cast<const ApxSpline&>(elem);
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const double u = 1.0 - t;
            // Cubic Bezier curve in its Bernstein form; the four weights add up to 1 for each t.
            out.push_back(s.startPos() * (u * u * u) + s.firstControl() * (3 * u * u * t) +
                          s.secondControl() * (3 * u * t * t) + s.endPos() * (t * t * t));
        }
        break;
    }
    case kKindBiEll: {
        const auto& e = dynamic_cast<const ApxBiEll&>(elem);
        if (e.straight()) {
            out.push_back(elem.startPos());
            out.push_back(elem.endPos());
        } else {
            sampleEllipse(*e.firstPart(), steps, out);
            // The second ellipse is optional, so one part may cover the whole element.
            if (e.secondPart())
                sampleEllipse(*e.secondPart(), steps, out);
        }
        break;
    }
    default:
        out.push_back(elem.startPos());
        out.push_back(elem.endPos());
        break;
    }
}

// The fitted result of a curve as one polyline.
inline std::vector<apx::Vec2> sampleCurve(const apx::ApxCurve& c, int steps = 64) {
    std::vector<apx::Vec2> out;
    // A curve that has not been fitted has no element list and yields an empty polyline.
    if (c.m_elems)
        for (const auto& e : *c.m_elems)
            sampleElement(*e, out, steps);
    return out;
}

} // namespace apxtest
