#pragma once
// DWG Release 2000 (AC1015) for what the drawing export writes: the drawing's layers (colour as
// the nearest ACI: the release has no true colours) with the linetypes BYBLOCK, BYLAYER,
// CONTINUOUS and "Continuous2", the text style "Standard", the application "ACAD", model and
// paper space, the named object dictionary with its group and multiline-style dictionaries, and
// each polyline as a lightweight polyline with its bulges in model space, linked in drawing order.
//
// Nothing in the platform writes DWG, so the file is made here (ioDwgFileWriter) and checked
// by reading it back through the program's own DWG import (ioDwgReadBack) before it is kept.
#include "import/ioExportDrawing.h"

#include <cstdint>
#include <string>
#include <vector>

// The most vertices a lightweight polyline may have for the DWG import (its converter refuses
// more as a damaged file).
inline constexpr size_t kIoDwgMaxPolylinePoints = 20000;

// The drawing as the DWG file holds it: a polyline of more than kIoDwgMaxPolylinePoints vertices
// becomes consecutive open polylines of at most that many, each starting where the last ended (a
// closed one ends back at its first vertex).  Everything else is as given.
ioExportDrawing ioDwgSplitLongPolylines(const ioExportDrawing& drawing);

// The file's bytes for a drawing whose polylines have at most kIoDwgMaxPolylinePoints vertices
// each; an empty drawing makes a drawing with its tables and no entities.
std::vector<uint8_t> MakeDwgBytes(const ioExportDrawing& drawing);

// Layer names in the file's code page (Windows-1252); characters it lacks as \U+XXXX, as AutoCAD
// writes them.
std::string ioDwgText(const std::string& utf8);
