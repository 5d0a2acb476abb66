#include "calc/calcGravix.h"
#include "calc/calcProjectToolpath.h"

#include "calc/calcContourOrder.h"
#include "calc/calcCutThrough.h"
#include "calc/calcCutter.h"
#include "geometry/mcSequencingData.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourGroupList.h"
#include "geometry/zdContourGroupSorter.h"
#include "geometry/zdContourTree.h"
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPocketGenerator.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcRampingData.h"
#include "machining/mcTool.h"
#include "machining/mcToolpathDepths.h"
#include "machining/zdPassDepthPlanner.h"
#include "offset/zdArcCentres.h"
#include "offset/zdOffsetCreator.h"
#include "util/AppDefaults.h"
#include "util/utDiagnostics.h"
#include "util/utTaskPool.h"
#include "util/utUiHooks.h"
#include "util/zdProgress.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kFlatNotReachedText = "<h2><font color='maroon'>INFORMATION</font></h2>\nThe carving "
                                            "tool never reached the flat bottom depth.\n"
                                            "The flat bottom depth is %1, the carving tool only reached %2\n"
                                            "No toolpath has been generated for the Flat Area Clearance tool";
constexpr const char* kFlatToolDoesNotFitText =
    "<h2><font color='maroon'>INFORMATION</font></h2>\nAlthough the carving tool reached the flat bottom "
    "depth,\n"
    "no toolpath has been generated for the Flat Area Clearance tool\n"
    "as it was too large to fit into the the flat area.\n\nThe flat area has been cleared with the carving "
    "tool.";
constexpr const char* kFlatDepthPastEdgeText =
    "<h2><font color='maroon'>INFORMATION</font></h2>\nThe flat bottom depth %1 lies below the carving "
    "tool's cutting edge.\nDeeper, the tool's shank would cut the walls of the carving: the flat "
    "areas have been cut at %2.";
constexpr const char* kNoToolpathText =
    "<h2><font color='maroon'>ERROR</font></h2>\nNo toolpath generated for current parameters.\n"
    "Check tool can fit into selected vectors at machining depth";
constexpr const char* kWalkFailedText =
    "<h2><font color='maroon'>ERROR</font></h2>\nThe carving paths of a pass could not be calculated.\n"
    "No toolpath has been generated.";

// The band width of a tool with no flat, as a share of the ring step: as good as none.
constexpr double kTipBandShare = 1e-9;

// A centre farther than this share of the ring step beyond the innermost ring leaves a cone above
// the step's ridge.
constexpr double kLoneAxisStepShare = 0.5;

// Points at or below this Z (job units) are below the surface and get a preview width.
constexpr double kPreviewSurfaceZ = 1e-6;
// A span is halved while its width half way strays from its ends' mean by more than this share.
constexpr double kPreviewWidthShare = 0.01;
constexpr int kPreviewMaxSplits = 5;

bool IsCancelled(const calcGravixRequest& request) {
    return request.progress && request.progress->IsCancelled();
}

// The request's progress, else the background run's: the ring sorting looks at Cancel through it.
utProgressBar* Progress(const calcGravixRequest& request) {
    return request.progress ? static_cast<utProgressBar*>(request.progress) : &zdProgress::Reporter();
}

void Tell(const calcGravixRequest& request, const char* id, const QString& text, calcGravixResult* result) {
    if (result)
        result->notes.emplace_back(id);
    if (!request.interactive)
        return;
    utDiagnostic d;
    d.messageId = id;
    d.text = text;
    d.style = MB_USERICON;
    utSinkOrLog(request.diagnostics).Report(d);
}

class CreatorWalks : public calcCarvingWalks {
public:
    CreatorWalks(zdVoronoiDiagram& diagram, const utJobContext& job, double tolerance)
        : m_diagram(diagram), m_creator(job.InMM(), tolerance) {}
    std::unique_ptr<zdContourGroup> Offset(double distance, bool followAxis,
                                           const zdToolProfile* tool) override {
        return m_creator.CreateOffset(distance, followAxis, &m_diagram, tool);
    }
    std::unique_ptr<zdContourGroup> Rings(double firstDistance, double step, double depth, int count,
                                          double clearingRadius, bool shiftFirst) override {
        // A pointed tool clears no width beside its tip, yet its rings must still run up the axis
        // where it lies within a step of them: a band of no width is no band to the walk.
        const double band = clearingRadius > 0.0 ? clearingRadius : kTipBandShare * step;
        return m_creator.CreateOffsets(firstDistance, step, depth, count, band, shiftFirst, true, &m_diagram);
    }
    bool WasInterrupted() const override { return m_creator.WasInterrupted(); }

private:
    zdVoronoiDiagram& m_diagram;
    zdOffsetCreator m_creator;
};

