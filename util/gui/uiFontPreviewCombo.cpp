/*
 * Shows fonts in a combo box, each entry with a type mark and, by style, its name, a sample or
 * both. Refill empties the list and passes each family to AddFont, which filters it, inserts it in
 * name order and keeps a preview font under its name. The delegate for the open list and
 * paintEvent for the closed box both draw through PaintEntry. MeasureItem gathers the widest
 * texts, which place the second text and size the popup, so showPopup measures every row before it
 * opens.
 */
#include "util/gui/uiFontPreviewCombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace {
// insertItem stores its user data under Qt::UserRole, so this role must stay the same for
// PaintEntry to read back the font type.
constexpr int kFontTypeRole = Qt::UserRole;
constexpr int kIconSize = 13; // pixels: the drawn type mark inside the icon area

// Our own type marks: a filled "T" square for outline fonts, an outlined "A" for the others.
QPixmap TypeIcon(bool trueType) {
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's size, so a 12-pixel
    // frame just fits the 13-pixel pixmap.
    const QRect frame(0, 0, kIconSize - 1, kIconSize - 1);
    QFont font = painter.font();
    font.setPixelSize(kIconSize - 2);
    font.setBold(true);
    painter.setFont(font);
    if (trueType) {
        painter.fillRect(frame, QColor(40, 90, 170));
        painter.setPen(Qt::white);
        painter.drawText(frame, Qt::AlignCenter, QStringLiteral("T"));
    } else {
        painter.setPen(QColor(90, 90, 90));
        painter.drawRect(frame);
        painter.drawText(frame, Qt::AlignCenter, QStringLiteral("A"));
    }
    return pixmap;
}

} // namespace

// Draws the open list's entries through the combo box, which knows the columns.
class uiFontPreviewDelegate : public QStyledItemDelegate {
public:
    // The combo is also the QObject parent, so it deletes the delegate and the plain pointer to it
    // stays valid.
    explicit uiFontPreviewDelegate(uiFontPreviewCombo* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Asking for a size also widens the combo's measured columns as a side effect.
        m_combo->MeasureItem(index.row());
        return QSize(option.rect.width(), m_combo->ItemHeight());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    uiFontPreviewCombo* m_combo;
};

namespace {
// One entry: icon, then the texts of the style on one baseline, vertically centred.
void PaintEntry(const uiFontPreviewCombo& combo, QPainter& painter, const QRect& rect, int index,
                bool selected, bool closedBox, const QString& name, const QFont& listFont,
                const QFont* preview) {
    // The list's painter is shared with the view, so font and pen changes must not leak into the
    // next row.
    painter.save();
    const QPalette& palette = combo.palette();
    const QColor textColour = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    painter.fillRect(rect, palette.color(selected ? QPalette::Highlight : QPalette::Base));
    const bool trueType = (combo.itemData(index, kFontTypeRole).toInt() & kFontTypeTrueType) != 0;
    painter.drawPixmap(rect.left() + uiFontPreviewCombo::kIconLeft, rect.top() + uiFontPreviewCombo::kIconTop,
                       TypeIcon(trueType));
    const int textLeft = rect.left() + uiFontPreviewCombo::kIconAreaWidth + uiFontPreviewCombo::kFirstTextGap;
    // Fonts without a preview fall back to the list font, so NameInFont still shows their names.
    const QFont sampleFont = preview ? *preview : listFont;
    const QFontMetrics listMetrics(listFont), sampleMetrics(sampleFont);
    // Both fonts share one baseline, taken from the larger ascent and height. With a row at top
    // 100 and height 24, a list font of ascent 12 and height 16 and a sample of 18 and 22, the
    // baseline is 100 + (24 - 22) / 2 + 18 = 119.
    const int ascent = std::max(listMetrics.ascent(), sampleMetrics.ascent());
    const int height = std::max(listMetrics.height(), sampleMetrics.height());
    const int baseline = rect.top() + (rect.height() - height) / 2 + ascent;
    painter.setPen(textColour);
    auto draw = [&](int x, const QFont& font, const QString& text) {
        painter.setFont(font);
        painter.drawText(QPoint(x, baseline), text);
    };
    const QString& sample = combo.GetSampleText();
    const int second = rect.left() + combo.SecondTextX(index, closedBox);
    switch (combo.GetPreviewStyle()) {
    case uiFontPreviewStyle::NameInFont:
        draw(textLeft, sampleFont, name);
        break;
    case uiFontPreviewStyle::NameOnly:
        draw(textLeft, listFont, name);
        break;
    case uiFontPreviewStyle::NameThenSample:
        draw(textLeft, listFont, name);
        // Without a preview font the sample is left out, while the name keeps its usual place.
        if (preview)
            draw(second, *preview, sample);
        break;
    case uiFontPreviewStyle::SampleThenName:
        if (preview)
            draw(textLeft, *preview, sample);
        draw(second, listFont, name);
        break;
    case uiFontPreviewStyle::SampleOnly:
        // An entry without a preview font shows nothing but its type mark in this style.
        if (preview)
            draw(textLeft, *preview, sample);
        break;
    }
    painter.restore();
}
} // namespace

void uiFontPreviewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    if (!index.isValid())
        return;
    const QString name = m_combo->itemText(index.row());
    PaintEntry(*m_combo, *painter, option.rect, index.row(), (option.state & QStyle::State_Selected) != 0,
               false, name, m_combo->font(), m_combo->PreviewFont(name));
    if (option.state & QStyle::State_HasFocus) {
        painter->save();
        painter->setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
        // The rectangle shrinks by one pixel because drawRect would otherwise put its right and
        // bottom edges outside the row.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
}

uiFontPreviewCombo::uiFontPreviewCombo(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new uiFontPreviewDelegate(this));
    // The box's width follows the minimum length of 12 characters, not the longest family name;
    // showPopup widens the list on its own.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
}

