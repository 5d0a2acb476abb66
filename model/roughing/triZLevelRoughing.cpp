#include "geometry/gpcHeap.h"
#include "geometry/mcSequencingData.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourBoolean.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zrGpcRegion.h"
#include "geometry/zrRasterFill.h"
#include "import/trace/ImgBoundaryTracer.h"
#include "machining/mcCompositeToolpath.h"
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcCutter.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPocketGenerator.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcRampingData.h"
#include "machining/mcTPO_ToolpathOrderer.h"
#include "machining/mcTool.h"
#include "model/cmMeshModel.h"
#include "model/roughing/triReliefMachiningManager.h"
#include "model/roughing/triRoughingStrategies.h"
#include "model/roughing/triRoughingToolpaths.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "offset/zdVoronoiDiagram.h"
#include "util/utDiagnostics.h"
#include "util/utProgressBar.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kRasterPathsInternalErrorText = "Internal Error occured while creating raster paths";
constexpr const char* kZLevelFailedText =
    "Z level roughing could not clear the level at Z = %1 (%2), so no roughing toolpath was made.";

// One level's pass: its toolpath, or none where the tool fits nowhere on the level, or why the
// level could not be worked out.
struct ZLevelPass {
    std::unique_ptr<mcContourGroupToolpath> toolpath;
    const char* failure = nullptr;
};

// A level that could not be worked out ends the roughing with no toolpath: the levels above it alone
// would leave it and every deeper level uncut without a word.
void ReportLevelFailure(utDiagnosticSink* diagnostics, double levelZ, bool inMM, const char* reason) {
    const QString z = QString::number(levelZ, 'f', inMM ? 3 : 4);
    const QString why = QString::fromUtf8(reason);
    utSinkOrLog(diagnostics)
        .Report({"ZLevelFailed", {z, why}, QString::fromUtf8(kZLevelFailedText).arg(z, why), 128});
}

// An offset that gave nothing: the area narrower than the distance (nothing fits) or a failure.
const char* OffsetFailure(const zdGroupOffsetResult& result) {
    if (result.contours && !result.contours->IsEmpty())
        return nullptr;
    const bool nothingFits =
        result.status == zdGroupOffsetStatus::ZeroSize || result.status == zdGroupOffsetStatus::EmptySource;
    return nothingFits ? nullptr : result.Reason();
}

// Cell corners (pixel units) as model XY, dropping the corners where a traced run goes on
// straight (the tracer walks cell edge by cell edge).  Pixel i spans i..i+1 while sample i stands
// at origin + i * cell: each cell is laid half a cell back so that it is centred on its sample.
// Laid from the sample on, every wall facing -X or -Y would keep only the tool's radius from its
// samples, none of the allowance, where the other walls keep a whole cell more.
std::unique_ptr<zdContour> CellOutline(const imgBoundary& boundary, const cmMeshModel& grid, bool inMM) {
    const std::vector<imgBoundaryPoint>& pts = boundary.Points();
    const size_t n = pts.size();
    if (n < 3)
        return nullptr;
    std::vector<gePoint3> corners;
    for (size_t i = 0; i < n; ++i) {
        const imgBoundaryPoint& a = pts[(i + n - 1) % n];
        const imgBoundaryPoint& b = pts[i];
        const imgBoundaryPoint& c = pts[(i + 1) % n];
        if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) == 0)
            continue;
        corners.emplace_back(grid.GetOriginX() + (b.x - 0.5) * double(grid.GetCellX()),
                             grid.GetOriginY() + (b.y - 0.5) * double(grid.GetCellY()), 0.0);
    }
    if (corners.size() < 3)
        return nullptr;
    auto contour = std::make_unique<zdContour>(-1, inMM ? 0.001 : 0.00004);
    contour->StartAt(corners.front());
    for (size_t i = 1; i < corners.size(); ++i)
        contour->LineTo(corners[i]);
    contour->LineTo(corners.front());
    return contour;
}

bool AnythingBelow(const cmMeshModel& grid, double levelZ) {
    const float origin = grid.GetOriginZ();
    for (int j = 0; j < grid.GetNY(); ++j)
        for (int i = 0; i < grid.GetNX(); ++i) {
            const float h = grid.At(i, j);
            if (h == utFloatGrid::kNoHeight || origin + h < levelZ)
                return true;
        }
    return false;
}

