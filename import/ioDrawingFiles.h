#pragma once
// What the document needs around a drawing import: which reader a file goes to (by its
// extension, ignoring case), the material block of a job opened from a drawing, and the merge
// of an import's layers into the document's.
#include "geometry/geBox2.h"

#include <QString>

#include <vector>

class gxCadLayer;
class gxCadLayerManager;
class gxCadObject;
class mcMaterialBlock;

enum class ioDrawingFileKind {
    Project,    // .gvx
    PostScript, // .eps, .ai, .pdf, .ps
    Dxf,        // .dxf
    Dwg,        // .dwg
    Other,      // anything else: tried as DXF
};

// By the file name's last extension, ignoring case; folder names play no part.
ioDrawingFileKind ioDrawingFileKindOf(const QString& path);

// Thickness of a job opened from a drawing, by units.
inline constexpr double kIoDrawingJobThicknessMM = 25.0;
inline constexpr double kIoDrawingJobThicknessInch = 1.0;
// A drawing of zero width or height (one straight line) gets a block this wide on that side,
// centred on the drawing, by units.
inline constexpr double kIoDrawingJobPaddingMM = 10.0;
inline constexpr double kIoDrawingJobPaddingInch = 0.5;

enum class ioMaterialFromDrawing {
    Made,    // the block covers the drawing's extents
    Padded,  // one side was 0 (a straight line) and was padded
    Refused, // no extents, or both sides 0 (a single point): nothing to size the job from
};

// Sets the block up over the drawing's extents: the job's units, the extents' lower-left corner
// as XY origin (bottom-left mode), the given Z origin mode, thickness 25 mm or 1 inch.
// Refused leaves the block unchanged.
ioMaterialFromDrawing ioMakeMaterialFromDrawing(const geBox2& extents, bool inMM, int zOrigin,
                                                mcMaterialBlock& block);

struct ioMergeResult {
    std::vector<gxCadLayer*> newLayers; // imported layers moved into the document whole
    std::vector<gxCadObject*> objects;  // every imported object, now the document's
};

// Every imported layer whose name equals a document layer's (letter case counts) gives its
// objects to that layer; every other imported layer moves into the document whole.  The
// imported manager ends empty.
ioMergeResult ioMergeImportedLayers(gxCadLayerManager& imported, gxCadLayerManager& document);
