/*
 * Collects moves as a list of records and plays them back to a toolpath output, adapting them to
 * what that output supports. A record holds only where its move ends, so OutputMoves carries the
 * last position along and starts from home. From that position an arc gets its start point and a
 * plunge is judged vertical or not. Arcs go out whole or, for an output without arcs, as straight
 * feeds; a vertical plunge may be split into a rapid through the air and a plunge into the
 * material.
 */
#include "machining/mcMoveListSource.h"

#include "machining/mcToolpathOutput.h"
#include "machining/mcUnits.h"

#include <cmath>
#include <numbers>

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Start and end closer than this (in radians of sweep) make a full circle.
constexpr double kFullCircleAngle = 1e-9;
// Bounds of the straight pieces of one arc.
constexpr int kMaxArcPieces = 10000;
} // namespace

mcMoveListSource::mcMoveListSource(const QString& name, std::optional<mcToolData> tool,
                                   const mcToolpathPosData& position)
    : m_name(name), m_tool(std::move(tool)), m_position(position) {}

void mcMoveListSource::Add(Kind kind, double x, double y, double z, double a) {
    m_records.push_back({kind, x, y, z, a});
}

void mcMoveListSource::AddRapid(double x, double y, double z, double a) {
    Add(Kind::rapid, x, y, z, a);
}
void mcMoveListSource::AddFeed(double x, double y, double z, double a) {
    Add(Kind::feed, x, y, z, a);
}
void mcMoveListSource::AddPlunge(double x, double y, double z, double a) {
    Add(Kind::plunge, x, y, z, a);
}
void mcMoveListSource::AddRetract(double x, double y, double z, double a) {
    Add(Kind::retract, x, y, z, a);
}

void mcMoveListSource::AddArc(double x, double y, double z, double centreX, double centreY, bool clockwise,
                              double a) {
    m_records.push_back({Kind::arc, x, y, z, a, centreX, centreY, clockwise});
}

// Radius and start angle are taken from the start point alone. The end supplies only its angle and
// the final coordinates, so callers must give an end that lies on the same circle.
mcToolpathMove mcMoveListSource::MakeArcMove(double startX, double startY, double x, double y, double z,
                                             double centreX, double centreY, bool clockwise, double a) {
    mcToolpathMove move;
    move.kind = clockwise ? mcMoveKind::cwArc : mcMoveKind::ccwArc;
    move.x = x;
    move.y = y;
    move.z = z;
    move.a = a;
    move.arcStartX = startX;
    move.arcStartY = startY;
    move.arcCentreX = centreX;
    move.arcCentreY = centreY;
    const double radius = std::hypot(startX - centreX, startY - centreY);
    const double startAngle = std::atan2(startY - centreY, startX - centreX);
    const double endAngle = std::atan2(y - centreY, x - centreX);
    const double direction = clockwise ? -1.0 : 1.0;
    // Measured in the direction of travel. From (1, 0) to (0, 1) about the origin the angle grows
    // by 90 degrees: counter-clockwise that is the sweep, while clockwise fmod leaves -90 and a
    // full turn is added to make 270.
    double sweep = std::fmod(direction * (endAngle - startAngle), kTwoPi);
    if (sweep < 0.0)
        sweep += kTwoPi;
    // An arc ending where it starts has no angle between its ends and is taken as a full turn, not
    // as an empty move.
    if (sweep < kFullCircleAngle)
        sweep = kTwoPi;
    const double midAngle = startAngle + direction * sweep / 2.0;
    move.arcMidX = centreX + radius * std::cos(midAngle);
    move.arcMidY = centreY + radius * std::sin(midAngle);
    move.arcRadius = radius;
    // The sweep is stored in degrees and is positive both ways; the direction is carried by the
    // move's kind.
    move.arcSweep = sweep * kMcDegreesPerRadian;
    return move;
}

