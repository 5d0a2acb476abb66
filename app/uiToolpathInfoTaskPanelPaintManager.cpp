#include "app/uiToolpathInfoTaskPanelPaintManager.h"

#include "app/TolvaneAppToolbox.h"
#include "machining/mcMachiningTime.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/gui/uiTolvaneInfoTaskPanelPaintManager.h"
#include "util/utScaleColour.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace {
constexpr int kInfoUnit = 10;       // pixels at 96 dots per inch
constexpr int kInfoBlockUnits = 21; // the block's height in units, before it has lines
constexpr double kInfoTextShade = 0.6;
constexpr int kDarkPanelValue = 128; // below this the shaded panel colour would not be read
const QColor kInfoDepthColour(150, 50, 50);
const QColor kInfoToleranceColour(50, 50, 150);

QColor ToneColour(mcSummaryTone tone, const QColor& plain) {
    switch (tone) {
    case mcSummaryTone::Depth:
        return kInfoDepthColour;
    case mcSummaryTone::Tolerance:
        return kInfoToleranceColour;
    case mcSummaryTone::Plain:
        break;
    }
    return plain;
}

// The groups of lines are set a third of a line apart: position, times, depth.
bool StartsAGroup(const QString& label) {
    return label == QLatin1String("Home Pos:") || label == QLatin1String("Est. Time:") ||
           label == QLatin1String("Max. Depth:");
}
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
    const std::vector<mcSummaryLine> lines = SummaryLines();
    const bool show = !lines.empty();
    if (show)
        setFixedHeight(std::max(kInfoBlockUnits * Unit(), LineY(lines.size()) + LineHeight()));
    if (show == isHidden())
        setVisible(show);
    update();
}

int uiToolpathInfoTaskPanelPaintManager::LineHeight() const {
    const int u = Unit();
    return std::max(u + u / 2, fontMetrics().height());
}

int uiToolpathInfoTaskPanelPaintManager::LineY(size_t index) const {
    // The base line of each line: the title, then the name and the tool a little apart, then the
    // summary lines in their groups.
    const int u = Unit();
    const int line = LineHeight();
    int y = 2 * u;
    for (size_t i = 1; i <= index; ++i)
        y += line + (i <= 2 ? u / 2 : 0);
    return y;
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
    QStringList lines;
    for (const mcSummaryLine& line : SummaryLines())
        lines << (line.value.isNull() ? line.label : line.label + QLatin1Char(' ') + line.value);
    return lines;
}

QColor uiToolpathInfoTaskPanelPaintManager::TextColour() const {
    const uiTaskPanelPaintManager* manager = m_toolbox->GetPaintManager();
    const QColor panel = manager ? manager->Background().dark : QColor();
    if (!panel.isValid() || panel.value() < kDarkPanelValue)
        return palette().color(QPalette::WindowText);
    const uint32_t shaded =
        utScaleColour(uint32_t(qRgb(panel.blue(), panel.green(), panel.red())) & 0xFFFFFFu, kInfoTextShade,
                      utColourOverflow::KeepHue);
    return QColor(shaded & 0xFF, (shaded >> 8) & 0xFF, (shaded >> 16) & 0xFF);
}

std::vector<mcSummaryLine> uiToolpathInfoTaskPanelPaintManager::SummaryLines() const {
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
    const mcTool* tool = toolpath->GetTool();
    std::vector<mcSummaryLine> lines = {{QStringLiteral("Toolpath Summary"), {}},
                                        {toolpath->GetName(), {}},
                                        {QStringLiteral("Tool:"), tool ? tool->GetName() : QString()}};
    for (mcSummaryLine& line : ToolpathSummaryLines(*toolpath, *block, inMM, LoadEstimateSettings()))
        lines.push_back(std::move(line));
    return lines;
}

void uiToolpathInfoTaskPanelPaintManager::paintEvent(QPaintEvent*) {
    const std::vector<mcSummaryLine> lines = SummaryLines();
    if (lines.empty())
        return;
    QPainter painter(this);
    const QColor text = TextColour();
    painter.setPen(text);
    const int u = Unit();
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(u, LineY(0), lines[0].label);
    painter.setFont(font());
    // Labels in one column, values in the next, as wide as the widest label and a little more.
    int labelWidth = 0;
    for (size_t i = 3; i < lines.size(); ++i)
        labelWidth = std::max(labelWidth, fontMetrics().horizontalAdvance(lines[i].label));
    const int valueX = 2 * u + labelWidth + u + u / 5;
    int groupShift = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const mcSummaryLine& line = lines[i];
        if (StartsAGroup(line.label))
            groupShift += LineHeight() / 3;
        const int y = LineY(i) + groupShift;
        // The depth below the material's top stands out: it is what breaks a cutter or a table.
        painter.setPen(ToneColour(line.tone, text));
        if (i < 3) {
            painter.drawText(2 * u, y,
                             line.value.isNull() ? line.label : line.label + QLatin1Char(' ') + line.value);
            continue;
        }
        painter.drawText(2 * u, y, line.label);
        painter.drawText(valueX, y, line.value);
    }
}
