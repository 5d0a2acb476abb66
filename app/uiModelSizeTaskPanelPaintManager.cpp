#include "app/uiModelSizeTaskPanelPaintManager.h"

#include "app/TolvaneAppToolbox.h"
#include "geometry/geBox3.h"
#include "util/gui/utTaskPanelDlg.h"
#include "util/utNumberText.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace {
constexpr int kBaseUnit = 10;  // pixels at 96 dots per inch
constexpr int kBlockUnits = 9; // the block's height in units
constexpr double kCaptionShade = 0.75;
} // namespace

uiModelSizeTaskPanelPaintManager::uiModelSizeTaskPanelPaintManager(TolvaneAppToolbox* toolbox, Job job,
                                                                   int minimumPanelHeight)
    : QWidget(toolbox), m_toolbox(toolbox), m_job(std::move(job)), m_minimumPanelHeight(minimumPanelHeight) {
    setObjectName(QStringLiteral("jobDimensions"));
    setFixedHeight(kBlockUnits * Unit());
    // A resize, a form arriving or leaving and the groups of a new job lay the panel out again.
    toolbox->installEventFilter(this);
    toolbox->GetTaskPanel()->Content()->installEventFilter(this);
    Refresh();
}

void uiModelSizeTaskPanelPaintManager::Refresh() {
    const bool show = !Lines().isEmpty();
    if (show == isHidden())
        setVisible(show);
    update();
}

bool uiModelSizeTaskPanelPaintManager::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_toolbox && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) ||
        (watched != m_toolbox && event->type() == QEvent::LayoutRequest))
        Refresh();
    return QWidget::eventFilter(watched, event);
}

int uiModelSizeTaskPanelPaintManager::Unit() const {
    return std::max(1, int(kBaseUnit * logicalDpiX() / 96));
}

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
    for (int i = 0; i < 3; ++i)
        lines << labels[i].leftJustified(longest + 1) + QString::fromLatin1(axes[i]) +
                     utDoubleToText(extents[i], 3, inMM ? 3 : 4, 1) + QLatin1Char(' ') + unit;
    return lines;
}

QStringList uiModelSizeTaskPanelPaintManager::Lines() const {
    // A form that keeps the command groups keeps the panel's foot too.
    if (const utTaskPanelDlg* form = m_toolbox->GetActiveForm(); form && !form->ClearsCommandGroups())
        return {};
    const geBox3* box = m_job.materialBox ? m_job.materialBox() : nullptr;
    if (!box || box->IsInvalid())
        return {};
    const int unit = Unit();
    const int minimum = unit > kBaseUnit ? m_minimumPanelHeight * unit / kBaseUnit : m_minimumPanelHeight;
    if (m_toolbox->height() < minimum)
        return {};
    return DimensionLines(*box, !m_job.inMM || m_job.inMM());
}

void uiModelSizeTaskPanelPaintManager::paintEvent(QPaintEvent*) {
    const QStringList lines = Lines();
    if (lines.isEmpty())
        return;
    QPainter painter(this);
    QColor text = palette().color(QPalette::WindowText);
    text = QColor::fromHsvF(text.hsvHueF(), text.hsvSaturationF(), text.valueF() * kCaptionShade);
    painter.setPen(text);
    const int u = Unit();
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(u, 2 * u, lines[0]);
    painter.setFont(font());
    for (int i = 1; i < lines.size(); ++i)
        painter.drawText(2 * u, (2 + 2 * i) * u, lines[i]);
}
