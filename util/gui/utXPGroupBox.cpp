/*
 * Paints a captioned group box from its stored colours, font, style and alignment. The setters
 * change that state and call Changed() to ask for a repaint; those that can alter the caption's
 * height first recompute the contents margins, so that laid-out children stay below the caption.
 * paintEvent() works out the geometry anew each time, tones the colours for the palette, and hands
 * the painter to the owning form, if there is one, after the box itself is drawn.
 */
#include "util/gui/utXPGroupBox.h"

#include "util/gui/utPaletteTone.h"
#include "util/gui/utTaskPanelDlg.h"

#include <QPaintEvent>
#include <QPainter>

namespace {
// Pixel sizes of the box's drawing.
constexpr int kCornerDiameter = 5;      // of the rounded corners
constexpr int kNoCaptionDrop = 6;       // a box without caption starts this much lower
constexpr int kCaptionGap = 4;          // between the caption band's text and the body
constexpr int kCaptionInset = 2;        // caption from the band's edges (styles 1 and 2)
constexpr int kFrameCaptionInset = 10;  // caption from the frame's ends (style 0)
constexpr int kSquareCornerHeight = 10; // the square strip on top of a style 2 body
constexpr int kContentMargin = 6;       // around children laid out in the box

// Empty text stays empty instead of becoming two blanks: an empty caption is what selects the
// fallback text and the drawing without a caption.
QString Padded(const QString& text) {
    return text.isEmpty() ? QString() : u' ' + text + u' ';
}

// A Windows-style rectangle (right and bottom exclusive) drawn with a 1-pixel pen.
QRect Outline(int left, int top, int right, int bottom) {
    // A 1-pixel pen covers one pixel more than the rectangle's width and height, so one is taken
    // off: left 1 and right 99 give width 97, which paints pixels 1 to 98.
    return QRect(left, top, right - left - 1, bottom - top - 1);
}
} // namespace

// The colours and the caption font are copied from the widget once; a later change of its palette
// or font does not reach these members.
utXPGroupBox::utXPGroupBox(const QString& text, QWidget* parent)
    : QWidget(parent), m_text(text), m_border(palette().color(QPalette::Dark)),
      m_captionBand(palette().color(QPalette::Button)), m_body(palette().color(QPalette::Button)),
      m_captionText(palette().color(QPalette::WindowText)), m_font(font()) {
    UpdateMargins();
}

// A caption that was set wins over the window text; setting an empty one brings the window text
// back.
QString utXPGroupBox::EffectiveCaption() const {
    return m_caption.isEmpty() ? Padded(m_text) : m_caption;
}

// A font 15 pixels high leaves 15 + 4 + 6 = 25 pixels above the children. The room is kept even
// when there is no caption.
void utXPGroupBox::UpdateMargins() {
    const int captionHeight = QFontMetrics(m_font).height();
    setContentsMargins(kContentMargin, captionHeight + kCaptionGap + kContentMargin, kContentMargin,
                       kContentMargin);
}

void utXPGroupBox::Changed() {
    update();
    // The box does not paint its whole rectangle (the outermost pixels, the corners, the inside of
    // a style 0 frame), so what the parent shows there is refreshed too.
    if (QWidget* parent = parentWidget())
        parent->update(geometry());
}

void utXPGroupBox::SetBorderColour(const QColor& colour) {
    m_border = colour;
    Changed();
}

void utXPGroupBox::SetCaptionTextColour(const QColor& colour) {
    m_captionText = colour;
    Changed();
}

void utXPGroupBox::SetBackgroundColours(const QColor& captionBand, const QColor& body) {
    m_captionBand = captionBand;
    m_body = body;
    // Both colours are stored by now, so GetBodyColour() already gives the new one while the form
    // refreshes its brush.
    if (m_owner)
        m_owner->RefreshGroupBoxBrush(this);
    Changed();
}

void utXPGroupBox::SetBackgroundColour(const QColor& colour) {
    m_captionBand = colour;
    m_body = colour;
    Changed();
}

void utXPGroupBox::SetStyle(int style) {
    m_style = style;
    Changed();
}

void utXPGroupBox::SetCaption(const QString& text) {
    m_caption = Padded(text);
    Changed();
}

void utXPGroupBox::SetBold(bool bold) {
    m_font.setWeight(bold ? QFont::Bold : QFont::Normal);
    UpdateMargins();
    Changed();
}

void utXPGroupBox::SetFontName(const QString& family) {
    m_font.setFamily(family);
    UpdateMargins();
    Changed();
}

