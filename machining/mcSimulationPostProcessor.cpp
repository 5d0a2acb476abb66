/*
 * Replays toolpath moves as cuts in a height grid, either at once through one cutter or gathered
 * in m_batch for several bands of grid rows. The constructor copies the tool, prepares the cutter
 * and chooses between these two paths. BeginOutput then sets the material top and the starting
 * point, OutputMove decides which moves cut, and EndOutput cuts what is still queued and frees the
 * tools. m_previous, m_previousA and m_previousKind carry the state from one move to the next, so
 * moves must arrive in machining order.
 */
#include "machining/mcSimulationPostProcessor.h"

#include "machining/mcHeightGrid.h"
#include "machining/mcTool.h"
#include "machining/mcToolCutter.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcToolpathProgressMonitor.h"
#include "util/utDiagnostics.h"
#include "util/utProgressBar.h"

#include <cmath>

namespace {
constexpr double kSimulationMMPerInch = 25.4;
constexpr double kSimulationMsPerSecond = 1000.0;
} // namespace

mcSimulationPostProcessor::mcSimulationPostProcessor(mcToolpath& toolpath, mcHeightGrid& model,
                                                     const mcTool* tool, const mcSimulationOptions& options)
    : m_options(options) {
    const bool inMM = options.job.InMM();
    if (!tool)
        tool = toolpath.GetTool();
    if (tool)
        m_tool = tool->Clone(inMM);
    // A missing tool and a clone that came back null both end here; m_cutter then stays null, and
    // BeginOutput and OutputMove refuse to work.
    if (!m_tool) {
        m_failed = true;
        return;
    }
    float low = 0.0f, high = 0.0f;
    // This top is provisional: BeginOutput replaces it when the record carries a material block.
    // Grid heights are relative to the frame, hence the added originZ.
    if (model.GetHeightRange(low, high)) {
        m_bottom = low + model.GetFrame().originZ;
        m_top = high + model.GetFrame().originZ;
    }
    m_total = toolpath.GetStatistics().feedLength;
    m_cutter = std::make_unique<mcToolCutter>(*m_tool);
    mcProgressMonitorOptions monitorOptions;
    monitorOptions.redrawIntervalMs = options.animate ? mcToolpathProgressMonitor::kAnimationIntervalMs : 0;
    monitorOptions.top = m_top;
    monitorOptions.showTool = options.showTool;
    monitorOptions.inMM = inMM;
    monitorOptions.total = m_total;
    monitorOptions.ticks = options.ticks;
    if (options.progress)
        options.progress->SetText(QString::fromLatin1(kCaption));
    // The monitor takes the cutter's pointer and PrepareCutting takes the monitor's, so the cutter
    // is built first, then the monitor, and only then is cutting prepared.
    m_monitor = std::make_unique<mcToolpathProgressMonitor>(options.view, options.progress, m_cutter.get(),
                                                            monitorOptions);
    m_cutter->PrepareCutting(model, m_monitor.get(), inMM, 0.0f);
    // The bands take over the setup of m_cutter, so this must follow PrepareCutting. With a single
    // band, or when the bands cannot be prepared, m_bands is dropped and CutMove falls back to
    // m_cutter on the calling thread.
    if (!options.animate && options.cuttingThreads != 1 && m_cutter->IsPrepared()) {
        m_bands = std::make_unique<mcBandedToolCutter>(*m_tool, options.cuttingThreads);
        if (m_bands->GetBandCount() <= 1 || !m_bands->PrepareCuttingLike(*m_cutter, model))
            m_bands.reset();
    }
    m_timer.start();
}

mcSimulationPostProcessor::~mcSimulationPostProcessor() {
    // A run left without EndOutput still leaves its cuts.
    FlushBatch();
}

bool mcSimulationPostProcessor::SupportsFeature(int32_t) const {
    return false;
}

bool mcSimulationPostProcessor::BeginOutput(mcToolpathOutputInfo* record, mcToolpathMoveSource*,
                                            utParameterList*) {
    if (m_failed || !m_cutter || !m_cutter->IsPrepared() || !record)
        return false;
    FlushBatch(); // cut with the top they were given
    info = record;
    outputInMM = m_options.job.InMM();
    // The top of the material in the moves' frame: its surface for the block's Z origin.
    const mcMaterialBlock& block = record->material;
    if (!block.IsEmpty()) {
        double surface = block.GetMaterialSurfaceZ();
        // The block may be stored in the other unit: a surface at 2 inches becomes 50.8 for a job
        // in millimetres.
        if (block.IsInMM() != outputInMM)
            surface = outputInMM ? surface * kSimulationMMPerInch : surface / kSimulationMMPerInch;
        m_top = float(surface);
    }
    m_moves = 0;
    // No move kind precedes the first move, so a feed that comes first stamps its start.
    m_previousKind = -1;
    m_previous = {record->position.HomeX, record->position.HomeY, record->position.HomeZ};
    m_previousA = record->position.HomeA;
    return true;
}

bool mcSimulationPostProcessor::BeginToolpath(mcToolpathOutputInfo*) {
    return false;
}

