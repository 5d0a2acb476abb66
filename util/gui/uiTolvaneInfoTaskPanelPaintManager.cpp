/*
 * Paints the backgrounds and form captions of task panels and works out where pictures, frames and
 * forms go in them. A derived FillPanel first runs the base one, which fades between the two
 * colours of the virtual Background, and then adds its own layer: an information block, or
 * pictures and a frame around the groups. Rectangles and margins come from functions that draw
 * nothing; an empty picture or frame rectangle means that layer is left out.
 */
#include "util/gui/uiTolvaneInfoTaskPanelPaintManager.h"

#include "util/utScaleColour.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {
// What a vertical scroll bar and the frame take from the width a form is centred in.
constexpr int kInfoScrollBarAllowance = 27;
constexpr int kInfoFrameAllowance = 2;
constexpr int kStartupScrollBarAllowance = 25;
constexpr int kStartupFrameAllowance = 2;
constexpr int kFormCaptionHeight = 36;
constexpr int kTabCaptionExtra = 2;
// The job-setup look's frame reaches this far past the groups (pixels).
constexpr int kFrameOutsideCaption = 1;
constexpr int kFrameAboveCaption = 3;
constexpr int kFrameBelowGroups = 8;
// The start-up look with the gradient switch off: a lighter pair.
constexpr double kLightScale = 1.25;
constexpr double kDarkScale = 1.3;

// Packs the colour with red in the lowest byte and blue in the third, so RGB(215, 223, 249) goes
// in as 0xF9DFD7, and unpacks the result in the same order. Alpha is not carried over.
QColor Scaled(const QColor& colour, double factor) {
    const uint32_t scaled =
        utScaleColour(uint32_t(colour.red()) | uint32_t(colour.green()) << 8 | uint32_t(colour.blue()) << 16,
                      factor, utColourOverflow::ClipEachOne);
    return QColor(int(scaled & 0xFF), int(scaled >> 8 & 0xFF), int(scaled >> 16 & 0xFF));
}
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
    // Whole-number division per channel: the blue pair gives RGB(149, 167, 230). A themed pair has
    // equal ends and keeps its colour.
    const QColor average((pair.light.red() + pair.dark.red()) / 2,
                         (pair.light.green() + pair.dark.green()) / 2,
                         (pair.light.blue() + pair.dark.blue()) / 2);
    return {average, average};
}

void uiTolvaneInfoTaskPanelPaintManager::FillPanel(QPainter& painter, const QRect& rect,
                                                   const uiTaskPanelGroups& groups) const {
    uiTaskPanelPaintManager::FillPanel(painter, rect, groups);
    if (m_options.drawInfoBlock && !groups.frame.isEmpty()) {
        painter.save();
        DrawInfoBlock(painter, rect, groups);
        painter.restore();
    }
}

uiTaskPanelCaptionLayout uiTaskPanelPaintManager::FormCaptionLayout(bool icon, bool tabCaption) {
    // The title stands clear of the icon's place, further in on a tab; the icon one pixel higher.
    const int tabInset = tabCaption ? 4 : 0;
    const int textLeft = (icon ? 46 : 26) + tabInset;
    // With an icon on a tab caption, the icon starts at 6 and, 32 pixels wide, ends at 38, leaving
    // 12 pixels before the title at 50; without the tab the same gap runs from 34 to 46.
    return {2 + tabInset, tabCaption ? 3 : 2, QMargins(textLeft, 3, 13, 1)};
}

QColor uiTaskPanelPaintManager::FormCaptionTextColour(bool enabled) const {
    return enabled ? m_caption.text : QColor(0x6D, 0x6D, 0x6D);
}

void uiTaskPanelPaintManager::FillFormCaption(QPainter& painter, const uiTaskPanelCaption& caption) const {
    painter.fillRect(caption.rect, m_caption.light);
}