// A walk gave nothing: when it was interrupted that is a failure (or a cancel), never an empty pass.
bool WalkBroke(const calcCarvingWalks& walks, const calcGravixRequest& request, calcRegionPaths& out) {
    if (!walks.WasInterrupted())
        return false;
    out.status = IsCancelled(request) ? calcRegionStatus::Cancelled : calcRegionStatus::WalkFailed;
    out.paths.reset();
    out.outline.reset();
    return true;
}

void Finish(std::unique_ptr<zdContourGroup>& group, double tolerance) {
    if (auto copy = group->CreateTolerancedCopy(tolerance))
        group = std::move(copy);
}

// The carving tool's clearing radius, or the flat tool's when there is one.
double ClearingRadius(const calcGravixRequest& request) {
    if (request.flatCutter) {
        const double flat = request.flatCutter->FlatRadius();
        return flat > 0.0 ? flat : request.flatCutter->Radius();
    }
    return request.carveCutter->FlatRadius();
}

// One region's carving and, with a flat tool, its flat-area toolpath.
struct RegionWork {
    std::unique_ptr<zdContourGroup> region;
    std::unique_ptr<zdVoronoiDiagram> diagram;
    calcRegionPaths carving;
    bool diagramFailed = false;
};

std::unique_ptr<mcContourGroupToolpath> MakeCarvingToolpath(const zdContourGroup& paths,
                                                            const calcGravixRequest& request) {
    const mcGravixParameterData& record = *request.record;
    mcToolpathDepths depths;
    depths.SetStartDepth(record.StartDepth > 0.0 ? std::fabs(record.StartDepth) : 0.0);
    depths.AddDepth(0.0);
    const mcRampingData noRamps(request.job);
    // Without the job's block the heights lie on an empty block of the job's units.
    mcMaterialBlock noBlock;
    noBlock.SetInMM(request.job.InMM(), false);
    mcArcPieceRule arcs;
    arcs.tolerance = record.Tolerance;
    return std::make_unique<mcContourGroupToolpath>(record.Name, calcToolCopy(*request.carveCutter), depths,
                                                    true, false, request.posData, noRamps, &paths, nullptr,
                                                    request.block ? *request.block : noBlock, arcs);
}

mcRampingData FlatRamping(const mcPocketParameterData& flat) {
    mcRampingData ramping(flat.Job());
    if (flat.DoRamping && flat.RampDistance > 0.0) {
        ramping.DoRamping = true;
        ramping.RampType = RAMP_ZIG_ZAG;
        ramping.RampConstraint = CONSTRAIN_DISTANCE;
        ramping.RampDistance = flat.RampDistance;
    }
    return ramping;
}

// The deepest point of a toolpath below the material's top (job units).
double DeepestBelowTop(mcToolpath& toolpath, const mcMaterialBlock& block) {
    const geBox3& box = toolpath.GetBounds();
    return box.IsInvalid() ? 0.0 : calcDepthBelowTop(block, box.min.z);
}

QString DepthText(double depth, const utJobContext& job) {
    return job.InMM() ? QString::asprintf("%.3f mm", depth) : QString::asprintf("%.4f inch", depth);
}

// The floor's rings run up the medial axis where it lies within a step of them, but a region whose
// axis is a lone point (a circle) has no axis to run up: its innermost path may lie up to a step
// from the centre, leaving a cone of material there.  Such regions get a plunge at their deepest
// point, at the floor's depth, unless a path of the level passes within half a step of it.  The
// paths are measured, not their distances counted: a ring too small to tell from the centre
// vanishes, and the one before it is the innermost.  Null when none is needed (or the walk broke:
// the caller asks the walks).
std::unique_ptr<zdContourGroup> PlungesAtLoneAxisPoints(calcCarvingWalks& walks,
                                                        std::initializer_list<const zdContourGroup*> level,
                                                        double maxRadius, double step, double depth,
                                                        double tolerance) {
    if (!(step > 0.0))
        return nullptr;
    std::unique_ptr<zdContourGroup> axis = walks.Offset(maxRadius, true, nullptr);
    if (!axis)
        return nullptr;
    // The plunges are the walk's lone points; the rest is the axis the rings already ran up.
    for (zdContourPosition pos = axis->GetHeadPosition(); pos;) {
        const zdContourPosition at = pos;
        zdContour* c = axis->GetNext(pos);
        const geBox2 box = c->BoundingBox2D();
        if (box.IsInvalid() || (box.max - box.min).Length() > tolerance) {
            axis->DiscardAt(at);
            continue;
        }
        const gePoint3 p = c->StartPoint3D();
        if (std::any_of(level.begin(), level.end(), [&](const zdContourGroup* paths) {
                return paths && paths->DistanceTo(p.XY(), tolerance) <= kLoneAxisStepShare * step;
            })) {
            axis->DiscardAt(at);
            continue;
        }
        c->RemoveAll();
        c->AppendPoint(p.x, p.y);
    }
    if (axis->IsEmpty())
        return nullptr;
    axis->SetZHeight(-depth);
    return axis;
}