ZLevelPass CreateZLevelRasterPass(const zdContourGroup& area, const triStrategyInputs& in, double levelZ,
                                  double angle, triZLevelProfile profile, const mcToolpathPosData& position) {
    const bool inMM = in.material->IsInMM();
    zdContourGroup inner(false);
    for (const zdContour* c : area.Contours())
        inner.AddTail(const_cast<zdContour*>(c));
    zdGroupOffsetOptions options;
    options.distance = -in.tool->GetRadius(inMM);
    options.inMM = inMM;
    options.tolerance = inMM ? kZdGroupOffsetToleranceMM : kZdGroupOffsetToleranceInch;
    zdGroupOffsetResult offset = zdContourGroupOffsetting(inner).OffsetWithOptions(options);
    if (const char* failure = OffsetFailure(offset))
        return {nullptr, failure};
    std::unique_ptr<zdContourGroup> profileGroup = std::move(offset.contours);
    if (!profileGroup || profileGroup->IsEmpty())
        return {};
    zrRasterFillResult fill = zrRasterFill(profileGroup.get(), triRasterFillTolerance(in.tolerance, inMM))
                                  .CreateRasterContours(in.tool->GetStepover(inMM), angle);
    if (fill.Failed())
        return {nullptr, fill.Reason()};
    std::unique_ptr<zdContourGroup> lines = std::move(fill.contours);
    if (!lines)
        lines = std::make_unique<zdContourGroup>(true);
    // An area narrower than the step-over may lie between the lines; its profile still clears it.
    if (lines->IsEmpty() && profile == triZLevelProfile::None)
        return {};
    mcSequencingData sequencing;
    sequencing.SetPreset(mcSequencingData::kPresetAll);
    const gePoint3 start(position.HomeX, position.HomeY, position.HomeZ);
    lines->OrderForMachining(&sequencing, start);
    profileGroup->OrderForMachining(&sequencing, start);
    std::unique_ptr<zdContourGroup> contours;
    if (profile == triZLevelProfile::First) {
        contours = std::move(profileGroup);
        contours->AppendGroup(std::move(lines));
    } else {
        contours = std::move(lines);
        if (profile == triZLevelProfile::Last)
            contours->AppendGroup(std::move(profileGroup));
    }
    contours->OffsetInZ(levelZ);
    return {CreateSingleDepthToolpath(*contours, in.name, *in.tool, in.material->GetMaterialSurfaceZ(),
                                      nullptr, position, true, *in.material)};
}

