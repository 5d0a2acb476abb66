#pragma once
// The toolpath toolbox's panel look with the "Toolpath Summary" block below its command groups:
// the current toolpath's name, tool, feeds, speed, home position, safe and lowest Z, estimated
// time and depth below the top of the material, and the tolerances when they are not the factory
// ones.  It is drawn only when the toolbox is tall enough for it, shows no form and the job has a
// current toolpath; then the panel keeps room for it below the groups.  It follows the toolpaths
// through the manager's notices.
#include "machining/mcMachiningTime.h"
#include "machining/mcToolpathMonitor.h"
#include "util/gui/uiTolvaneInfoTaskPanelPaintManager.h"

#include <QStringList>

#include <functional>

class TolvaneAppToolbox;
class mcMaterialBlock;

class uiToolpathInfoTaskPanelPaintManager : public uiTolvaneInfoTaskPanelPaintManager,
                                            public mcToolpathMonitor {
public:
    // The job's material block and whether the job is in millimetres.
    struct Job {
        std::function<const mcMaterialBlock*()> block;
        std::function<bool()> inMM;
    };
    // The options' block height is the toolbox height (pixels at 96 dots per inch) below which
    // the block is not drawn.
    uiToolpathInfoTaskPanelPaintManager(TolvaneAppToolbox* toolbox, mcToolpathManager& toolpaths, Job job,
                                        const Options& options);

    // The lines drawn now: the title, the toolpath's name, "Tool: <name>", then each summary
    // line as "<label> <value>"; empty when the block is not drawn.
    QStringList Lines() const;
    // The same as title, name, tool and summary lines, each with its tone.
    std::vector<mcSummaryLine> SummaryLines() const;
    // The plain text's colour: the panel's colour shaded to 60 %, or the window text on a dark
    // panel.
    QColor TextColour(const QColor& windowText) const;
    // Where the block stands in the panel's content now; empty when it is not drawn.
    QRect BlockRect() const;

    void DrawInfoBlock(QPainter& painter, const QRect& rect, const uiTaskPanelGroups& groups) const override;
    int InfoBlockHeight(const QFont& font) const override;

    void OnToolpathChanged(mcToolpath*) override { Refresh(); }
    void OnCurrentToolpathChanged(mcToolpath*) override { Refresh(); }
    void OnToolpathListChanged() override { Refresh(); }

private:
    // The panel keeps room for the block, and draws it again.
    void Refresh();
    int Unit() const;
    int LineHeight(const QFont& font) const;
    // The base line of line `index` (0 = the title) below the block's top, before the gaps
    // between groups.
    int LineY(size_t index, const QFont& font) const;
    int HeightOf(size_t lines, const QFont& font) const;

    TolvaneAppToolbox* m_toolbox;
    Job m_job;
};
