#pragma once
// Rotary moves drawn in the 3D view: each move is cut into steps of at most half a degree and
// laid on the rotary cylinder of the current wrapping (mode X turns about the Y axis, otherwise
// the cylinder lies along X).  Points are in rotary coordinates: A in degrees, Z measured from
// the cylinder's axis, lengths in the job's units.
#include "geometry/gePoint3.h"
#include "geometry/z3dGraphicsView.h"
#include "machining/mcMovePoint.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Colours of the drawn moves (COLORREF).
inline constexpr z3dColour kMcRapidMoveColour = 0x0000F0;
inline constexpr z3dColour kMcFeedMoveColour = 0xF00000;
inline constexpr z3dColour kMcPlungeMoveColour = 0xF0F000;
inline constexpr z3dColour kMcRetractMoveColour = 0x33C800;

// A polyline that grows past this many points is drawn and restarted from its last point.
inline constexpr size_t kMcMaxRotaryPolylinePoints = 1000;

// The points of the move from `start` to `end` (axial coordinate, radius and A advance linearly)
// appended to the polyline; an empty polyline starts at the move's start.  With a view, a
// polyline longer than kMcMaxRotaryPolylinePoints is drawn in `colour` and restarted.
void AppendRotaryPoints(const mcMovePoint& start, const mcMovePoint& end, std::vector<gePoint3>& polyline,
                        z3dGraphicsView* view, z3dColour colour);

// One rotary move (kinds 258 to 261): a feed joins the pending feed polyline; a plunge or a
// retract first draws the pending polyline (when it has more than one point) and empties it;
// rapids, plunges and retracts are drawn in their colour when the view shows their kind.
void DrawRotaryMove(int32_t kind, const mcMovePoint& start, const mcMovePoint& end,
                    std::vector<gePoint3>& polyline, z3dGraphicsView& view);
