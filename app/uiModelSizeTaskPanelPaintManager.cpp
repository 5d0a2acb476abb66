/*
 * Draws the size of the job's material at the foot of the toolbox panel. BlockIn decides from the
 * panel, the groups and the active form whether there is room and where; LinesIn adds the test for
 * material and makes the text. Lines, BlockRect and DrawInfoBlock go through LinesIn, so what is
 * reported and what is painted follow the same conditions. The material and the unit are asked for
 * through the job's callbacks each time, so nothing here has to be kept up to date.
 */
#include "app/uiModelSizeTaskPanelPaintManager.h"

#include "app/TolvaneAppToolbox.h"
#include "geometry/geBox3.h"
#include "util/gui/utTaskPanelDlg.h"
#include "util/utNumberText.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr int kBaseUnit = 10;  // pixels at 96 dots per inch
constexpr int kBlockUnits = 9; // the block's height in units
constexpr double kCaptionShade = 0.75;

// Scales with the screen: 96 dots per inch give 10 pixels, 120 give 12 and 144 give 15. The floor
// of 1 keeps the layout from collapsing to nothing.
int UnitFor(int logicalDpiX) {
    return std::max(1, kBaseUnit * logicalDpiX / 96);
}
} // namespace

// The toolbox is held as a plain pointer and used without a null test, so it must outlive this
// object.
uiModelSizeTaskPanelPaintManager::uiModelSizeTaskPanelPaintManager(TolvaneAppToolbox* toolbox, Job job,
                                                                   const Options& options)
    : uiTolvaneInfoTaskPanelPaintManager(options), m_toolbox(toolbox), m_job(std::move(job)) {}

QStringList uiModelSizeTaskPanelPaintManager::DimensionLines(const geBox3& box, bool inMM) {
    const QString unit = inMM ? QStringLiteral("mm") : QStringLiteral("inches");
    // The labels padded to one more than the longest of them.
    const QStringList labels = {QStringLiteral("Width"), QStringLiteral("Height"), QStringLiteral("Depth")};
    int longest = 0;
    for (const QString& label : labels)
        longest = std::max(longest, int(label.size()));
    const double extents[] = {box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
    const char* axes[] = {"(X): ", "(Y): ", "(Z): "};
    QStringList lines = {QStringLiteral("Job Dimensions")};
    // "Height" is the longest label with six letters, so labels fill seven places: "Width" gets
    // two spaces after it and "Height" one, which lines up the axes in a fixed-width font.
    for (int i = 0; i < 3; ++i)
        lines << labels[i].leftJustified(longest + 1) + QString::fromLatin1(axes[i]) +
                     utDoubleToText(extents[i], 3, inMM ? 3 : 4, 1) + QLatin1Char(' ') + unit;
    return lines;
}

QRect uiModelSizeTaskPanelPaintManager::BlockIn(const QRect& rect, const QRect& groups, int unit) const {
    // A form that keeps the command groups keeps the panel's foot too.
    if (const utTaskPanelDlg* form = m_toolbox->GetActiveForm(); form && !form->ClearsCommandGroups())
        return QRect();
    if (groups.isEmpty())
        return QRect();
    const int minimumPanel = GetOptions().blockHeightPixels;
    // The minimum grows with the unit but never shrinks: 400 pixels become 600 at a unit of 15 and
    // stay 400 at 8.
    const int minimum = unit > kBaseUnit ? minimumPanel * unit / kBaseUnit : minimumPanel;
    // QRect's bottom is the last row inside, hence the 1. A panel 600 high from 0 with a unit of
    // 10 gives 600 - 90 = 510, and it is this room above the block that is held against the
    // minimum.
    const int top = rect.bottom() + 1 - kBlockUnits * unit;
    // Never over the groups: a panel without room below them shows no block.
    if (top - rect.top() < minimum || top <= groups.bottom())
        return QRect();
    return QRect(rect.left(), top, rect.width(), kBlockUnits * unit);
}

QStringList uiModelSizeTaskPanelPaintManager::LinesIn(const QRect& rect, const QRect& groups,
                                                      int unit) const {
    if (BlockIn(rect, groups, unit).isEmpty())
        return {};
    // Either callback may be empty: without materialBox there is no block, and without inMM the
    // job counts as metric.
    const geBox3* box = m_job.materialBox ? m_job.materialBox() : nullptr;
    if (!box || box->IsInvalid())
        return {};
    return DimensionLines(*box, !m_job.inMM || m_job.inMM());
}

QStringList uiModelSizeTaskPanelPaintManager::Lines() const {
    const QWidget* content = m_toolbox->GetTaskPanel()->Content();
    return LinesIn(content->rect(), m_toolbox->GroupsForPainting().frame, UnitFor(content->logicalDpiX()));
}

QRect uiModelSizeTaskPanelPaintManager::BlockRect() const {
    // BlockIn knows nothing of the material, so the lines are asked for first; otherwise a job
    // without material would report a place for a block that is not drawn.
    if (Lines().isEmpty())
        return QRect();
    const QWidget* content = m_toolbox->GetTaskPanel()->Content();
    return BlockIn(content->rect(), m_toolbox->GroupsForPainting().frame, UnitFor(content->logicalDpiX()));
}

void uiModelSizeTaskPanelPaintManager::DrawInfoBlock(QPainter& painter, const QRect& rect,
                                                     const uiTaskPanelGroups& groups) const {
    const int u = UnitFor(painter.device()->logicalDpiX());
    const QStringList lines = LinesIn(rect, groups.frame, u);
    if (lines.isEmpty())
        return;
    const int top = BlockIn(rect, groups.frame, u).top();
    const QColor text = groups.text.isValid() ? groups.text : QColor(Qt::black);
    // Keeps hue and saturation and takes three quarters of the brightness, so black text stays
    // black.
    painter.setPen(QColor::fromHsvF(text.hsvHueF(), text.hsvSaturationF(), text.valueF() * kCaptionShade));
    const QFont plain = painter.font();
    QFont bold = plain;
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(rect.left() + u, top + 2 * u, lines[0]);
    painter.setFont(plain);
    // Baselines stand at 4, 6 and 8 units, after the heading at 2, which leaves one of the block's
    // nine units below the last line.
    for (int i = 1; i < lines.size(); ++i)
        painter.drawText(rect.left() + 2 * u, top + (2 + 2 * i) * u, lines[i]);
}
