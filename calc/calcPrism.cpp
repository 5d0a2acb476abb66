#include "calc/calcPrism.h"

#include "calc/calcCarvePasses.h"
#include "calc/calcCutThrough.h"
#include "calc/calcRecalculation.h"
#include "calc/calcRequestBuilder.h"
#include "geometry/mcSequencingData.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourGroupList.h"
#include "geometry/zdContourTree.h"
#include "machining/mcBevelCarveParameterData.h"
#include "machining/mcLeadInOutData.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPocketGenerator.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcProfileToolpath.h"
#include "machining/mcRampingData.h"
#include "machining/mcTool.h"
#include "machining/mcToolpathDepths.h"
#include "offset/zdVoronoiDiagram.h"
#include "util/AppDefaults.h"
#include "util/utDiagnostics.h"
#include "util/utReleaseInParallel.h"
#include "util/utTaskPool.h"
#include "util/utUiHooks.h"
#include "util/zdProgress.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>
#include <vector>

namespace {

constexpr int kPrismSelectionOrderType = 10;
// A closed vector with less area than this encloses nothing to carve.
constexpr double kSmallestRegionArea = 1e-9;
// Regions' toolpaths put together between two looks at Cancel (each a few tens of microseconds).
constexpr size_t kSlotsPerJoiningStep = 256;

double BaseTolerance(const utJobContext& job) {
    return job.InMM() ? 0.001 : 0.00004;
}

// The needed depth may exceed the prism depth by this much before the user is asked.
double TruncationAllowance(const utJobContext& job) {
    return job.InMM() ? 0.05 : 0.001968503937;
}

std::unique_ptr<zdContourGroup> ClosedContours(const zdContourGroup& vectors) {
    auto closed = std::make_unique<zdContourGroup>();
    for (const zdContour* contour : vectors.Contours())
        if (contour->IsClosed() && std::fabs(contour->GetSignedArea()) >= kSmallestRegionArea)
            if (std::unique_ptr<zdContour> copy = contour->Clone())
                closed->AddTail(std::move(copy));
    return closed;
}

// The largest radius of a circle inside the contours; negative when the diagram fails.
double LargestInscribedRadius(zdContourGroup& contours, const utJobContext& job, zdProgress* progress,
                              utDiagnosticSink* diagnostics) {
    zdVoronoiDiagram diagram(&contours,
                             {.job = job, .orient = true, .progress = progress, .diagnostics = diagnostics});
    if (diagram.IsFailed())
        return -1.0;
    return diagram.GetMaxRadius();
}

bool Report(utDiagnosticSink* sink, const char* id, const char* text) {
    utDiagnostic d;
    d.messageId = id;
    d.text = QString::fromUtf8(text);
    d.style = MB_USERICON;
    utSinkOrLog(sink).Report(d);
    return false;
}

} // namespace

double calcPrismDepthLimit(const mcCutter& cutter) {
    if (cutter.Type() != VBIT)
        return std::numeric_limits<double>::infinity();
    return cutter.HeightAtRadius(cutter.Radius());
}

calcFullPrismDepth CalculateFullPrismDepth(const zdContourGroup& closedVectors, const mcCutter& cutter,
                                           const utJobContext& job) {
    std::unique_ptr<zdContourGroup> closed = ClosedContours(closedVectors);
    if (closed->IsEmpty())
        return {};
    const double radius = LargestInscribedRadius(*closed, job, nullptr, nullptr);
    if (radius <= 0.0)
        return {};
    const double needed = cutter.HeightAtRadius(radius);
    return {.needed = needed, .depth = std::min(needed, calcPrismDepthLimit(cutter))};
}

void StoreBevelCarveParameters(const QString& typeText, mcToolpath& toolpath,
                               const mcBevelCarveParameterData& record, const mcSequencingData* sequencing,
                               const utJobContext& job) {
    record.WriteParameters(&toolpath);
    if (sequencing)
        sequencing->WriteParameters(&toolpath, job);
    toolpath.SetString(QStringLiteral("EditingDialog"), QString::fromLatin1(kCalcPrismEditingDialog));
    toolpath.SetString(QStringLiteral("ToolpathType"), typeText);
}

