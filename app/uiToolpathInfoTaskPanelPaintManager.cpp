/*
 * Shows a summary of the current toolpath below the toolbox's command groups. SummaryLines decides
 * whether there is a block and what it says; the height, the text, the rectangle and the painting
 * start from it, so an empty result hides the block for each of them. Positions build up from Unit
 * through LineHeight to LineY, and HeightOf must leave enough room for what DrawInfoBlock paints.
 * The object is also a monitor of the toolpath manager, and Refresh passes the request on to the
 * toolbox.
 */
#include "app/uiToolpathInfoTaskPanelPaintManager.h"

#include "app/TolvaneAppToolbox.h"
#include "machining/mcMachiningTime.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/utScaleColour.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {
constexpr int kInfoUnit = 10;       // pixels at 96 dots per inch
constexpr int kInfoBlockUnits = 21; // the block's least height in units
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
    // Compared with the exact label text, so these strings must match the labels
    // ToolpathSummaryLines writes; a label worded differently simply gets no gap before it.
    return label == QLatin1String("Home Pos:") || label == QLatin1String("Est. Time:") ||
           label == QLatin1String("Max. Depth:");
}
} // namespace

// The toolbox is used without a null test and is not owned, so it has to outlive this object.
uiToolpathInfoTaskPanelPaintManager::uiToolpathInfoTaskPanelPaintManager(TolvaneAppToolbox* toolbox,
                                                                         mcToolpathManager& toolpaths,
                                                                         Job job, const Options& options)
    : uiTolvaneInfoTaskPanelPaintManager(options), mcToolpathMonitor(&toolpaths), m_toolbox(toolbox),
      m_job(std::move(job)) {}

void uiToolpathInfoTaskPanelPaintManager::Refresh() {
    m_toolbox->RefreshInfoBlock();
}

int uiToolpathInfoTaskPanelPaintManager::Unit() const {
    return std::max(1, kInfoUnit * m_toolbox->GetTaskPanel()->Content()->logicalDpiX() / 96);
}

int uiToolpathInfoTaskPanelPaintManager::LineHeight(const QFont& font) const {
    const int u = Unit();
    // At least one and a half units, which is 15 pixels at a unit of 10; a taller font takes its
    // own height.
    return std::max(u + u / 2, QFontMetrics(font).height());
}

int uiToolpathInfoTaskPanelPaintManager::LineY(size_t index, const QFont& font) const {
    // The title, then the name and the tool a little apart, then the summary lines in their
    // groups.
    const int u = Unit();
    const int line = LineHeight(font);
    // Gives the text baseline from the block's top. With a unit of 10 and lines of 15, index 0 is
    // at 20, 1 at 40, 2 at 60 and 3 at 75: only the name and the tool get the extra half unit. The
    // gaps between groups are not included; DrawInfoBlock adds them.
    int y = 2 * u;
    for (size_t i = 1; i <= index; ++i)
        y += line + (i <= 2 ? u / 2 : 0);
    return y;
}

// LineY is asked for the index after the last line, and one more line is added to that. With a
// unit of 10 and lines of 15, ten lines need 195 and get the least height of 210, while twelve get
// 225. The twelfth baseline is then at 195, or 210 with three gaps of 5, still inside the block.
int uiToolpathInfoTaskPanelPaintManager::HeightOf(size_t lines, const QFont& font) const {
    // Three group gaps of a third of a line each at most.
    return std::max(kInfoBlockUnits * Unit(), LineY(lines, font) + LineHeight(font));
}

int uiToolpathInfoTaskPanelPaintManager::InfoBlockHeight(const QFont& font) const {
    const std::vector<mcSummaryLine> lines = SummaryLines();
    // Zero stands for no block, and BlockRect tests for it.
    return lines.empty() ? 0 : HeightOf(lines.size(), font);
}

QStringList uiToolpathInfoTaskPanelPaintManager::Lines() const {
    QStringList lines;
    // A null value marks a line that is a label alone, such as the heading, and adds no space
    // after it. A toolpath without a tool shows just "Tool:" for the same reason.
    for (const mcSummaryLine& line : SummaryLines())
        lines << (line.value.isNull() ? line.label : line.label + QLatin1Char(' ') + line.value);
    return lines;
}

QColor uiToolpathInfoTaskPanelPaintManager::TextColour(const QColor& windowText) const {
    const QColor panel = Background().dark;
    // An invalid or dark panel colour would give unreadable text when shaded further, so the
    // caller's text colour is used.
    if (!panel.isValid() || panel.value() < kDarkPanelValue)
        return windowText;
    // Blue and red are swapped to put red in the low byte, and the mask drops the alpha that qRgb
    // sets. Red 200, green 220 and blue 240 go in as 0xF0DCC8, and the result is unpacked in the
    // same order.
    const uint32_t shaded =
        utScaleColour(uint32_t(qRgb(panel.blue(), panel.green(), panel.red())) & 0xFFFFFFu, kInfoTextShade,
                      utColourOverflow::KeepHue);
    return QColor(shaded & 0xFF, (shaded >> 8) & 0xFF, (shaded >> 16) & 0xFF);
}

