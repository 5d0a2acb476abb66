#pragma once
// The 3D view's window lives in a library of its own (view3d/gui built as a shared library),
// loaded when the first 3D view is made: it brings Qt's OpenGL widgets, which the program's start
// should not pay for.
#include <functional>

class z3dDrawableList;
class z3dGraphicsViewWidget;

// Makes a 3D view over a drawable list; null when none can be made.
using App3dViewMaker = std::function<z3dGraphicsViewWidget*(z3dDrawableList& list)>;

// Makes views through that library, loading it on the first call.  A library that cannot be
// loaded is reported to the user once, and no view is made.
App3dViewMaker App3dViewFromLibrary();