// The band's rings stop short of the region's deepest points that no axis leads to (a circle's
// centre, a round lobe's: zdArcCentresInside); where the flat tool does not fit there, the carving
// tool plunges at the floor's depth at each such centre no path of the level passes over.  R: the
// wall ring's distance, B: the flat tool's nearest ring.  A centre within the tolerance of B gets
// its plunge too: the flat tool's ring there closes up to nothing.  Null when none is needed.
std::unique_ptr<zdContourGroup> PlungesAtUncutCentres(const zdVoronoiDiagram& diagram,
                                                      std::initializer_list<const zdContourGroup*> level,
                                                      double R, double B, double depth, double tolerance) {
    std::unique_ptr<zdContourGroup> plunges;
    for (const zdArcCentre& centre : zdArcCentresInside(diagram, tolerance)) {
        if (centre.clearance < R - tolerance || centre.clearance > B + tolerance)
            continue;
        if (std::any_of(level.begin(), level.end(), [&](const zdContourGroup* paths) {
                return paths && paths->DistanceTo(centre.at, tolerance) <= tolerance;
            }))
            continue;
        if (!plunges)
            plunges = std::make_unique<zdContourGroup>(true);
        auto plunge = std::make_unique<zdContour>(tolerance);
        plunge->AppendPoint(centre.at.x, centre.at.y, -depth);
        plunges->AddTail(plunge.release());
    }
    return plunges;
}

} // namespace

std::unique_ptr<calcCarvingWalks> calcMakeCarvingWalks(zdVoronoiDiagram& diagram, const utJobContext& job,
                                                       double tolerance) {
    return std::make_unique<CreatorWalks>(diagram, job, tolerance);
}

namespace {

// Past the edge's full width the tool is no wider: deeper, its shank would cut the walls.
double WithinCuttingEdge(const mcCutter& carveTool, double depth) {
    const double edge = carveTool.FullWidthDepth();
    return edge > 0.0 && depth > edge ? edge : depth;
}

} // namespace

double calcFlatDepth(const mcCutter& carveTool, const mcGravixParameterData& record) {
    return WithinCuttingEdge(carveTool, record.FlatDepth);
}

double calcCarvingDepth(const mcCutter& carveTool, const mcGravixParameterData& record, double maxRadius) {
    if (record.DoFlatBottom && record.FlatDepth > 0.0)
        return calcFlatDepth(carveTool, record);
    return WithinCuttingEdge(carveTool, carveTool.HeightAtRadius(maxRadius));
}