QRect TolvaneTaskPanelPaintManager::TabRect(const uiTaskPanelCaption& caption) {
    QRect tab = caption.rect;
    // The left edge moves first because setLeft keeps the right edge and so changes the width,
    // which setWidth then fixes. A form 200 pixels wide gives a tab of 198.
    tab.setLeft(tab.left() + 1);
    tab.setWidth(std::max(0, caption.formWidthPixels - 2));
    return tab;
}

void TolvaneTaskPanelPaintManager::FillFormCaption(QPainter& painter,
                                                   const uiTaskPanelCaption& caption) const {
    const QRect r = caption.rect;
    if (r.isEmpty())
        return;
    if (caption.tabCaption && caption.formWidthPixels > 0) {
        // A white tab as wide as the form, which reaches up under it.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(TabRect(caption)).adjusted(0.5, 0.5, -0.5, -0.5),
                                kTabCornerPixels / 2.0, kTabCornerPixels / 2.0);
        painter.restore();
        return;
    }
    // Light covers the whole caption first, then the gradient goes over its right part: at 200
    // pixels wide and a factor of 0.5 it starts 100 pixels in. A factor of 1 leaves nothing to
    // fade. A tab caption without a form width is drawn this way too.
    painter.fillRect(r, m_caption.light);
    const int fadeFrom = r.left() + int(r.width() * m_caption.gradientFactor);
    const QRect fading(QPoint(fadeFrom, r.top()), r.bottomRight());
    if (fading.isEmpty())
        return;
    QLinearGradient gradient(fading.topLeft(), fading.topRight());
    gradient.setColorAt(0, m_caption.light);
    gradient.setColorAt(1, m_caption.dark);
    painter.fillRect(fading, gradient);
}

void uiTaskPanelPaintManager::FillPanel(QPainter& painter, const QRect& rect,
                                        const uiTaskPanelGroups&) const {
    const uiTaskPanelColours colours = Background();
    // The gradient spans the rectangle passed in, so that has to be the panel's whole content; a
    // mere part of it would get the full fade squeezed into it.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, colours.light);
    gradient.setColorAt(1, colours.dark);
    painter.fillRect(rect, gradient);
}

int uiTolvaneInfoTaskPanelPaintManager::FormGroupLeftMargin(int panelWidthPixels, int formWidthPixels,
                                                            bool verticalScrollBar) {
    // The scroll bar's 27 pixels replace the frame's 2 rather than adding to them: a 200-pixel
    // form in a 300-pixel panel gets (300 - 200 - 27) / 2 = 36 with the bar and 49 without.
    const int allowance = verticalScrollBar ? kInfoScrollBarAllowance : kInfoFrameAllowance;
    return std::max(0, panelWidthPixels - formWidthPixels - allowance) / 2;
}

QMargins uiTolvaneInfoTaskPanelPaintManager::PanelMargins(bool verticalScrollBar) {
    constexpr int kBesideScrollBar = 3;
    constexpr int kLeft = 5;
    constexpr int kTop = 3;
    constexpr int kRight = 5;
    constexpr int kBottom = 5;
    return QMargins(verticalScrollBar ? kBesideScrollBar : kLeft, kTop, kRight, kBottom);
}

int uiTolvaneInfoTaskPanelPaintManager::GroupInnerTopMargin(bool firstGroup, bool verticalScrollBar,
                                                            bool formGroup) {
    constexpr int kGroupTop = 3;
    constexpr int kScrollingFormTop = 0;
    constexpr int kStillCommandTop = 6;
    if (firstGroup && verticalScrollBar && formGroup)
        return kScrollingFormTop;
    if (firstGroup && !verticalScrollBar && !formGroup)
        return kStillCommandTop;
    return kGroupTop;
}

int uiTolvaneInfoTaskPanelPaintManager::FormCaptionHeight(bool captionVisible, bool tabCaption,
                                                          int formWidthPixels) {
    if (!captionVisible)
        return 0;
    // The extra height depends on the same condition under which
    // TolvaneTaskPanelPaintManager::FillFormCaption draws the tab, so the two must change
    // together.
    return tabCaption && formWidthPixels > 0 ? kFormCaptionHeight + kTabCaptionExtra : kFormCaptionHeight;
}

