#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zrRasterFill.h"
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPocketGenerator.h"
#include "machining/mcTool.h"
#include "machining/mcToolpathPosData.h"
#include "machining/mcToolpathProjector.h"
#include "model/cmMeshModel.h"
#include "model/roughing/triReliefMachiningManager.h"
#include "model/roughing/triRoughingStrategies.h"
#include "model/roughing/triRoughingToolpaths.h"
#include "util/utDiagnostics.h"
#include "util/utProgressBar.h"
#include "util/utToolpathTolerances.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr const char* kRasterRoughingFailedText =
    "Raster roughing could not lay its passes over the boundary (%1), so no roughing toolpath was made.";

std::vector<gePoint3> ContourPoints(const zdContour& c) {
    std::vector<gePoint3> out;
    zdSpanPosition pos = c.GetHeadPosition();
    while (const zdSpan* span = c.GetNext(pos)) {
        if (out.empty())
            out.push_back(span->StartPoint3D());
        out.push_back(span->EndPoint3D());
    }
    return out;
}

// A run of points on the level keeps only its ends where the points between lie on its chord.
std::vector<gePoint3> MergeLevelRuns(const std::vector<gePoint3>& points, double level, double tolerance) {
    std::vector<gePoint3> out;
    for (const gePoint3& p : points) {
        if (out.size() >= 2) {
            const gePoint3& a = out[out.size() - 2];
            const gePoint3& b = out.back();
            if (a.z == level && b.z == level && p.z == level) {
                const double dx = p.x - a.x, dy = p.y - a.y, length = std::hypot(dx, dy);
                const double off =
                    length > 0.0 ? std::fabs((b.x - a.x) * dy - (b.y - a.y) * dx) / length : 0.0;
                const double along = (b.x - a.x) * dx + (b.y - a.y) * dy;
                if (off <= tolerance && along >= 0.0 && along <= length * length) {
                    out.back() = p;
                    continue;
                }
            }
        }
        out.push_back(p);
    }
    return out;
}

} // namespace

