/*
 * Turns rotary moves into short chords on the cylinder and draws them in the 3D view.
 * DrawRotaryMove chooses by kind: feeds gather in a polyline that the caller owns and passes in
 * again for the next move, while the other kinds build a line of their own. Feed points still in
 * that polyline after the last move are undrawn, so the caller has to draw them. The wrapping mode
 * comes from the shared wrapping record, read anew for each move.
 */
#include "machining/mcRotaryMoveDrawing.h"

#include "machining/mcMoveRecord.h"
#include "machining/mcRotaryWrapping.h"
#include "machining/mcToolpath.h"
#include "machining/mcUnits.h"

#include <cmath>

namespace {
// A point of a rotary move on its cylinder; `radius` is measured from the axis.
gePoint3 RotaryDrawPoint(int wrapMode, double axial, double radius, double angleDegrees) {
    if (wrapMode == kRotaryWrapX)
        return RotaryToCartesian(axial, radius, angleDegrees);
    // At A 90 this gives (axial, 0, radius), the top of the cylinder, which is where
    // ToRotaryCoordinates puts flat Y 0 in mode Y.
    const double a = angleDegrees * kMcRadiansPerDegree;
    return gePoint3(axial, -radius * std::cos(a), radius * std::sin(a));
}

void DrawPoints(z3dGraphicsView& view, z3dColour colour, const std::vector<gePoint3>& points) {
    view.SetDrawColour(colour);
    view.DrawPolyline(points.data(), int(points.size()));
}

// The whole move as its own line, drawn in pieces when long.
void DrawRotaryPath(z3dGraphicsView& view, z3dColour colour, const mcMovePoint& start,
                    const mcMovePoint& end) {
    std::vector<gePoint3> path;
    AppendRotaryPoints(start, end, path, &view, colour);
    DrawPoints(view, colour, path);
}

void FlushFeeds(z3dGraphicsView& view, std::vector<gePoint3>& polyline) {
    // A single point makes no line, so it is dropped undrawn.
    if (polyline.size() > 1)
        DrawPoints(view, kMcFeedMoveColour, polyline);
    polyline.clear();
}
} // namespace

void AppendRotaryPoints(const mcMovePoint& start, const mcMovePoint& end, std::vector<gePoint3>& polyline,
                        z3dGraphicsView* view, z3dColour colour) {
    const int mode = GetRotaryWrapping().mode;
    const bool axialIsY = mode == kRotaryWrapX;
    const double axial0 = axialIsY ? start.y : start.x;
    const double axial1 = axialIsY ? end.y : end.x;
    // The added one leaves one step when A does not change, so a purely axial move still gets its
    // end point and the division by steps is never by zero.
    const int steps = int(std::fabs(double(end.a) - start.a) * kMcRotaryStepsPerDegree + 0.5) + 1;
    if (polyline.empty())
        polyline.push_back(RotaryDrawPoint(mode, axial0, start.z, start.a));
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        polyline.push_back(RotaryDrawPoint(mode, axial0 + (axial1 - axial0) * t,
                                           start.z + (double(end.z) - start.z) * t,
                                           start.a + (double(end.a) - start.a) * t));
        if (view && polyline.size() > kMcMaxRotaryPolylinePoints) {
            DrawPoints(*view, colour, polyline);
            // The last point stays so that the next piece joins on: at 1001 points all are drawn
            // and one is kept.
            polyline.erase(polyline.begin(), polyline.end() - 1);
        }
    }
}

void DrawRotaryMove(int32_t kind, const mcMovePoint& start, const mcMovePoint& end,
                    std::vector<gePoint3>& polyline, z3dGraphicsView& view) {
    switch (kind) {
    case kMoveRotaryRapid:
        if (view.ShowRapidMoves())
            DrawRotaryPath(view, kMcRapidMoveColour, start, end);
        break;
    case kMoveRotaryFeed:
        AppendRotaryPoints(start, end, polyline, &view, kMcFeedMoveColour);
        break;
    case kMoveRotaryPlunge:
        FlushFeeds(view, polyline);
        if (view.ShowPlungeMoves())
            DrawRotaryPath(view, kMcPlungeMoveColour, start, end);
        break;
    case kMoveRotaryRetract:
        FlushFeeds(view, polyline);
        if (view.ShowRetractMoves())
            DrawRotaryPath(view, kMcRetractMoveColour, start, end);
        break;
    default:
        break;
    }
}