ZLevelPass CreateZLevelOffsetPass(const zdContourGroup& area, const triStrategyInputs& in, double levelZ,
                                  double stepdown, const mcToolpathPosData& position) {
    const bool inMM = in.material->IsInMM();
    const utJobContext job = utJobContext::InUnits(inMM);
    mcPocketParameterData record(job);
    record.Name = in.name;
    // Depths below the material top, whatever the Z origin: the pocket's floor lies at the level.
    record.StartDepth = (in.material->GetBox().max.z - levelZ) - stepdown / 2.0;
    record.CutDepth = stepdown / 2.0;
    record.CutDirection = mcCutDirection(0);
    record.Tolerance = in.tolerance;
    const mcCutter cutter = mcCutter::ForJob(*in.tool, job);
    // The pocket keeps the tool's width at its cut depth off the area's edges, but the islands
    // and the boundary stand higher than that: a tool narrower at its tip (ball nose, V-bit,
    // rounded corners) would cut into them with its full width.  The area shrinks by the
    // difference, so that the whole radius stays off them as in the raster passes.
    const double narrower = cutter.Radius() - cutter.RadiusAtDepth(record.CutDepth, mcDepthWidth::KindRule);
    std::unique_ptr<zdContourGroup> copy = area.Clone();
    if (copy && narrower > 0.0) {
        zdGroupOffsetOptions options;
        options.distance = -narrower;
        options.inMM = inMM;
        options.tolerance = inMM ? kZdGroupOffsetToleranceMM : kZdGroupOffsetToleranceInch;
        zdGroupOffsetResult offset = zdContourGroupOffsetting(*copy).OffsetWithOptions(options);
        if (const char* failure = OffsetFailure(offset))
            return {nullptr, failure};
        copy = std::move(offset.contours);
    }
    if (!copy || copy->IsEmpty())
        return {};
    zdVoronoiDiagram diagram(copy.get(),
                             {.job = job, .orient = true, .keepArcs = false, .diagnostics = in.diagnostics});
    if (diagram.IsFailed())
        return {nullptr, "its area's diagram could not be built"};
    const mcRampingData ramping(job);
    mcSequencingData sequencing;
    sequencing.SetPreset(mcSequencingData::kPresetAll);
    mcPocketInputs inputs;
    inputs.diagram = &diagram;
    inputs.tool = &cutter;
    inputs.record = &record;
    inputs.ramping = &ramping;
    inputs.sequencing = &sequencing;
    inputs.posData = position;
    inputs.job = job;
    inputs.material = in.material;
    mcPocketResult pocket = mcPocketGenerator(inputs).CreatePocketToolpath();
    if (pocket.toolpath)
        return {std::move(pocket.toolpath)};
    switch (pocket.status) {
    case mcPocketStatus::Nothing:
    case mcPocketStatus::Cancelled:
        return {};
    case mcPocketStatus::TooManyRings:
        return {nullptr, "the step-over is too small for the level's area"};
    default:
        return {nullptr, "its pocket could not be made"};
    }
}

} // namespace

const char* triSliceReason(triSliceStatus status) {
    switch (status) {
    case triSliceStatus::Done:
    case triSliceStatus::NothingAbove:
        return "";
    case triSliceStatus::TooLarge:
        return "the model's grid has more cells than a level can be sliced over";
    case triSliceStatus::TraceFailed:
        return "the model's outline at it could not be traced";
    }
    return "";
}

triSliceResult SliceHeightGridAtLevel(const cmMeshModel& grid, float levelZ, int64_t maxCells) {
    const int nx = grid.GetNX(), ny = grid.GetNY();
    if (nx <= 0 || ny <= 0)
        return {};
    if (int64_t(nx) * ny > std::min(maxCells, imgIndexedImage::kMaxPixels))
        return {nullptr, triSliceStatus::TooLarge};
    imgIndexedImage image(nx, ny);
    if (!image.HasPixels())
        return {nullptr, triSliceStatus::TraceFailed}; // within the limit: memory ran out
    image.Fill(0);
    int64_t set = 0;
    const float origin = grid.GetOriginZ();
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const float h = grid.At(i, j);
            if (h == utFloatGrid::kNoHeight || levelZ < origin + h) {
                image.Set(i, j, 1);
                ++set;
            }
        }
    // Every cell above the level counts, one alone too: a peak or a needle one sample wide is
    // model as much as a wide island, and a level that left it out would cut through it.
    if (set == 0)
        return {};
    ImgBoundaryTracer tracer(image, false);
    const ImageBoundaryList boundaries = tracer.TraceColour(1, 0.5, nullptr);
    // The tracer drops what it runs out of memory on.  The outlines, less their holes, enclose
    // every cell above the level and no other: anything less is a slice with model left out.
    double enclosed = 0.0;
    auto group = std::make_unique<zdContourGroup>(true);
    const bool inMM = true; // the tolerance of a cell outline is far below any cell
    for (const auto& boundary : boundaries) {
        std::unique_ptr<zdContour> c = CellOutline(*boundary, grid, inMM);
        if (!c)
            return {nullptr, triSliceStatus::TraceFailed};
        enclosed += boundary->IsHole() ? -boundary->GetArea() : boundary->GetArea();
        group->AddTail(std::move(c));
    }
    if (enclosed != double(set))
        return {nullptr, triSliceStatus::TraceFailed};
    return {std::move(group), triSliceStatus::Done};
}

std::vector<double> ZLevelHeights(double top, double bottom, double stepdown) {
    std::vector<double> levels;
    if (!(stepdown > 0.0))
        return levels;
    for (double z = top - stepdown; z >= bottom + 0.001; z -= stepdown)
        levels.push_back(z);
    return levels;
}

