#pragma once
// How readable a rendered form is: for each shown text control, the contrast (WCAG ratio, 1 to
// 21) between its most common colour (its background) and the pixel that stands out most from
// it (its ink); for each unticked check box, the same within its indicator.
#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace renderedcontrast {

inline double Luminance(QRgb rgb) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

inline double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline std::map<QRgb, int> ColourCounts(const QImage& image, const QRect& rect) {
    const QRect area = rect.intersected(image.rect());
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    return counts;
}

// The most common colour in `rect` of `image`: what the rect stands on.
inline QRgb MostCommonColour(const QImage& image, const QRect& rect) {
    const std::map<QRgb, int> counts = ColourCounts(image, rect);
    if (counts.empty())
        return 0;
    return std::max_element(counts.begin(), counts.end(),
                            [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
}

// The contrast of the pixel in `rect` that stands out most from the rect's most common colour.
inline double InkContrast(const QImage& image, const QRect& rect) {
    const std::map<QRgb, int> counts = ColourCounts(image, rect);
    if (counts.empty())
        return 0.0;
    const QRgb background = MostCommonColour(image, rect);
    double best = 1.0;
    for (const auto& [colour, count] : counts)
        best = std::max(best, Contrast(colour, background));
    return best;
}

struct Finding {
    std::string what;
    double contrast;
};

// The shown, enabled text controls and unticked check boxes of `form` whose contrast is below
// `least`, as the form renders now.
inline std::vector<Finding> Unreadable(QWidget& form, double least) {
    const QImage shot = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::vector<Finding> found;
    const auto rectIn = [&](QWidget* w, const QRect& r) {
        return QRect(w->mapTo(&form, r.topLeft()), r.size());
    };
    for (QWidget* w : form.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&form) || !w->isEnabled() || w->width() < 4 || w->height() < 4)
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w); label && label->pixmap().isNull())
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        if (!text.trimmed().isEmpty()) {
            const double c = InkContrast(shot, rectIn(w, w->rect()));
            if (c < least)
                found.push_back({text.left(40).toStdString(), c});
        }
        auto* box = qobject_cast<QCheckBox*>(w);
        if (box && !box->isChecked()) {
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            const double c = InkContrast(shot, rectIn(w, indicator.adjusted(-2, -2, 2, 2)));
            if (c < least)
                found.push_back({"unticked box " + box->text().toStdString(), c});
        }
    }
    return found;
}

inline std::string Describe(const std::vector<Finding>& found) {
    std::string text;
    for (const Finding& f : found)
        text += "'" + f.what + "' " + std::to_string(f.contrast) + "; ";
    return text;
}

} // namespace renderedcontrast