std::vector<uiFontFamily> uiFontPreviewCombo::InstalledFamilies() {
    std::vector<uiFontFamily> families;
    for (const QString& name : QFontDatabase::families()) {
        uiFontFamily family;
        family.name = name;
        family.scalable = QFontDatabase::isScalable(name);
        family.fontType = QFontDatabase::isSmoothlyScalable(name) ? kFontTypeTrueType : kFontTypeDevice;
        families.push_back(family);
    }
    return families;
}

void uiFontPreviewCombo::SetFontHeight(int height, bool refill) {
    if (height == m_previewHeight)
        return;
    m_previewHeight = height;
    // With refill off only the number changes: preview fonts already kept hold their old pixel
    // size until the next Refill.
    if (refill)
        Refill();
}

void uiFontPreviewCombo::Refill() {
    clear();
    // The widths must go back to zero with the entries, since MeasureItem only ever raises them in
    // the two-text styles.
    m_previewFonts.clear();
    m_widestName = 0;
    m_widestSample = 0;
    for (const uiFontFamily& family : m_source ? m_source() : InstalledFamilies())
        AddFont(family);
    // The first entry becomes current whatever was chosen before; a caller that wants to keep the
    // selection must restore it. An empty list gets -1.
    setCurrentIndex(count() > 0 ? 0 : -1);
}

bool uiFontPreviewCombo::IsListed(const uiFontFamily& family, bool listVertical) {
    if (!family.scalable || family.name.isEmpty())
        return false;
    // On Windows a leading '@' marks the variant of a font for vertical writing.
    return listVertical || !family.name.startsWith(QLatin1Char('@'));
}

bool uiFontPreviewCombo::AddFont(const uiFontFamily& family) {
    if (!IsListed(family, m_listVertical))
        return false;
    int at = 0;
    // The scan relies on the list being in order already. With Arial and Courier listed, Calibri
    // passes Arial, stops at Courier and goes in at index 1. Equal names are not rejected: the new
    // one lands after the old.
    while (at < count() && itemText(at).compare(family.name, Qt::CaseInsensitive) <= 0)
        ++at;
    insertItem(at, family.name, family.fontType);
    // Styles that draw a sample depend on this entry, so fonts added under NameOnly have no
    // preview until Refill adds them again.
    if (m_style != uiFontPreviewStyle::NameOnly && (family.fontType & kFontTypeTrueType)) {
        QFont font(family.name);
        font.setPixelSize(m_previewHeight);
        font.setWeight(QFont::Normal);
        font.setItalic(false);
        font.setStyleStrategy(QFont::PreferAntialias);
        m_previewFonts[family.name] = font;
    }
    return true;
}