int StartupTaskPanelPaintManager::FormGroupLeftMargin(int panelWidthPixels, int borderWidthPixels,
                                                      int formWidthPixels, bool verticalScrollBar) {
    // Here the scroll bar's share comes on top of the frame's, 27 together, and the border is
    // taken off on both sides.
    const int allowance = kStartupFrameAllowance + (verticalScrollBar ? kStartupScrollBarAllowance : 0);
    return std::max(0, panelWidthPixels - 2 * borderWidthPixels - formWidthPixels - allowance) / 2;
}

uiTaskPanelColours StartupTaskPanelPaintManager::Background() const {
    const uiTaskPanelColours pair = uiTaskPanelPaintManager::Background();
    if (GradientSwitch() || !m_options.startupLook)
        return pair;
    return {Scaled(pair.light, kLightScale), Scaled(pair.dark, kDarkScale)};
}

void StartupTaskPanelPaintManager::FillPanel(QPainter& painter, const QRect& rect,
                                             const uiTaskPanelGroups& groups) const {
    uiTaskPanelPaintManager::FillPanel(painter, rect, groups);
    if (const QRect picture = TopPictureRect(rect.size()); !picture.isEmpty())
        painter.drawPixmap(picture.translated(rect.topLeft()), m_options.topPicture);
    if (const QRect picture = BottomPictureRect(rect.size(), groups.frame); !picture.isEmpty())
        painter.drawPixmap(picture.translated(rect.topLeft()), m_options.bottomPicture);
    if (const QRect frame = GroupFrameRect(groups); !frame.isEmpty()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // A frame is drawn only with the start-up look off, and then Background returns the pair
        // unscaled, so the outline has the plain dark colour.
        painter.setPen(Background().dark);
        painter.setBrush(groups.client);
        painter.drawRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), kGroupFrameCornerPixels / 2.0,
                                kGroupFrameCornerPixels / 2.0);
        painter.restore();
    }
}

QRect StartupTaskPanelPaintManager::GroupFrameRect(const uiTaskPanelGroups& groups) const {
    if (GradientSwitch() || m_options.startupLook || groups.frame.isEmpty())
        return QRect();
    return groups.frame.adjusted(-kFrameOutsideCaption, -kFrameAboveCaption, kFrameOutsideCaption,
                                 kFrameBelowGroups);
}

QRect StartupTaskPanelPaintManager::TopPictureRect(const QSize& panel) const {
    const QSize size = m_options.topPictureSizePixels;
    if (m_options.topPicture.isNull() || size.isEmpty())
        return QRect();
    return QRect(QPoint((panel.width() - size.width()) / 2, m_options.topPictureYPixels), size);
}

QRect StartupTaskPanelPaintManager::BottomPictureRect(const QSize& panel, const QRect& groups) const {
    const QSizeF own = m_options.bottomPicture.deviceIndependentSize();
    const int width = m_options.bottomPictureWidthPixels;
    if (m_options.bottomPicture.isNull() || own.isEmpty() || width <= 0)
        return QRect();
    // Adding 0.5 rounds to the nearest pixel: a 320 x 101 picture at width 240 comes to 75.75 and
    // gets 76.
    const int height = int(own.height() * width / own.width() + 0.5);
    // In a panel 800 high with an offset of 351 the picture starts at 449. If the groups' last row
    // is 499, it moves down to 499 + 1 + 8 = 508, the first row below the frame's reach. At 150
    // high it ends at 658 and fits; in a panel 600 high it would be left out.
    int top = panel.height() - m_options.bottomPictureOffsetPixels;
    if (!groups.isEmpty())
        top = std::max(top, groups.bottom() + 1 + kFrameBelowGroups);
    if (top + height > panel.height())
        return QRect();
    return QRect(QPoint((panel.width() - width) / 2, top), QSize(width, height));
}
