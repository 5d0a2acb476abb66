#include "app/uiToolpathInfoTaskPanelPaintManager.h"

#include "app/TolvaneAppToolbox.h"
#include "machining/mcMachiningTime.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace {
constexpr int kInfoUnit = 10;       // pixels at 96 dots per inch
constexpr int kInfoBlockUnits = 21; // the block's height in units
constexpr int kSummaryLines = 3;    // title, name and tool come before the summary lines
constexpr double kInfoTextShade = 0.6;
const QColor kInfoDepthColour(150, 50, 50);
} // namespace

uiToolpathInfoTaskPanelPaintManager::uiToolpathInfoTaskPanelPaintManager(TolvaneAppToolbox* toolbox,
                                                                         mcToolpathManager& toolpaths,
                                                                         Job job, int minimumPanelHeight)
    : QWidget(toolbox), mcToolpathMonitor(&toolpaths), m_toolbox(toolbox), m_job(std::move(job)),
      m_minimumPanelHeight(minimumPanelHeight) {
    setObjectName(QStringLiteral("toolpathSummary"));
    setFixedHeight(kInfoBlockUnits * Unit());
    // A form arriving or leaving lays the panel's content out again.
    toolbox->installEventFilter(this);
    toolbox->GetTaskPanel()->Content()->installEventFilter(this);
    Refresh();
}

void uiToolpathInfoTaskPanelPaintManager::Refresh() {
    const bool show = !Lines().isEmpty();
    if (show == isHidden())
        setVisible(show);
    update();
}

bool uiToolpathInfoTaskPanelPaintManager::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_toolbox && event->type() == QEvent::Resize) ||
        (watched != m_toolbox && event->type() == QEvent::LayoutRequest))
        Refresh();
    return QWidget::eventFilter(watched, event);
}

int uiToolpathInfoTaskPanelPaintManager::Unit() const {
    return std::max(1, int(kInfoUnit * logicalDpiX() / 96));
}

QStringList uiToolpathInfoTaskPanelPaintManager::Lines() const {
    const mcToolpathManager* toolpaths = GetManager();
    if (!toolpaths || m_toolbox->HasActiveForm())
        return {};
    mcToolpath* toolpath = toolpaths->GetToolpath(toolpaths->GetCurrentIndex());
    const mcMaterialBlock* block = m_job.block ? m_job.block() : nullptr;
    if (!toolpath || !block)
        return {};
    const int unit = Unit();
    const int minimum = unit > kInfoUnit ? m_minimumPanelHeight * unit / kInfoUnit : m_minimumPanelHeight;
    if (m_toolbox->height() < minimum)
        return {};
    const bool inMM = !m_job.inMM || m_job.inMM();
    QStringList lines = {QStringLiteral("Toolpath Summary"), toolpath->GetName()};
    const mcTool* tool = toolpath->GetTool();
    lines << QStringLiteral("Tool: ") + (tool ? tool->GetName() : QString());
    for (const mcSummaryLine& line : ToolpathSummaryLines(*toolpath, *block, inMM, LoadEstimateSettings()))
        lines << line.label + QLatin1Char(' ') + line.value;
    return lines;
}

void uiToolpathInfoTaskPanelPaintManager::paintEvent(QPaintEvent*) {
    const QStringList lines = Lines();
    if (lines.isEmpty())
        return;
    QPainter painter(this);
    QColor text = palette().color(QPalette::WindowText);
    text = QColor::fromHsvF(text.hsvHueF(), text.hsvSaturationF(), text.valueF() * kInfoTextShade);
    painter.setPen(text);
    const int u = Unit();
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(u, 2 * u, lines[0]);
    painter.setFont(font());
    const int lineHeight = std::max(u + u / 2, fontMetrics().height());
    for (int i = 1; i < lines.size(); ++i) {
        // The depth below the material's top stands out: it is what breaks a cutter or a table.
        if (lines[i].startsWith(QStringLiteral("Max. Depth:")))
            painter.setPen(kInfoDepthColour);
        painter.drawText(2 * u, 2 * u + i * lineHeight + (i >= kSummaryLines ? u / 3 : 0), lines[i]);
    }
}
