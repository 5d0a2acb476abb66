#pragma once
// Fluting: one groove along every selected vector whose depth ramps in from the vector's start,
// over the whole length, over a stretch at the start, or over a stretch at both ends, on a
// straight or a smooth depth curve.  Deep flutes are cut in passes, each a scaled copy of the
// full-depth path, run back and forth and joined by plunges.
//
// The paths carry their depth below the start depth as Z (0 at the top, -CutDepth at the bottom);
// the toolpath cuts them at one level, the start depth.  Lengths in the job's units.
#include "calc/calcCutter.h"
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcToolpathPosData.h"
#include "util/utJobContext.h"

#include <memory>

class mcFlutingParameterData;
class mcHeightGrid;
class mcMaterialBlock;
class mcSequencingData;
class calcRecalcDriverRegistry;
class utDiagnosticSink;
class zdContour;
class zdContourGroup;

inline constexpr const char* kCalcFlutingEditingDialog = "uiFlutingForm";
inline constexpr const char* kCalcNoFluteStepdownId = "FlutingToolHasNoPassDepth";
inline constexpr const char* kCalcNoFluteStepdownText =
    "The tool's pass depth must be greater than 0 to cut a flute in passes.";

struct calcFlutingRequest {
    utJobContext job = utJobContext::Millimetres();
    const mcMaterialBlock* block = nullptr; // the job's material; not owned
    mcToolpathPosData posData{utJobContext::Millimetres()};
    // The cutter in `job`'s units (calcResolveCutter); the toolpath gets a copy of its tool.
    std::optional<mcCutter> cutter;
    const mcFlutingParameterData* record = nullptr;
    const mcSequencingData* sequencing = nullptr; // orders the flutes; may be null
    // When set, a copy of each single-pass path (depths as Z) is added, for the 2D preview.
    zdContourGroup* previewGroup = nullptr;
    bool wrappedDrawing = false;
    utDiagnosticSink* diagnostics = nullptr; // null: only logged    // The document's composite model, which
                                             // "ProjectToolpath" drapes the toolpath over; null: none.
    mcHeightGrid* model = nullptr;
};

struct calcFlutingResult {
    std::unique_ptr<mcContourGroupToolpath> toolpath;
    const char* messageId = ""; // why there is none
};

// The chord tolerance of the flute paths: 0.001 mm, 0.00004 inch.
double calcFluteTolerance(const utJobContext& job);

// The depth curve over x 0..100 (percent of the ramp) to y = -CutDepth: a line, or for the smooth
// ramp a cubic Bezier with controls (12.5, -0.25 CutDepth) and (50, -CutDepth); polygonised.
std::unique_ptr<zdContour> BuildFluteRampProfile(const mcFlutingParameterData& record, double tol);

// The path along `line` (a polygonised vector of length `length`) ramping down the profile over
// `rampLength`, then on at -CutDepth to the end.  `fewSamples` caps the sampling at 50 points a
// section (a single straight vector), else 1000.
std::unique_ptr<zdContour> BuildFluteRampPath(const zdContour& profile, const zdContour& line,
                                              double rampLength, double length, double cutDepth, double tol,
                                              bool fewSamples);

// The same with a ramp at both ends: down over `rampLength` (at most half the length), along the
// bottom, and up the profile again over the last `rampLength`.
std::unique_ptr<zdContour> BuildFluteRampBothEnds(const zdContour& profile, const zdContour& line,
                                                  double rampLength, double length, double cutDepth,
                                                  double tol, bool fewSamples);

// `passes` copies of the path at 1/n, 2/n .. of its depth, alternately reversed so that the
// full-depth pass keeps the vector's direction, joined by plunges into one contour.
std::unique_ptr<zdContour> BuildFlutePasses(std::unique_ptr<zdContour> path, int passes);

// One vector's flute (all passes); a vector too short to ramp along is a plunge to full depth.
// Null when the vector cannot be polygonised.
std::unique_ptr<zdContour> BuildFlutePath(const zdContour& vector, const mcFlutingParameterData& record,
                                          int passes, const zdContour& profile, double tol,
                                          zdContourGroup* previewGroup);

calcFlutingResult CalculateFlutingToolpath(const zdContourGroup& vectors, const calcFlutingRequest& request);

// The record and the order settings into the toolpath's parameters, with its form's name.
void StoreFlutingParameters(const QString& typeText, mcToolpath& toolpath,
                            const mcFlutingParameterData& record, const mcSequencingData* sequencing,
                            const utJobContext& job);

void calcRegisterFlutingDriver(calcRecalcDriverRegistry& registry);
