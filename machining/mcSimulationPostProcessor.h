#pragma once
// The material-removal preview as a toolpath output: every move the replay hands it is cut into
// the material's height grid with a copy of the tool.  One object per toolpath simulation:
// construct, BeginOutput, the moves, EndOutput.
//
// Which moves cut: a rapid only when it enters the material (the material top above either
// end); a feed always, stamping its start after anything but a feed; a plunge only when it moves
// sideways (a straight plunge leaves its hole to the next feed's start); a retract only after
// something other than a feed.  Arcs are refused: the simulation asks for them as straight pieces.
//
// The material top comes from the job's material block in the record BeginOutput receives (its
// surface Z for the block's Z origin: top, centre or bottom); without a block, from the grid's
// highest point.  Lengths are in the job's units (the utJobContext given).
#include "geometry/gePoint3.h"
#include "machining/mcBandedToolCutter.h"
#include "machining/mcCutListener.h"
#include "machining/mcToolpathOutput.h"
#include "util/utJobContext.h"

#include <QElapsedTimer>
#include <memory>
#include <vector>

class mcHeightGrid;
class mcOutputTiling;
class mcTool;
class mcToolCutter;
class mcToolpath;
class mcToolpathProgressMonitor;
class utDiagnosticSink;
class utProgressBar;
class z3dGraphicsView;

struct mcSimulationOptions {
    utJobContext job = utJobContext::Millimetres();
    // The simulation form's "AnimateSimulation": redraw cut regions while running.
    bool animate = false;
    bool showTool = false;
    // "UpdateSimulationEveryRetract": refresh the view at every retract (with animation).
    bool updateEveryRetract = false;
    // "ShowTimingInfo": report the time taken at the end.
    bool showTimingInfo = false;
    z3dGraphicsView* view = nullptr;         // may be null
    utProgressBar* progress = nullptr;       // may be null; can cancel
    utDiagnosticSink* diagnostics = nullptr; // timing message; null: the default sink
    // Milliseconds; null: a steady clock (tests drive the redraw cadence with their own).
    std::function<uint32_t()> ticks;
    // The job's tiles (may be null): with "Tile Toolpaths" on and a tile active, mcToolpath::Simulate
    // puts that tile in front of the simulation it makes, so only the tile's moves are cut.
    mcOutputTiling* tiling = nullptr;
    // Threads cutting a run without animation (disjoint bands of grid rows; 0: one per hardware
    // thread, 1: the calling thread alone).  Animated runs cut move by move on the calling thread.
    int cuttingThreads = 0;
};

class mcSimulationPostProcessor : public mcToolpathOutput {
public:
    // Planar distance (job units) below which a plunge is straight down.
    static constexpr double kPlungeSidewaysMin = 0.0001;
    // Rotary change (degrees) above which a plunge cuts.
    static constexpr double kPlungeRotaryMin = 0.001;
    static constexpr const char* kCaption = "Simulate Toolpath";
    // Moves gathered before a batch is cut (a few hundred kilobytes).
    static constexpr size_t kBatchMoves = 8192;
    static constexpr const char* kTimingText = " Time taken = %4.2f seconds\n";

    // Copies `tool` (or the toolpath's own) in the job's units; without a copy the output is
    // marked failed.  `model` must outlive the output.
    mcSimulationPostProcessor(mcToolpath& toolpath, mcHeightGrid& model, const mcTool* tool,
                              const mcSimulationOptions& options);
    ~mcSimulationPostProcessor() override;

    bool IsFailed() const { return m_failed; }
    bool SupportsFeature(int32_t feature) const override;
    bool BeginOutput(mcToolpathOutputInfo* info, mcToolpathMoveSource* toolpath,
                     utParameterList* parameters) override;
    bool BeginToolpath(mcToolpathOutputInfo* info) override;
    bool OutputMove(const mcToolpathMove* move, bool forcePosition) override;
    bool EndOutput() override;

    void Refresh();
    void ShowToolAt(const mcCutPoint& position);
    // The tool's wire outline standing at the last point the moves reached (job units): where a
    // stepped preview stopped.  Empty without a cutter.
    std::vector<gePoint3> ToolOutlineAtLastPoint();
    // Cuts from -> to and adds its 3D length to the distance.
    void CutMove(bool stampStart, const mcCutPoint& from, const mcCutPoint& to);
    // Cuts the gathered moves; false when Cancel stopped the cut (the moves after it are not cut).
    bool FlushBatch();
    bool IsCancelled() const { return m_cancelled; }

    float GetTop() const { return m_top; }
    float GetBottom() const { return m_bottom; }
    double GetDistance() const { return m_distance; }
    int GetMoveCount() const { return m_moves; }
    const mcToolpathProgressMonitor* GetMonitor() const { return m_monitor.get(); }

private:
    mcSimulationOptions m_options;
    bool m_failed = false;
    bool m_cancelled = false; // Cancel stopped a batch: the grid is cut in part
    std::unique_ptr<mcTool> m_tool;
    std::unique_ptr<mcToolCutter> m_cutter;
    // Without animation the moves are gathered and cut in batches by bands of rows in parallel.
    std::unique_ptr<mcBandedToolCutter> m_bands;
    std::vector<mcCutMove> m_batch;
    std::unique_ptr<mcToolpathProgressMonitor> m_monitor;
    QElapsedTimer m_timer;
    float m_bottom = 0.0f;
    float m_top = 0.0f;
    double m_total = 1.0;
    double m_distance = 0.0;
    mcCutPoint m_previous;
    float m_previousA = 0.0f;
    int m_previousKind = -1; // none
    int m_moves = 0;
};
