#pragma once
// The drawing toolbox's panel look with the "Job Dimensions" block at the panel's foot: the
// width, height and depth of the job's material.  The block is drawn only when the panel is tall
// enough for it below its groups, the job has material, and no form that keeps the command groups
// is shown; it takes no room of its own.
#include "util/gui/uiTolvaneInfoTaskPanelPaintManager.h"

#include <QStringList>

#include <functional>

class TolvaneAppToolbox;
struct geBox3;

class uiModelSizeTaskPanelPaintManager : public uiTolvaneInfoTaskPanelPaintManager {
public:
    // The job's material box (empty: none) and whether the job is in millimetres.
    struct Job {
        std::function<const geBox3*()> materialBox;
        std::function<bool()> inMM;
    };
    // The options' block height is the panel height (pixels at 96 dots per inch) below which
    // the block is not drawn.
    uiModelSizeTaskPanelPaintManager(TolvaneAppToolbox* toolbox, Job job, const Options& options);

    // The lines drawn in the toolbox's panel now (heading first); empty when the block is not
    // drawn.
    QStringList Lines() const;
    // Where the block stands in the panel's content now; empty when it is not drawn.
    QRect BlockRect() const;
    // The block's lines for a material box, in the job's units.
    static QStringList DimensionLines(const geBox3& box, bool inMM);

    void DrawInfoBlock(QPainter& painter, const QRect& rect, const uiTaskPanelGroups& groups) const override;

private:
    // The block in a content of `rect` below `groups`, in units of `unit` pixels.
    QRect BlockIn(const QRect& rect, const QRect& groups, int unit) const;
    QStringList LinesIn(const QRect& rect, const QRect& groups, int unit) const;

    TolvaneAppToolbox* m_toolbox;
    Job m_job;
};