const QFont* uiFontPreviewCombo::PreviewFont(const QString& name) const {
    const auto it = m_previewFonts.find(name);
    // The pointer leads into m_previewFonts, so it must not be kept across a Refill, which clears
    // the map.
    return it == m_previewFonts.end() ? nullptr : &it->second;
}

void uiFontPreviewCombo::MeasureItem(int index) {
    // Only the two-text styles need column widths; the others reset both to zero. In a two-text
    // style the values are running maxima: names 80, 120 and 95 pixels wide leave 120.
    if (m_style != uiFontPreviewStyle::NameThenSample && m_style != uiFontPreviewStyle::SampleThenName) {
        m_widestName = 0;
        m_widestSample = 0;
        return;
    }
    const QString name = itemText(index);
    m_widestName = std::max(m_widestName, QFontMetrics(font()).horizontalAdvance(name));
    if (const QFont* preview = PreviewFont(name))
        m_widestSample = std::max(m_widestSample, QFontMetrics(*preview).horizontalAdvance(m_sample));
}

QString uiFontPreviewCombo::FirstText(int index) const {
    return m_style == uiFontPreviewStyle::SampleThenName ? m_sample : itemText(index);
}

QFont uiFontPreviewCombo::FirstFont(int index) const {
    if (m_style == uiFontPreviewStyle::SampleThenName)
        if (const QFont* preview = PreviewFont(itemText(index)))
            return *preview;
    // Also reached in SampleThenName when the entry has no preview font, so its width is measured
    // in the list font.
    return font();
}

int uiFontPreviewCombo::SecondTextX(int index, bool inClosedBox) const {
    // In the open list the second texts line up in a column behind the widest first text; the
    // closed box has one entry and uses its own width. With a widest name of 120 and this one 80,
    // the second text starts 40 pixels further left in the closed box.
    int first = m_style == uiFontPreviewStyle::SampleThenName ? m_widestSample : m_widestName;
    if (inClosedBox)
        first = QFontMetrics(FirstFont(index)).horizontalAdvance(FirstText(index));
    return kIconAreaWidth + kSecondTextGap + first;
}

int uiFontPreviewCombo::DropDownTextWidth() const {
    switch (m_style) {
    case uiFontPreviewStyle::NameInFont:
    case uiFontPreviewStyle::NameOnly:
        return kNameListExtra + m_widestName;
    case uiFontPreviewStyle::NameThenSample:
    case uiFontPreviewStyle::SampleThenName:
        return m_widestSample + m_widestName + kNameAndSampleListExtra;
    case uiFontPreviewStyle::SampleOnly:
        return kSampleListExtra + m_widestSample;
    }
    return 0;
}

void uiFontPreviewCombo::showPopup() {
    // Rows are measured before the base class opens the list, so the first paint already has the
    // final column position.
    for (int i = 0; i < count(); ++i)
        MeasureItem(i);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The popup is never narrower than the box. If the icon area and texts need 260 pixels and the
    // scroll bar 17, a box 150 wide gets a list at least 277 wide.
    view()->setMinimumWidth(std::max(width(), scrollBar + kIconAreaWidth + DropDownTextWidth()));
    QComboBox::showPopup();
}

void uiFontPreviewCombo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Text and icon are removed so that the style draws just the frame and arrow; PaintEntry draws
    // the entry itself.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const int index = currentIndex();
    if (index < 0)
        return;
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const QString name = itemText(index);
    // The entry is painted as unselected in the closed box, even with the focus, and only inside
    // the edit field, which leaves the arrow uncovered.
    PaintEntry(*this, painter, field, index, false, true, name, font(), PreviewFont(name));
}