std::vector<mcSummaryLine> uiToolpathInfoTaskPanelPaintManager::SummaryLines() const {
    const mcToolpathManager* toolpaths = GetManager();
    // An open form or an empty toolbox hides the summary, as does a missing manager.
    if (!toolpaths || m_toolbox->HasActiveForm() || m_toolbox->IsEmpty())
        return {};
    mcToolpath* toolpath = toolpaths->GetToolpath(toolpaths->GetCurrentIndex());
    const mcMaterialBlock* block = m_job.block ? m_job.block() : nullptr;
    if (!toolpath || !block)
        return {};
    const int unit = Unit();
    const int minimumToolbox = GetOptions().blockHeightPixels;
    // The least toolbox height grows with the unit and never shrinks: 600 pixels become 900 at a
    // unit of 15.
    const int minimum = unit > kInfoUnit ? minimumToolbox * unit / kInfoUnit : minimumToolbox;
    if (m_toolbox->height() < minimum)
        return {};
    const bool inMM = !m_job.inMM || m_job.inMM();
    const mcTool* tool = toolpath->GetTool();
    // These three lines must stay first and in this order: LineY spaces indexes 1 and 2 apart, and
    // DrawInfoBlock treats index 0 as the heading and sets columns only from index 3.
    std::vector<mcSummaryLine> lines = {{QStringLiteral("Toolpath Summary"), {}},
                                        {toolpath->GetName(), {}},
                                        {QStringLiteral("Tool:"), tool ? tool->GetName() : QString()}};
    // The estimate settings are loaded on each call, so the times follow the settings as they are
    // at that moment.
    for (mcSummaryLine& line : ToolpathSummaryLines(*toolpath, *block, inMM, LoadEstimateSettings()))
        lines.push_back(std::move(line));
    return lines;
}

QRect uiToolpathInfoTaskPanelPaintManager::BlockRect() const {
    const QWidget* content = m_toolbox->GetTaskPanel()->Content();
    const int height = InfoBlockHeight(content->font());
    const QRect groups = m_toolbox->GroupsForPainting().frame;
    // Without groups there is nothing to stand below, so the result is empty even when there are
    // lines to show.
    if (height == 0 || groups.isEmpty())
        return QRect();
    return QRect(0, groups.bottom() + 1, content->width(), height);
}

void uiToolpathInfoTaskPanelPaintManager::DrawInfoBlock(QPainter& painter, const QRect& rect,
                                                        const uiTaskPanelGroups& groups) const {
    const std::vector<mcSummaryLine> lines = SummaryLines();
    if (lines.empty())
        return;
    const QFont plain = painter.font();
    const QColor text = TextColour(groups.text.isValid() ? groups.text : QColor(Qt::black));
    const int u = Unit();
    const int top = groups.frame.bottom() + 1;
    const int left = rect.left();
    painter.setPen(text);
    QFont bold = plain;
    bold.setBold(true);
    painter.setFont(bold);
    // Measured with the plain font although the heading is bold, so that the lines share one
    // spacing.
    painter.drawText(left + u, top + LineY(0, plain), lines[0].label);
    painter.setFont(plain);
    // Labels in one column, values in the next, as wide as the widest label and a little more.
    const QFontMetrics metrics(plain);
    int labelWidth = 0;
    // Starts at 3 because the name and the tool are not set in columns; a long toolpath name
    // therefore does not push the values to the right.
    for (size_t i = 3; i < lines.size(); ++i)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(lines[i].label));
    // With a unit of 10, a left edge of 0 and a widest label of 80, the values start at 20 + 80 +
    // 10 + 2 = 112.
    const int valueX = left + 2 * u + labelWidth + u + u / 5;
    int groupShift = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const mcSummaryLine& line = lines[i];
        // The shift adds up, so a gap also moves the lines after it: with lines of 15 it is 5 from
        // the first group, 10 from the second and 15 from the third.
        if (StartsAGroup(line.label))
            groupShift += LineHeight(plain) / 3;
        const int y = top + LineY(i, plain) + groupShift;
        // The depth below the material's top stands out: it is what breaks a cutter or a table.
        painter.setPen(ToneColour(line.tone, text));
        // The name and the tool are written as one run of text, with the value straight after its
        // label.
        if (i < 3) {
            painter.drawText(left + 2 * u, y,
                             line.value.isNull() ? line.label : line.label + QLatin1Char(' ') + line.value);
            continue;
        }
        painter.drawText(left + 2 * u, y, line.label);
        painter.drawText(valueX, y, line.value);
    }
}
