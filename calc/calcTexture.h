#pragma once
// Texture toolpaths: an area covered with short scoop-shaped cuts.  Straight strokes laid in rows
// across the area (zrRasterTexture) are clipped to the boundary and each cut as a smooth dip that
// enters at the surface, reaches its depth half way and leaves at the surface again; or the
// selected vectors themselves are the pattern (a closed one cut at one depth, an open one as one
// dip).  Length, depth, row spacing, overlap and angle each vary randomly (utRandomValue drawn
// from utRand: seed it for a repeatable texture).  Lengths in the job's units.
//
// The texture definition file (".ztexture") keeps a texture's settings relative to the tool: ten
// text lines ending in CR LF, numbers in the C locale.
#include "calc/calcCutter.h"
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcToolpathPosData.h"
#include "util/utJobContext.h"

#include <QString>

#include <memory>

class calcRecalcDriverRegistry;
class mcHeightGrid;
class mcMaterialBlock;
class mcTextureParameterData;
class utDiagnosticSink;
class zdContour;
class zdContourGroup;
class zdProgress;

inline constexpr const char* kCalcTextureEditingDialog = "TextureForm";
inline constexpr const char* kCalcTextureNoBoundaryId = "TextureNoBoundaryAfterOffset";
inline constexpr const char* kCalcTextureNoBoundaryText =
    "<h2><font color='maroon'>ERROR - No boundary after offset</font></h2><br><hr><br>\nAfter offseting the "
    "texture boundary by the boundary offset distance, no areas remained to texture.\n\nTry using a smaller "
    "boundary offset value";
inline constexpr const char* kCalcTextureTooManyStrokesId = "TextureTooManyStrokes";
// %1: the strokes the settings would make, %2: the most a texture may have.
inline constexpr const char* kCalcTextureTooManyStrokesText =
    "<h2><font color='maroon'>ERROR - Too many strokes</font></h2><br><hr><br>\nThese settings would cut "
    "about %1 strokes over the area; at most %2 can be cut in one texture.\n\nUse a longer stroke length or "
    "a larger stepover, or texture a smaller area.";
// The most strokes one texture may cut: beyond it the toolpath could not be built or machined.
inline constexpr double kCalcTextureStrokeBudget = 2.0e6;
inline constexpr const char* kCalcTextureFileSignature = "Tolvane Vector Texture Definition";

struct calcTextureRequest {
    utJobContext job = utJobContext::Millimetres();
    const mcMaterialBlock* block = nullptr; // the job's material; not owned
    mcToolpathPosData posData{utJobContext::Millimetres()};
    std::optional<mcCutter> cutter; // in `job`'s units; the toolpath gets a copy of its tool
    const mcTextureParameterData* record = nullptr;
    // The selected vectors: the boundary (its closed contours; none: the material's XY box), or
    // the pattern when the record says so.  Not owned; may be null.
    const zdContourGroup* selection = nullptr;
    zdProgress* progress = nullptr;          // not owned; may be null
    utDiagnosticSink* diagnostics = nullptr; // null: only logged
    bool wrappedDrawing = false; // The document's composite model, which "ProjectToolpath" drapes the
                                 // toolpath over; null: none.
    mcHeightGrid* model = nullptr;
};

struct calcTextureResult {
    std::unique_ptr<mcContourGroupToolpath> toolpath;
    const char* messageId = ""; // why there is none
};

// One stroke from start to end: two Bezier halves down to the drawn depth (scaled by the stroke's
// share of the nominal length, never deeper than the nominal depth) and up again.  Null for a
// stroke shorter than ten tolerances.
std::unique_ptr<zdContour> BuildTextureStroke(const gePoint2& start, const gePoint2& end,
                                              const mcTextureParameterData& record, double tol);

// One selected vector as its own stroke: a point or a closed vector at one drawn depth, an open
// vector one dip along its length.
std::unique_ptr<zdContour> BuildPatternStroke(const zdContour& vector, const mcTextureParameterData& record,
                                              double tol);

// The pieces of the strokes inside the boundary's region; null when the region cannot be made.
std::unique_ptr<zdContourGroup> ClipTextureStrokes(const zdContourGroup& strokes,
                                                   const zdContourGroup& boundary, double tol,
                                                   zdProgress* progress);

calcTextureResult CalculateTextureToolpath(const calcTextureRequest& request);

// The record into the toolpath's parameters with the form's name; textures keep no type key.
void StoreTextureParameters(mcToolpath& toolpath, const mcTextureParameterData& record);

void calcRegisterTextureDriver(calcRecalcDriverRegistry& registry);

// The ".ztexture" file of the record's settings for a tool of `toolRadius` (job units); false
// with `error` set when it cannot be written (a file half written is removed).
bool calcSaveTextureDefinition(const QString& path, const mcTextureParameterData& record, double toolRadius,
                               bool inMM, QString* error);
// Reads a ".ztexture" file into the record, its length, depth and stepover scaled from the
// file's tool radius to `toolRadius`; false with `error` set, the record unchanged, when the file
// is not a readable texture definition.
bool calcLoadTextureDefinition(const QString& path, mcTextureParameterData& record, double toolRadius,
                               QString* error);