void utXPGroupBox::SetUnderline(bool underline) {
    // An underline leaves the font's height alone, so the margins need no update.
    m_font.setUnderline(underline);
    Changed();
}

void utXPGroupBox::SetItalic(bool italic) {
    m_font.setItalic(italic);
    UpdateMargins();
    Changed();
}

void utXPGroupBox::SetFontSize(int points) {
    // QFont accepts only point sizes above 0; other values keep the current size.
    if (points > 0)
        m_font.setPointSize(points);
    UpdateMargins();
    Changed();
}

void utXPGroupBox::SetFont(const QFont& font) {
    m_font = font;
    UpdateMargins();
    Changed();
}

void utXPGroupBox::SetAlignment(int alignment) {
    m_alignment = alignment == kAlignCentre || alignment == kAlignRight ? alignment : kAlignLeft;
    Changed();
}

void utXPGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect area = rect().adjusted(1, 1, -1, -1);
    // QRect's right() and bottom() are inclusive, hence the + 1: a box 100 pixels wide gives left
    // 1 and an exclusive right of 99.
    const int left = area.left(), right = area.right() + 1, bottom = area.bottom() + 1;
    int top = area.top();

    const QString caption = EffectiveCaption();
    const bool hasCaption = !caption.isEmpty();
    const QFontMetrics metrics(m_font);
    const int w = metrics.horizontalAdvance(caption);
    const int h = metrics.height();
    // The form's colours, toned for the application's palette (a dark look darkens a white body).
    const QColor captionBand = utBackgroundOnPalette(m_captionBand);
    const QColor body = utBackgroundOnPalette(m_body);
    const QPen border(utForegroundOnPalette(m_border), 1);
    QRect captionRect;

    if (m_style == 1 || m_style == 2) {
        const int captionTop = top + kCaptionInset;
        if (!hasCaption)
            top += kNoCaptionDrop;
        painter.setPen(border);
        // With a caption this shape is the band, and the body is painted over its lower part;
        // without one it is the whole box and takes the body colour.
        painter.setBrush(hasCaption ? captionBand : body);
        painter.drawRoundedRect(Outline(left, top, right, bottom), kCornerDiameter / 2.0,
                                kCornerDiameter / 2.0);
        if (hasCaption) {
            // With top 1 and a text height of 15, the text fills rows 3 to 17 and the body starts
            // at row 20.
            const int bodyTop = top + h + kCaptionGap;
            painter.setBrush(body);
            if (m_style == 2) {
                painter.drawRoundedRect(Outline(left, bodyTop, right, bottom), kCornerDiameter / 2.0,
                                        kCornerDiameter / 2.0);
                // The strip squares off the upper corners of the rounded body. The fill after it
                // must come second: it wipes out the strip's lower edge and leaves the border's
                // top line and side columns standing.
                painter.drawRect(Outline(left, bodyTop, right, bodyTop + kSquareCornerHeight));
                painter.fillRect(QRect(left + 1, bodyTop + 1, right - left - 2, kSquareCornerHeight), body);
            } else {
                painter.drawRect(Outline(left, bodyTop, right, bottom));
            }
            int x = left + kCaptionInset;
            // A caption 40 pixels wide between 1 and 99 starts at 1 + (98 - 40) / 2 = 30.
            if (m_alignment == kAlignCentre)
                x = left + (right - left - w) / 2;
            else if (m_alignment == kAlignRight)
                x = right - kCaptionInset - w;
            captionRect = QRect(x, captionTop, w, h);
        }
    } else {
        // Any style other than 1 and 2 is drawn as a frame, and its body colour is not used.
        int x = left + kFrameCaptionInset;
        if (m_alignment == kAlignCentre)
            x = left + (right - left - w) / 2;
        else if (m_alignment == kAlignRight)
            x = right - kFrameCaptionInset - w;
        captionRect = QRect(x, top, w, h);
        painter.setPen(border);
        painter.setBrush(Qt::NoBrush);
        // The top edge runs through the middle of the caption's height; the band colour is filled
        // in afterwards to interrupt the line behind the text.
        painter.drawRoundedRect(Outline(left, top + h / 2, right, bottom), kCornerDiameter / 2.0,
                                kCornerDiameter / 2.0);
        if (hasCaption)
            painter.fillRect(captionRect, captionBand);
    }

    if (hasCaption) {
        painter.setFont(m_font);
        painter.setPen(utForegroundOnPalette(m_captionText));
        painter.drawText(captionRect,
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextDontClip, caption);
    }
    if (m_owner)
        m_owner->DrawImagesInGroupBox(this, painter);
}
