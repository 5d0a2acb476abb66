#include "calc/calcPocket.h"
#include "calc/calcProjectToolpath.h"

#include "calc/calcCutThrough.h"
#include "calc/calcCutter.h"
#include "calc/calcGravix.h"
#include "calc/calcInlayOffsets.h"
#include "geometry/mcSequencingData.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourGroupList.h"
#include "geometry/zdContourTree.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcRampingData.h"
#include "machining/mcTool.h"
#include "util/AppDefaults.h"
#include "util/utDiagnostics.h"
#include "util/utTaskPool.h"
#include "util/utUiHooks.h"
#include "util/zdProgress.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace {

// The sequence type that keeps the vectors' selection order.
constexpr int kSelectionOrderType = 10;

mcRampingData PocketRamping(const mcPocketParameterData& record) {
    mcRampingData ramping(record.Job());
    if (record.DoRamping && record.RampDistance > 0.0) {
        ramping.DoRamping = true;
        ramping.RampType = RAMP_ZIG_ZAG;
        ramping.RampConstraint = CONSTRAIN_DISTANCE;
        ramping.RampDistance = record.RampDistance;
    }
    return ramping;
}

// Regions repay the threads they run on only when at least two of them are large: a worker
// starts cold (fresh stack and heap pages), and below this much clearing path (about 3 ms of
// work) a region is done sooner on the calling thread.
constexpr double kParallelRegionPathMM = 20000.0;
constexpr double kParallelRegionPathInch = kParallelRegionPathMM / 25.4;

// The length of path that clears a region at the step-over: its area over the step.
double EstimatedClearingPath(const zdContourGroup& region, double stepover) {
    double area = 0.0;
    bool outer = true;
    for (const zdContour* contour : region.Contours()) {
        const double a = std::fabs(contour->GetSignedArea());
        area += outer ? a : -a; // the first contour is the region's outer, the rest its holes
        outer = false;
    }
    return std::max(area, 0.0) / stepover;
}

// Threads for the regions: the request's count when it names one, else every core when at
// least two regions are large enough to repay a thread, else the calling thread alone.
int RegionThreads(const calcPocketRequest& request, const mcCutter& clearing,
                  const std::vector<zdContourGroup*>& regions) {
    if (regions.size() < 2)
        return 1;
    if (request.threads > 0)
        return request.threads;
    const double stepover = clearing.Stepover();
    if (!(stepover > 0.0))
        return 1; // refused by the generator in any case
    const double large = request.job.ByUnits(kParallelRegionPathMM, kParallelRegionPathInch);
    const auto count = std::count_if(regions.begin(), regions.end(), [&](const zdContourGroup* region) {
        return EstimatedClearingPath(*region, stepover) >= large;
    });
    return count >= 2 ? 0 : 1;
}

void TellPocket(const calcPocketRequest& request, const char* id, const char* text) {
    if (!request.interactive)
        return;
    utDiagnostic d;
    d.messageId = id;
    d.text = QString::fromUtf8(text);
    d.style = MB_USERICON;
    utSinkOrLog(request.diagnostics).Report(d);
}

// The outline the pocket clears, its contours numbered in the vectors' order.  A female inlay's
// is the vectors closed and opened by the cutter at the cut depth and grown by the allowance, so
// that the insert cut with the same cutter and allowance fits it; a plain pocket's the vectors
// moved in by the allowance (out for a negative one).  Null, with the reason in `result`, when
// the offsets leave nothing.
std::unique_ptr<zdContourGroup> PocketOutline(const zdContourGroup& shape, const calcPocketRequest& request,
                                              calcPocketResult& result) {
    const mcPocketParameterData& record = *request.record;
    std::unique_ptr<zdContourGroup> vectors = shape.Clone();
    if (!vectors || vectors->IsEmpty()) {
        result.messageId = "NoPocketInput";
        return nullptr;
    }
    vectors->NumberContours();
    const bool inlay = record.PocketMode == POCKET_INLAY;
    if (!inlay && record.Allowance == 0.0)
        return vectors;
    zdGroupOffsetOptions options;
    options.inMM = request.job.InMM();
    options.tolerance = request.job.ByUnits(kZdGroupOffsetToleranceMM, kZdGroupOffsetToleranceInch);
    options.keepArcs = record.PreserveArcs;
    options.progress = request.progress;
    options.timeLimit = request.timeLimit;
    options.diagnostics = request.diagnostics;
    bool merged = false;
    std::unique_ptr<zdContourGroup> outline;
    if (inlay) {
        // The cutter's width at the cut depth, as the insert's profile takes it.
        const double radius =
            request.cutter->RadiusAtDepth(std::fabs(record.CutDepth), mcDepthWidth::WidestAbove);
        outline = calcInlayPocketOutline(*vectors, radius, record.Allowance, options, merged);
    } else {
        options.distance = -record.Allowance;
        outline = calcOffsetClosedContours(*vectors, options, merged);
    }
    if (!outline || outline->IsEmpty()) {
        result.messageId = inlay ? kCalcInlayOffsetFailedId : kCalcAllowanceOffsetFailedId;
        TellPocket(request, result.messageId,
                   inlay ? kCalcInlayOffsetFailedText : kCalcAllowanceOffsetFailedText);
        return nullptr;
    }
    if (inlay && merged) {
        TellPocket(request, kCalcInlayOffsetsMergedId, kCalcInlayOffsetsMergedText);
        result.notes.emplace_back(kCalcInlayOffsetsMergedId);
    }
    // Offsets that could not be matched with their vectors are numbered as they came.
    if (merged)
        outline->NumberContours();
    outline->SetZHeight(0.0);
    return outline;
}

} // namespace

