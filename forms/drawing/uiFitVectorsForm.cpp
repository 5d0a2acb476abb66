/*
 * Traces the selected bitmap, or the picture of a selected toolpath outline, into vector contours
 * and adds them to the document. One static settings object holds the choices; it is filled from
 * the controls, from the profile and from the bitmap itself. UpdateControls is the centre: it
 * reads the controls, previews the result on the bitmap, refreshes the swatches and stores the
 * settings on the bitmap. Because it reads first, the controls must be filled with
 * UpdateData(false) before it is called whenever the settings changed elsewhere. A selection
 * change reaches it through a timer, and OnFitVectors does the trace on a background thread.
 */
#include "forms/drawing/uiFitVectorsForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "cad/gxBitmapSelectTool.h"
#include "cad/gxCadBitmap.h"
#include "cad/gxCadToolpathOutline.h"
#include "cad/gxEnvelopeDistorter.h"
#include "cad/gxSelectionList.h"
#include "calc/calcTraceBitmap.h"
#include "geometry/zdContourGroup.h"
#include "import/trace/imgTraceSettingsStore.h"
#include "util/gui/CBoldCtrl.h"
#include "util/gui/utColourButton.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/utAppServices.h"
#include "util/utBackgroundWork.h"
#include "util/utMessageBox.h"
#include "util/utProfile.h"
#include "util/utSettings.h"
#include "util/utUuid.h"
#include "util/utWorkingFlag.h"
#include "util/zdProgress.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kSelectionRefreshMs = 1000;
constexpr int kSwatchColumns = 8;
constexpr double kDefaultMinBoundary = 2.0;
constexpr const char* kNoColoursText =
    "<h2><font color='maroon'>No colors selected ...</font></h2><br><hr><br>"
    "Select at least one color to be traced by clicking on the color above.";

QString Section() {
    return QString::fromLatin1(kFitVectorsSection);
}

QString StringText(const TolvaneFormHost& host, int id, const char* fallback) {
    const QString text = host.Text(unsigned(id));
    if (!text.isEmpty())
        return text;
    return QString::fromUtf8(fallback);
}

// Turns a corner limit into a slider position, where 100 is the tightest fit and stands for the
// smallest limit. A limit 1.0 above the minimum gives 1.0 / 4.9 * 100 = 20.4, cut to 20, so
// position 80. Limits outside the 4.9 span stop at the slider's ends.
int CornerPosition(double cornerLimit) {
    const int loose =
        std::clamp(int((cornerLimit - imgTraceSettings::kMinCornerLimit) / 4.9 * 100.0), 0, 100);
    return 100 - loose;
}

// The inverse of CornerPosition, but only to a whole slider step: position 80 gives 0.98 above the
// minimum, where 1.0 may have gone in.
double CornerLimitAt(int position) {
    return imgTraceSettings::kMinCornerLimit + (100 - position) / 100.0 * 4.9;
}

// The fourth member of the quad is left out, so entries differing only there count as equal.
bool SameColour(const gxRgbQuad& a, const gxRgbQuad& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
} // namespace

// Control id of the check box under swatch k, counted from 0. The ids are not consecutive: 0 gives
// 1000, 1 gives 1003 and 15 gives 1017, so code must go through this function instead of adding k
// to a base.
int uiFitVectorsCheckId(int k) {
    return k == 0 ? 1000 : 1002 + k;
}

// Shared by all instances and kept after a form closes, so a form opened later starts from the
// values left here.
uiFitVectorsSettings& uiFitVectorsForm::Settings() {
    static uiFitVectorsSettings settings;
    return settings;
}