// Divides the arc evenly by angle, with the corners on the arc itself. Z and A change in
// proportion to the angle, so an arc that ends at another height becomes a helix of straight
// feeds.
bool mcMoveListSource::OutputArcPieces(mcToolpathOutput* output, const mcToolpathMove& arc, double startZ,
                                       double startA) {
    const double tolerance = m_position.InMM ? kArcPieceToleranceMM : kArcPieceToleranceInch;
    const double sweep = arc.arcSweep / kMcDegreesPerRadian;
    int pieces = 1;
    // For a radius not above the tolerance the formula is skipped: the quotient could leave the
    // range of acos, or divide by 0.
    if (arc.arcRadius > tolerance) {
        // The widest angle whose chord stays within the tolerance of the arc. With radius 10 and
        // tolerance 0.1, acos(0.99) is about 0.1415 and the step 0.283, so a quarter circle of
        // 1.571 needs 5.55 steps, rounded up to 6 pieces.
        const double step = 2.0 * std::acos(1.0 - tolerance / arc.arcRadius);
        // The limit is applied while the value is still a double, because a tiny step could give a
        // count too large for an int.
        pieces = int(std::min(std::ceil(sweep / step), double(kMaxArcPieces)));
    }
    // One piece would reduce a small full circle to a move from a point to itself.
    pieces = std::max(pieces, 2);
    const double direction = arc.kind == mcMoveKind::cwArc ? -1.0 : 1.0;
    const double startAngle = std::atan2(arc.arcStartY - arc.arcCentreY, arc.arcStartX - arc.arcCentreX);
    mcToolpathMove piece;
    piece.kind = mcMoveKind::feed;
    for (int i = 1; i <= pieces; ++i) {
        const double t = double(i) / pieces;
        // The last piece takes the stored end, free of rounding from the sine and cosine.
        if (i == pieces) {
            piece.x = arc.x;
            piece.y = arc.y;
        } else {
            const double angle = startAngle + direction * sweep * t;
            piece.x = arc.arcCentreX + arc.arcRadius * std::cos(angle);
            piece.y = arc.arcCentreY + arc.arcRadius * std::sin(angle);
        }
        piece.z = startZ + (arc.z - startZ) * t;
        piece.a = startA + (arc.a - startA) * t;
        if (!output->OutputMove(&piece, false))
            return false;
    }
    return true;
}

// Returns false without any output when there is no output, no tool or no record. A move refused
// later also gives false, but the moves before it have already gone out.
bool mcMoveListSource::OutputMoves(mcToolpathOutput* output, const mcMaterialBlock& block) {
    if (!output || !m_tool || m_records.empty())
        return false;
    // Checked before the first move, so an output without rotary support does not receive part of
    // the job.
    if (m_rotary && !output->SupportsFeature(kFeatureRotary))
        return false;
    const bool arcsWhole = output->SupportsFeature(kFeatureArcs);
    const bool rapidPlunge = output->SupportsFeature(kFeatureRapidPlungeToStartZ);
    const double safeZ = m_position.GetSafeZ(block);
    const double startHeight = m_position.GetStartZ(0.0, block);

    // Passed with the first rapid sent, be it a rapid record or the air part of a split plunge,
    // and cleared from then on.
    bool firstRapid = true;
    double lastX = m_position.HomeX, lastY = m_position.HomeY, lastZ = m_position.HomeZ,
           lastA = m_position.HomeA;
    for (const Record& record : m_records) {
        mcToolpathMove move;
        move.x = record.x;
        move.y = record.y;
        move.z = record.z;
        move.a = record.a;
        bool ok = true;
        switch (record.kind) {
        case Kind::rapid:
            move.kind = mcMoveKind::rapid;
            ok = output->OutputMove(&move, firstRapid);
            firstRapid = false;
            break;
        case Kind::feed:
            move.kind = mcMoveKind::feed;
            ok = output->OutputMove(&move, false);
            break;
        case Kind::retract:
            move.kind = mcMoveKind::retract;
            ok = output->OutputMove(&move, false);
            break;
        case Kind::arc:
            move = MakeArcMove(lastX, lastY, record.x, record.y, record.z, record.centreX, record.centreY,
                               record.clockwise, record.a);
            ok = arcsWhole ? output->OutputMove(&move, false) : OutputArcPieces(output, move, lastZ, lastA);
            break;
        case Kind::plunge: {
            move.kind = mcMoveKind::plunge;
            const bool vertical = std::fabs(record.x - lastX) <= kSameXY &&
                                  std::fabs(record.y - lastY) <= kSameXY &&
                                  std::fabs(record.a - lastA) <= kSameA;
            // With start height 2 and the tool at 10, a plunge to -3 becomes a rapid to 2 and a
            // plunge from there to -3, while a plunge to 5 becomes a single rapid to 5. A slanting
            // plunge, or one starting at or below the start height, goes out unchanged.
            if (rapidPlunge && safeZ > startHeight && vertical && lastZ > startHeight) {
                // A plunge that ends above the start height is in the air all the way.
                mcToolpathMove down = move;
                down.kind = mcMoveKind::rapid;
                down.z = std::max(startHeight, record.z);
                ok = output->OutputMove(&down, firstRapid);
                firstRapid = false;
                if (ok && record.z < startHeight)
                    ok = output->OutputMove(&move, false);
            } else {
                ok = output->OutputMove(&move, false);
            }
            break;
        }
        }
        if (!ok)
            return false;
        // The position follows the record, not the moves sent for it, so splitting a plunge or an
        // arc does not alter where the next move starts.
        lastX = record.x;
        lastY = record.y;
        lastZ = record.z;
        lastA = record.a;
    }
    return true;
}