void StorePocketParameters(const QString& toolpathType, mcToolpath& toolpath,
                           const mcPocketParameterData& record, const mcSequencingData* sequencing) {
    record.WriteParameters(&toolpath);
    if (sequencing)
        sequencing->WriteParameters(&toolpath, record.Job());
    toolpath.SetString(QStringLiteral("EditingDialog"), QStringLiteral("uiPocketMachineForm"));
    toolpath.SetString(QStringLiteral("ToolpathType"), toolpathType);
    toolpath.SetGroupId(record.GroupId);
    toolpath.SetDouble(QStringLiteral("_2dToolpathTolerance"), record.Tolerance);
}

calcPocketResult CalculatePocketToolpath(const zdContourGroup& shape, const calcPocketRequest& request) {
    calcPocketResult result;
    if (shape.IsEmpty() || !request.cutter || !request.record || !request.block) {
        result.messageId = "NoPocketInput";
        return result;
    }
    if (!calcInJobUnits(request.cutter, request.job) ||
        !calcInJobUnits(request.clearanceCutter, request.job)) {
        result.messageId = kCalcCutterUnitsId;
        return result;
    }
    const mcPocketParameterData& record = *request.record;
    const mcCutter& cutter = *request.cutter;
    const std::optional<mcCutter>& clearanceCutter = request.clearanceCutter;
    std::unique_ptr<zdContourGroup> work = PocketOutline(shape, request, result);
    if (!work)
        return result;
    const mcRampingData ramping = PocketRamping(record);

    zdContourTree tree(work.get(), false, zdContourTreeOptions{.orient = true}, record.Tolerance, nullptr);
    if (tree.Failed()) {
        result.messageId = "PocketContourTreeFailed";
        return result;
    }
    std::unique_ptr<zdContourGroupList> regions = tree.CreateGroupList();
    if (!regions || regions->GetCount() == 0) {
        result.messageId = "PocketContourTreeFailed";
        return result;
    }
    const bool selectionOrder =
        request.sequencing && request.sequencing->HasSequenceType(kSelectionOrderType);
    std::vector<zdContourGroup*> ordered(regions->begin(), regions->end());
    if (selectionOrder) {
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const zdContourGroup* a, const zdContourGroup* b) {
                             return a->GetHead()->OrderIndex() < b->GetHead()->OrderIndex();
                         });
    }

    auto composite =
        std::make_unique<mcCompositeToolpath>(record.Name, calcToolCopy(cutter), request.posData, nullptr);
    std::unique_ptr<mcCompositeToolpath> clearance;
    if (clearanceCutter)
        clearance =
            std::make_unique<mcCompositeToolpath>(record.Name + QString::fromUtf8(kCalcClearNameSuffix),
                                                  calcToolCopy(*clearanceCutter), request.posData, nullptr);
    // One task per region, each writing only its own slot; joined below in region order.
    struct RegionOutcome {
        bool diagramFailed = false;
        mcPocketResult pocket;
    };
    std::vector<RegionOutcome> outcomes(ordered.size());
    const bool single = ordered.size() == 1;
    // The time limit is the program's setting, read here: workers must not read settings.
    zdVoronoiDiagram::TimeLimit limit = request.timeLimit;
    if (!(limit.timeoutSeconds > 0.0))
        limit.timeoutSeconds = double(AppDefaults::GetToolpathGeometryFixingTimeout());
    const auto computeRegion = [&](size_t i, const std::atomic<bool>&) {
        zdVoronoiDiagram diagram(ordered[i], {.job = request.job,
                                              .orient = true,
                                              .keepArcs = record.PreserveArcs,
                                              .filterAfterCompute = true,
                                              .leftSide = true,
                                              .bothSides = false,
                                              .progress = single ? request.progress : nullptr,
                                              .timeLimit = limit,
                                              .diagnostics = request.diagnostics});
        if (diagram.IsFailed()) {
            outcomes[i].diagramFailed = true;
            return;
        }
        mcPocketInputs inputs;
        inputs.diagram = &diagram;
        inputs.tool = &cutter;
        inputs.record = &record;
        inputs.ramping = &ramping;
        inputs.sequencing = request.sequencing;
        inputs.posData = request.posData;
        inputs.job = request.job;
        inputs.material = request.block;
        mcPocketGenerator generator(inputs);
        outcomes[i].pocket = clearanceCutter ? generator.CreateTwoToolPocket(*clearanceCutter)
                                             : generator.CreatePocketToolpath();
    };
    utTaskPool::Options pool;
    pool.threads = RegionThreads(request, clearanceCutter ? *clearanceCutter : cutter, ordered);
    if (request.progress)
        pool.keepWaiting = [&request] { return !request.progress->IsCancelled(); };
    if (!utTaskPool::Run(outcomes.size(), computeRegion, pool)) {
        result.messageId = mcPocketMessageId(mcPocketStatus::Cancelled);
        return result;
    }
    // In region order, as a serial run would meet them: a failed diagram ends the calculation, a
    // region the tool cannot enter is left out.
    for (RegionOutcome& outcome : outcomes) {
        if (outcome.diagramFailed) {
            result.messageId = "PocketDiagramFailed";
            return result;
        }
        mcPocketResult& pocket = outcome.pocket;
        if (pocket.status == mcPocketStatus::Cancelled) {
            result.messageId = pocket.MessageId();
            return result;
        }
        if (pocket.status != mcPocketStatus::Done || !pocket.toolpath) {
            // A step that is refused fails every region alike: say why.
            if (pocket.status != mcPocketStatus::Nothing) {
                result.messageId = pocket.MessageId();
                return result;
            }
            ++result.skippedRegions;
            continue;
        }
        composite->AddToolpath(std::move(pocket.toolpath));
        if (clearance && pocket.clearanceToolpath)
            clearance->AddToolpath(std::move(pocket.clearanceToolpath));
    }
    if (composite->HasNoMembers()) {
        TellPocket(request, kCalcNoToolpathId, kCalcNoToolpathText);
        result.messageId = kCalcNoToolpathId;
        return result;
    }
    if (ordered.size() > 1 || selectionOrder) {
        composite->OrderToolpaths(request.sequencing, false);
        if (clearance)
            clearance->OrderToolpaths(request.sequencing, false);
    }

    if (!request.wrappedDrawing && request.interactive && cutter.Type() != DIAMOND_DRAG) {
        const geBox3& box = composite->GetBounds();
        if (!box.IsInvalid()) {
            const calcCutThroughCheck check =
                record.DoEngraving && record.UseNoseCone
                    ? calcCheckCutThroughDepth(*request.block, record.NoseConeDepth + record.StartDepth)
                    : calcCheckCutThrough(*request.block, box.min.z);
            if (check.cutsThrough && !calcConfirmCutThrough(check, request.diagnostics)) {
                result.messageId = kCalcCutThroughMessageId;
                return result;
            }
        }
    }
    if (record.ToolpathId != GUID{})
        composite->SetId(record.ToolpathId);
    StorePocketParameters(QStringLiteral("Pocket"), *composite, record, request.sequencing);
    if (clearance && !clearance->HasNoMembers()) {
        StorePocketParameters(QStringLiteral("AreaClearToolpath"), *clearance, record, request.sequencing);
        if (record.ToolpathId != GUID{}) {
            clearance->SetPreviewColourSet(record.SecondSimColourMode != 0);
            clearance->SetPreviewColour(uint32_t(record.SecondSimColour));
        }
        result.clearanceToolpath = std::move(clearance);
    }
    result.toolpath = std::move(composite);
    // Draped over the document's model; without one the pocket is cut flat, and the user is told.
    if (record.ProjectToolpath && request.model) {
        calcProjection<mcCompositeToolpath> projected = ProjectCompositeOntoModel(
            *result.toolpath, request.model, record.Tolerance, *request.block, request.progress);
        if (projected.cancelled) {
            calcPocketResult cancelled;
            cancelled.messageId = kCalcProjectionCancelledId;
            return cancelled;
        }
        if (projected.toolpath)
            result.toolpath = std::move(projected.toolpath);
    } else if (record.ProjectToolpath) {
        if (request.interactive) {
            utDiagnostic d;
            d.messageId = kCalcNoModelToProjectId;
            d.text = QString::fromUtf8(kCalcNoModelToProjectText);
            d.style = MB_USERICON;
            utSinkOrLog(request.diagnostics).Report(d);
        }
        result.notes.emplace_back(kCalcNoModelToProjectId);
    }
    return result;
}
