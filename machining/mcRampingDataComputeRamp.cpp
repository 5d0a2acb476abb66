// The ramp a builder descends along before it cuts a contour at a new level.
#include "machining/mcRampingData.h"

#include "geometry/zdContour.h"
#include "machining/mcUnits.h"

#include <algorithm>
#include <cmath>

namespace {

// Shortest contour a ramp runs along, and a tenth of it the smallest drop worth ramping, both
// in millimetres (converted for inch jobs).
constexpr double kMinRampContourMM = 1.0;
constexpr double kMinRampContourInch = 0.03937007874;
constexpr double kMinRampDropFactor = 0.01;
// Share of a lead-in that a zig-zag ramp uses, so that it turns before the lead's end.
constexpr double kZigZagLeadInShare = 0.95;
// Steepest ramp angle accepted, and the angle that replaces one outside 0..kMaxRampAngle.
constexpr double kMaxRampAngle = 89.0;
constexpr double kDefaultRampAngle = 45.0;
// A remaining drop above this share of one zig-zag's descent takes another zig-zag.
constexpr double kExtraZigZagShare = 0.1;

// An angle outside 0..89 degrees is replaced in the record itself, so that the form shows it.
double ClampedRampAngle(mcRampingData& ramp) {
    if (ramp.RampAngle < 0.0 || ramp.RampAngle > kMaxRampAngle)
        ramp.RampAngle = kDefaultRampAngle;
    return ramp.RampAngle;
}

} // namespace

bool mcStartsWithLeadIn(const zdContour& contour) {
    const zdSpan* first = contour.GetFirstSpan();
    return first && first->IsLeadInType();
}

bool mcRampingData::ComputeRamp(const zdContour* path, double drop, double tolerance, double& length,
                                bool& zigzag, int& zigzagCount, bool& onLeadIn, bool noForcedZigZag,
                                const utJobContext& job) {
    length = 0.0;
    zigzag = false;
    zigzagCount = 0;
    onLeadIn = false;
    if (!DoRamping || !path || path->IsEmpty())
        return false;
    const zdContour& contour = *path;

    const double total = contour.Length();
    const bool open = !contour.IsClosed() || mcStartsWithLeadIn(contour);
    const double unit = job.ByUnits(kMinRampContourMM, kMinRampContourInch);
    if (unit > total || kMinRampDropFactor * unit > drop)
        return false;
    const bool zz = RampType == RAMP_ZIG_ZAG;

    if (RampOnLeadIn) {
        const double lead = contour.GetLeadInLength(tolerance);
        if (lead > 0.0) {
            if (zz) {
                length = kZigZagLeadInShare * lead;
                zigzagCount = 1;
                zigzag = true;
            } else {
                length = lead;
                onLeadIn = true;
            }
            return true;
        }
    }

    if (zz || (!noForcedZigZag && open)) {
        // A ramp on an open path or a lead-in has to come back along itself.
        zigzag = true;
        if (RampType == RAMP_SPIRAL) {
            length = total;
            zigzagCount = 1;
        } else if (RampConstraint == CONSTRAIN_DISTANCE) {
            length = RampDistance > 0.0 ? RampDistance : total;
            zigzagCount = 1;
        } else {
            const double slope = std::tan(ClampedRampAngle(*this) * kMcRadiansPerDegree);
            const double natural = 0.5 * drop / slope;
            if (!(RampMaxAngleDist > 0.0) || !(RampMaxAngleDist < natural)) {
                length = natural;
                zigzagCount = 1;
            } else {
                length = RampMaxAngleDist;
                const double perZigZag = 2.0 * slope * length;
                zigzagCount = int(drop / perZigZag);
                if (zigzagCount < 1)
                    zigzagCount = 1;
                else if (drop - zigzagCount * perZigZag > kExtraZigZagShare * perZigZag)
                    ++zigzagCount;
            }
        }
    } else {
        zigzag = false;
        zigzagCount = 0;
        if (RampsWholeLength())
            length = total;
        else if (RampConstraint == CONSTRAIN_ANGLE)
            length = drop / std::tan(ClampedRampAngle(*this) * kMcRadiansPerDegree);
        else
            length = RampDistance == 0.0 ? total : RampDistance;
    }
    length = std::min(length, total);
    return true;
}
