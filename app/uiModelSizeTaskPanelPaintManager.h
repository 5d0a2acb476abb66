#pragma once
// The "Job Dimensions" block at the foot of the drawing toolbox: the width, height and depth of
// the job's material.  It is drawn only when the toolbox is tall enough for it, the job has
// material, and no form that keeps the command groups is shown; otherwise it takes no room.
#include <QStringList>
#include <QWidget>

#include <functional>

class TolvaneAppToolbox;
class geBox3;

class uiModelSizeTaskPanelPaintManager : public QWidget {
    Q_OBJECT
public:
    // The job's material box (empty: none) and whether the job is in millimetres.
    struct Job {
        std::function<const geBox3*()> materialBox;
        std::function<bool()> inMM;
    };
    // `minimumPanelHeight`: pixels at 96 dots per inch below which the block is not drawn.
    uiModelSizeTaskPanelPaintManager(TolvaneAppToolbox* toolbox, Job job, int minimumPanelHeight);

    // The lines drawn now (heading first); empty when the block is not drawn.
    QStringList Lines() const;
    // The block's lines for a material box, in the job's units.
    static QStringList DimensionLines(const geBox3& box, bool inMM);
    // Shown when there are lines to draw, hidden otherwise; repainted.
    void Refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int Unit() const;

    TolvaneAppToolbox* m_toolbox;
    Job m_job;
    int m_minimumPanelHeight;
};
