#pragma once
// The program's own cursors over the drawing view, by resource id, drawn in code: the node-edit
// arrow and its over-handle and over-outline forms, a crosshair with the shape a drawing tool
// makes, the zoom glass, the pan hand and the snap markers.  Unknown ids give the arrow.
#include <QCursor>
#include <QPoint>

// The cursor of the resource id; built once per id.
QCursor gxCursorForResource(int resource);
// Where the resource's hot spot lies in its 32 x 32 picture ((0, 0) for unknown ids).
QPoint gxCursorHotSpot(int resource);
// True for the ids drawn here.
bool gxIsKnownCursorResource(int resource);
