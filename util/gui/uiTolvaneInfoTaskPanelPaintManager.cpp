#include "util/gui/uiTolvaneInfoTaskPanelPaintManager.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace {
// What a vertical scroll bar and the frame take from the width a form is centred in.
constexpr int kInfoScrollBarAllowance = 27;
constexpr int kInfoFrameAllowance = 2;
constexpr int kStartupScrollBarAllowance = 25;
constexpr int kStartupFrameAllowance = 2;
constexpr int kFormCaptionHeight = 36;
constexpr int kTabCaptionExtra = 2;
} // namespace

uiTaskPanelColours uiTolvaneInfoTaskPanelPaintManager::Background() const {
    const QColor light = m_themeColour.isValid() ? m_themeColour : kTaskPanelLight;
    const QColor dark = m_themeColour.isValid() ? m_themeColour : kTaskPanelDark;
    if (!m_options.averagedColours)
        return {light, dark};
    const QColor average((light.red() + dark.red()) / 2, (light.green() + dark.green()) / 2,
                         (light.blue() + dark.blue()) / 2);
    return {average, average};
}

void uiTolvaneInfoTaskPanelPaintManager::FillPanel(QPainter& painter, const QRect& rect) const {
    const uiTaskPanelColours colours = Background();
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, colours.light);
    gradient.setColorAt(1, colours.dark);
    painter.fillRect(rect, gradient);
}

int uiTolvaneInfoTaskPanelPaintManager::FormGroupLeftMargin(int panelWidthPixels, int formWidthPixels,
                                                            bool verticalScrollBar) {
    const int allowance = verticalScrollBar ? kInfoScrollBarAllowance : kInfoFrameAllowance;
    return std::max(0, panelWidthPixels - formWidthPixels - allowance) / 2;
}

int uiTolvaneInfoTaskPanelPaintManager::FormCaptionHeight(bool captionVisible, bool tabCaption,
                                                          int formWidthPixels) {
    if (!captionVisible)
        return 0;
    return tabCaption && formWidthPixels > 0 ? kFormCaptionHeight + kTabCaptionExtra : kFormCaptionHeight;
}

int StartupTaskPanelPaintManager::FormGroupLeftMargin(int panelWidthPixels, int borderWidthPixels,
                                                      int formWidthPixels, bool verticalScrollBar) {
    const int allowance = kStartupFrameAllowance + (verticalScrollBar ? kStartupScrollBarAllowance : 0);
    return std::max(0, panelWidthPixels - 2 * borderWidthPixels - formWidthPixels - allowance) / 2;
}
