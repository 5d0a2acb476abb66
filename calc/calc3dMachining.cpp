/*
 * Calculates roughing and finishing toolpaths over the composite model and recalculates stored
 * ones. Both kinds work inside a boundary, the given vectors or else the material rectangle, grown
 * by the record's allowance. Roughing hands model and boundary to the relief machining manager;
 * finishing makes a flat pocket toolpath from a Voronoi diagram and then projects it onto the
 * model. A failure returns a message id and no toolpath. A success carries its record's
 * parameters, and the drivers registered at the end read them back to run the same calculation
 * again.
 */
#include "calc/calc3dMachining.h"

#include "calc/calcCutThrough.h"
#include "calc/calcRecalculation.h"
#include "calc/calcRequestBuilder.h"
#include "geometry/mcSequencingData.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcCutter.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPocketGenerator.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcRampingData.h"
#include "machining/mcRoughMachineData.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathProjector.h"
#include "model/cmMeshModel.h"
#include "model/roughing/triReliefMachiningManager.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "offset/zdVoronoiDiagram.h"
#include "util/utDiagnostics.h"
#include "util/utToolpathTolerances.h"
#include "util/utUiHooks.h"
#include "util/zdProgress.h"

#include <algorithm>

namespace {

void Tell(const calc3dRequest& request, const char* id, const char* text) {
    utSinkOrLog(request.diagnostics).Report({id, {}, QString::fromUtf8(text), MB_USERICON});
}

// The boundary grown by `offset` where that works; unchanged where it does not.
std::unique_ptr<zdContourGroup> Grown(std::unique_ptr<zdContourGroup> boundary, const utJobContext& job,
                                      double offset) {
    // A null boundary passes straight through, so callers need only one check after growing. A
    // zero offset skips the offsetting and keeps the contours exactly as they were.
    if (!boundary || offset == 0.0)
        return boundary;
    zdGroupOffsetOptions options;
    options.distance = offset;
    options.inMM = job.InMM();
    options.tolerance = job.ByUnits(kZdGroupOffsetToleranceMM, kZdGroupOffsetToleranceInch);
    // An offset that fails or leaves no contours falls back to the boundary as given, so a caller
    // that passed one in never gets null back.
    if (std::unique_ptr<zdContourGroup> grown =
            zdContourGroupOffsetting(*boundary).OffsetWithOptions(options).contours;
        grown && !grown->IsEmpty())
        return grown;
    return boundary;
}

// The composite model with heights, or null (told when `tell`).
cmMeshModel* CompositeModel(const calc3dRequest& request, bool tell) {
    // The cast gives null both for no model and for a model of another class; either counts as a
    // model without heights.
    auto* model = dynamic_cast<cmMeshModel*>(request.model);
    if (model && model->GetHeightArray().IsAllocated())
        return model;
    if (tell)
        Tell(request, kCalcCompositeModelEmptyId, kCalcCompositeModelEmptyText);
    return nullptr;
}

} // namespace

std::unique_ptr<zdContourGroup> calc3dBoundary(const calc3dRequest& request) {
    std::unique_ptr<zdContourGroup> boundary;
    if (request.boundary && !request.boundary->IsEmpty()) {
        // A copy, because the height is changed below and the result may be grown, while the
        // caller's vectors must stay as they are.
        boundary = request.boundary->Clone();
    } else {
        if (!request.block)
            return nullptr;
        const geBox3& box = request.block->GetBox();
        if (box.IsInvalid())
            return nullptr;
        // With no vectors the outline of the material block serves as the boundary. An invalid box
        // has no outline to give, hence the return above.
        auto rect = std::make_unique<zdContour>(-1, request.job.ByUnits(0.001, 0.00004));
        rect->StartAt(gePoint3(box.min.x, box.min.y, 0.0));
        rect->LineTo(box.max.x, box.min.y);
        rect->LineTo(box.max.x, box.max.y);
        rect->LineTo(box.min.x, box.max.y);
        // The fourth line ends on the starting corner, which closes the rectangle.
        rect->LineTo(box.min.x, box.min.y);
        boundary = std::make_unique<zdContourGroup>(true);
        boundary->AddTail(std::move(rect));
    }
    // The boundary serves as a plan outline, so heights that the cloned vectors carry are
    // flattened to zero.
    if (boundary)
        boundary->SetZHeight(0.0);
    return boundary;
}

