#pragma once
// The two 3D roughing strategies over one machined side's grid (triReliefMachiningData): raster
// passes draped over the model with the tool grown by the allowance and cut in layers, or Z-level
// slices from the material top down, each level's area (the boundary less the cells standing
// above it) cleared by raster or offset passes.  Lengths in job units, angles in degrees.
#include "geometry/geBox2.h"
#include "geometry/geBox3.h"
#include "geometry/gePoint3.h"
#include "import/trace/imgIndexedImage.h"

#include <QString>
#include <cstdint>
#include <memory>

class cmMeshModel;
class mcCompositeToolpath;
class mcContourGroupToolpath;
class mcMaterialBlock;
class mcTool;
class mcToolpathPosData;
class utDiagnosticSink;
class utProgressBar;
class zdContourGroup;
struct triReliefMachiningData;

// What both strategies are given by the side calculation.
struct triStrategyInputs {
    const mcTool* tool = nullptr;
    double allowance = 0.0;                    // material left on the model
    double topZ = 0.0;                         // absolute safe height above the material
    const mcMaterialBlock* material = nullptr; // the side's block
    double tolerance = 0.01;
    const zdContourGroup* boundary = nullptr; // where the tool works; null: the whole grid (raster)
    QString name;
    gePoint3 homePoint; // unset: home at (0, 0, safe Z)
    utProgressBar* progress = nullptr;
    utDiagnosticSink* diagnostics = nullptr; // null: only logged
    // The most grid cells a Z level is sliced over: the slicing image's own limit (tests give less).
    int64_t sliceMaxCells = imgIndexedImage::kMaxPixels;
};

// Z-level clearing of each level.
enum class triZLevelStrategy : int { RasterX = 0, RasterY = 1, Offset = 2 };
// Where the profile round each level's area goes among its raster lines.
enum class triZLevelProfile : int { First = 0, Last = 1, None = 2 };

// ---- raster -------------------------------------------------------------------------------------
// The tolerance raster lines are laid over an area at: the job's own, but no more than ten times
// the factory 3D tolerance.  The fill flattens the area's arcs into chords within it, and the
// lines end on them and follow them where they link along the edge.  An arc that is concave seen
// from the area (rounding a notch of the boundary or an island's corner) has its chords outside
// the area, nearer the wall: at ten times the tolerance they took the tool's centre up to that far
// past where it may go.  The fill also rounds the area to a grid about as coarse as its tolerance:
// at the largest 3D tolerance a user can set (0.5 mm) the lines ended inside thin walls.
double triRasterFillTolerance(double tolerance, bool inMM);

// The most raster lines one box is covered with: a spacing read from a tool or a file may be any
// number, and a line is a heap object (a million lines are 3 km at 3 micrometres).
inline constexpr double kMaxRasterLines = 1e6;
// Parallel lines covering a box at `angle`, `spacing` apart, every second one reversed with
// `alternate`; null for an empty box, a longer side below the spacing, a negative or NaN spacing,
// or more than kMaxRasterLines lines.
std::unique_ptr<zdContourGroup> CreateRasterLinesOverBox(const geBox2& box, double spacing,
                                                         double angleDegrees, bool alternate, bool inMM);
// Copies of the passes with every point below box top - depth raised to it.
std::unique_ptr<zdContourGroup> ClampPassesToLevel(const zdContourGroup& passes, double depth,
                                                   double tolerance, const geBox3& box);
// Layers every `step` below the box top while above `depth`, then the passes themselves.
std::unique_ptr<zdContourGroup> CreateLayeredPasses(std::unique_ptr<zdContourGroup> passes, double step,
                                                    double depth, double tolerance, const geBox3& box);
// The draped and layered passes of the raster strategy; null when none lies on the model.
std::unique_ptr<zdContourGroup> CreateRasterRoughingPasses(triReliefMachiningData& record,
                                                           const triStrategyInputs& in, double rasterAngle);
std::unique_ptr<mcContourGroupToolpath>
CalculateRasterRoughing(triReliefMachiningData& record, const triStrategyInputs& in, double rasterAngle);

// ---- Z level ------------------------------------------------------------------------------------
enum class triSliceStatus {
    Done,
    NothingAbove, // no cell stands above the level
    TooLarge,     // the grid has more cells than can be sliced at once
    TraceFailed,  // the cells' outlines could not be traced (memory ran out)
};

// Message texts of the statuses: why the level has no outline ("" for Done and NothingAbove).
const char* triSliceReason(triSliceStatus status);

struct triSliceResult {
    std::unique_ptr<zdContourGroup> outlines; // non-null exactly for Done
    triSliceStatus status = triSliceStatus::NothingAbove;
    bool Failed() const { return status != triSliceStatus::Done && status != triSliceStatus::NothingAbove; }
    const char* Reason() const { return triSliceReason(status); }
};

// The outlines of the cells whose surface stands above `levelZ` (absolute), each cell centred on
// its sample, a single cell too; or no outlines and the status that says why.  A slice that failed
// is told apart from one with nothing above the level: taken for that, the level's area would be
// the whole boundary and the tool would cut through the model.  maxCells: the most grid cells
// sliced (never more than the image takes).
triSliceResult SliceHeightGridAtLevel(const cmMeshModel& grid, float levelZ,
                                      int64_t maxCells = imgIndexedImage::kMaxPixels);
// The levels from top - stepdown down while not below bottom + 0.001.
std::vector<double> ZLevelHeights(double top, double bottom, double stepdown);
std::unique_ptr<mcCompositeToolpath> CalculateZLevelRoughing(triReliefMachiningData& record,
                                                             const triStrategyInputs& in,
                                                             triZLevelStrategy strategy,
                                                             triZLevelProfile profile);
