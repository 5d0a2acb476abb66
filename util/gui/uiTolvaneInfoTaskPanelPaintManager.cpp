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

uiTaskPanelColours uiTaskPanelPaintManager::Background() const {
    if (m_themeColour.isValid())
        return {m_themeColour, m_themeColour};
    return {kTaskPanelLight, kTaskPanelDark};
}

uiTaskPanelColours uiTolvaneInfoTaskPanelPaintManager::Background() const {
    const uiTaskPanelColours pair = uiTaskPanelPaintManager::Background();
    if (!m_options.averagedColours)
        return pair;
    const QColor average((pair.light.red() + pair.dark.red()) / 2,
                         (pair.light.green() + pair.dark.green()) / 2,
                         (pair.light.blue() + pair.dark.blue()) / 2);
    return {average, average};
}

void uiTaskPanelPaintManager::FillPanel(QPainter& painter, const QRect& rect) const {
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

void StartupTaskPanelPaintManager::FillPanel(QPainter& painter, const QRect& rect) const {
    uiTaskPanelPaintManager::FillPanel(painter, rect);
    if (const QRect picture = TopPictureRect(rect.size()); !picture.isEmpty())
        painter.drawPixmap(picture.translated(rect.topLeft()), m_options.topPicture);
    if (const QRect picture = BottomPictureRect(rect.size()); !picture.isEmpty())
        painter.drawPixmap(picture.translated(rect.topLeft()), m_options.bottomPicture);
}

QRect StartupTaskPanelPaintManager::TopPictureRect(const QSize& panel) const {
    if (m_options.topPicture.isNull())
        return QRect();
    const QSize size = m_options.topPicture.deviceIndependentSize().toSize();
    return QRect(QPoint((panel.width() - size.width()) / 2, m_options.topPictureYPixels), size);
}

QRect StartupTaskPanelPaintManager::BottomPictureRect(const QSize& panel) const {
    if (m_options.bottomPicture.isNull())
        return QRect();
    const QSize size = m_options.bottomPicture.deviceIndependentSize().toSize();
    return QRect(
        QPoint((panel.width() - size.width()) / 2, panel.height() - m_options.bottomPictureOffsetPixels),
        size);
}