double calcRoughingTolerance(const utJobContext& job, const mcMaterialBlock& block) {
    const double tolerance = job.DefaultToolpathTolerance(kTolerance3d);
    // Both sides must be under the limit to get the finer tolerance: a 50 x 60 mm block is worked
    // at a fifth of the default, a 50 x 200 mm block or one exactly 75 mm wide at the full value.
    const double small = job.ByUnits(75.0, 3.0);
    return block.GetWidth() < small && block.GetHeight() < small ? tolerance / 5.0 : tolerance;
}

double calcRoughingAllowance(double recordAllowance, double tolerance) {
    // At least two tolerances of material are left even when the record asks for less: with a
    // tolerance of 0.05, an allowance of 0.02 becomes 0.1 while 0.5 stays 0.5.
    return std::max(recordAllowance, 2.0 * tolerance);
}

void StoreRoughingParameters(const QString& typeText, mcToolpath& toolpath,
                             const mcRoughMachineData& record) {
    record.WriteParameters(&toolpath);
    // The same constant is the name under which calcRegister3dMachiningDrivers registers the
    // roughing driver, so the stored text and the registration must change together.
    toolpath.SetString(QStringLiteral("EditingDialog"), QString::fromLatin1(kCalcRoughingEditingDialog));
    toolpath.SetString(QStringLiteral("ToolpathType"), typeText);
}

void StoreFinishParameters(const QString& typeText, mcToolpath& toolpath,
                           const mcPocketParameterData& record) {
    record.WriteParameters(&toolpath);
    // Must match the name of the finishing driver's registration, as for roughing.
    toolpath.SetString(QStringLiteral("EditingDialog"), QString::fromLatin1(kCalcFinishingEditingDialog));
    toolpath.SetString(QStringLiteral("ToolpathType"), typeText);
}

bool GetRoughingParametersFromToolpath(mcToolpath& toolpath, mcRoughMachineData& record,
                                       std::unique_ptr<mcTool>& tool) {
    if (!toolpath.GetTool() || !mcRoughMachineData::HasParameters(&toolpath) ||
        !record.ReadParameters(&toolpath))
        return false;
    // Name and id travel in the record so that the create functions can put them on the new
    // toolpath, which then takes the place of the stored one.
    record.Name = toolpath.GetName();
    record.ToolpathId = toolpath.GetId();
    // The clone is made in the tool's own units and belongs to the caller, so the calculation does
    // not depend on the stored toolpath's tool.
    tool = toolpath.GetTool()->Clone(toolpath.GetTool()->InMM());
    return tool != nullptr;
}

bool GetFinishParametersFromToolpath(mcToolpath& toolpath, mcPocketParameterData& record,
                                     std::unique_ptr<mcTool>& tool) {
    if (!toolpath.GetTool() || !mcPocketParameterData::HasParameters(&toolpath) ||
        !record.ReadParameters(&toolpath))
        return false;
    // Set after the parameters are read, because reading could bring back a stored value. It
    // agrees with the finishing diagram, which is built without arcs.
    record.PreserveArcs = false;
    record.Name = toolpath.GetName();
    record.ToolpathId = toolpath.GetId();
    tool = toolpath.GetTool()->Clone(toolpath.GetTool()->InMM());
    return tool != nullptr;
}

bool calcConfirmRoughingAllowance(const mcRoughMachineData& record, const calc3dRequest& request) {
    // With no user to ask, or no tool or block to judge by, the answer is to go on;
    // CreateRoughingToolpath reports the missing input itself.
    if (!request.interactive || !request.tool || !request.block)
        return true;
    const double tolerance = calcRoughingTolerance(request.job, *request.block);
    // The raised allowance is tested, not the record's own figure, because CreateRoughingToolpath
    // cuts with the raised one. Both must derive it the same way or the question would be about
    // another value.
    const double allowance = calcRoughingAllowance(record.RoughingAllowance, tolerance);
    // Tool radius and allowance are compared in job units. An allowance exactly at the limit
    // passes without a question.
    if (allowance <= kCalcLargeAllowanceRadiusFraction * request.tool->GetRadius(request.job.InMM()))
        return true;
    const utDiagnostic ask{kCalcLargeAllowanceId,
                           {},
                           QString::fromUtf8(kCalcLargeAllowanceText),
                           MB_OKCANCEL | MB_USERICON,
                           kCalcLargeAllowanceRememberedAs};
    return utSinkOrLog(request.diagnostics).Ask(ask) == IDOK;
}

