#pragma once
// The tracing form's settings in the program's settings store, section "TraceBitmap": values
// "CornerLimit" (sharpness above which a vertex stays a corner) and "PixelTolerance" (pixels).
// The tracer itself never reads the store: the form loads a record with these and hands it on.
#include "import/trace/imgFitCurve.h"

class utSettings;

// The stored values over `defaults`; a value that is absent, empty or not a number keeps the
// default.  Stored values are taken as they are: the record's setters clamp them when the form
// sets them.
imgTraceSettings imgLoadTraceSettings(const utSettings& store, const imgTraceSettings& defaults = {});
// Both values, as text with ten decimals.
void imgSaveTraceSettings(utSettings& store, const imgTraceSettings& settings);