calcRegionPaths CalculateGravixRegionPaths(zdVoronoiDiagram& diagram, calcCarvingWalks& walks,
                                           const calcGravixRequest& request, bool reverse, bool wantOutline) {
    calcRegionPaths out;
    if (diagram.IsFailed() || diagram.IsReleased()) {
        out.status = calcRegionStatus::WalkFailed;
        return out;
    }
    const mcGravixParameterData& record = *request.record;
    const mcCutter& carve = *request.carveCutter;
    const double tolerance = record.Tolerance;
    const double total = calcCarvingDepth(carve, record, diagram.GetMaxRadius());
    zdPassDepthPlanner planner(diagram.GetMaxRadius(), total, &carve, calcCutterOrNull(request.flatCutter));
    if (planner.DepthListStatus() != zdPassPlanStatus::Ok) {
        out.status = calcRegionStatus::PlanFailed;
        return out;
    }
    // A tool with no angle that is not a ball nose gets no last pass: every level is cleared.
    const bool mayFollowAxis = carve.Angle() != 0.0 || carve.Type() == BALL_NOSE;
    const double clearingRadius = ClearingRadius(request);
    out.paths = std::make_unique<zdContourGroup>(true);
    if (wantOutline)
        out.outline = std::make_unique<zdContourGroup>(true);
    zdContourGroupSorter sorter;
    for (int i = 0; i < planner.GetDepthCount(); ++i) {
        zdPassDepthPlanner::FlatAreaPass pass;
        if (!planner.GetFlatAreaPass(i, pass))
            break;
        const bool plannerLast = pass.isLast;
        const bool last = pass.isLast && mayFollowAxis;
        const double d = pass.depth, R = pass.ringOffset, s = pass.ringStep;
        const int n = pass.ringCount;
        const double B = request.flatCutter ? pass.clearOffset : 0.0;
        auto level = std::make_unique<zdContourGroup>(true);

        std::unique_ptr<zdContourGroup> boundary;
        if (last || n <= 0) {
            boundary = walks.Offset(R, last, &carve);
            if (!boundary || boundary->IsEmpty()) {
                if (WalkBroke(walks, request, out))
                    return out;
                boundary.reset();
            } else {
                boundary->OrderForMachining(request.sequencing, gePoint3(0, 0, 0));
                if (!last)
                    boundary->SetZHeight(-d);
                else
                    Finish(boundary, 0.5 * tolerance);
                if (reverse)
                    boundary->Reverse();
            }
        }
        std::unique_ptr<zdContourGroup> rings;
        const double first = last ? R + s : R;
        if (n > 0) {
            rings = walks.Rings(first, s, d, n, clearingRadius, boundary != nullptr && !request.flatCutter);
            if (!rings || rings->IsEmpty()) {
                if (WalkBroke(walks, request, out))
                    return out;
                rings.reset();
            } else {
                if (reverse)
                    rings->Reverse();
                sorter.SortGroup(rings.get(), false, request.sequencing, tolerance, s, Progress(request));
                Finish(rings, tolerance);
            }
        }
        std::unique_ptr<zdContourGroup> plunges;
        if (plannerLast && n > 0) {
            plunges = PlungesAtLoneAxisPoints(walks, {rings.get(), boundary.get()}, diagram.GetMaxRadius(), s,
                                              d, tolerance);
            if (!plunges && WalkBroke(walks, request, out))
                return out;
        }
        // With a flat tool the carving tool clears on, ring by ring, to where the flat tool's
        // edge reaches: each ring runs up the medial axis where it lies within a step, so the
        // narrow parts the flat tool cannot enter are cleared to the axis too.  A first ring that
        // is the level's wall ring itself (no rings and no last pass before it) must not: a step
        // below its distance the tool at this depth cuts into the wall.
        std::unique_ptr<zdContourGroup> toFlatTool;
        if (B > 0.0 && s > 0.0) {
            const double from = n * s + R + (plannerLast ? s : 0.0);
            const int count = 1 + std::max(0, int(std::ceil((B - from) / s)));
            const bool ringInside = n > 0 || plannerLast;
            toFlatTool = walks.Rings(from, s, d, count, 0.0, ringInside);
            if (!toFlatTool || toFlatTool->IsEmpty()) {
                if (WalkBroke(walks, request, out))
                    return out;
                toFlatTool.reset();
            } else {
                if (reverse)
                    toFlatTool->Reverse();
                sorter.SortGroup(toFlatTool.get(), false, request.sequencing, tolerance, s,
                                 Progress(request));
                Finish(toFlatTool, tolerance);
            }
        }
        std::unique_ptr<zdContourGroup> centres;
        if (plannerLast && B > 0.0)
            centres = PlungesAtUncutCentres(diagram, {rings.get(), boundary.get(), toFlatTool.get()}, R, B, d,
                                            tolerance);
        for (std::unique_ptr<zdContourGroup>* part : {&rings, &plunges, &boundary, &toFlatTool, &centres}) {
            if (!*part)
                continue;
            if (out.outline && plannerLast)
                out.outline->AppendGroup((*part)->Clone());
            level->AppendGroup(std::move(*part));
        }
        if (!level->IsEmpty())
            out.paths->AppendGroup(std::move(level));
    }
    out.status = out.paths->IsEmpty() ? calcRegionStatus::Nothing : calcRegionStatus::Done;
    // A sorting cancelled on the way leaves its rings unsorted: they are not to be used.
    if (Progress(request)->IsCancelled()) {
        out.status = calcRegionStatus::Cancelled;
        out.outline.reset();
    }
    if (out.status != calcRegionStatus::Done)
        out.paths.reset();
    return out;
}