calc3dResult CreateRoughingToolpath(const mcRoughMachineData& record, const calc3dRequest& request) {
    calc3dResult result;
    if (!request.tool || !request.block) {
        result.messageId = "NoRoughingInput";
        return result;
    }
    const std::unique_ptr<zdContourGroup> boundary =
        Grown(calc3dBoundary(request), request.job, record.Allowance);
    // With a block present this happens, for example, when no vectors were given and the block's
    // box is invalid.
    if (!boundary) {
        result.messageId = "NoRoughingBoundary";
        return result;
    }
    const double tolerance = calcRoughingTolerance(request.job, *request.block);
    const double allowance = calcRoughingAllowance(record.RoughingAllowance, tolerance);
    // A run without a user gets only the message id; the text is reported for interactive
    // requests.
    cmMeshModel* model = CompositeModel(request, request.interactive);
    if (!model) {
        result.messageId = kCalcCompositeModelEmptyId;
        return result;
    }
    // The setup keeps plain pointers to these hints and to the boundary, so both are locals
    // declared ahead of the manager and outlive it.
    triMC_HintList hints;
    hints.SetHint(triMC_HintList::kFillUndefinedKey, 0.0);
    triReliefMachiningSetup setup;
    setup.model = model;
    setup.box = request.block->GetBox();
    setup.boundaryMode = 6;
    setup.boundary = boundary.get();
    // The higher of the model's origin and the block's bottom: an origin at -12 in a block
    // reaching down to -10 gives -10.
    setup.baseZ = float(std::max(double(model->GetOriginZ()), request.block->GetBox().min.z));
    setup.hints = &hints;
    triReliefMachiningManager manager(setup);
    manager.homePoint = gePoint3(request.posData.HomeX, request.posData.HomeY, request.posData.HomeZ);
    triRoughingSettings settings;
    settings.allowance = allowance;
    settings.rasterAngle = record.RoughingRasterAngle;
    settings.safeGap = request.posData.SafeZGap;
    settings.tolerance = tolerance;
    settings.zLevel = record.DoZLevelRoughing;
    settings.zLevelStrategy = record.ZLevelStrategy;
    settings.zLevelProfile = record.ZLevelProfile;
    settings.diagnostics = request.diagnostics;
    // Without a progress bar in the request the shared reporter is used. The same object is asked
    // below whether the user cancelled.
    utProgressBar& progress = request.progress ? *request.progress : zdProgress::Reporter();
    // A failed calculation leaves the toolpath null, so the one test below covers that and a
    // manager with nothing to hand over.
    if (manager.Calculate(request.tool, settings, *request.block, &progress))
        result.toolpath = manager.TakeToolpath(kSideTop);
    if (!result.toolpath) {
        const bool zLevel = record.DoZLevelRoughing;
        // The id is set for a cancelled run too; only the message to the user is held back.
        result.messageId = zLevel ? kCalcNoZLevelRoughingId : kCalcNoRasterRoughingId;
        // A cancelled roughing has nothing to explain.
        if (request.interactive && !progress.IsCancelled())
            Tell(request, result.messageId, zLevel ? kCalcNoZLevelRoughingText : kCalcNoRasterRoughingText);
        return result;
    }
    if (!record.Name.isEmpty())
        result.toolpath->SetName(record.Name);
    StoreRoughingParameters(QStringLiteral("RoughMachine"), *result.toolpath, record);
    // A record read from a stored toolpath carries that toolpath's id, and the new one takes it
    // over. A nil id, as in a first calculation, leaves the new toolpath its own.
    if (record.ToolpathId != GUID{})
        result.toolpath->SetId(record.ToolpathId);
    result.toolpath->SetVisible(true, false);
    return result;
}

