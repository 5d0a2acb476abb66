#pragma once
// Watches a running simulation: advances and polls the progress bar (which can cancel), gathers
// the region of the grid cut since the last redraw and hands it to the 3D view at most every
// redraw interval (only with animation on), and can draw the tool at its position.  While it lives
// the application counts as working, so commands are refused.
//
// Time comes from a tick source (milliseconds) so that the cadence can be driven in tests.
#include "geometry/geBox3.h"
#include "geometry/gePoint3.h"
#include "machining/mcCutListener.h"
#include "util/utWorkingFlag.h"

#include <cstdint>
#include <functional>

class mcToolCutter;
class utProgressBar;
class z3dGraphicsView;

using mcTickSource = std::function<uint32_t()>;

struct mcProgressMonitorOptions {
    // Milliseconds between region redraws; 0: nothing is redrawn until the end.
    int redrawIntervalMs = 0;
    // Z up to which cut regions extend (grid units).
    float top = 0.0f;
    bool showTool = false;
    // Unit of the grid and the tool drawing (true: millimetres).
    bool inMM = true;
    // Distance that counts as 100 %; not above 0 counts as 1.
    double total = 1.0;
    // Null: a steady clock.
    mcTickSource ticks;
};

class mcToolpathProgressMonitor : public mcCutListener {
public:
    // The redraw interval with animation on.
    static constexpr int kAnimationIntervalMs = 100;

    // `view`, `progress` and `cutter` may be null and must outlive the monitor.
    mcToolpathProgressMonitor(z3dGraphicsView* view, utProgressBar* progress, mcToolCutter* cutter,
                              const mcProgressMonitorOptions& options);
    ~mcToolpathProgressMonitor() override;
    mcToolpathProgressMonitor(const mcToolpathProgressMonitor&) = delete;
    mcToolpathProgressMonitor& operator=(const mcToolpathProgressMonitor&) = delete;

    // False when the user cancelled.
    bool SetProgress(double distance);
    bool OnCut(const mcCutPoint& position, float radius) override;
    bool OnCutSegment(const mcCutPoint& from, const mcCutPoint& to, float radius) override;
    // Hands the changed region to the view when the redraw time has come; true when it did.
    bool UpdateIfDue();
    // Forces the pending redraw.
    void Refresh();
    void DrawTool(const gePoint3& position);
    void EraseTool();

    int GetLastPercent() const { return m_lastPercent; }
    // The region handed to the view by the last redraw (invalid when none yet).
    const geBox3& GetLastRedrawRegion() const { return m_lastRedrawRegion; }
    int GetRedrawCount() const { return m_redraws; }

private:
    uint32_t Now() const;
    void Extend(const mcCutPoint& p, float radius);

    z3dGraphicsView* m_view;
    utProgressBar* m_progress;
    mcToolCutter* m_cutter;
    mcTickSource m_ticks;
    int m_interval;
    float m_top;
    bool m_showTool;
    bool m_inMM;
    double m_total;
    double m_current = 0.0;
    int m_lastPercent = -1;
    uint32_t m_nextRedraw = 0;
    uint32_t m_nextToolDrawing = 0;
    bool m_firstUpdate = true;
    bool m_toolShown = false;
    gePoint3 m_toolPosition;
    geBox3 m_region;
    geBox3 m_lastRedrawRegion;
    int m_redraws = 0;
    utWorkingFlag m_working{nullptr, nullptr};
};