std::vector<std::unique_ptr<zdContourGroup>> calcRegionsOfShape(const zdContourGroup& shape,
                                                                double tolerance) {
    std::vector<std::unique_ptr<zdContourGroup>> regions;
    std::unique_ptr<zdContourGroup> work = calcCloneKeepingOrder(shape);
    if (!work || work->IsEmpty())
        return regions;
    zdContourTree tree(work.get(), false, zdContourTreeOptions{.orient = true}, tolerance, nullptr);
    if (tree.Failed())
        return regions;
    std::unique_ptr<zdContourGroupList> list = tree.CreateGroupList();
    if (!list)
        return regions;
    // The regions keep their contours' numbering: it is the selection order they are carved in.
    for (zdContourGroup* group : *list)
        if (std::unique_ptr<zdContourGroup> region = calcCloneKeepingOrder(*group))
            regions.push_back(std::move(region));
    return regions;
}

void calcNumberRegions(std::vector<std::unique_ptr<zdContourGroup>>& regions) {
    for (size_t i = 0; i < regions.size(); ++i)
        for (zdContour* c : regions[i]->Contours())
            c->SetOrderIndex(int(i));
}

namespace {

class PreviewWidths {
public:
    explicit PreviewWidths(const mcCutter& tool) : m_tool(tool) {}
    void Span(zdContour& contour, zdSpan* span, int splits) {
        const double za = span->StartPoint().z, zb = span->EndPoint().z;
        const double mean = 0.5 * (Width(za) + Width(zb));
        zdSpan* first = nullptr;
        zdSpan* second = nullptr;
        if (splits < kPreviewMaxSplits &&
            std::fabs(Width(0.5 * (za + zb)) - mean) > kPreviewWidthShare * std::fabs(mean) &&
            contour.SplitSpanAtParameter(span, 0.5, false, &first, &second) && first && second) {
            Span(contour, first, splits + 1);
            Span(contour, second, splits + 1);
            return;
        }
        const gePoint3 a = span->StartPoint(), b = span->EndPoint();
        span->SetStartPoint3D(gePoint3(a.x, a.y, Width(a.z)));
        span->SetEndPoint3D(gePoint3(b.x, b.y, Width(b.z)));
    }

private:
    double Width(double z) const {
        return z <= kPreviewSurfaceZ ? m_tool.RadiusAtDepth(std::fabs(z), mcDepthWidth::KindRule) : -1.0;
    }
    const mcCutter& m_tool;
};

} // namespace

void SetGravixPreviewWidths(zdContourGroup& outline, const mcCutter& tool) {
    PreviewWidths widths(tool);
    for (zdContour* contour : outline.Contours()) {
        std::vector<zdSpan*> spans;
        for (zdSpanPosition pos = contour->GetHeadPosition(); pos;)
            spans.push_back(contour->GetNext(pos));
        for (zdSpan* span : spans)
            widths.Span(*contour, span, 0);
    }
}

void StoreGravixParameters(const QString& toolpathType, mcToolpath& toolpath,
                           const mcGravixParameterData& record, const mcPocketParameterData* flatArea,
                           const mcSequencingData* sequencing) {
    record.WriteParameters(&toolpath);
    if (flatArea)
        flatArea->WriteParameters(&toolpath);
    if (sequencing)
        sequencing->WriteParameters(&toolpath, record.Job());
    toolpath.SetString(QStringLiteral("EditingDialog"), QStringLiteral("GravixFlatToolpathDialog"));
    toolpath.SetString(QStringLiteral("ToolpathType"), toolpathType);
    toolpath.SetBool(QStringLiteral("InMM"), record.Job().InMM());
}