std::unique_ptr<mcToolpath> ProjectFinishToolpath(mcToolpath& flat, cmMeshModel& model, double tolerance,
                                                  const utJobContext& job, const mcMaterialBlock& block,
                                                  zdProgress* progress) {
    mcToolpathProjector projector;
    mcProjectorSetup setup;
    setup.outsideHeight = -model.GetOriginZ();
    setup.inMM = job.InMM();
    utProgressBar& reporter = progress ? *progress : zdProgress::Reporter();
    // Returning false tells the projector to stop, either because the reporter refused the
    // percentage or because the user cancelled. The callback refers to the reporter, which has to
    // live until projecting ends.
    setup.progress = [&reporter](int percent) {
        return reporter.SetPercent(percent) && !reporter.IsCancelled();
    };
    // The projector needs the tool and model before it can project; when it cannot take them the
    // caller sees the same null as for a failed projection.
    if (!projector.Initialise(flat.GetTool(), &model, setup))
        return nullptr;
    return projector.ProjectToolpath2D(flat, tolerance, true, block);
}

calc3dResult CalculateFinishToolpath(const zdContourGroup& boundary, const mcPocketParameterData& record,
                                     const calc3dRequest& request) {
    calc3dResult result;
    if (!request.tool || !request.block) {
        result.messageId = "NoFinishingInput";
        return result;
    }
    // Finishing reports an empty model whether or not the request is interactive, unlike roughing.
    cmMeshModel* model = CompositeModel(request, true);
    if (!model) {
        result.messageId = kCalcCompositeModelEmptyId;
        return result;
    }
    // An empty boundary stands for having none and becomes null, so the check below catches both.
    // The copy is needed because Grown takes ownership of what it is given.
    std::unique_ptr<zdContourGroup> grown =
        boundary.IsEmpty() ? nullptr : Grown(boundary.Clone(), request.job, record.Allowance);
    if (!grown) {
        result.messageId = "NoFinishingBoundary";
        return result;
    }
    mcRampingData ramping(request.job);
    // Ramping needs both the switch and a positive distance; otherwise the defaults of the ramping
    // data stay. When used it is always a zig-zag limited by distance.
    if (record.DoRamping && record.RampDistance > 0.0) {
        ramping.DoRamping = true;
        ramping.RampType = RAMP_ZIG_ZAG;
        ramping.RampConstraint = CONSTRAIN_DISTANCE;
        ramping.RampDistance = record.RampDistance;
    }
    // The diagram is given a plain pointer to the grown boundary, which therefore must not be
    // released or replaced while the diagram is in use.
    zdVoronoiDiagram diagram(grown.get(), {.job = request.job, .orient = true, .keepArcs = false});
    if (diagram.IsFailed()) {
        result.messageId = "FinishingDiagramFailed";
        return result;
    }
    const mcCutter cutter = mcCutter::ForJob(*request.tool, request.job);
    mcSequencingData sequencing;
    sequencing.SetPreset(mcSequencingData::kPresetAll);
    // The inputs only point at the diagram, cutter, ramping and sequencing declared above, so
    // these must stay alive until the generator has returned.
    mcPocketInputs inputs;
    inputs.diagram = &diagram;
    inputs.tool = &cutter;
    inputs.record = &record;
    inputs.ramping = &ramping;
    inputs.sequencing = &sequencing;
    inputs.posData = request.posData;
    inputs.job = request.job;
    inputs.material = request.block;
    mcPocketResult flat = mcPocketGenerator(inputs).CreatePocketToolpath();
    if (!flat.toolpath) {
        // The generator's own reason is passed on, since it knows why no pocket came out.
        result.messageId = flat.MessageId();
        return result;
    }
    // Every move at the surface, the tool resting on the model wherever it goes.
    result.toolpath =
        ProjectFinishToolpath(*flat.toolpath, *model, request.job.DefaultToolpathTolerance(kTolerance3d),
                              request.job, *request.block, request.progress);
    if (!result.toolpath) {
        result.messageId = "NoToolpathGenerated";
        return result;
    }
    // Diamond drag tools and wrapped drawings are left out of the cut-through check, and the
    // question needs a user to answer it.
    const bool warns = request.tool->GetType() != DIAMOND_DRAG && !request.wrappedDrawing;
    if (warns && request.interactive) {
        // Engraving with a nose cone takes the depth from the record, so a cone depth of 2 and a
        // start depth of 1 check 3. Other toolpaths use their lowest point below the block's top,
        // which is known only after projecting; that is why the check comes this late.
        const double depth = record.DoEngraving && record.UseNoseCone
                                 ? record.NoseConeDepth + record.StartDepth
                                 : calcDepthBelowTop(*request.block, result.toolpath->GetBounds().min.z);
        const calcCutThroughCheck check = calcCheckCutThroughDepth(*request.block, depth);
        if (check.cutsThrough && !calcConfirmCutThrough(check, request.diagnostics)) {
            // Declining drops the finished toolpath, so the caller sees a message id and no
            // toolpath as for other failures.
            result.toolpath.reset();
            result.messageId = kCalcCutThroughMessageId;
            return result;
        }
    }
    if (!record.Name.isEmpty())
        result.toolpath->SetName(record.Name);
    StoreFinishParameters(QStringLiteral("FinishMachine"), *result.toolpath, record);
    if (record.ToolpathId != GUID{})
        result.toolpath->SetId(record.ToolpathId);
    return result;
}