uiFitVectorsForm::uiFitVectorsForm(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiDrawingPanelDialog(host), m_document(document) {
    SetClearsCommandGroups(true);
    utUuidCreateNil(&m_bitmapId);
    utUuidCreateNil(&m_traceStateId);
    // These are only starting values; OnInitDialog replaces them with those stored on the selected
    // bitmap, if there is one.
    LoadRegistry();
    if (m_document) {
        m_document->ActivateTool(QString::fromLatin1(kGxBitmapSelectToolName));
        Attach(m_document->GetSelectionList());
    }
    m_timer = new QTimer(this);
    // Single shot, so one burst of selection changes leads to one refresh.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    Host().AddFormAccelerators(*this);
}

// Covers a form deleted without passing through OnClose or OnDestroy, which detach as well; Detach
// therefore has to bear repeated calls.
uiFitVectorsForm::~uiFitVectorsForm() {
    Detach();
}

// ---- Controls -----------------------------------------------------------------------------------

void uiFitVectorsForm::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    auto heading = [this](int id, const char* text) {
        return Add(id, new CBoldCtrl<QLabel>(QString::fromUtf8(text), this));
    };
    auto slider = [this](int id, int low, int high) {
        auto* s = Add(id, new QSlider(Qt::Horizontal, this));
        s->setRange(low, high);
        return s;
    };
    auto button = [this](int id, const char* text) {
        return Add(id, new utTaskPanelButton(QString::fromUtf8(text), this));
    };
    // A slider's value stands at the end of its heading: beside the slider's far-end label it read
    // as that end's value ("Max 0.16").
    auto headingWithValue = [this, body](QLabel* title, int valueId) {
        auto* row = new QHBoxLayout;
        row->addWidget(title);
        row->addStretch(1);
        row->addWidget(Add(valueId, new QLabel(this)));
        body->addLayout(row);
    };

    body->addWidget(heading(1286, "Type of tracing to use"));
    auto* modes = new QHBoxLayout;
    auto* colour = Add(kFitVectorsColourMode, new QRadioButton(QStringLiteral("Color"), this));
    auto* threshold = Add(kFitVectorsThresholdMode, new QRadioButton(QStringLiteral("Black / White"), this));
    modes->addWidget(colour);
    modes->addWidget(threshold);
    modes->addStretch(1);
    body->addLayout(modes);

    headingWithValue(heading(1256, "Number of Colors / Threshold"), kFitVectorsSliderValue);
    auto* main = new QHBoxLayout;
    main->addWidget(Add(1275, new QLabel(QStringLiteral("Min"), this)));
    // The range is for colour counts at first; ShowSliders changes it to 1 to 99 when the slider
    // stands for a threshold.
    main->addWidget(slider(kFitVectorsSlider, 2, 16), 1);
    main->addWidget(Add(1276, new QLabel(QStringLiteral("Max"), this)));
    body->addLayout(main);

    body->addWidget(heading(kFitVectorsColoursHeading, "Colors to fit vectors to ..."));
    auto* swatches = new QGridLayout;
    for (int k = 0; k < kCalcTraceMaxSwatches; ++k) {
        auto* swatch = Add(kFitVectorsFirstSwatch + k, new utColourButton(this));
        auto* check = Add(uiFitVectorsCheckId(k), new QCheckBox(this));
        // Each line of eight swatches takes two grid rows, with the check boxes in the lower one.
        // Swatch 9 lands in column 1 of row 2, its check box in row 3.
        const int row = 2 * (k / kSwatchColumns), column = k % kSwatchColumns;
        swatches->addWidget(swatch, row, column, Qt::AlignHCenter);
        swatches->addWidget(check, row + 1, column, Qt::AlignHCenter);
        // ToggleColour counts swatches from 1, hence k + 1.
        connect(swatch, &QToolButton::clicked, this, [this, k] { ToggleColour(k + 1); });
        connect(check, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    }
    body->addLayout(swatches);
    auto* reset = button(kFitVectorsReset, "Reset");
    body->addWidget(reset);
    auto* link =
        Add(kFitVectorsLinkCheck, new QCheckBox(QStringLiteral("Link multiple selected colours"), this));
    // The box is never offered to the user: ticked colours are always linked, and both stores
    // write fvfLinkColours as true.
    link->hide();
    body->addWidget(link);
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(Add(kFitVectorsLinkHeading, new QLabel(QStringLiteral("Trace Color "), this)));
    auto* picker = Add(kFitVectorsLinkColour, new utColourButton(this));
    picker->SetPicker(true);
    picker->setToolTip(QStringLiteral("Inlay Color ..."));
    picker->SetUserColours({QColor(150, 0, 0), QColor(0, 150, 0), QColor(0, 0, 150)});
    linkRow->addWidget(picker);
    linkRow->addStretch(1);
    body->addLayout(linkRow);

    headingWithValue(heading(1284, "Corner Fit"), kFitVectorsCornerValue);
    auto* corner = new QHBoxLayout;
    corner->addWidget(new QLabel(QStringLiteral("Loose"), this));
    corner->addWidget(slider(kFitVectorsCornerSlider, 0, 100), 1);
    corner->addWidget(new QLabel(QStringLiteral("Tight"), this));
    body->addLayout(corner);
    body->addWidget(button(kFitVectorsDefaultCorner, "Default Corner Fit"));

    headingWithValue(heading(1287, "Noise Filter"), kFitVectorsNoiseValue);
    auto* noise = new QHBoxLayout;
    noise->addWidget(new QLabel(QStringLiteral("1 Pixel"), this));
    noise->addWidget(slider(kFitVectorsNoiseSlider, 1, 10), 1);
    noise->addWidget(new QLabel(QStringLiteral("10 Pixels"), this));
    body->addLayout(noise);
    body->addWidget(button(kFitVectorsDefaultNoise, "Default Noise"));

    body->addWidget(Add(kFitVectorsReplace, new QCheckBox(QStringLiteral("Replace existing vectors"), this)));
    auto* none =
        Add(kFitVectorsNoBitmap,
            new QLabel(QStringLiteral("No bitmap selected\n\nSelect a bitmap to fit vectors to"), this));
    none->setWordWrap(true);
    body->addWidget(none);
    auto* buttons = new QHBoxLayout;
    auto* fit = Add(kFitVectorsFit, new utTaskPanelButton(QStringLiteral("Fit Vectors"), this));
    auto* close = Add(kFitVectorsClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    buttons->addWidget(fit);
    buttons->addWidget(close);
    body->addLayout(buttons);

    connect(colour, &QRadioButton::clicked, this, [this] { SetMode(true); });
    connect(threshold, &QRadioButton::clicked, this, [this] { SetMode(false); });
    // This slider refreshes the whole form and its preview on every step; the corner and noise
    // sliders below only update their own setting and label.
    connect(Item<QSlider>(kFitVectorsSlider), &QSlider::valueChanged, this, [this] { UpdateControls(); });
    connect(Item<QSlider>(kFitVectorsCornerSlider), &QSlider::valueChanged, this,
            [this] { ReadCornerSlider(); });
    connect(Item<QSlider>(kFitVectorsNoiseSlider), &QSlider::valueChanged, this,
            [this] { ReadNoiseSlider(); });
    connect(reset, &QPushButton::clicked, this, [this] {
        // Unticking from code does not emit clicked, so the form is refreshed once after the loop
        // and not once per box.
        for (int k = 0; k < kCalcTraceMaxSwatches; ++k)
            Item<QCheckBox>(uiFitVectorsCheckId(k))->setChecked(false);
        UpdateControls();
    });
    connect(picker, &utColourButton::ColourChosen, this, [this] { UpdateControls(); });
    connect(Item<QPushButton>(kFitVectorsDefaultCorner), &QPushButton::clicked, this, [this] {
        Settings().trace.SetCornerLimit(imgTraceSettings::kDefaultCornerLimit);
        ShowSliders();
    });
    connect(Item<QPushButton>(kFitVectorsDefaultNoise), &QPushButton::clicked, this, [this] {
        Settings().minBoundary = kDefaultMinBoundary;
        ShowSliders();
    });
    connect(fit, &QPushButton::clicked, this, [this] { OnFitVectors(); });
    connect(close, &QPushButton::clicked, this, [this] { OnClose(); });
}

bool uiFitVectorsForm::OnInitDialog() {
    uiDrawingPanelDialog::OnInitDialog();
    // Must be set before UpdateData(false), as ShowSliders leaves the main slider alone until
    // then.
    m_initialised = true;
    Item<QCheckBox>(kFitVectorsReplace)->setChecked(true);
    // The bitmap's own settings go into the shared ones before the controls are filled, otherwise
    // UpdateControls would read the old values back and store them on the bitmap.
    if (gxCadBitmap* bitmap = GetCurrentBitmap())
        LoadBitmapSettings(*bitmap);
    UpdateData(false);
    UpdateControls();
    return true;
}

void uiFitVectorsForm::OnDestroy() {
    // Detaching comes first, so that clearing the selection below does not call OnSelectionChanged
    // and start the timer again on a form that is going away.
    Detach();
    m_timer->stop();
    SaveRegistry();
    if (m_document) {
        m_document->ActivateSelectTool(false, false);
        if (m_document->GetSelectionList()->GetCount() > 0) {
            m_document->ClearSelection();
            m_document->RedrawDrawingView(true);
        }
    }
}

// ---- Values in and out of the controls ----------------------------------------------------------

void uiFitVectorsForm::DoDataExchange(bool save) {
    uiFitVectorsSettings& s = Settings();
    auto* slider = Item<QSlider>(kFitVectorsSlider);
    auto* value = Item<QLabel>(kFitVectorsSliderValue);
    auto* picker = Item<utColourButton>(kFitVectorsLinkColour);
    // Filling the controls ends in ShowSliders, which also sets the corner and noise sliders.
    // Those two are not read back below; their own handlers write the settings.
    if (!save) {
        Item<QRadioButton>(kFitVectorsColourMode)->setChecked(s.useColours);
        Item<QRadioButton>(kFitVectorsThresholdMode)->setChecked(!s.useColours);
        picker->SetColour(s.linkColour);
        for (int k = 0; k < kCalcTraceMaxSwatches; ++k)
            Item<QCheckBox>(uiFitVectorsCheckId(k))->setChecked((s.checkedColours >> k) & 1u);
        ShowSliders();
        return;
    }
    s.useColours = Item<QRadioButton>(kFitVectorsColourMode)->isChecked();
    s.linkColour = picker->GetColour();
    // The ticks become a bit mask with bit k for swatch k: ticking the first and third boxes gives
    // 1 + 4 = 5. Hidden boxes are read too.
    s.checkedColours = 0;
    for (int k = 0; k < kCalcTraceMaxSwatches; ++k)
        if (Item<QCheckBox>(uiFitVectorsCheckId(k))->isChecked())
            s.checkedColours |= 1u << k;
    // One slider serves both modes, so only the active mode's setting is written. In colour mode
    // it holds the count itself, in threshold mode hundredths: 42 becomes 0.42.
    if (s.useColours) {
        s.numColours = std::clamp(slider->value(), 2, kCalcTraceMaxSwatches);
        value->setText(QString::number(s.numColours));
    } else {
        s.threshold = std::clamp(slider->value() / 100.0, 0.01, 0.99);
        value->setText(QString::asprintf("%1.2f", s.threshold));
    }
}

void uiFitVectorsForm::ShowSliders() {
    const uiFitVectorsSettings& s = Settings();
    auto* slider = Item<QSlider>(kFitVectorsSlider);
    // Changing the range or the value would emit valueChanged, and UpdateControls would then read
    // the form while it is only partly filled.
    const QSignalBlocker quiet(slider);
    if (m_initialised) {
        slider->setRange(s.useColours ? 2 : 1, s.useColours ? kCalcTraceMaxSwatches : 99);
        slider->setValue(s.useColours ? s.numColours : int(s.threshold * 100.0));
        Item<QLabel>(kFitVectorsSliderValue)
            ->setText(s.useColours ? QString::number(s.numColours) : QString::asprintf("%1.2f", s.threshold));
    }
    const int corner = CornerPosition(s.trace.cornerLimit);
    auto* cornerSlider = Item<QSlider>(kFitVectorsCornerSlider);
    // Without the blocker, ReadCornerSlider would replace the exact corner limit with the one
    // rounded to a slider step.
    const QSignalBlocker quietCorner(cornerSlider);
    cornerSlider->setValue(corner);
    Item<QLabel>(kFitVectorsCornerValue)->setText(QStringLiteral("%1%").arg(corner));
    auto* noiseSlider = Item<QSlider>(kFitVectorsNoiseSlider);
    const QSignalBlocker quietNoise(noiseSlider);
    // The slider shows whole pixels only: a stored 2.7 appears as 2, while the setting keeps 2.7
    // until the user moves the slider.
    noiseSlider->setValue(int(s.minBoundary));
    Item<QLabel>(kFitVectorsNoiseValue)->setText(QString::number(int(s.minBoundary)));
}

void uiFitVectorsForm::ReadCornerSlider() {
    const int position = Item<QSlider>(kFitVectorsCornerSlider)->value();
    Item<QLabel>(kFitVectorsCornerValue)->setText(QStringLiteral("%1%").arg(position));
    // The preview does not depend on this value, so nothing is refreshed; the bitmap receives it
    // at the next UpdateControls or OnFitVectors.
    Settings().trace.SetCornerLimit(CornerLimitAt(position));
}

void uiFitVectorsForm::ReadNoiseSlider() {
    const int position = std::clamp(Item<QSlider>(kFitVectorsNoiseSlider)->value(), 1, 10);
    Item<QLabel>(kFitVectorsNoiseValue)->setText(QString::number(position));
    Settings().minBoundary = position;
}

void uiFitVectorsForm::SetMode(bool colours) {
    UpdateData(true);
    Settings().useColours = colours;
    m_initialised = true;
    // Gives the slider the new mode's range and value before UpdateControls reads it again.
    UpdateData(false);
    UpdateControls();
}

// Flips the tick of swatch k, counted from 1; other numbers are ignored. The refresh is called
// here because setChecked does not emit clicked.
void uiFitVectorsForm::ToggleColour(int k) {
    if (k < 1 || k > kCalcTraceMaxSwatches)
        return;
    auto* check = Item<QCheckBox>(uiFitVectorsCheckId(k - 1));
    check->setChecked(!check->isChecked());
    UpdateControls();
}

// Counts from 0, unlike ToggleColour, and returns an invalid colour for an index without a swatch.
QColor uiFitVectorsForm::SwatchColour(int k) const {
    if (k < 0 || k >= SwatchCount())
        return QColor();
    const gxRgbQuad& c = m_swatches[size_t(k)];
    return QColor(c.red, c.green, c.blue);
}

// ---- Refresh ------------------------------------------------------------------------------------

gxCadBitmap* uiFitVectorsForm::GetCurrentBitmap() const {
    if (!m_document)
        return nullptr;
    gxSelectionList* selection = m_document->GetSelectionList();
    // With several objects selected it would be unclear which one to trace, so that counts as no
    // bitmap.
    if (selection->GetCount() != 1)
        return nullptr;
    // A bitmap inside an envelope distorter is not itself the selected object; its preview bitmap
    // is traced and carries the settings instead.
    if (auto* distorter = dynamic_cast<gxComponentEnvelopeDistorter*>(selection->GetHead()))
        return distorter->GetPreviewBitmap();
    return dynamic_cast<gxCadBitmap*>(selection->GetHead());
}

// The fallback when no bitmap is selected: a single selected outline, and only if it has a picture
// to trace.
gxCadToolpathOutline* uiFitVectorsForm::GetSelectedOutline() const {
    if (!m_document)
        return nullptr;
    gxSelectionList* selection = m_document->GetSelectionList();
    auto* outline =
        selection->GetCount() == 1 ? dynamic_cast<gxCadToolpathOutline*>(selection->GetHead()) : nullptr;
    return outline && outline->GetImage() ? outline : nullptr;
}

bool uiFitVectorsForm::UpdateControls() {
    if (!m_document)
        return false;
    // s refers to the shared settings that this call has just brought up to date, so all the code
    // below works with what the controls show.
    UpdateData(true);
    const uiFitVectorsSettings& s = Settings();
    gxCadBitmap* bitmap = GetCurrentBitmap();
    const bool colours = bitmap && s.useColours;
    for (const int id : std::initializer_list<int>{kFitVectorsColourMode, kFitVectorsThresholdMode, 1286,
                                                   1256, kFitVectorsSlider, kFitVectorsColoursHeading})
        GetDlgItem(id)->setEnabled(bitmap != nullptr);
    for (int id :
         {kFitVectorsLinkHeading, kFitVectorsLinkColour, kFitVectorsReset, kFitVectorsColoursHeading})
        GetDlgItem(id)->setVisible(colours);
    // A toolpath outline's picture traces as it is, with no colours to choose.
    const bool tracesSomething = bitmap || GetSelectedOutline();
    GetDlgItem(kFitVectorsNoBitmap)->setVisible(!tracesSomething);
    GetDlgItem(kFitVectorsFit)->setEnabled(tracesSomething);
    // Emptied first, so that in black and white mode, or without a bitmap, the loop below hides
    // all the swatches.
    m_swatches.clear();
    if (bitmap && s.useColours) {
        // The reduction has to come before the palette is read, as the swatches show the colours
        // that remain after it. The palette is kept because both ShowLinkColour and the trace
        // match ticks against it.
        bitmap->ReduceColours(s.numColours);
        if (const gxBitmapImage* image = bitmap->GetImage()) {
            m_shownPalette = image->GetPalette();
            m_swatches = calcCompactPalette(m_shownPalette);
        }
    } else if (bitmap) {
        bitmap->ShowThreshold(s.threshold, 100);
    }
    for (int k = 0; k < kCalcTraceMaxSwatches; ++k) {
        const bool shown = k < SwatchCount();
        auto* swatch = Item<utColourButton>(kFitVectorsFirstSwatch + k);
        swatch->setVisible(shown);
        if (shown)
            swatch->SetColour(SwatchColour(k));
        GetDlgItem(uiFitVectorsCheckId(k))->setVisible(shown);
    }
    if (bitmap) {
        if (s.useColours)
            ShowLinkColour(*bitmap);
        // There is something to replace only after a trace made since the last selection change.
        Item<QCheckBox>(kFitVectorsReplace)->setEnabled(m_traced);
        // Lets OnTimer recognise this bitmap and not load its settings over the ones being edited.
        m_bitmapId = bitmap->GetId();
        // Stored at every refresh, so the choices come back when this bitmap is selected again
        // later.
        StoreBitmapSettings(*bitmap);
        m_document->RedrawDrawingView(false);
    } else {
        Item<QCheckBox>(kFitVectorsReplace)->setEnabled(false);
    }
    return true;
}

// The ticked colours show in the link colour, on a copy of the reduced palette.
void uiFitVectorsForm::ShowLinkColour(gxCadBitmap& bitmap) {
    const uiFitVectorsSettings& s = Settings();
    gxPalette shown = m_shownPalette;
    // The quad's members are given in the order blue, green, red, the reverse of QColor's.
    const gxRgbQuad link{uint8_t(s.linkColour.blue()), uint8_t(s.linkColour.green()),
                         uint8_t(s.linkColour.red()), 0};
    bool changed = false;
    // Entries are matched by colour and not by position, because the swatches come from a
    // compacted palette whose indices need not agree with the full one. Several entries of the
    // same colour all change.
    for (gxRgbQuad& entry : shown)
        for (int k = 0; k < SwatchCount(); ++k)
            if ((s.checkedColours >> k) & 1u && SameColour(entry, m_swatches[size_t(k)])) {
                entry = link;
                changed = true;
                break;
            }
    // With no tick matching, the reduced palette set by UpdateControls stays on show.
    if (changed)
        bitmap.ShowPalette(shown);
}

void uiFitVectorsForm::OnSelectionChanged() {
    // The next trace belongs to a new selection and must not replace the vectors of the previous
    // one.
    m_traced = false;
    // Starting a running timer restarts it, so the refresh comes one second after the last change
    // and not in the middle of a series of clicks.
    m_timer->start(kSelectionRefreshMs);
}

void uiFitVectorsForm::OnTimer() {
    m_timer->stop();
    gxCadBitmap* bitmap = GetCurrentBitmap();
    // UpdateControls still runs, to hide the swatches and show the "No bitmap selected" text, or
    // to enable the fit for an outline.
    if (!bitmap) {
        UpdateControls();
        return;
    }
    // Settings are loaded only for a bitmap other than the last one refreshed; UpdateControls
    // records the new id afterwards.
    if (bitmap->GetId() != m_bitmapId) {
        utUuidCreateNil(&m_bitmapId);
        LoadBitmapSettings(*bitmap);
        m_initialised = true;
    }
    UpdateData(false);
    UpdateControls();
}

// ---- Settings -----------------------------------------------------------------------------------

void uiFitVectorsForm::LoadBitmapSettings(gxCadBitmap& bitmap) {
    // Values missing on the bitmap mostly keep what the form holds now, but the colour count, the
    // threshold and the ticks start from fixed defaults. Clamping keeps stored numbers within the
    // sliders' ranges.
    uiFitVectorsSettings& s = Settings();
    s.useColours = bitmap.GetBool(QStringLiteral("fvfUseColours"), s.useColours);
    s.numColours = std::clamp(bitmap.GetInt(QStringLiteral("fvfNumColours"), 16), 2, kCalcTraceMaxSwatches);
    s.threshold = std::clamp(bitmap.GetDouble(QStringLiteral("fvfThresholdValue"), 0.5), 0.01, 0.99);
    s.linkColour = QColor(bitmap.GetInt(QStringLiteral("fvfLinkColourRed"), s.linkColour.red()),
                          bitmap.GetInt(QStringLiteral("fvfLinkColourGreen"), s.linkColour.green()),
                          bitmap.GetInt(QStringLiteral("fvfLinkColourBlue"), s.linkColour.blue()));
    s.minBoundary =
        std::clamp(bitmap.GetDouble(QStringLiteral("fvfMinBoundaryArea"), s.minBoundary), 1.0, 10.0);
    // Ticks are bits by swatch position, so those made for another picture would mean nothing
    // here; a bitmap without stored ticks starts with none.
    s.checkedColours = uint32_t(bitmap.GetInt(QStringLiteral("fvfCheckedColours"), 0));
    s.trace.SetCornerLimit(bitmap.GetDouble(QStringLiteral("fvfCornerLimit"), s.trace.cornerLimit));
    s.trace.SetPixelTolerance(bitmap.GetDouble(QStringLiteral("fvfTolerance"), s.trace.pixelTolerance));
}

void uiFitVectorsForm::StoreBitmapSettings(gxCadBitmap& bitmap) const {
    const uiFitVectorsSettings& s = Settings();
    bitmap.SetBool(QStringLiteral("fvfUseColours"), s.useColours);
    bitmap.SetInt(QStringLiteral("fvfNumColours"), s.numColours);
    bitmap.SetDouble(QStringLiteral("fvfThresholdValue"), s.threshold);
    bitmap.SetBool(QStringLiteral("fvfLinkColours"), true);
    bitmap.SetInt(QStringLiteral("fvfLinkColourRed"), s.linkColour.red());
    bitmap.SetInt(QStringLiteral("fvfLinkColourGreen"), s.linkColour.green());
    bitmap.SetInt(QStringLiteral("fvfLinkColourBlue"), s.linkColour.blue());
    bitmap.SetDouble(QStringLiteral("fvfMinBoundaryArea"), s.minBoundary);
    // Drops ticks beyond the current number of colours, which hidden check boxes can still hold.
    // With 6 colours the mask is 64 - 1 = 63, so bits 0 to 5 survive.
    bitmap.SetInt(QStringLiteral("fvfCheckedColours"), int(s.checkedColours & ((1u << s.numColours) - 1u)));
    bitmap.SetDouble(QStringLiteral("fvfCornerLimit"), s.trace.cornerLimit);
    bitmap.SetDouble(QStringLiteral("fvfTolerance"), s.trace.pixelTolerance);
}

// Loads the values that apply to any picture. The ticked colours are absent here and in
// SaveRegistry because they belong to one bitmap.
void uiFitVectorsForm::LoadRegistry() {
    uiFitVectorsSettings& s = Settings();
    s.useColours = utGetProfileInt(Section(), QStringLiteral("fvfUseColours"), s.useColours) != 0;
    s.numColours = std::clamp(utGetProfileInt(Section(), QStringLiteral("fvfNumColours"), 16), 2, 16);
    s.threshold =
        std::clamp(utGetProfileDouble(Section(), QStringLiteral("fvfThresholdValue"), 0.5), 0.01, 0.99);
    s.linkColour =
        QColor(std::clamp(utGetProfileInt(Section(), QStringLiteral("fvfLinkColourRed"), 200), 0, 255),
               std::clamp(utGetProfileInt(Section(), QStringLiteral("fvfLinkColourGreen"), 0), 0, 255),
               std::clamp(utGetProfileInt(Section(), QStringLiteral("fvfLinkColourBlue"), 0), 0, 255));
    s.minBoundary = std::clamp(
        utGetProfileDouble(Section(), QStringLiteral("fvfMinBoundaryArea"), s.minBoundary), 1.0, 10.0);
    const utSettings store;
    // The current trace settings serve as defaults, and only the corner limit and the pixel
    // tolerance are taken over, each through its setter.
    imgTraceSettings loaded = imgLoadTraceSettings(store, s.trace);
    s.trace.SetCornerLimit(loaded.cornerLimit);
    s.trace.SetPixelTolerance(loaded.pixelTolerance);
}

void uiFitVectorsForm::SaveRegistry() const {
    const uiFitVectorsSettings& s = Settings();
    utWriteProfileInt(Section(), QStringLiteral("fvfUseColours"), s.useColours ? 1 : 0);
    utWriteProfileInt(Section(), QStringLiteral("fvfNumColours"), s.numColours);
    utWriteProfileDouble(Section(), QStringLiteral("fvfThresholdValue"), s.threshold);
    utWriteProfileInt(Section(), QStringLiteral("fvfLinkColours"), 1);
    utWriteProfileInt(Section(), QStringLiteral("fvfLinkColourRed"), s.linkColour.red());
    utWriteProfileInt(Section(), QStringLiteral("fvfLinkColourGreen"), s.linkColour.green());
    utWriteProfileInt(Section(), QStringLiteral("fvfLinkColourBlue"), s.linkColour.blue());
    utWriteProfileDouble(Section(), QStringLiteral("fvfMinBoundaryArea"), s.minBoundary);
    utSettings store;
    imgSaveTraceSettings(store, s.trace);
}

// ---- Fit Vectors --------------------------------------------------------------------------------

void uiFitVectorsForm::OnFitVectors() {
    if (!m_document)
        return;
    gxCadBitmap* bitmap = GetCurrentBitmap();
    gxCadToolpathOutline* outline = bitmap ? nullptr : GetSelectedOutline();
    // Both sources need a picture: GetSelectedOutline has already checked its own, so only the
    // bitmap's is tested here.
    if (bitmap ? !bitmap->GetImage() : !outline)
        return;
    utWorkingFlag working(nullptr, nullptr);
    UpdateData(true);
    const uiFitVectorsSettings& s = Settings();
    // The index in the image whose area is to be traced. The colour image reports its own through
    // this variable, the threshold image leaves it at 0, and an outline uses a fixed index.
    int traced = 0;
    std::unique_ptr<imgIndexedImage> image;
    geBox2 box;
    if (bitmap) {
        image = s.useColours
                    ? calcMakeColourImage(*bitmap->GetImage(), m_shownPalette, m_swatches, s.checkedColours,
                                          &traced)
                    : calcMakeThresholdImage(*bitmap->GetImage(), bitmap->GetSavedPalette(), s.threshold);
        box = bitmap->GetBoundingBox();
    } else {
        image = calcMakeOutlineImage(*outline->GetImage());
        traced = int(kCalcOutlineTracedIndex);
        // The picture lies in its frame; the outline's vectors may reach beyond it.
        box = outline->GetImageBox();
    }
    // No image means there is nothing to trace, which the user is told as having no colour
    // selected.
    if (!image) {
        utMessageBox(QString::fromLatin1(kNoColoursText), 128);
        return;
    }
    // Saved before the trace starts, so the choices are kept even if it is cancelled or finds
    // nothing.
    SaveRegistry();
    if (bitmap)
        StoreBitmapSettings(*bitmap);

    // The GUI thread goes on handling clicks during the trace, so a second Fit or a Close could
    // otherwise run inside this call.
    GetDlgItem(kFitVectorsFit)->setEnabled(false);
    GetDlgItem(kFitVectorsClose)->setEnabled(false);
    calcTraceRequest request;
    request.index = unsigned(traced);
    request.minimumBoundary = s.minBoundary;
    request.box = box;
    request.settings = s.trace;
    // The job's units are passed along in the request, since the trace must not turn to the
    // document from its own thread.
    request.job = utJobContext::InUnits(m_document->IsJobInMM());
    request.progress = &zdProgress::Reporter();
    // Traced off the GUI thread, which keeps answering with the bar and its Cancel; the trace
    // reads only its own image, and a cancelled trace adds nothing.
    std::unique_ptr<zdContourGroup> contours;
    // The work captures this function's locals by reference and moves the image away, so it has to
    // finish before Run returns and can run only once.
    const utBackgroundOutcome outcome =
        utBackgroundWork::Run(StringText(Host(), kFitVectorsProgressId, "Tracing Bitmap"),
                              [&] { contours = calcTraceImage(std::move(image), request); });
    // Enabled again before the early return below, so a cancelled or empty trace leaves the form
    // usable.
    GetDlgItem(kFitVectorsFit)->setEnabled(true);
    GetDlgItem(kFitVectorsClose)->setEnabled(true);
    // Leaving here keeps the earlier trace in place, as its undo comes only after a new result
    // exists.
    if (outcome == utBackgroundOutcome::Cancelled || !contours || contours->IsEmpty())
        return;

    // The last trace is replaced only while its step is still the newest: after an Undo of it or
    // any other edit since, Undo would take back something else.
    bool undone = false;
    UUID newest{};
    // All conditions must hold: a trace made for this selection, the box ticked, and that trace's
    // step on top of the undo stack. Otherwise the new vectors are added beside the old ones.
    if (m_traced && Item<QCheckBox>(kFitVectorsReplace)->isChecked() &&
        m_document->GetUndoManager().GetLastStateId(newest) && newest == m_traceStateId) {
        working.Cancel();
        m_document->OnEditUndo(0);
        undone = true;
    }
    TolvaneAddContourOptions options;
    options.undoDescriptionId = kFitVectorsUndoId;
    m_document->AddContourGroup(std::move(contours), options);
    // Has to follow AddContourGroup, so that the id read is that of the step just added. The next
    // fit compares it to decide whether it may undo.
    m_document->GetUndoManager().GetLastStateId(m_traceStateId);
    m_traced = true;
    Item<QCheckBox>(kFitVectorsReplace)->setEnabled(true);
    if (!undone)
        m_document->RedrawDrawingView(true);
}

void uiFitVectorsForm::OnClose() {
    utUuidCreateNil(&m_bitmapId);
    m_swatches.clear();
    // The settings outlive the form, so the ticks are dropped here to keep them from showing up in
    // the next one. Those stored on the bitmap stay and return with it.
    Settings().checkedColours = 0;
    // Detached before the host starts closing, so that selection changes made on the way out no
    // longer reach this form.
    Detach();
    CloseShownAlone();
}