namespace {

// The flat tool's clearing record: the form's, or the carving's name and tolerance, always at the
// carving's start and flat depth.
mcPocketParameterData FlatAreaRecord(const calcGravixRequest& request) {
    const mcGravixParameterData& record = *request.record;
    mcPocketParameterData flatRecord =
        request.flatArea ? *request.flatArea : mcPocketParameterData(request.job);
    flatRecord.StartDepth = record.StartDepth;
    flatRecord.CutDepth = calcFlatDepth(*request.carveCutter, record);
    if (!request.flatArea) {
        flatRecord.Name = record.Name;
        flatRecord.Tolerance = record.Tolerance;
    }
    return flatRecord;
}

// Regions in the order of their first contour (characters: selection and layout order); regions
// that carry no order are numbered as they come.
void OrderRegions(std::vector<std::unique_ptr<zdContourGroup>>& regions) {
    const bool unnumbered = std::any_of(regions.begin(), regions.end(),
                                        [](const auto& g) { return g->GetHead()->OrderIndex() < 0; });
    if (unnumbered)
        calcNumberRegions(regions);
    std::stable_sort(regions.begin(), regions.end(), [](const auto& a, const auto& b) {
        return a->GetHead()->OrderIndex() < b->GetHead()->OrderIndex();
    });
}

// Every region's diagram and carving paths, on the task pool; false when cancelled.
bool ComputeRegions(std::vector<RegionWork>& work, const calcGravixRequest& request, bool reverse) {
    const mcGravixParameterData& record = *request.record;
    const bool single = work.size() == 1;
    // The time limit is the program's setting, read here: workers must not read settings.
    zdVoronoiDiagram::TimeLimit limit = request.timeLimit;
    if (!(limit.timeoutSeconds > 0.0))
        limit.timeoutSeconds = double(AppDefaults::GetToolpathGeometryFixingTimeout());
    const auto computeRegion = [&](size_t i, const std::atomic<bool>&) {
        RegionWork& w = work[i];
        w.diagram = std::make_unique<zdVoronoiDiagram>(
            w.region.get(), zdVoronoiDiagram::Options{.job = request.job,
                                                      .orient = true,
                                                      .keepArcs = record.PreserveArcs,
                                                      .filterAfterCompute = true,
                                                      .leftSide = true,
                                                      .bothSides = false,
                                                      .progress = single ? request.progress : nullptr,
                                                      .timeLimit = limit,
                                                      .diagnostics = request.diagnostics});
        if (w.diagram->IsFailed()) {
            w.diagramFailed = true;
            return;
        }
        std::unique_ptr<calcCarvingWalks> walks =
            calcMakeCarvingWalks(*w.diagram, request.job, record.Tolerance);
        w.carving = CalculateGravixRegionPaths(*w.diagram, *walks, request, reverse, request.makePreview);
    };
    utTaskPool::Options pool;
    pool.threads = single ? 1 : request.threads;
    if (request.progress)
        pool.keepWaiting = [&request] { return !request.progress->IsCancelled(); };
    return utTaskPool::Run(work.size(), computeRegion, pool);
}

// Why a region's carving ends the calculation (its message id), or null to go on.
const char* RegionFailure(const RegionWork& w, const calcGravixRequest& request) {
    if (w.diagramFailed)
        return kCalcCarvingDiagramFailedId;
    switch (w.carving.status) {
    case calcRegionStatus::Cancelled:
        return kCalcCarvingCancelledId;
    case calcRegionStatus::WalkFailed:
        Tell(request, kCalcCarvingWalkFailedId, QString::fromUtf8(kWalkFailedText), nullptr);
        return kCalcCarvingWalkFailedId;
    case calcRegionStatus::PlanFailed:
        return kCalcCarvingPlanFailedId;
    case calcRegionStatus::Nothing:
    case calcRegionStatus::Done:
        break;
    }
    return nullptr;
}

// The flat tool's clearing of one region, through the pocket generator on the region's diagram.
mcPocketResult ClearFlatArea(RegionWork& w, const calcGravixRequest& request,
                             const mcPocketParameterData& flatRecord, const mcRampingData& flatRamping) {
    mcPocketInputs inputs;
    inputs.diagram = w.diagram.get();
    inputs.tool = calcCutterOrNull(request.flatCutter);
    inputs.shapingTool = calcCutterOrNull(request.carveCutter);
    inputs.record = &flatRecord;
    inputs.ramping = &flatRamping;
    inputs.sequencing = request.sequencing;
    inputs.posData = request.posData;
    inputs.job = request.job;
    inputs.material = request.block;
    return mcPocketGenerator(inputs).CreateShapedPocket();
}

// The two composites the regions' toolpaths are collected in.
struct CarvingToolpaths {
    std::unique_ptr<mcCompositeToolpath> carving;
    std::unique_ptr<mcCompositeToolpath> flat; // null without a flat tool
};

// Joins the regions' carvings (and flat-area clearings) in region order; the message id of what
// ended the calculation, or null.
const char* CollectRegions(std::vector<RegionWork>& work, const calcGravixRequest& request,
                           const mcPocketParameterData& flatRecord, CarvingToolpaths& out,
                           calcGravixResult& result) {
    const mcRampingData flatRamping = FlatRamping(flatRecord);
    for (RegionWork& w : work) {
        if (const char* failure = RegionFailure(w, request))
            return failure;
        if (w.carving.status == calcRegionStatus::Done) {
            std::unique_ptr<mcContourGroupToolpath> member = MakeCarvingToolpath(*w.carving.paths, request);
            if (member && !member->IsEmpty())
                out.carving->AddToolpath(std::move(member));
            if (result.outline && w.carving.outline)
                result.outline->AppendGroup(std::move(w.carving.outline));
        }
        if (out.flat) {
            mcPocketResult pocket = ClearFlatArea(w, request, flatRecord, flatRamping);
            if (pocket.status == mcPocketStatus::Cancelled)
                return kCalcCarvingCancelledId;
            if (pocket.toolpath && !pocket.toolpath->IsEmpty())
                out.flat->AddToolpath(std::move(pocket.toolpath));
        }
        w.diagram.reset();
    }
    if (out.flat && work.size() > 1)
        out.flat->OrderToolpaths(request.sequencing, false);
    return nullptr;
}

// Whether the carving and the flat-area clearing may cut as deep as they go: rotary jobs and jobs
// without a block are not checked; a cut through is asked about.
bool ConfirmDepth(const CarvingToolpaths& paths, const calcGravixRequest& request) {
    if (request.wrappedDrawing || !request.block)
        return true;
    double deepest = DeepestBelowTop(*paths.carving, *request.block);
    if (paths.flat)
        deepest = std::max(deepest, DeepestBelowTop(*paths.flat, *request.block));
    const calcCutThroughCheck check = calcCheckCutThroughDepth(*request.block, deepest);
    return !check.cutsThrough || calcConfirmCutThrough(check, request.diagnostics);
}

// Names, ids and the records' parameters of the finished toolpaths, moved into the result; the
// message id (nothing moved) when the projection onto the model or the regions' ordering was
// cancelled, else null.
const char* StoreToolpaths(CarvingToolpaths& paths, const calcGravixRequest& request,
                           const mcPocketParameterData& flatRecord, calcGravixResult& result) {
    const mcGravixParameterData& record = *request.record;
    if (record.ProjectToolpath && request.model) {
        calcProjection<mcCompositeToolpath> projected = ProjectCompositeOntoModel(
            *paths.carving, request.model, record.Tolerance, *request.block, request.progress);
        if (projected.cancelled)
            return kCalcProjectionCancelledId;
        if (projected.toolpath)
            paths.carving = std::move(projected.toolpath);
        // The flat tool clears the floor the draped carving leaves: it drapes with it.
        if (paths.flat) {
            calcProjection<mcCompositeToolpath> flat = ProjectCompositeOntoModel(
                *paths.flat, request.model, flatRecord.Tolerance, *request.block, request.progress);
            if (flat.cancelled)
                return kCalcProjectionCancelledId;
            if (flat.toolpath)
                paths.flat = std::move(flat.toolpath);
        }
    } else if (record.ProjectToolpath) {
        Tell(request, kCalcNoModelToProjectId, QString::fromUtf8(kCalcNoModelToProjectText), &result);
    }
    if (record.DoFlatBottom && calcFlatDepth(*request.carveCutter, record) < record.FlatDepth)
        Tell(request, kCalcFlatDepthPastEdgeId,
             QString::fromUtf8(kFlatDepthPastEdgeText)
                 .arg(DepthText(record.FlatDepth, request.job),
                      DepthText(calcFlatDepth(*request.carveCutter, record), request.job)),
             &result);
    if (paths.flat) {
        paths.flat->SetGroupId(record.GroupId);
        StoreGravixParameters(QStringLiteral("AreaClearToolpath"), *paths.flat, record, &flatRecord,
                              request.sequencing);
        paths.flat->SetString(QStringLiteral("mcBaseToolpathName"), record.Name);
        paths.flat->SetString(QStringLiteral("ToolpathNotes"), flatRecord.Notes);
        paths.flat->SetDouble(QStringLiteral("_2dToolpathTolerance"), flatRecord.Tolerance);
        result.flatArea = std::move(paths.flat);
    }
    mcCompositeToolpath& carving = *paths.carving;
    if (carving.GetMemberCount() > 1) {
        // Thousands of regions take a while to put in order: a stage that looks at Cancel.
        const zdProgress::Stage ordering(kCalcCarvingOrderingStage, 100, 100);
        if (ordering.Cancelled())
            return kCalcCarvingCancelledId;
        carving.OrderToolpaths(request.sequencing, false, [] { return !zdProgress::CancelPressed(); });
        if (zdProgress::CancelPressed())
            return kCalcCarvingCancelledId;
    }
    if (result.outline)
        SetGravixPreviewWidths(*result.outline, *request.carveCutter);
    if (record.ToolpathId != GUID{})
        carving.SetId(record.ToolpathId);
    carving.SetGroupId(record.GroupId);
    StoreGravixParameters(QStringLiteral("GravixToolpath"), carving, record, &flatRecord, request.sequencing);
    carving.SetDouble(QStringLiteral("_GravixToolpathTolerance"), record.Tolerance);
    result.carving = std::move(paths.carving);
    return nullptr;
}

calcGravixRequest WithoutFlatTool(const calcGravixRequest& request) {
    calcGravixRequest carvingOnly = request;
    carvingOnly.flatCutter.reset();
    return carvingOnly;
}

} // namespace