namespace {

// The common course of both recalculations: read the record and tool back from the stored
// toolpath, find its vectors again, calculate, and place the outcome in the result. The read and
// create arguments supply what differs between roughing and finishing.
template <class Record, class Read, class Create>
calcRecalcResult Recalculate3d(mcToolpath& stored, const calcRecalcRequest& recalc, const char* noRecordId,
                               Read read, Create create) {
    calcRecalcResult result;
    Record record(recalc.job);
    std::unique_ptr<mcTool> tool;
    if (!read(stored, record, tool)) {
        result.messageId = noRecordId;
        return result;
    }
    // Without vectors the toolpath was made over the material rectangle.
    std::unique_ptr<zdContourGroup> vectors;
    if (stored.GetEntityGroup()) {
        vectors = calcRecalcVectors(stored, recalc);
        // A toolpath made from vectors stops here when none are found. Going on with a null
        // boundary would make calc3dBoundary use the whole material rectangle instead.
        if (!vectors) {
            result.messageId = kCalcNoVectorsId;
            return result;
        }
    }
    calc3dRequest request = calcRequestFromRecalc<calc3dRequest>(recalc);
    // The request borrows the tool and vectors, which stay owned by this function until the
    // calculation is done.
    request.tool = tool.get();
    request.boundary = vectors.get();
    calc3dResult made = create(record, request);
    // The references to the vectors are carried over to the new toolpath. Without them the next
    // recalculation would take it for one made over the material rectangle.
    if (made.toolpath && stored.GetEntityGroup())
        made.toolpath->CopyFrom(&stored, {.entityGroup = true});
    // Called on failure as well: the toolpath is then null and the message id tells why. The
    // stored toolpath's own id and group id go along with it.
    calcPlaceRecalcToolpath(std::move(made.toolpath), made.messageId, stored.GetId(), stored.GetGroupId(),
                            result);
    return result;
}

} // namespace

void calcRegister3dMachiningDrivers(calcRecalcDriverRegistry& registry) {
    registry.Register(QString::fromLatin1(kCalcRoughingEditingDialog), [](mcToolpath& stored,
                                                                          const calcRecalcRequest& recalc) {
        return Recalculate3d<mcRoughMachineData>(stored, recalc, "RecalcNoRoughingRecord",
                                                 GetRoughingParametersFromToolpath, CreateRoughingToolpath);
    });
    registry.Register(QString::fromLatin1(kCalcFinishingEditingDialog), [](mcToolpath& stored,
                                                                           const calcRecalcRequest& recalc) {
        // Finishing expects its boundary as an argument while roughing works it out itself, so a
        // small adapter stands between the shared course and CalculateFinishToolpath.
        return Recalculate3d<mcPocketParameterData>(
            stored, recalc, "RecalcNoFinishingRecord", GetFinishParametersFromToolpath,
            [](const mcPocketParameterData& record, const calc3dRequest& request) {
                const std::unique_ptr<zdContourGroup> boundary = calc3dBoundary(request);
                // Stands in when no boundary could be made, since a reference cannot be null;
                // CalculateFinishToolpath treats the empty group as a missing boundary.
                const zdContourGroup none(true);
                return CalculateFinishToolpath(boundary ? *boundary : none, record, request);
            });
    });
}