std::unique_ptr<zdContourGroup> CreateRasterLinesOverBox(const geBox2& box, double spacing,
                                                         double angleDegrees, bool alternate, bool inMM) {
    if (box.IsInvalid() || spacing < 0.0 || std::max(box.max.x - box.min.x, box.max.y - box.min.y) < spacing)
        return nullptr;
    auto lines = std::make_unique<zdContourGroup>(true);
    if (spacing == 0.0)
        return lines;
    const double a = angleDegrees * std::numbers::pi / 180.0;
    const double dx = std::cos(a), dy = std::sin(a);
    const double nx = -dy, ny = dx;
    const gePoint2 c((box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0);
    const double m = 1.01 * std::hypot(c.x - box.min.x, c.y - box.min.y);
    const double length = 2.0 * m;
    gePoint2 start(c.x - m * nx - m * dx, c.y - m * ny - m * dy);
    // Compared before the cast: a count past an int's range would make it undefined.
    const double lineCount = std::floor(length / spacing) + 1.0;
    if (!(lineCount <= kMaxRasterLines))
        return nullptr;
    const int count = int(lineCount);
    for (int i = 0; i < count; ++i) {
        auto line = std::make_unique<zdContour>(-1, inMM ? 0.01 : 0.0003937007874);
        gePoint3 from(start.x, start.y, 0.0), to(start.x + length * dx, start.y + length * dy, 0.0);
        if (alternate && i % 2 == 1)
            std::swap(from, to);
        line->StartAt(from);
        line->LineTo(to);
        lines->AddTail(std::move(line));
        start = gePoint2(start.x + spacing * nx, start.y + spacing * ny);
    }
    return lines;
}

std::unique_ptr<zdContourGroup> ClampPassesToLevel(const zdContourGroup& passes, double depth,
                                                   double tolerance, const geBox3& box) {
    const double level = box.max.z - depth;
    auto out = std::make_unique<zdContourGroup>(true);
    for (const zdContour* contour : passes.Contours()) {
        std::vector<gePoint3> points = ContourPoints(*contour);
        for (gePoint3& p : points)
            p.z = std::max(p.z, level);
        points = MergeLevelRuns(points, level, tolerance);
        if (points.size() < 2)
            continue;
        auto copy = std::make_unique<zdContour>(contour->Tag(), contour->Tolerance());
        copy->StartAt(points.front());
        for (size_t i = 1; i < points.size(); ++i)
            if (points[i] != points[i - 1])
                copy->LineTo(points[i]);
        out->AddTail(std::move(copy));
    }
    return out;
}

std::unique_ptr<zdContourGroup> CreateLayeredPasses(std::unique_ptr<zdContourGroup> passes, double step,
                                                    double depth, double tolerance, const geBox3& box) {
    if (!passes || step >= depth || !(step > 0.0))
        return passes;
    auto layered = std::make_unique<zdContourGroup>(true);
    for (double e = step; e < depth; e += step)
        layered->AppendGroup(ClampPassesToLevel(*passes, e, tolerance, box));
    layered->AppendGroup(std::move(passes));
    return layered;
}

double triRasterFillTolerance(double tolerance, bool inMM) {
    const double factory = inMM ? kFactoryToolpathToleranceInch * 25.4 : kFactoryToolpathToleranceInch;
    return std::min(tolerance, 10.0 * factory);
}

std::unique_ptr<zdContourGroup> CreateRasterRoughingPasses(triReliefMachiningData& record,
                                                           const triStrategyInputs& in, double rasterAngle) {
    if (!record.grid || !in.tool || !in.material)
        return nullptr;
    const cmMeshModel& grid = *record.grid;
    const bool inMM = in.material->IsInMM();
    const double stepover = in.tool->GetStepover(inMM);
    std::unique_ptr<zdContourGroup> lines;
    if (in.boundary) {
        if (in.progress)
            in.progress->SetPercent(5);
        zrRasterFillResult fill = zrRasterFill(in.boundary, triRasterFillTolerance(in.tolerance, inMM))
                                      .CreateRasterContours(stepover, rasterAngle);
        // A fill that failed is no boundary the lines all miss: the model would go unroughed
        // without a word.
        if (fill.Failed()) {
            const QString reason = QString::fromUtf8(fill.Reason());
            utSinkOrLog(in.diagnostics)
                .Report({"RasterRoughingFailed",
                         {reason},
                         QString::fromUtf8(kRasterRoughingFailedText).arg(reason),
                         128});
            return nullptr;
        }
        lines = std::move(fill.contours);
    } else {
        const geBox2 gridBox(
            gePoint2(grid.GetOriginX(), grid.GetOriginY()),
            gePoint2(grid.GetOriginX() + grid.GetWidth(), grid.GetOriginY() + grid.GetHeight()));
        lines = CreateRasterLinesOverBox(gridBox, stepover, rasterAngle, true, inMM);
    }
    if (!lines || lines->IsEmpty())
        return nullptr;
    // The tool grown by the allowance rests on the model; its tip then lies the allowance lower.
    const std::unique_ptr<mcTool> enlarged = in.tool->CreateEnlargedCopy(in.allowance, inMM);
    if (!enlarged)
        return nullptr;
    mcToolpathProjector projector;
    mcProjectorSetup setup;
    setup.liftOutside = true;
    setup.everywhere = true;
    setup.outsideHeight = -grid.GetOriginZ();
    setup.inMM = inMM;
    if (in.progress)
        setup.progress = [p = in.progress](int percent) {
            return p->SetPercent(percent) && !p->IsCancelled();
        };
    if (!projector.Initialise(enlarged.get(), record.grid.get(), setup))
        return nullptr;
    std::unique_ptr<zdContourGroup> passes = projector.ProjectContourGroup(
        *lines, {true, in.tolerance, in.topZ, in.allowance, record.machiningBox.min.z});
    if (!passes || passes->IsEmpty())
        return nullptr;
    double lowest = 1e300;
    for (const zdContour* c : passes->Contours())
        for (const gePoint3& p : ContourPoints(*c))
            lowest = std::min(lowest, p.z);
    const double depth = in.material->GetBox().max.z - lowest;
    const double stepdown = in.tool->GetStepdown(inMM);
    if (depth > 1.05 * stepdown)
        passes = CreateLayeredPasses(std::move(passes), stepdown, depth, in.tolerance * 0.1,
                                     in.material->GetBox());
    return passes;
}

std::unique_ptr<mcContourGroupToolpath>
CalculateRasterRoughing(triReliefMachiningData& record, const triStrategyInputs& in, double rasterAngle) {
    std::unique_ptr<zdContourGroup> passes = CreateRasterRoughingPasses(record, in, rasterAngle);
    if (!passes)
        return nullptr;
    const mcToolpathPosData position = triRoughingPosition(in, record.sideData.homeA, true);
    std::unique_ptr<mcContourGroupToolpath> toolpath =
        CreateSingleDepthToolpath(*passes, in.name, *in.tool, in.material->GetMaterialSurfaceZ(), nullptr,
                                  position, false, *in.material);
    if (toolpath)
        toolpath->SetDouble("_3dToolpathTolerance", in.tolerance);
    return toolpath;
}