calcGravixResult CalculateGravixToolpath(std::vector<std::unique_ptr<zdContourGroup>> regions,
                                         const calcGravixRequest& request) {
    calcGravixResult result;
    regions.erase(std::remove_if(regions.begin(), regions.end(),
                                 [](const std::unique_ptr<zdContourGroup>& g) { return !g || g->IsEmpty(); }),
                  regions.end());
    if (regions.empty() || !request.carveCutter || !request.record) {
        result.messageId = kCalcNoCarvingInputId;
        return result;
    }
    if (!calcInJobUnits(request.carveCutter, request.job) ||
        !calcInJobUnits(request.flatCutter, request.job)) {
        result.messageId = kCalcCutterUnitsId;
        return result;
    }
    const mcGravixParameterData& record = *request.record;
    const bool withFlatTool = record.DoFlatBottom && request.flatCutter && record.FlatDepth > 0.0;
    // No flat area to clear: the carving tool must not leave the floor to a tool that never cuts.
    if (request.flatCutter && !withFlatTool)
        return CalculateGravixToolpath(std::move(regions), WithoutFlatTool(request));
    // Kept for a second run without the flat tool, should it fit nowhere.
    std::vector<std::unique_ptr<zdContourGroup>> spare;
    if (withFlatTool)
        for (const auto& region : regions)
            spare.push_back(region->Clone());
    const mcPocketParameterData flatRecord = FlatAreaRecord(request);
    const bool reverse = flatRecord.CutDirection == CONVENTIONAL_DIRECTION;

    OrderRegions(regions);
    std::vector<RegionWork> work(regions.size());
    for (size_t i = 0; i < regions.size(); ++i)
        work[i].region = std::move(regions[i]);
    if (!ComputeRegions(work, request, reverse)) {
        result.messageId = kCalcCarvingCancelledId;
        return result;
    }

    CarvingToolpaths paths;
    paths.carving = std::make_unique<mcCompositeToolpath>(record.Name, calcToolCopy(*request.carveCutter),
                                                          request.posData, nullptr);
    if (withFlatTool)
        paths.flat = std::make_unique<mcCompositeToolpath>(
            record.Name + QString::fromUtf8(kCalcPocketNameSuffix), calcToolCopy(*request.flatCutter),
            request.posData, nullptr);
    if (request.makePreview)
        result.outline = std::make_unique<zdContourGroup>(true);
    if (const char* failure = CollectRegions(work, request, flatRecord, paths, result)) {
        result.messageId = failure;
        return result;
    }

    if (paths.carving->HasNoMembers()) {
        Tell(request, kCalcNoCarvingToolpathId, QString::fromUtf8(kNoToolpathText), nullptr);
        result.messageId = kCalcNoCarvingToolpathId;
        return result;
    }
    if (paths.flat && paths.flat->HasNoMembers()) {
        const double reached =
            request.block ? DeepestBelowTop(*paths.carving, *request.block) - record.StartDepth : 0.0;
        if (!(flatRecord.CutDepth > reached + 1e-6)) {
            // The carving left the floor to the flat tool: it clears the floor itself instead.
            calcGravixResult alone = CalculateGravixToolpath(std::move(spare), WithoutFlatTool(request));
            Tell(request, kCalcFlatToolDoesNotFitId, QString::fromUtf8(kFlatToolDoesNotFitText), &alone);
            return alone;
        }
        Tell(request, kCalcFlatDepthNotReachedId,
             QString::fromUtf8(kFlatNotReachedText)
                 .arg(DepthText(flatRecord.CutDepth, request.job), DepthText(reached, request.job)),
             &result);
        paths.flat.reset();
    }
    if (!ConfirmDepth(paths, request)) {
        result.messageId = kCalcCutThroughMessageId;
        return result;
    }
    if (const char* cancelledId = StoreToolpaths(paths, request, flatRecord, result)) {
        calcGravixResult cancelled;
        cancelled.messageId = cancelledId;
        return cancelled;
    }
    return result;
}
