#pragma once
// The "Toolpath Summary" block at the foot of the toolpath toolbox: the current toolpath's name,
// tool, feeds, speed, home position, safe and lowest Z, estimated time and depth below the top of
// the material, and the tolerances when they are not the factory ones.  It is drawn only when the toolbox is
// tall enough for it, shows no form and the job has a current toolpath; it follows the toolpaths through the
// manager's notices.
#include "machining/mcMachiningTime.h"
#include "machining/mcToolpathMonitor.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class TolvaneAppToolbox;
class mcMaterialBlock;

class uiToolpathInfoTaskPanelPaintManager : public QWidget, public mcToolpathMonitor {
    Q_OBJECT
public:
    // The job's material block and whether the job is in millimetres.
    struct Job {
        std::function<const mcMaterialBlock*()> block;
        std::function<bool()> inMM;
    };
    // `minimumPanelHeight`: pixels at 96 dots per inch below which the block is not drawn.
    uiToolpathInfoTaskPanelPaintManager(TolvaneAppToolbox* toolbox, mcToolpathManager& toolpaths, Job job,
                                        int minimumPanelHeight);

    // The lines drawn now: the title, the toolpath's name, "Tool: <name>", then each summary
    // line as "<label> <value>"; empty when the block is not drawn.
    QStringList Lines() const;
    // The same as title, name, tool and summary lines, each with its tone.
    std::vector<mcSummaryLine> SummaryLines() const;
    // The plain text's colour: the panel's colour shaded to 60 %, or the window text on a dark
    // panel.
    QColor TextColour() const;

    // Shown when there are lines to draw, hidden otherwise; repainted.
    void Refresh();

    void OnToolpathChanged(mcToolpath*) override { Refresh(); }
    void OnCurrentToolpathChanged(mcToolpath*) override { Refresh(); }
    void OnToolpathListChanged() override { Refresh(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int Unit() const;
    int LineHeight() const;
    // The base line of line `index` (0 = the title), before the gaps between groups.
    int LineY(size_t index) const;

    TolvaneAppToolbox* m_toolbox;
    Job m_job;
    int m_minimumPanelHeight;
};
