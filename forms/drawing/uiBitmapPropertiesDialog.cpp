/*
 * Lets the user set how faded an unselected bitmap looks, writing each slider move straight into
 * the bitmap and redrawing the view. Two conversion functions map between slider position and
 * brightness. The dialog keeps a reference to the bitmap, which must therefore outlive it.
 */
#include "forms/drawing/uiBitmapPropertiesDialog.h"

#include "app/document/TolvaneCadDoc.h"
#include "cad/gxCadBitmap.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

// Brightness 115 gives position 50, and anything above 230 is held at 100.
int uiBitmapFadePosition(int brightness) {
    return std::clamp(int(double(brightness) / kBitmapFadeFullBrightness * kBitmapFadeSliderMax), 0,
                      kBitmapFadeSliderMax);
}

// Truncating both ways can lose a step: position 33 gives brightness 75, which reads back as
// position 32.
int uiBitmapFadeBrightness(int position) {
    return int(double(position) / kBitmapFadeSliderMax * kBitmapFadeFullBrightness);
}

uiBitmapPropertiesDialog::uiBitmapPropertiesDialog(gxCadBitmap& bitmap, TolvaneCadDoc* document,
                                                   QWidget* parent)
    : QDialog(parent), m_bitmap(bitmap), m_document(document) {
    setWindowTitle(QStringLiteral("Bitmap Properties"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(
        Add(kIdBitmapFadeLabel, new QLabel(QStringLiteral("Fading of non-selected bitmap"), this)), 0, 0, 1,
        2);
    auto* slider = Add(kIdBitmapFadeSlider, new QSlider(Qt::Horizontal, this));
    slider->setRange(0, kBitmapFadeSliderMax);
    grid->addWidget(slider, 1, 0);
    grid->addWidget(Add(kIdBitmapFadePercent, new QLabel(this)), 1, 1);
    auto* close = Add(kIdBitmapClose, new QPushButton(QStringLiteral("Close"), this));
    close->setDefault(true);
    grid->addWidget(close, 2, 1);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // The bitmap shows as it looks unselected while the fading is set.
    if (m_document && m_document->GetSelectionList() && !m_document->GetSelectionList()->IsEmpty()) {
        m_document->ClearSelection();
        m_document->RedrawDrawingView(true);
    }
    const int position = uiBitmapFadePosition(m_bitmap.GetBrightness());
    slider->setValue(position);
    Item<QLabel>(kIdBitmapFadePercent)->setText(QStringLiteral("%1 %").arg(position));
    // Connected only after the slider has its opening value. Otherwise opening the dialog would
    // run OnSlider and could write a truncated brightness back to the bitmap; this is also why the
    // percent label is filled by hand above.
    connect(slider, &QSlider::valueChanged, this, [this](int value) { OnSlider(value); });
}

QWidget* uiBitmapPropertiesDialog::GetDlgItem(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

void uiBitmapPropertiesDialog::OnSlider(int position) {
    Item<QLabel>(kIdBitmapFadePercent)->setText(QStringLiteral("%1 %").arg(position));
    m_bitmap.SetBrightness(uiBitmapFadeBrightness(position));
    if (m_document)
        m_document->RedrawDrawingView(true);
}