std::unique_ptr<mcCompositeToolpath> CalculateZLevelRoughing(triReliefMachiningData& record,
                                                             const triStrategyInputs& in,
                                                             triZLevelStrategy strategy,
                                                             triZLevelProfile profile) {
    if (!in.boundary || in.boundary->IsEmpty() || !record.grid || !in.tool || !in.material)
        return nullptr;
    const bool inMM = in.material->IsInMM();
    std::unique_ptr<cmMeshModel> offsetGrid;
    const cmMeshModel* grid = record.grid.get();
    if (in.allowance > 0.0) {
        offsetGrid = grid->CreateOffsetModel(in.allowance, in.progress);
        if (!offsetGrid)
            return nullptr;
        grid = offsetGrid.get();
    }
    const double stepdown = in.tool->GetStepdown(inMM);
    const std::vector<double> levels =
        ZLevelHeights(record.machiningBox.max.z, record.machiningBox.min.z, stepdown);
    const mcToolpathPosData position = triRoughingPosition(in, record.sideData.homeA, false);
    auto result =
        std::make_unique<mcCompositeToolpath>(in.name, in.tool->Clone(in.tool->InMM()), position, nullptr);
    const double clipTolerance = 10.0 * (inMM ? 0.001 : 0.00004);
    for (size_t k = 0; k < levels.size(); ++k) {
        const double levelZ = levels[k];
        if (in.progress && levels.size() > 1) {
            in.progress->SetPercent(int(double(k + 1) / levels.size() * 50.0) + 50);
            if (in.progress->IsCancelled())
                return nullptr;
        }
        if (!AnythingBelow(*grid, levelZ))
            break;
        const triSliceResult slice = SliceHeightGridAtLevel(*grid, float(levelZ), in.sliceMaxCells);
        if (slice.Failed()) {
            ReportLevelFailure(in.diagnostics, levelZ, inMM, slice.Reason());
            return nullptr;
        }
        std::unique_ptr<zdContourGroup> area;
        if (slice.outlines) {
            try {
                gpcHeap arena(1000000, 0, 40, 1000);
                area =
                    zrGpcRegion(slice.outlines.get(), clipTolerance).Apply(in.boundary, kZdBooleanDifference);
            } catch (const gpcError&) {
                utSinkOrLog(in.diagnostics)
                    .Report({"RasterPathsInternalError",
                             {},
                             QString::fromUtf8(kRasterPathsInternalErrorText),
                             128});
                return nullptr;
            }
        } else {
            area = in.boundary->Clone();
        }
        if (!area || area->IsEmpty())
            break;
        ZLevelPass pass;
        switch (strategy) {
        case triZLevelStrategy::RasterX:
        case triZLevelStrategy::RasterY:
            pass = CreateZLevelRasterPass(
                *area, in, levelZ, strategy == triZLevelStrategy::RasterY ? 90.0 : 0.0, profile, position);
            break;
        case triZLevelStrategy::Offset:
            pass = CreateZLevelOffsetPass(*area, in, levelZ, stepdown, position);
            break;
        }
        std::unique_ptr<mcContourGroupToolpath> level = std::move(pass.toolpath);
        if (!level) {
            if (in.progress && in.progress->IsCancelled())
                return nullptr;
            // The areas only shrink with depth: where the tool fits nowhere on this level, it fits
            // on none below.  A level that failed says nothing of those below, and roughing that
            // stopped there would leave them uncut: no toolpath then, and the reason.
            if (pass.failure) {
                ReportLevelFailure(in.diagnostics, levelZ, inMM, pass.failure);
                return nullptr;
            }
            break;
        }
        if (strategy == triZLevelStrategy::Offset || profile == triZLevelProfile::None) {
            mcSequencingData sequencing;
            sequencing.SetPreset(mcSequencingData::kPresetAll);
            mcTPO_ToolpathOrderer orderer(level.get(), sequencing);
            orderer.ApplyToToolpath(level.get());
        }
        result->AddToolpath(std::move(level));
    }
    if (result->HasNoMembers())
        return nullptr;
    return result;
}
