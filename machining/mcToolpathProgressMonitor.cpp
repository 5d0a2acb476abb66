/*
 * Cut reports widen a pending region by the tool's radius; when the redraw time comes, UpdateIfDue
 * keeps that region as the last redrawn one, invalidates the view and starts an empty region.
 * SetProgress works apart from this, driving the bar and polling it for a cancel. With an interval
 * of 0 the cut reports return at once, and the view is invalidated when the monitor is destroyed.
 */
#include "machining/mcToolpathProgressMonitor.h"

#include "geometry/z3dGraphicsView.h"
#include "machining/mcToolCutter.h"
#include "util/utProgressBar.h"

#include <QElapsedTimer>
#include <cmath>
#include <vector>

namespace {
// The tool is drawn at most every quarter of the redraw interval.
constexpr int kToolDrawingsPerRedraw = 4;
constexpr int kFullPercent = 100;
} // namespace

mcToolpathProgressMonitor::mcToolpathProgressMonitor(z3dGraphicsView* view, utProgressBar* progress,
                                                     mcToolCutter* cutter,
                                                     const mcProgressMonitorOptions& options)
    : m_view(view), m_progress(progress), m_cutter(cutter), m_ticks(options.ticks),
      m_interval(std::max(0, options.redrawIntervalMs)), m_top(options.top), m_showTool(options.showTool),
      m_inMM(options.inMM), m_total(options.total > 0.0 ? options.total : 1.0) {
    // Must precede the first call of Now, since calling an empty std::function throws. The clock
    // is shared because std::function needs a copyable target.
    if (!m_ticks) {
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        m_ticks = [clock] { return uint32_t(clock->elapsed()); };
    }
    // Both deadlines start at the present, so the first cut is already due for a redraw and a tool
    // drawing.
    m_nextRedraw = Now();
    m_nextToolDrawing = m_nextRedraw;
}

mcToolpathProgressMonitor::~mcToolpathProgressMonitor() {
    if (m_view)
        m_view->Invalidate();
}

uint32_t mcToolpathProgressMonitor::Now() const {
    return m_ticks();
}

bool mcToolpathProgressMonitor::SetProgress(double distance) {
    m_current = distance;
    // Truncated to whole percents: of a total of 250, distances 100 and 102 both give 40.
    const int percent = int(distance / m_total * kFullPercent);
    // The bar is polled for a cancel only when the percentage changes. The initial -1 lets a first
    // 0 through.
    if (percent == m_lastPercent)
        return true;
    m_lastPercent = percent;
    if (!m_progress)
        return true;
    m_progress->SetPercent(std::min(percent, kFullPercent));
    if (m_progress->IsCancelled()) {
        // Shows the cuts still pending before the run is told to stop.
        Refresh();
        return false;
    }
    return true;
}

void mcToolpathProgressMonitor::Extend(const mcCutPoint& p, float radius) {
    // The two merges add opposite corners: a cut at (10, 20, -3) with radius 2 and top 0 spans (8,
    // 18, -3) to (12, 22, 0).
    m_region.Merge(double(p.x) - radius, double(p.y) - radius, double(p.z));
    m_region.Merge(double(p.x) + radius, double(p.y) + radius, double(m_top));
}

bool mcToolpathProgressMonitor::OnCut(const mcCutPoint& position, float radius) {
    if (m_interval == 0)
        return true;
    Extend(position, radius);
    UpdateIfDue();
    if (m_showTool && Now() >= m_nextToolDrawing) {
        DrawTool(gePoint3(position.x, position.y, position.z));
        // An interval of 100 ms gives 25 ms between tool drawings.
        m_nextToolDrawing = Now() + uint32_t(m_interval / kToolDrawingsPerRedraw);
    }
    return true;
}

bool mcToolpathProgressMonitor::OnCutSegment(const mcCutPoint& from, const mcCutPoint& to, float radius) {
    if (m_interval == 0)
        return true;
    Extend(from, radius);
    Extend(to, radius);
    return UpdateIfDue();
}

bool mcToolpathProgressMonitor::UpdateIfDue() {
    if (m_firstUpdate) {
        m_firstUpdate = false;
        if (m_view)
            m_view->Invalidate();
    }
    const uint32_t now = Now();
    if (now < m_nextRedraw)
        return false;
    m_lastRedrawRegion = m_region;
    ++m_redraws;
    if (m_view)
        m_view->Invalidate();
    m_nextRedraw = now + uint32_t(m_interval);
    m_region.SetInvalid();
    return true;
}

void mcToolpathProgressMonitor::Refresh() {
    if (m_interval != 0 && !m_region.IsInvalid()) {
        // Moving the deadline to now makes UpdateIfDue pass its time test.
        m_nextRedraw = Now();
        UpdateIfDue();
    }
    if (m_showTool)
        EraseTool();
}

void mcToolpathProgressMonitor::DrawTool(const gePoint3& position) {
    if (!m_view || !m_cutter)
        return;
    // The outline is relative to the tool, so a shifted copy is drawn and the cutter's own stays
    // unchanged.
    const std::vector<gePoint3>& outline = m_cutter->GetOutline(m_inMM, true);
    std::vector<gePoint3> placed;
    placed.reserve(outline.size());
    for (const gePoint3& p : outline)
        placed.emplace_back(p.x + position.x, p.y + position.y, p.z + position.z);
    m_view->DrawPolyline(placed.data(), int(placed.size()));
    m_toolPosition = position;
    m_toolShown = true;
}

void mcToolpathProgressMonitor::EraseTool() {
    // Erasing redraws the whole view, so it is skipped unless a drawn tool is showing.
    if (m_showTool && m_interval != 0 && m_toolShown && m_view)
        m_view->Invalidate();
    m_toolShown = false;
}