calcPrismResult CalculateBevelCarveToolpath(const zdContourGroup& vectors, const calcPrismRequest& request) {
    calcPrismResult result;
    if (vectors.IsEmpty() || !request.cutter || !request.record || !request.block) {
        result.messageId = "NoPrismInput";
        return result;
    }
    if (!calcInJobUnits(request.cutter, request.job)) {
        result.messageId = kCalcCutterUnitsId;
        return result;
    }
    const mcBevelCarveParameterData& record = *request.record;
    const mcCutter& cutter = *request.cutter;
    const utJobContext& job = request.job;
    const double depth = std::fabs(record.CutDepth);
    const int passes = calcCarvePassCount(depth, cutter.Stepdown());
    if (passes == 0) {
        // Forms check the pass depth; recalculation and scripts reach here without.
        Report(request.diagnostics, kCalcNoPrismStepdownId, kCalcNoPrismStepdownText);
        result.messageId = kCalcNoPrismStepdownId;
        return result;
    }

    const double coneDepth = calcPrismDepthLimit(cutter);
    if (depth - coneDepth > TruncationAllowance(job)) {
        utDiagnostic refusal;
        refusal.messageId = kCalcPrismBeyondConeId;
        refusal.text = QString::fromUtf8(kCalcPrismBeyondConeText)
                           .arg(QString::number(depth, 'f', 3), QString::number(coneDepth, 'f', 3),
                                job.InMM() ? QStringLiteral("mm") : QStringLiteral("inches"));
        refusal.style = MB_ICONEXCLAMATION;
        utSinkOrLog(request.diagnostics).Report(refusal);
        result.messageId = kCalcPrismBeyondConeId;
        return result;
    }

    std::unique_ptr<zdContourGroup> work = ClosedContours(vectors);
    if (work->IsEmpty()) {
        result.messageId = "NoClosedVectorsForPrism";
        return result;
    }
    zdContourTree tree(work.get(), false, zdContourTreeOptions{.orient = true}, 10.0 * BaseTolerance(job),
                       nullptr);
    std::unique_ptr<zdContourGroupList> regions = tree.Failed() ? nullptr : tree.CreateGroupList();
    if (!regions || regions->GetCount() == 0) {
        result.messageId = "PrismContourTreeFailed";
        return result;
    }
    std::vector<const zdContourGroup*> ordered(regions->begin(), regions->end());
    if (request.sequencing && request.sequencing->HasSequenceType(kPrismSelectionOrderType))
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const zdContourGroup* a, const zdContourGroup* b) {
                             return a->GetHead()->OrderIndex() < b->GetHead()->OrderIndex();
                         });
    // Workers read no settings: the diagrams' time limit is read here.
    zdVoronoiDiagram::TimeLimit limit;
    limit.timeoutSeconds = double(AppDefaults::GetToolpathGeometryFixingTimeout());

    // One diagram per region, built on all threads: its largest circle gives the depth of a full
    // prism, and it serves every level's band of the region.
    struct RegionDiagram {
        std::unique_ptr<zdContourGroup> contours;
        std::unique_ptr<zdVoronoiDiagram> diagram;
        double maxRadius = -1.0;
    };
    std::vector<RegionDiagram> diagrams(ordered.size());
    // Thousands of diagrams take a while to free: on every thread, so that a cancelled run ends soon.
    const utReleaseInParallelOnExit releaseDiagrams(diagrams);
    const auto build = [&](size_t index, const std::atomic<bool>&) {
        RegionDiagram& made = diagrams[index];
        made.contours = ordered[index]->Clone();
        made.diagram = std::make_unique<zdVoronoiDiagram>(
            made.contours.get(), zdVoronoiDiagram::Options{.job = job,
                                                           .orient = true,
                                                           .keepArcs = true,
                                                           .filterAfterCompute = true,
                                                           .leftSide = true,
                                                           .bothSides = false,
                                                           .timeLimit = limit});
        if (!made.diagram->IsFailed())
            made.maxRadius = made.diagram->GetMaxRadius();
    };
    utTaskPool::Options buildPool;
    if (request.progress)
        buildPool.keepWaiting = [&request] { return !request.progress->IsCancelled(); };
    if (!utTaskPool::Run(diagrams.size(), build, buildPool)) {
        result.messageId = mcPocketMessageId(mcPocketStatus::Cancelled);
        return result;
    }
    double radius = -1.0;
    for (const RegionDiagram& made : diagrams)
        radius = std::max(radius, made.maxRadius);
    if (radius < 0.0) {
        Report(request.diagnostics, "PrismDiagramFailed", kZdProcessingDataErrorText);
        result.messageId = "PrismDiagramFailed";
        return result;
    }
    const double fullDepth = cutter.HeightAtRadius(radius);
    if (request.interactive && fullDepth - depth > TruncationAllowance(job)) {
        utDiagnostic question;
        question.messageId = kCalcPrismTruncatedId;
        question.text = QString::fromUtf8(kCalcPrismTruncatedText)
                            .arg(QString::number(fullDepth, 'f', 3),
                                 job.InMM() ? QStringLiteral("mm") : QStringLiteral("inches"));
        question.style = MB_YESNO;
        if (utSinkOrLog(request.diagnostics).Ask(question) != IDYES) {
            result.userCancelled = true;
            result.messageId = kCalcPrismTruncatedId;
            return result;
        }
    }
    if (request.interactive && !request.wrappedDrawing) {
        const calcCutThroughCheck check = calcCheckCutThroughDepth(*request.block, record.StartDepth + depth);
        if (check.cutsThrough && !calcConfirmCutThrough(check, request.diagnostics)) {
            result.messageId = kCalcCutThroughMessageId;
            return result;
        }
    }

    mcSequencingData levelOrder;
    levelOrder.SetPreset(mcSequencingData::kPresetAll);
    const double step = depth / passes;

    // Each region is a task: one diagram of it serves every level's band, from the top down, and
    // its final pass follows; slot r holds region r's toolpaths in cutting order.
    struct Slot {
        std::vector<std::unique_ptr<mcToolpath>> toolpaths;
        bool cancelled = false;
    };
    std::vector<Slot> slots(ordered.size());
    const utReleaseInParallelOnExit releaseSlots(slots);
    const auto carve = [&](size_t index, const std::atomic<bool>&) {
        Slot& slot = slots[index];
        zdVoronoiDiagram& diagram = *diagrams[index].diagram;
        if (passes > 1) {
            for (int k = 1; k < passes && !diagram.IsFailed(); ++k) {
                // A level from the top: the band above the faces there, pocketed flat.
                const double level = k * step;
                mcPocketParameterData pocket(job);
                pocket.Name = record.Name;
                pocket.StartDepth = record.StartDepth + level;
                pocket.CutDepth = 0.0;
                pocket.CutDirection = record.CutDirection;
                pocket.DoRasterClearance = false;
                pocket.DoRamping = false;
                pocket.ProfilePassType = mcPocketFields::PROFILE_LAST;
                pocket.DoEngraving = true;
                pocket.EngravingStepover = cutter.ClearStepover();
                mcPocketInputs inputs;
                inputs.diagram = &diagram;
                inputs.tool = &cutter;
                inputs.record = &pocket;
                inputs.sequencing = &levelOrder;
                // Where a post-processor writes the arcs of the band's rings as lines, their
                // pieces keep off the faces beyond the last ring and stray from them no farther
                // than the faces' share of the job's tolerance.
                inputs.partWithin = true;
                inputs.arcTolerance =
                    BaseTolerance(job) * std::tan(0.5 * cutter.Angle() * std::numbers::pi / 180.0);
                inputs.posData = request.posData;
                inputs.job = job;
                inputs.material = request.block;
                mcPocketResult band = mcPocketGenerator(inputs).CreateBandPocket(
                    cutter.RadiusAtDepth(depth - level, mcDepthWidth::KindRule));
                if (band.status == mcPocketStatus::Cancelled) {
                    slot.cancelled = true;
                    return;
                }
                // A band too thin for the bit is left to the final pass, without a message.
                if (band.toolpath && !band.toolpath->IsEmpty())
                    slot.toolpaths.push_back(std::move(band.toolpath));
            }
        }
        // The final pass needs no diagram: freed here, on this thread, not all at the end.
        diagrams[index] = {};
        mcProfileToolpathArgs args(job);
        args.name = record.Name;
        args.tool = calcToolCopy(cutter);
        args.profileData.Direction = record.CutDirection;
        mcToolpathDepths finalDepth;
        finalDepth.SetStartDepth(record.StartDepth + record.CutDepth);
        finalDepth.AddDepth(0.0);
        args.profileData.SetDepths(finalDepth);
        args.posData = request.posData;
        args.group = ordered[index];
        args.arcTolerance = 10.0 * BaseTolerance(job);
        args.material = request.block;
        mcProfileBuildResult profile = mcBuildProfileToolpath(args);
        if (profile.toolpath && !profile.toolpath->IsEmpty())
            slot.toolpaths.push_back(std::move(profile.toolpath));
    };
    utTaskPool::Options pool;
    if (request.progress)
        pool.keepWaiting = [&request] { return !request.progress->IsCancelled(); };
    if (!utTaskPool::Run(slots.size(), carve, pool) ||
        std::any_of(slots.begin(), slots.end(), [](const Slot& slot) { return slot.cancelled; })) {
        result.messageId = mcPocketMessageId(mcPocketStatus::Cancelled);
        return result;
    }

    // Putting thousands of regions' toolpaths together and in order takes a while after the
    // carving: a stage of its own that looks at Cancel between its steps.
    const zdProgress::Stage assembling(kCalcPrismAssemblingStage, 100, 100);
    const auto cancelled = [&request, &assembling] {
        return assembling.Cancelled() ||
               (request.progress ? request.progress->IsCancelled() : zdProgress::CancelPressed());
    };
    if (cancelled()) {
        result.messageId = mcPocketMessageId(mcPocketStatus::Cancelled);
        return result;
    }
    auto carving =
        std::make_unique<mcCompositeToolpath>(record.Name, calcToolCopy(cutter), request.posData, nullptr);
    // In steps of their own, each looking at Cancel as it opens: thousands of regions take a while.
    for (size_t first = 0; first < slots.size(); first += kSlotsPerJoiningStep) {
        const zdProgress::Stage step(kCalcPrismJoiningStep, 100, 100);
        if (step.Cancelled() || cancelled()) {
            result.messageId = mcPocketMessageId(mcPocketStatus::Cancelled);
            return result;
        }
        for (size_t r = first; r < std::min(slots.size(), first + kSlotsPerJoiningStep); ++r) {
            // Each region's levels from the top down, then its final pass.
            auto member = std::make_unique<mcCompositeToolpath>(record.Name, calcToolCopy(cutter),
                                                                request.posData, nullptr);
            for (std::unique_ptr<mcToolpath>& made : slots[r].toolpaths)
                member->AddToolpath(std::move(made));
            if (!member->HasNoMembers())
                carving->AddToolpath(std::move(member));
        }
    }
    if (carving->HasNoMembers()) {
        result.messageId = "NoToolpathGenerated";
        return result;
    }
    // Regions in the user's order; within each the levels stay top down before its final pass.
    if (cancelled()) {
        result.messageId = mcPocketMessageId(mcPocketStatus::Cancelled);
        return result;
    }
    carving->OrderToolpaths(request.sequencing, false, [&cancelled] { return !cancelled(); });
    if (cancelled()) {
        result.messageId = mcPocketMessageId(mcPocketStatus::Cancelled);
        return result;
    }
    carving->FlattenNested();
    StoreBevelCarveParameters(QStringLiteral("BevelCarving"), *carving, record, request.sequencing, job);
    if (record.ToolpathId != GUID{})
        carving->SetId(record.ToolpathId);
    result.toolpath = std::move(carving);
    return result;
}

namespace {

calcRecalcResult RecalculatePrism(mcToolpath& stored, const calcRecalcRequest& request) {
    return calcRecalculateRecordedStrategy<mcBevelCarveParameterData, calcPrismRequest>(
        stored, request, "RecalcNoPrismRecord", [](zdContourGroup& vectors, const calcPrismRequest& prism) {
            // Regions are ordered by their place in the selection.
            vectors.NumberContours();
            return CalculateBevelCarveToolpath(vectors, prism);
        });
}

} // namespace

void calcRegisterPrismDriver(calcRecalcDriverRegistry& registry) {
    registry.Register(QString::fromLatin1(kCalcPrismEditingDialog), RecalculatePrism);
}