void mcSimulationPostProcessor::CutMove(bool stampStart, const mcCutPoint& from, const mcCutPoint& to) {
    if (m_cancelled)
        return;
    // Queued moves do not store the top; they are cut with the value m_top has at the flush. Any
    // code that changes m_top must therefore flush first.
    if (m_bands) {
        m_batch.push_back({from, to, stampStart});
        if (m_batch.size() >= kBatchMoves)
            FlushBatch();
    } else {
        m_cutter->CutMove(from, to, stampStart, m_top);
    }
    // The length counts as soon as a move is queued, so with bands the reported distance can run
    // ahead of the cutting by up to one batch.
    const double dx = double(to.x) - from.x, dy = double(to.y) - from.y, dz = double(to.z) - from.z;
    m_distance += std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Without bands, or with an empty queue, this succeeds without cutting. Otherwise the progress bar
// is polled through the callback, and a missing bar means the cut is not interrupted.
bool mcSimulationPostProcessor::FlushBatch() {
    bool going = true;
    if (m_bands && !m_batch.empty()) {
        utProgressBar* progress = m_options.progress;
        going =
            m_bands->CutMoves(m_batch, m_top, [progress] { return !progress || !progress->IsCancelled(); });
    }
    // Cleared even after a cancelled cut, so the leftover moves are not cut by a later flush or by
    // the destructor.
    m_batch.clear();
    if (!going)
        m_cancelled = true;
    return going;
}

bool mcSimulationPostProcessor::OutputMove(const mcToolpathMove* move, bool) {
    if (m_failed || !move || !m_cutter || !m_cutter->IsPrepared())
        return false;
    const mcCutPoint end{float(move->x), float(move->y), float(move->z)};
    bool going = true;
    switch (move->kind) {
    case mcMoveKind::rapid:
        // With the top at 0, a rapid from Z 5 to Z 2 is skipped, while one from Z 5 to Z -1 is
        // cut. A rapid lying exactly at the top does not cut, and a skipped rapid adds nothing to
        // the distance.
        if (m_top > end.z || m_top > m_previous.z) {
            CutMove(true, m_previous, end);
            going = m_monitor->SetProgress(m_distance);
        }
        break;
    case mcMoveKind::feed:
        CutMove(m_previousKind != int(mcMoveKind::feed), m_previous, end);
        going = m_monitor->SetProgress(m_distance);
        break;
    case mcMoveKind::plunge: {
        const double planar = std::hypot(double(end.x) - m_previous.x, double(end.y) - m_previous.y);
        // A turn of the rotary axis counts as movement too, even when X and Y stand still.
        if (planar >= kPlungeSidewaysMin || std::abs(move->a - m_previousA) > kPlungeRotaryMin)
            CutMove(true, m_previous, end);
        going = m_monitor->SetProgress(m_distance);
        break;
    }
    case mcMoveKind::retract:
        // After a feed the retract starts where that feed ended, so its cut is left out.
        if (m_previousKind != int(mcMoveKind::feed)) {
            CutMove(true, m_previous, end);
            going = m_monitor->SetProgress(m_distance);
        }
        if (m_options.animate && m_options.updateEveryRetract)
            Refresh();
        break;
    default:
        return false;
    }
    // Returning here leaves m_previous at the end of the last accepted move, which is where
    // ToolOutlineAtLastPoint places the tool.
    if (!going || m_cancelled)
        return false;
    if (move->kind != mcMoveKind::retract)
        ++m_moves;
    m_previous = end;
    m_previousA = float(move->a);
    m_previousKind = int(move->kind);
    return true;
}

bool mcSimulationPostProcessor::EndOutput() {
    // The flush comes first so that the last partial batch is cut while the bands exist and its
    // time is included in the measurement. m_cancelled also covers a batch stopped earlier, when
    // this flush has nothing left to do.
    const bool cut = FlushBatch() && !m_cancelled;
    m_bands.reset();
    const double seconds = double(m_timer.elapsed()) / kSimulationMsPerSecond;
    if (m_cutter)
        m_cutter->ReleaseSimulationData();
    if (m_monitor && m_options.animate && m_options.updateEveryRetract)
        m_monitor->EraseTool();
    if (m_options.showTimingInfo) {
        utDiagnostic timing;
        timing.messageId = "SimulationTimeTaken";
        timing.arguments << QString::number(seconds, 'f', 2);
        timing.text = QString::asprintf(kTimingText, seconds);
        utSinkOrLog(m_options.diagnostics).Report(timing);
    }
    m_monitor.reset(); // invalidates the view for the full redraw
    m_cutter.reset();
    m_tool.reset();
    return cut;
}

void mcSimulationPostProcessor::Refresh() {
    if (m_monitor)
        m_monitor->Refresh();
}

std::vector<gePoint3> mcSimulationPostProcessor::ToolOutlineAtLastPoint() {
    std::vector<gePoint3> placed;
    if (!m_cutter)
        return placed;
    // The outline is relative to the tool's own origin, so each point is shifted by the last
    // position reached.
    const std::vector<gePoint3>& outline = m_cutter->GetOutline(m_options.job.InMM(), false);
    placed.reserve(outline.size());
    for (const gePoint3& p : outline)
        placed.emplace_back(p.x + m_previous.x, p.y + m_previous.y, p.z + m_previous.z);
    return placed;
}

void mcSimulationPostProcessor::ShowToolAt(const mcCutPoint& position) {
    if (m_monitor)
        m_monitor->DrawTool(gePoint3(position.x, position.y, position.z));
}
