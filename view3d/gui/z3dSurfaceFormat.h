#pragma once
// The OpenGL surface the 3D view draws on: its fixed-function code needs a 2.1 compatibility
// context, and hidden surfaces need a depth buffer.  Qt reads the default format when it makes
// the first context, so every program with a 3D view sets it before the QApplication starts.

// Makes the 3D view's surface format the process's default.
void z3dSetDefaultSurfaceFormat();
